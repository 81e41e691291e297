/*
 * Passes each report on to the console reporter while keeping the benchmarks' counters, then
 * prints summary tables from them once the runs are over. ReportRuns fills the figures map under
 * keys such as "worstBlock/48000", and Finalize calls the print methods, which read it through
 * counter. A figure that was not collected reads as NaN, and a row whose main figure is NaN is
 * left out. The keys and counter names spelled here must match those the benchmarks register, or
 * their rows disappear without an error.
 */
#include "SummaryReporter.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tarv::bench
{

// Figures accumulate over the calls until Finalize. Among plain runs of one benchmark the last one
// wins; a median replaces them and is then kept.
void SummaryReporter::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        // The other aggregates, such as the mean or the standard deviation, are skipped, since
        // storing one would overwrite the figures with something that is not a typical run.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && ! median)
            continue;

        // By function and arguments: a benchmark's own repetitions and
        // minimum time add parts of their own to its full name.
        const auto& name = run.run_name;
        // Function "worstBlock" with arguments "48000" is stored as "worstBlock/48000"; without
        // arguments the key is the function name alone, with no slash.
        auto& entry = figures[name.args.empty() ? name.function_name : name.function_name + "/" + name.args];
        if (entry.fromMedian && ! median)
            continue;

        // Old counters go first, so that an entry never mixes values from two different runs.
        entry.fromMedian = median;
        entry.counters.clear();
        for (const auto& [name, value] : run.counters)
            entry.counters[name] = value.value;
    }
}

// NaN marks a missing figure because zero could be a real measurement. Looking up with find keeps
// the method const and adds no empty entries to the map.
double SummaryReporter::counter (const std::string& benchmark, const std::string& name) const
{
    const auto found = figures.find (benchmark);
    if (found == figures.end())
        return std::numeric_limits<double>::quiet_NaN();
    const auto value = found->second.counters.find (name);
    return value == found->second.counters.end() ? std::numeric_limits<double>::quiet_NaN() : value->second;
}

void SummaryReporter::printRatio (const char* what, const std::string& numerator, const std::string& denominator,
                                  const char* goal)
{
    // Seconds become nanoseconds for the printed values; the factor cancels in the ratio. NaN
    // survives the multiplication, so the test below still catches a missing figure.
    const double top = counter (numerator, "cpu_per_frame") * 1e9;
    const double bottom = counter (denominator, "cpu_per_frame") * 1e9;
    // Returning before the heading means a run without any complete pair prints no empty section.
    if (std::isnan (top) || std::isnan (bottom))
        return;

    if (! ratiosHeaded)
        std::printf ("\nRatios of CPU time per frame (medians when repeated)\n");
    // Kept in a member, unlike the other tables' local flags, because the heading is shared by
    // separate calls.
    ratiosHeaded = true;
    std::printf ("  %-44s %6.3f   (%.1f / %.1f ns per frame; goal %s)\n", what, top / bottom, top, bottom, goal);
}

// The counters are taken as bytes: a total of 3145728 prints as 3.00 MiB.
void SummaryReporter::printMemory() const
{
    constexpr double kibi = 1024.0;
    constexpr double mebi = 1024.0 * 1024.0;
    bool header = false;
    for (const int rate : { 44100, 48000, 96000, 192000 })
    {
        const auto name = "instanceMemory/" + std::to_string (rate);
        const double total = counter (name, "total");
        // Only the total decides whether the row appears; a missing part would print as nan within
        // it.
        if (std::isnan (total))
            continue;

        if (! header)
        {
            std::printf (
                "\nMemory per instance (prepared engine: rings, energy frames, effect lines, engine object)\n");
            std::printf ("  %8s %10s %11s %17s %10s\n", "rate Hz", "rings MiB", "frames KiB", "effect lines KiB",
                         "total MiB");
            header = true;
        }
        std::printf ("  %8d %10.2f %11.1f %17.1f %10.2f\n", rate, counter (name, "rings") / mebi,
                     counter (name, "frames") / kibi, counter (name, "effect_lines") / kibi, total / mebi);
    }
}

void SummaryReporter::printEditor() const
{
    struct Line
    {
        const char* what;
        const char* benchmark;
        const char* counter;
        const char* unit;
        const char* goal; // empty: no goal, shown for comparison
    };
    // The benchmark column must be the exact map key, including the "loopMs:" that a named
    // argument puts before its value.
    const Line lines[] {
        { "full repaint at 100 %", "editorPaint/100", "ms_per_frame", "ms", "<= 1 ms" },
        { "full repaint at 125 %", "editorPaint/125", "ms_per_frame", "ms", "" },
        { "whole window with every control, 100 %", "editorFullFrame/100", "ms_per_frame", "ms", "" },
        { "whole window with every control, 125 %", "editorFullFrame/125", "ms_per_frame", "ms", "" },
        { "idle window, no loop (refresh + repaints)", "editorIdle/loopMs:0", "core_percent", "% of a core", "< 1 %" },
        { "idle window, a loop playing", "editorIdle/loopMs:480", "core_percent", "% of a core", "" },
    };

    bool header = false;
    for (const auto& line : lines)
    {
        const double value = counter (line.benchmark, line.counter);
        if (std::isnan (value))
            continue;

        if (! header)
            std::printf ("\nEditor on the message thread (medians when repeated)\n");
        header = true;
        std::printf ("  %-44s %8.3f %s", line.what, value, line.unit);
        // The test reads the first character, so a line without a goal needs an empty string, not
        // a null pointer.
        if (*line.goal != 0)
            std::printf ("   (goal %s)", line.goal);
        std::printf ("\n");
    }
}

