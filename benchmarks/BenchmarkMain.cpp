#include "SummaryReporter.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The editor's benchmarks need JUCE's GUI session on this thread, as a
// host's message thread would have it.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    tarv::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
