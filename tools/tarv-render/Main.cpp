/*
 * Runs one tarv-render command from its arguments to an exit code: it plays an input file or the
 * built-in demo through a TarvProcessor and writes the result, with an optional plot and report.
 * main parses the arguments, opens the JUCE session and turns exceptions into messages and exit
 * codes; render does the work in between. Blocks go from the source through the processor to the
 * gain stage, which feeds the file writer, the level meter and, when plotting, an envelope. What
 * can only be known once the input has been read to its end, such as damage or an early end, is
 * dealt with after the render and before the writer is finished.
 */
#include "AudioFileWriter.h"
#include "CommandLine.h"
#include "DemoScore.h"
#include "DemoSynth.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "OutputLevel.h"
#include "ParameterMarkdown.h"
#include "ParameterValues.h"
#include "Performance.h"
#include "PluginRates.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderLoop.h"
#include "RenderReport.h"
#include "WaveformEnvelope.h"
#include "WaveformPlot.h"
#include "processor/PresetState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace tarv::render;

namespace
{
// Flushes after each text, so that results on stdout and warnings on stderr come out in the order
// they were printed, even when stdout is a pipe or a file and would otherwise be buffered.
void print (std::FILE* stream, const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stream);
    std::fflush (stream);
}

// Joins up to three sources in a fixed order: the demo score, the score file, then the entries
// from the command line. They add to each other, so a score given along with the demo extends the
// demo's own score and does not replace it. With none of them the list is empty.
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
            throw RenderError ("cannot read score \"" + file.getFullPathName()
                               + "\": " + stream.getStatus().getErrorMessage());
        juce::MemoryBlock bytes;
        stream.readIntoMemoryBlock (bytes);
        // Parsed from raw bytes, not from a string, so that the decoding of the text is left to
        // parseScoreBytes.
        const auto fromFile = parseScoreBytes (bytes, file.getFileName());
        entries.insert (entries.end(), fromFile.begin(), fromFile.end());
    }

    entries.insert (entries.end(), options.atEntries.begin(), options.atEntries.end());
    return entries;
}

/** The audio to render: the built-in demo, or an input file checked for
    what the plug-in can play. */
class RenderInput
{
public:
    // Leaves exactly one of file and demo set, or throws; source() relies on that.
    explicit RenderInput (const CommandLineOptions& options)
    {
        if (options.demo)
        {
            // The demo is synthesised, so here the requested rate decides the rate of the audio,
            // with 48000 Hz as the default. For a file it is only compared with the file's own
            // rate.
            const double rate = options.sampleRate.value_or (48000.0);
            demoAudio = synthesiseDemo (rate);
            demo = std::make_unique<BufferSource> (demoAudio, rate);
            return;
        }

        file = openInputFile (options.input);
        const double rate = file->getSampleRate();
        const auto name = options.input.getFullPathName();
        if (! pluginRunsAt (rate))
        {
            // Since the rate is out of range, clamping gives the limit it lies beyond: the lowest
            // plug-in rate for a file that is too slow, the highest for one that is too fast. The
            // suggested sox command then asks for the smallest change that will do.
            const auto nearest = juce::jlimit (lowestPluginRate, highestPluginRate, rate);
            throw RenderError ("input \"" + name + "\" is at " + juce::String (rate) + " Hz, outside the "
                               + pluginRateRange() + " that the plug-in runs at; resample it first, for example: sox \""
                               + options.input.getFileName() + "\" -r " + juce::String (nearest, 0) + " \""
                               + options.input.getFileNameWithoutExtension() + "-" + juce::String (nearest, 0)
                               + options.input.getFileExtension() + "\"");
        }
        // An exact comparison: the option never changes a file's rate, it only makes the run fail
        // when the file is not at the rate the caller expected.
        if (options.sampleRate.has_value() && *options.sampleRate != rate)
            throw RenderError ("--rate " + juce::String (*options.sampleRate) + " does not match input \"" + name
                               + "\" at " + juce::String (rate)
                               + " Hz; tarv-render processes files at their own rate and does not resample");
    }

    // The cast gives both branches the common type AudioSource&, as InputFile and BufferSource do
    // not convert to each other.
    AudioSource& source() { return file != nullptr ? static_cast<AudioSource&> (*file) : *demo; }

    /** The input file, or null for the demo. */
    const InputFile* getFile() const { return file.get(); }

private:
    // Declared before demo, which is built over it, so that it is destroyed after demo.
    juce::AudioBuffer<float> demoAudio;
    std::unique_ptr<BufferSource> demo;
    std::unique_ptr<InputFile> file;
};

/** For an input that ended before its header said: how long it promised
    and how long it was. */
