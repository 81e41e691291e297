/*
 * Turns the outcome of a render into what the user reads afterwards. summariseCaptures and
 * tightenMovesOf convert sample positions into seconds and gather the facts for a RenderReport;
 * reportAsText, reportAsJson and clippingWarning only read such a report and format it. No state
 * is kept between calls, so the formatters can run in whichever order once the report is filled.
 * The warnings found for a capture travel in its summary and appear in the JSON, while the text
 * report shows only its times and loop length.
 */
#include "RenderReport.h"

#include "OutputLevel.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <limits>

namespace tarv::render
{

namespace
{
// Finds the first run that overlaps the half-open span from `from` to `until` and published a
// length above zero. loopMs is written only on success, so a caller's initial 0 stays in place to
// mean "no loop".
bool loopedBetween (const RenderResult& result, juce::int64 from, juce::int64 until, double& loopMs)
{
    for (const auto& run : result.reports)
        if (run.start < until && run.start + run.numSamples > from && run.loopMs > 0.0f)
        {
            loopMs = run.loopMs;
            return true;
        }
    return false;
}

// Three decimals, so 7.25 reads "7.250 s". Both the report times and the warnings in
// summariseCaptures go through here and agree in precision.
juce::String secondsText (double seconds) { return juce::String (seconds, 3) + " s"; }

juce::String percentText (float percent) { return juce::String (percent, 1) + " %"; }

/** Moves closer together than this are one sweep in the text report. */
constexpr double sweepGap = 0.25;
} // namespace

// Walks the markers in order while remembering since when audio has been recorded. It takes the
// marker after a press as that press's release, so presses and releases must alternate and be
// sorted by sample. Each summary gets one problem at most, because the checks below exclude one
// another.
std::vector<CaptureSummary> summariseCaptures (const RenderResult& result, double sampleRate)
{
    std::vector<CaptureSummary> summaries;
    juce::int64 recordingSince = 0; // the plug-in's memory is empty at the start and after a release

    for (std::size_t i = 0; i < result.captures.size(); ++i)
    {
        const auto& marker = result.captures[i];
        // Null for the last marker; if that marker is a press, the capture is held to the end and
        // releasedAt stays empty.
        const auto* next = i + 1 < result.captures.size() ? &result.captures[i + 1] : nullptr;
        if (! marker.pressed)
        {
            // A release in the press's own block released nothing.
            if (i == 0 || result.captures[i - 1].sample < marker.sample)
                recordingSince = marker.sample;
            continue;
        }

        CaptureSummary summary;
        summary.pressedAt = marker.sample / sampleRate;
        if (next != nullptr)
            summary.releasedAt = next->sample / sampleRate;
        // A press without a release searches every run up to the end of the render, hence the
        // largest possible sample as the limit.
        const auto until = next != nullptr ? next->sample : std::numeric_limits<juce::int64>::max();
        const bool looped = loopedBetween (result, marker.sample, until, summary.loopMs);

        // Without a loop, only the two causes that the markers themselves prove are named. A press
        // that matches neither is reported with a loop of 0 ms and no explanation.
        if (! looped)
        {
            if (marker.sample == 0)
                summary.problems.add ("capture on in the first block waits until capture has been off");
            else if (next != nullptr && next->sample == marker.sample)
                summary.problems.add ("released in the same block, so the plug-in never saw capture on; leave at "
                                      "least one block between capture on and off");
        }
        else
        {
            // Milliseconds become samples: a 500 ms loop at 48000 Hz is 24000 samples, so a press
            // at sample 48000 loops the region that starts at sample 24000.
            const auto loopSamples = static_cast<juce::int64> (std::llround (summary.loopMs * sampleRate / 1000.0));
            const auto regionStart = marker.sample - loopSamples;
            // The region counts as silent when the last sound ended before the part of it that was
            // recorded. Taking the later of the two starts matters after a release: with a region
            // from 24000 and recording since 36000, sound that ended at 30000 is not in the loop.
            // This test comes before the length test, so a loop that is both short and silent is
            // called silent.
            if (marker.soundEndsAt <= std::max (regionStart, recordingSince))
                summary.problems.add ("the " + juce::String (summary.loopMs, 0)
                                      + " ms before it hold only silence "
                                        "(nothing above -90 dBFS), so the loop is silent");
            else if (marker.sample - recordingSince < loopSamples)
                summary.problems.add (
                    "only " + secondsText ((marker.sample - recordingSince) / sampleRate)
                    + " of audio had been recorded "
                    + (recordingSince == 0 ? juce::String ("since the start")
                                           : "since the release at " + secondsText (recordingSince / sampleRate))
                    + ", less than the " + juce::String (summary.loopMs, 0) + " ms loop; the rest of it is silence");
        }
        summaries.push_back (summary);
    }
    return summaries;
}

// A cue may carry no parameter, so the pointer is tested before its ID is read. Cues at or after
// the last frame are left out: with a length of 48000, a cue at sample 47999 counts and one at
// 48000 does not.
std::vector<TightenMove> tightenMovesOf (const std::vector<Cue>& cues, juce::int64 length, double sampleRate)
{
    std::vector<TightenMove> moves;
    for (const auto& cue : cues)
        if (cue.parameter != nullptr && cue.parameter->paramID == idOf (Param::tighten) && cue.sample < length)
            moves.push_back ({ cue.sample / sampleRate, cue.plainValue });
    return moves;
}

juce::String timeText (double seconds)
{
    auto text = secondsText (seconds);
    if (seconds >= 60.0)
    {
        // Rounding to whole milliseconds once, before splitting, keeps the parts consistent. 83.5
        // s gives 83500, which splits into 1 minute, 23 seconds and 500 milliseconds, or
        // "1:23.500".
        const auto millis = static_cast<juce::int64> (std::llround (seconds * 1000.0));
        text << " (" << juce::String (millis / 60000) << ":" << juce::String ((millis / 1000) % 60).paddedLeft ('0', 2)
             << "." << juce::String (millis % 1000).paddedLeft ('0', 3) << ")";
    }
    return text;
}

juce::String reportAsText (const RenderReport& report)
{
    juce::String text;
    text << "Input:   " << report.input << " (" << report.inputFormat << ")\n"
         << "Output:  " << report.output << " (" << report.outputFormat << ")\n"
         << "Length:  " << timeText (report.length / report.sampleRate) << ", " << juce::String (report.length)
         << " frames at " << juce::String (report.sampleRate, 0) << " Hz, "
         << (report.numChannels == 1 ? "mono" : "stereo") << "\n";

    // "none" and the loop below exclude each other, since the loop has nothing to do for an empty
    // list.
    if (report.captures.empty())
        text << "Captures: none\n";
    for (const auto& capture : report.captures)
    {
        text << "Capture: at " << timeText (capture.pressedAt) << ", "
             << (capture.loopMs > 0.0 ? "loop " + juce::String (capture.loopMs, 1) + " ms" : juce::String ("no loop"))
             << ", "
             << (capture.releasedAt.has_value() ? "released at " + timeText (*capture.releasedAt)
                                                : juce::String ("held to the end"))
             << "\n";
    }
    // A sweep of many small moves (as the demo's ramp) reads as one line.
    const auto& moves = report.tightenMoves;
    for (std::size_t first = 0; first < moves.size();)
    {
        auto last = first;
        // Each move is compared with the one just before it, not with the start of the sweep, so a
        // sweep can last far longer than sweepGap. Moves at 0.0, 0.2 and 0.4 s form one line,
        // though the ends are 0.4 s apart.
        while (last + 1 < moves.size() && moves[last + 1].at - moves[last].at <= sweepGap)
            ++last;
        if (last == first)
            text << "Tighten: " << percentText (moves[first].percent) << " at " << timeText (moves[first].at) << "\n";
        else
            text << "Tighten: " << percentText (moves[first].percent) << " to " << percentText (moves[last].percent)
                 << " from " << timeText (moves[first].at) << " to " << timeText (moves[last].at) << " ("
                 << juce::String (last - first + 1) << " moves)\n";
        // Continuing after the last move of the group puts every move in exactly one line and ends
        // the loop.
        first = last + 1;
    }

    text << "Peak:    " << decibelsText (report.peak) << " dBFS";
    if (report.gainDb != 0.0)
        text << " after --gain " << juce::String (report.gainDb, 1) << " dB";
    text << ", " << juce::String (report.overs) << " samples over 0 dBFS"
         << (report.overs > 0 ? (report.outputClips ? " (clipped)" : " (kept, float output)") : "") << "\n";
    return text;
}

// Carries the same facts as the text, but as plain numbers in seconds and without grouping the
// tighten moves into sweeps. Values that do not exist, such as the release of a held capture,
// become null, so the keys stay the same for every report.
juce::String reportAsJson (const RenderReport& report)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("input", report.input);
    object->setProperty ("inputFormat", report.inputFormat);
    object->setProperty ("output", report.output);
    object->setProperty ("outputFormat", report.outputFormat);
    object->setProperty ("sampleRate", report.sampleRate);
    object->setProperty ("channels", report.numChannels);
    object->setProperty ("frames", report.length);
    object->setProperty ("seconds", report.length / report.sampleRate);
    object->setProperty ("gainDb", report.gainDb);
    // JSON has no infinity: silence has no peak in dB.
    object->setProperty ("peakDbfs",
                         report.peak > 0.0f ? juce::var (20.0 * std::log10 ((double) report.peak)) : juce::var());
    object->setProperty ("samplesOver0dBFS", report.overs);
    object->setProperty ("clipped", report.outputClips && report.overs > 0);

