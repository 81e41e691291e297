#include "AudioFiles.h"
#include "CommandLine.h"
#include "DemoScore.h"
#include "DemoSynth.h"
#include "OutputFile.h"
#include "ParameterMarkdown.h"
#include "ParameterValues.h"
#include "Performance.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderLoop.h"
#include "WaveformPlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace tarv::render;

namespace
{
void print (std::FILE* stream, const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stream);
    std::fflush (stream);
}

std::vector<ScoreEntry> gatherScore (const CommandLineOptions& options)
{
    std::vector<ScoreEntry> entries;
    if (options.demo)
        entries = parseScore (demoScoreText(), "demo score");

    if (options.score.has_value())
    {
        const auto& file = *options.score;
        if (! file.existsAsFile())
            throw RenderError ("score \"" + file.getFullPathName() + "\" does not exist");
        juce::FileInputStream stream (file);
        if (! stream.openedOk())
            throw RenderError ("cannot read score \"" + file.getFullPathName() + "\": "
                               + stream.getStatus().getErrorMessage());
        const auto fromFile = parseScore (stream.readEntireStreamAsString(), file.getFileName());
        entries.insert (entries.end(), fromFile.begin(), fromFile.end());
    }

    entries.insert (entries.end(), options.atEntries.begin(), options.atEntries.end());
    return entries;
}

AudioFileContents loadSource (const CommandLineOptions& options)
{
    if (options.demo)
    {
        AudioFileContents demo;
        demo.sampleRate = options.sampleRate.value_or (48000.0);
        demo.samples = synthesiseDemo (demo.sampleRate);
        return demo;
    }

    auto contents = readAudioFile (options.input);
    if (options.sampleRate.has_value() && *options.sampleRate != contents.sampleRate)
        throw RenderError ("--rate " + juce::String (*options.sampleRate) + " does not match input \""
                           + options.input.getFullPathName() + "\" at " + juce::String (contents.sampleRate)
                           + " Hz; tarv-render processes files at their own rate and does not resample");
    return contents;
}

/** Presses of capture after which the plug-in published no loop: most
    often a capture already on in the first block, which the plug-in ignores
    until it has seen capture off (as after loading a project). */
void warnAboutCapturesThatStartedNoLoop (const RenderResult& result, double rate)
{
    for (std::size_t i = 0; i < result.captures.size(); ++i)
    {
        const auto& press = result.captures[i];
        if (! press.pressed)
            continue;
        const auto until = i + 1 < result.captures.size() ? result.captures[i + 1].sample
                                                           : std::numeric_limits<juce::int64>::max();
        const bool looped = std::any_of (result.blocks.begin(), result.blocks.end(), [&] (const BlockReport& block)
                                         { return block.start >= press.sample && block.start < until && block.loopMs > 0.0f; });
        if (! looped)
            print (stderr, "tarv-render: warning: the capture at " + juce::String (press.sample / rate, 3)
                               + " s started no loop" + (press.sample == 0 ? " (capture on in the first block waits "
                                                                             "until capture has been off)"
                                                                           : juce::String())
                               + "\n");
    }
}

juce::String channelsName (int numChannels) { return numChannels == 1 ? "mono" : "stereo"; }

int render (const CommandLineOptions& options)
{
    TarvProcessor processor;

    if (options.listParameters)
    {
        print (stdout, options.markdown ? describeParametersAsMarkdown (processor.parameterState())
                                        : describeParameters (processor.parameterState()));
        return 0;
    }
    if (options.printDemoScore)
    {
        print (stdout, demoScoreText());
        return 0;
    }

    // Check everything that can fail before the render, so that a long
    // render never ends in an error that was known from the start.
    const auto source = loadSource (options);
    const auto format = chooseOutputFormat (options.output, options.bits);
    if (options.plot.has_value())
    {
        if (! options.plot->hasFileExtension ("png"))
            throw RenderError ("cannot write plot \"" + options.plot->getFullPathName() + "\": it must end in .png");
        checkCanWrite (*options.plot);
    }
    const double rate = source.sampleRate;
    const auto cues = resolvePerformance (gatherScore (options), processor.parameterState(), rate);

    ProgressBar progress (! options.quiet);
    const auto result = renderPerformance (processor, source.samples, rate, options.blockSize, cues,
                                           [&progress] (double fraction) { progress.update (fraction); });
    progress.finish();

    const double seconds = source.samples.getNumSamples() / rate;
    for (const auto& cue : result.unplayed)
        print (stderr, "tarv-render: warning: " + cue.origin + " comes after the end of the audio ("
                           + juce::String (seconds, 3) + " s) and was not applied\n");

    warnAboutCapturesThatStartedNoLoop (result, rate);

    writeAudioFile (options.output, format, result.output, rate);

    const auto inputName = options.demo ? juce::String ("built-in demo") : options.input.getFileName();
    if (options.plot.has_value())
    {
        const auto subtitle = juce::String (rate, 0) + " Hz, " + channelsName (source.samples.getNumChannels())
                              + ", " + juce::String (options.blockSize) + "-sample blocks, "
                              + juce::String (seconds, 2) + " s";
        writePlot (*options.plot, { source.samples, result.output, rate, result.blocks, result.captures,
                                    "Ardyx TARV: " + inputName + " -> " + options.output.getFileName(), subtitle });
    }

    if (! options.quiet)
    {
        print (stdout, "Wrote " + options.output.getFullPathName() + " (" + juce::String (seconds, 2) + " s, "
                           + juce::String (rate, 0) + " Hz, " + channelsName (source.samples.getNumChannels())
                           + ", " + format.describe() + ")\n");
        if (options.plot.has_value())
            print (stdout, "Wrote " + options.plot->getFullPathName() + "\n");
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseCommandLine (arguments);
        if (options.showHelp)
        {
            print (stdout, helpText());
            return 0;
        }

        // The processor, its parameters and the plot's fonts expect a JUCE
        // session; this thread is its message thread, as a host's would be.
        juce::ScopedJuceInitialiser_GUI session;
        return render (options);
    }
    catch (const UsageError& error)
    {
        print (stderr, juce::String ("tarv-render: ") + error.what() + "\nTry tarv-render --help\n");
        return 2;
    }
    catch (const RenderError& error)
    {
        print (stderr, juce::String ("tarv-render: error: ") + error.what() + "\n");
        return 1;
    }
}