juce::String describeEarlyEnd (const InputFile& file, const juce::File& name)
{
    const double rate = file.getSampleRate();
    // Frames divided by a double rate, so fractions survive: 72000 frames at 48000 Hz read "1.500
    // s (72000 frames)".
    const auto length = [rate] (juce::int64 frames)
    { return juce::String (frames / rate, 3) + " s (" + juce::String (frames) + " frames)"; };
    return "input \"" + name.getFullPathName() + "\" ends before its header says: the header promises "
           + length (file.getPromisedLength().value_or (0)) + ", the file holds " + length (file.getFramesRead());
}

/** For an input with stretches that could not be decoded: where they are. */
juce::String describeDamage (const InputFile& file, const juce::File& name)
{
    const double rate = file.getSampleRate();
    juce::StringArray stretches;
    // At 48000 Hz a stretch with start 96000 and length 4800 reads "at 2.000 s, 4800 frames (0.100
    // s)".
    for (const auto& stretch : file.getDamage())
        stretches.add ("at " + juce::String (stretch.start / rate, 3) + " s, " + juce::String (stretch.length)
                       + " frames (" + juce::String (stretch.length / rate, 3) + " s)");
    return "input \"" + name.getFullPathName() + "\" has damaged audio that could not be decoded "
           + stretches.joinIntoString ("; ") + "; each is rendered as silence of its length";
}

/** Each capture that plays nothing or less than a full loop, with why. */
void warnAboutCaptures (const std::vector<CaptureSummary>& captures)
{
    // Prints one line for each problem, so a capture with two problems is named twice and one
    // without any is passed over.
    for (const auto& capture : captures)
        for (const auto& problem : capture.problems)
            print (stderr, "tarv-render: warning: the capture at " + timeText (capture.pressedAt)
                               + (capture.loopMs > 0.0 ? juce::String() : " started no loop") + ": " + problem + "\n");
}

// Everything but 1 counts as stereo, which holds for files because openInputFile refuses those
// with other than one or two channels.
juce::String channelsName (int numChannels) { return numChannels == 1 ? "mono" : "stereo"; }