    juce::Array<juce::var> captures;
    for (const auto& capture : report.captures)
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("at", capture.pressedAt);
        entry->setProperty ("releasedAt",
                            capture.releasedAt.has_value() ? juce::var (*capture.releasedAt) : juce::var());
        entry->setProperty ("loopMs", capture.loopMs);
        juce::Array<juce::var> problems;
        for (const auto& problem : capture.problems)
            problems.add (problem);
        entry->setProperty ("warnings", problems);
        // The var that wraps the raw pointer takes a counted reference to the object and deletes
        // it with the last one. The unique_ptr has to let go here, or the object would be deleted
        // twice.
        captures.add (entry.release());
    }
    object->setProperty ("captures", captures);

    juce::Array<juce::var> moves;
    for (const auto& move : report.tightenMoves)
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("at", move.at);
        // In the parameter's own steps of 0.01, not the float's last digits.
        entry->setProperty ("percent", std::round (move.percent * 100.0) / 100.0);
        moves.add (entry.release());
    }
    object->setProperty ("tighten", moves);

    return juce::JSON::toString (juce::var (object.release()), true) + "\n";
}

juce::String clippingWarning (const RenderReport& report)
{
    if (! report.outputClips || report.overs == 0)
        return {};
    // Samples beyond full scale imply a peak above 1.0, so this is positive. A peak of 1.5 gives
    // about 3.52 dB, which is rounded up to 3.6 and extended by 0.1 below, so the message proposes
    // -3.7.
    const double headroom = 20.0 * std::log10 (static_cast<double> (report.peak));
    return juce::String (report.overs) + " samples were over 0 dBFS (peak " + decibelsText (report.peak)
           + " dBFS) and clipped in the " + report.outputFormat + " output; lower the level with --gain "
           + juce::String (-std::ceil (headroom * 10.0) / 10.0 - 0.1, 1)
           + " or write 32-bit float WAV (the default for .wav), which keeps them";
}

} // namespace tarv::render
