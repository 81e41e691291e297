#pragma once

#include "Score.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace tarv::render
{

/** What the command line asks for. Paths are resolved against the working
    folder. */
struct CommandLineOptions
{
    bool showHelp = false;
    bool listParameters = false;
    bool markdown = false; // --list-parameters as the user guide's tables
    bool printDemoScore = false;
    bool demo = false;
    bool quiet = false;
    bool strict = false; // an input that ends before its header says is an error
    bool json = false;   // the report as one JSON object instead of text

    juce::File input;
    juce::File output;
    std::optional<juce::File> plot;
    std::optional<juce::File> score;
    juce::String preset; // a factory preset's name or a .vstpreset file, applied before the score
    std::vector<ScoreEntry> atEntries;

    int blockSize = 512;
    std::optional<double> sampleRate;
    int bits = 0;        // 0: the output format's default
    double gainDb = 0.0; // applied after the plug-in, before the file
};

/** Parses the arguments after the program name. Throws UsageError. */
CommandLineOptions parseCommandLine (const juce::StringArray& arguments);

juce::String helpText();

} // namespace tarv::render