// A fraction of 1 would use up the block's whole duration. At 48000 Hz, 64 frames last 1.333 ms,
// so the goal of 0.25 allows about 0.333 ms.
void SummaryReporter::printWorstBlocks() const
{
    bool header = false;
    for (const int rate : { 44100, 48000, 96000, 192000, 384000 })
    {
        const auto name = "worstBlock/" + std::to_string (rate);
        const double worst = counter (name, "worst_of_budget");
        if (std::isnan (worst))
            continue;

        if (! header)
        {
            std::printf ("\nWorst processBlock as a fraction of its real-time budget (goal <= 0.25 at every rate)\n");
            std::printf ("  %8s %6s %8s %9s %9s %9s %9s %9s %9s %9s\n", "rate Hz", "frames", "worst", "cap/start",
                         "release", "cap/rel", "restore", "cap/rest", "cap/reset", "params");
            header = true;
        }
        // The limit in the last argument is compared here and also written out in the heading, so
        // the two must change together. Exactly 0.25 still meets the goal.
        std::printf ("  %8d %6.0f %8.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f%s\n", rate,
                     counter (name, "block_frames"), worst, counter (name, "capture_after_start"),
                     counter (name, "release"), counter (name, "capture_after_release"), counter (name, "restore"),
                     counter (name, "capture_after_restore"), counter (name, "capture_after_reset"),
                     counter (name, "every_parameter_moving"), worst <= 0.25 ? "" : "   over the goal");
    }
}

void SummaryReporter::printStages() const
{
    const double whole = counter ("engineLoopingEveryEffect", "cpu_per_frame") * 1e9;
    double stages = 0.0;
    bool header = false;
    for (const char* stage : { "Filter", "Drive", "Chorus", "Phaser", "Delay", "Room" })
    {
        // The key is built from the label, so "Filter" reads the benchmark "stageFilter".
        const double perFrame = counter (std::string ("stage") + stage, "cpu_per_frame") * 1e9;
        if (std::isnan (perFrame))
            continue;

        if (! header)
            std::printf ("\nEvery effect, each stage alone, in runs of 64 frames (ns per frame; share of "
                         "engineLoopingEveryEffect)\n");
        header = true;
        // Only stages that were found are added, so a filtered run gives a partial sum.
        stages += perFrame;
        // A stage costing 20 ns against a whole of 160 ns shows 12.5 %. Without the whole chain's
        // figure the share prints as nan, and the two closing rows are dropped.
        std::printf ("  %-30s %7.1f   %5.1f %%\n", stage, perFrame, 100.0 * perFrame / whole);
    }
    // The chain runs its stages over chunks, where their work overlaps, so
    // the stages alone can add up to more than the whole.
    if (header && ! std::isnan (whole))
    {
        std::printf ("  %-30s %7.1f   %5.1f %%\n", "The stages alone, summed", stages, 100.0 * stages / whole);
        std::printf ("  %-30s %7.1f\n", "The whole chain with the voice", whole);
    }
}

void SummaryReporter::Finalize()
{
    ConsoleReporter::Finalize();

    printRatio ("TARV every effect / JUCE dsp peer chain", "engineLoopingEveryEffect", "peerChainEveryEffect",
                "<= 0.5");
    printRatio ("processBlock every effect, 512 / peer chain", "processBlockEveryEffect/512", "peerChainEveryEffect",
                "<= 0.5");
    printRatio ("idle instance / every effect (engine)", "engineRecordingIdle", "engineLoopingEveryEffect", "<= 0.03");
    printRatio ("idle after a loop / every effect (engine)", "engineRecordingIdleAfterLoop", "engineLoopingEveryEffect",
                "<= 0.03");
    printRatio ("idle / every effect (processBlock, 512)", "processBlockIdle/512", "processBlockEveryEffect/512",
                "<= 0.03");
    printRatio ("idle / every effect (processBlock, 64)", "processBlockIdle/64", "processBlockEveryEffect/64",
                "<= 0.03");
    printRatio ("32 instances / one, per instance (48 kHz, 64)", "manyInstances/32", "manyInstances/1", "<= 1.3");
    // Printed straight after the 32-instance ratio because its label, "beside it", refers to that
    // row.
    const double perInstance = counter ("manyInstances/32", "memory_per_instance");
    if (! std::isnan (perInstance))
        std::printf ("  %-44s %6.2f MiB\n", "memory per instance beside it", perInstance / (1024.0 * 1024.0));
    printStages();
    printWorstBlocks();
    printMemory();
    printEditor();
    std::fflush (stdout);
}

} // namespace tarv::bench