// Returns 0 when done, warnings or not; a failure leaves as an exception that main turns into an
// exit code. The two listing options return before any input or output is touched.
int render (const CommandLineOptions& options)
{
    TarvProcessor processor;

    if (options.listParameters)
    {
        // No preset has been loaded at this point, so the list describes a newly built processor
        // even when a preset was named as well.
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
    RenderInput input (options);
    auto& source = input.source();
    const double rate = source.getSampleRate();
    const int numChannels = source.getNumChannels();
    const auto format = chooseOutputFormat (options.output, options.bits);
    if (options.plot.has_value())
    {
        // The extension is compared without regard to case, so "plot.PNG" passes too.
        if (! options.plot->hasFileExtension ("png"))
            throw RenderError ("cannot write plot \"" + options.plot->getFullPathName() + "\": it must end in .png");
        // The plot is written last of all, so without this check a bad path would only show up
        // after the whole render.
        checkCanWrite (*options.plot);
    }
    // An empty string means that the preset was loaded. This comes before the cues are resolved,
    // so that resolvePerformance gets the parameter state as the preset left it.
    if (options.preset.isNotEmpty())
        if (const auto error = tarv::loadPresetByNameOrFile (processor, options.preset); error.isNotEmpty())
            throw RenderError (error);
    const auto cues = resolvePerformance (gatherScore (options), processor.parameterState(), rate);
    const auto* inputFile = input.getFile();
    // Opened only after the input, plot path, preset and score have passed their checks. For a
    // file the writer is given the upper bound on its length, which need not be what the header
    // promises.
    AudioFileWriter writer (options.output, format, numChannels, rate,
                            inputFile != nullptr ? inputFile->getLengthBound() : source.getExpectedLength());

    // The plot sees both sides of every block as it goes by, and the meter
    // what goes into the file, after the gain.
    WaveformEnvelope inputEnvelope (numChannels), outputEnvelope (numChannels);
    ObservedSource observedInput (source, inputEnvelope);
    LevelMeter meter;
    const bool plotting = options.plot.has_value();
    // Every sink in this list is declared before the splitter and the gain that lead to it, so it
    // outlives them. The output envelope joins only when there is a plot to draw.
    std::vector<AudioSink*> outputs { &writer, &meter };
    if (plotting)
        outputs.push_back (&outputEnvelope);
    SplitSink fileMeterAndPlot (outputs);
    GainSink gain (fileMeterAndPlot, options.gainDb, numChannels, options.blockSize);

    ProgressBar progress (! options.quiet, source.getExpectedLength(), rate);
    // Without a plot the processor reads straight from the source, and the observing wrapper is
    // left out. The cues were resolved at the source's rate, the same one the result is later
    // converted to seconds with.
    const auto result =
        renderPerformance (processor, plotting ? static_cast<AudioSource&> (observedInput) : source, gain,
                           options.blockSize, cues, [&progress] (juce::int64 done) { progress.update (done); });
    progress.finish();

    // getDamage() lists what has been found so far, so it is complete only now that the input has
    // been read. With --strict the throw comes before writer.finish().
    if (const auto* file = input.getFile(); file != nullptr && ! file->getDamage().empty())
    {
        if (options.strict)
            throw RenderError (describeDamage (*file, options.input) + "; --strict refuses such a file");
        print (stderr, "tarv-render: warning: " + describeDamage (*file, options.input) + "\n");
    }
    if (const auto* file = input.getFile(); file != nullptr && file->endedEarly())
    {
        if (options.strict)
            throw RenderError (describeEarlyEnd (*file, options.input) + "; --strict refuses such a file");
        print (stderr, "tarv-render: warning: " + describeEarlyEnd (*file, options.input) + "; rendered the "
                           + juce::String (result.length / rate, 3) + " s that are there\n");
    }

    const double seconds = result.length / rate;
    for (const auto& cue : result.unplayed)
        print (stderr, "tarv-render: warning: " + cue.origin + " comes after the end of the audio ("
                           + juce::String (seconds, 3) + " s) and was not applied\n");

    const auto captures = summariseCaptures (result, rate);
    warnAboutCaptures (captures);

    // Comes after the strict checks, which may still refuse the render, and before the plot and
    // the report, so neither is produced for audio that could not be finished.
    writer.finish();

    const auto inputName = options.demo ? juce::String ("built-in demo") : options.input.getFileName();
    if (plotting)
    {
        const auto subtitle = juce::String (rate, 0) + " Hz, " + channelsName (numChannels) + ", "
                              + juce::String (options.blockSize) + "-sample blocks, " + juce::String (seconds, 2)
                              + " s";
        writePlot (*options.plot, { inputEnvelope, outputEnvelope, rate, result.reports, result.captures,
                                    "Ardyx TARV: " + inputName + " -> " + options.output.getFileName(), subtitle });
    }

    RenderReport report;
    report.input = options.demo ? inputName : options.input.getFullPathName();
    report.inputFormat = inputFile != nullptr ? inputFile->describeFormat() : juce::String ("synthesised");
    report.output = options.output.getFullPathName();
    report.outputFormat = format.describe();
    report.sampleRate = rate;
    report.numChannels = numChannels;
    report.length = result.length;
    report.gainDb = options.gainDb;
    report.peak = meter.getPeak();
    report.overs = meter.getOvers();
    // Integer formats cannot hold samples beyond full scale; floating point can.
    report.outputClips = ! format.floatingPoint;
    report.captures = captures;
    report.tightenMoves = tightenMovesOf (cues, result.length, rate);

    // Works from the filled-in report, so peak, overs and outputClips must be set before this.
    if (const auto warning = clippingWarning (report); warning.isNotEmpty())
        print (stderr, "tarv-render: warning: " + warning + "\n");

    // JSON is printed even with --quiet, which silences only the text report.
    if (options.json)
        print (stdout, reportAsJson (report));
    else if (! options.quiet)
        print (stdout, reportAsText (report));
    // Left out with JSON, so that stdout then holds the report alone and can be parsed as it is;
    // warnings go to stderr.
    if (! options.quiet && ! options.json)
    {
        print (stdout, "Wrote " + options.output.getFullPathName() + " (" + juce::String (seconds, 2) + " s, "
                           + juce::String (rate, 0) + " Hz, " + channelsName (numChannels) + ", " + format.describe()
                           + ")\n");
        if (plotting)
            print (stdout, "Wrote " + options.plot->getFullPathName() + "\n");
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseCommandLine (arguments);
        // Answered before the JUCE session starts, so help does not depend on one.
        if (options.showHelp)
        {
            print (stdout, helpText());
            return 0;
        }

        // The processor, its parameters and the plot's fonts expect a JUCE
        // session; this thread is its message thread, as a host's would be.
        juce::ScopedJuceInitialiser_GUI session;
        // Installed before render() opens any output, so that an interrupt from then on finds the
        // handler in place.
        removeTemporaryFilesOnInterrupt();
        // The processor is local to render(), so it is gone before session closes, also when an
        // exception passes through.
        return render (options);
    }
    catch (const UsageError& error)
    {
        print (stderr, juce::String ("tarv-render: ") + error.what() + "\nTry tarv-render --help\n");
        // Exit code 2 marks a command line that was not understood; failures after that give 1.
        // The specific handlers stand ahead of the one for std::exception, since the first that
        // matches is taken.
        return 2;
    }
    catch (const RenderError& error)
    {
        print (stderr, juce::String ("tarv-render: error: ") + error.what() + "\n");
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        print (stderr, "tarv-render: error: out of memory\n");
        return 1;
    }
    catch (const std::exception& error)
    {
        print (stderr, juce::String ("tarv-render: error: ") + error.what() + "\n");
        return 1;
    }
}
