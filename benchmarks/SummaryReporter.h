#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace tarv::bench
{

/** The console report, followed by the figures the benchmarks exist for:
    TARV's cost against the JUCE peer chain, the idle instance against the
    busy one, the worst block against its budget, the memory per instance
    and the editor's repaint and idle costs, each beside its goal. Uses the
    median of the repetitions when there are several, else the single run. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figures
    {
        bool fromMedian = false;
        std::map<std::string, double> counters;
    };

    double counter (const std::string& benchmark, const std::string& name) const;
    void printRatio (const char* what, const std::string& numerator, const std::string& denominator, const char* goal);
    void printMemory() const;
    void printEditor() const;
    void printWorstBlocks() const;
    void printStages() const;

    std::map<std::string, Figures> figures;
    bool ratiosHeaded = false;
};

} // namespace tarv::bench
