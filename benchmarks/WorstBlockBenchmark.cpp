#include "AudioBenchmarks.h"
#include "ProcessorDriver.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <string>

// The worst processBlock a performer meets, as a fraction of the block's
// real-time budget: a scripted set of the gestures that cost most (capture
// right after a start, a release, a state restore and a reset, with a 30 BPM
// one-bar loop, the longest a capture zeroes; release; restore; every
// parameter moving every block), with every effect on. Blocks are timed one
// by one in the thread's CPU time. The script is the same every time, so
// each of its blocks gets the median of its costs over the passes of the run
// (a block that is dear is dear in every pass; an interrupt or a cache
// flushed by a neighbour on a busy machine hits one pass only), and each
// event's figure is its dearest block.
namespace
{
using namespace tarv::bench;

enum Event
{
    captureAfterStart,
    release,
    captureAfterRelease,
    restore,
    captureAfterRestore,
    captureAfterReset,
    everyParameterMoving,
    numEvents
};

const std::array<const char*, numEvents> eventNames { "capture_after_start",   "release",
                                                      "capture_after_release", "restore",
                                                      "capture_after_restore", "capture_after_reset",
                                                      "every_parameter_moving" };

/** This thread's CPU time: what a block costs, without the time other
    threads (the message thread woken by a parameter change, other
    processes on a busy machine) took the core away from it. */
double threadSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

class WorstBlockScript
{
public:
    WorstBlockScript (double sampleRate, int blockSize)
        : rate (sampleRate),
          driver (sampleRate, 2, blockSize),
          budgetSeconds (blockSize / sampleRate)
    {
    }

    struct TimedBlock
    {
        Event event;
        double ofBudget;
    };

    /** One pass of the script: each timed block's event and cost as a fraction of the budget. */
    const std::vector<TimedBlock>& run()
    {
        timings.clear();
        start();
        setEveryEffect();
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        play (2); // the reset block, and capture seen off
        capturing (true, captureAfterStart);
        play (seconds (0.25));
        capturing (false, release);
        capturing (true, captureAfterRelease);
        play (seconds (0.25));
        capturing (false, release);

        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        timed (restore, 2);
        capturing (true, captureAfterRestore);
        play (seconds (0.25));

        start();
        play (2);
        capturing (true, captureAfterReset);
        play (seconds (0.1));
        moveEveryParameter (seconds (0.1));
        return timings;
    }

private:
    void start()
    {
        processor.setRateAndBufferSizeDetails (rate, feeder.size());
        processor.prepareToPlay (rate, feeder.size());
        set ("capture", 0.0f);
    }

    void setEveryEffect()
    {
        const auto s = everyEffect();
        set ("host", 0.0f);
        set ("tempo", 30.0f);
        set ("start", 0.0f); // one bar
        set ("cutoff", s.cutoffHz);
        set ("resonance", s.resonance);
        for (const char* id : { "drive", "chorus", "phaser", "delay", "room" })
            set (id, 1.0f);
        set ("crush", s.crush);
        set ("decay", s.decay * 100.0f);
    }

    /** Presses or lets go of capture; a release counts until its fade-out has ended the loop. */
    void capturing (bool on, Event event)
    {
        set ("capture", on ? 1.0f : 0.0f);
        if (on)
        {
            timed (event, 4);
            return;
        }
        for (int i = 0; i < seconds (0.05) && processor.publishedLoopMs() > 0.0f; ++i)
            timed (event, 1);
        timed (event, 2);
    }

    void moveEveryParameter (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (auto* parameter : processor.getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                if (ranged != nullptr && ranged->getParameterID() != "capture")
                    ranged->setValueNotifyingHost (static_cast<float> ((b * 7 + ranged->getParameterIndex() * 3) % 16)
                                                   / 15.0f);
            }
            timed (everyParameterMoving, 1);
        }
    }

    int seconds (double s) const { return std::max (1, static_cast<int> (s * rate) / feeder.size()); }

    void set (const char* id, float value) { driver.set (id, value); }

    void play (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            block();
    }

    void timed (Event event, int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            const double begin = threadSeconds();
            block();
            timings.push_back ({ event, (threadSeconds() - begin) / budgetSeconds });
        }
    }

    void block() noexcept { driver.block(); }

    double rate;
    ProcessorDriver driver;
    TarvProcessor& processor = driver.processor;
    BlockFeeder& feeder = driver.feeder;
    double budgetSeconds;
    std::vector<TimedBlock> timings;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

void worstBlock (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const int blockSize = rate > 200000.0 ? 128 : 64;
    WorstBlockScript script (rate, blockSize);

    std::vector<Event> events;
    std::vector<std::vector<double>> costs; // per block of the script, one per pass
    for (auto _ : state)
    {
        const auto& timings = script.run();
        costs.resize (timings.size());
        events.resize (timings.size());
        for (std::size_t b = 0; b < timings.size(); ++b)
        {
            events[b] = timings[b].event;
            costs[b].push_back (timings[b].ofBudget);
        }
    }

    std::array<double, numEvents> worst {};
    for (std::size_t b = 0; b < costs.size(); ++b)
    {
        auto& figure = worst[static_cast<std::size_t> (events[b])];
        figure = std::max (figure, median (costs[b]));
    }

    double overall = 0.0;
    for (std::size_t e = 0; e < worst.size(); ++e)
    {
        state.counters[eventNames[e]] = worst[e];
        overall = std::max (overall, worst[e]);
    }
    state.counters["worst_of_budget"] = overall;
    state.counters["block_frames"] = blockSize;
}
} // namespace

BENCHMARK (worstBlock)
    ->Arg (44100)
    ->Arg (48000)
    ->Arg (96000)
    ->Arg (192000)
    ->Arg (384000)
    ->Unit (benchmark::kMillisecond);
