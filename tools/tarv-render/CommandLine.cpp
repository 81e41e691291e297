/*
 * Turns the argument list into a CommandLineOptions and supplies the help text. parseCommandLine
 * makes one pass from left to right: an option that needs values pulls them from the same
 * Arguments cursor at once, and whatever is not an option is kept as a positional path. Rules that
 * depend on several arguments, such as how many paths are expected, are checked only after the
 * pass, since options and paths may come in any order. Every rejection here is a UsageError that
 * quotes the option or shows the expected form.
 */
#include "CommandLine.h"

#include "OutputLevel.h"
#include "PluginRates.h"
#include "RenderError.h"

#include <cmath>

namespace tarv::render
{

namespace
{
/** Walks the arguments, handing out option values with clear errors. */
class Arguments
{
public:
    // Keeps a reference, so the array has to outlive this object.
    explicit Arguments (const juce::StringArray& a) : arguments (a) {}

    bool done() const { return index >= arguments.size(); }
    // Call only while done() is false; it moves the cursor on without checking.
    juce::String next() { return arguments[index++]; }

    // Takes the next argument as it stands, even one with a leading dash, which is what lets
    // "--gain -3" work. Only the end of the list counts as a missing value.
    juce::String valueFor (const juce::String& option)
    {
        if (done())
            throw UsageError (option + " needs a value");
        return next();
    }

    int integerFor (const juce::String& option, int lowest, int highest)
    {
        const auto text = valueFor (option);
        double value = 0.0;
        // The range is tested on the double, before the cast, so a huge number cannot overflow the
        // int. With limits 1 and 65536, "512" passes, "512.5" fails the floor test and "70000"
        // fails the upper limit. NaN fails the floor test as well, since it differs from itself.
        if (! parseNumber (text, value) || value != std::floor (value) || value < lowest || value > highest)
            throw UsageError (option + " takes a whole number from " + juce::String (lowest) + " to "
                              + juce::String (highest) + ", not \"" + text + "\"");
        return static_cast<int> (value);
    }

    // Sets no upper limit and returns a double, so the caller has to check the range itself, as
    // --rate does with pluginRunsAt.
    double wholeNumberFor (const juce::String& option)
    {
        const auto text = valueFor (option);
        double value = 0.0;
        if (! parseNumber (text, value) || value != std::floor (value) || value <= 0.0)
            throw UsageError (option + " takes a whole number, not \"" + text + "\"");
        return value;
    }

private:
    const juce::StringArray& arguments;
    int index = 0;
};

// getChildFile returns an absolute path unchanged, so only relative ones depend on the working
// folder.
juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

CommandLineOptions parseCommandLine (const juce::StringArray& arguments)
{
    CommandLineOptions options;
    juce::StringArray positional;
    Arguments args (arguments);

    // When an option is repeated the last value wins, except for --at, whose entries add up in the
    // order given. A lone "-" is not an unknown option but a positional path. Errors are thrown as
    // they are met, so a bad option fails even when --help stands before it.
    while (! args.done())
    {
        const auto argument = args.next();
        if (argument == "--help" || argument == "-h")
            options.showHelp = true;
        else if (argument == "--list-parameters")
            options.listParameters = true;
        else if (argument == "--markdown")
            options.markdown = true;
        else if (argument == "--print-demo-score")
            options.printDemoScore = true;
        else if (argument == "--quiet" || argument == "-q")
            options.quiet = true;
        else if (argument == "--demo")
            options.demo = true;
        else if (argument == "--strict")
            options.strict = true;
        else if (argument == "--json")
            options.json = true;
        else if (argument == "--gain")
        {
            const auto text = args.valueFor (argument);
            // Drops a "dB" suffix in any case before parsing: "-1.5dB" becomes "-1.5". The
            // messages still quote text, the value as it was typed.
            const auto number = text.endsWithIgnoreCase ("db") ? text.dropLastCharacters (2) : text;
            if (! parseNumber (number, options.gainDb))
                throw UsageError ("--gain takes decibels, such as -3 or -1.5dB, not \"" + text + "\"");
            if (options.gainDb < lowestGainDb || options.gainDb > highestGainDb)
                throw UsageError ("--gain " + text + " is outside its range " + juce::String (lowestGainDb, 0) + " to +"
                                  + juce::String (highestGainDb, 0) + " dB");
        }
        else if (argument == "--score")
            options.score = resolvePath (args.valueFor (argument));
        else if (argument == "--preset")
            options.preset = args.valueFor (argument);
        else if (argument == "--plot")
            options.plot = resolvePath (args.valueFor (argument));
        else if (argument == "--block")
            options.blockSize = args.integerFor (argument, 1, 65536);
        else if (argument == "--rate")
        {
            // Stored before it is checked, which is harmless because the throw discards options as
            // a whole.
            options.sampleRate = args.wholeNumberFor (argument);
            if (! pluginRunsAt (*options.sampleRate))
                throw UsageError ("--rate " + juce::String (*options.sampleRate, 0) + " is outside the "
                                  + pluginRateRange() + " that the plug-in runs at");
        }
        else if (argument == "--bits")
        {
            // The range alone would let 20 through, so the second test narrows it to the three
            // depths. Without --bits the field stays 0, which chooseOutputFormat reads as the
            // format's default.
            options.bits = args.integerFor (argument, 16, 32);
            if (options.bits != 16 && options.bits != 24 && options.bits != 32)
                throw UsageError ("--bits takes 16, 24 or 32, not " + juce::String (options.bits));
        }
        else if (argument == "--at")
        {
            // Three separate statements fix the order in which the values are taken. As arguments
            // of a single call they could be evaluated in any order, and time, target and value
            // could be swapped.
            const auto time = args.valueFor (argument);
            const auto target = args.valueFor (argument);
            const auto value = args.valueFor (argument);
            options.atEntries.push_back (parseAtOption (time, target, value));
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
            throw UsageError ("unknown option \"" + argument + "\"");
        else
            positional.add (argument);
    }

    // These requests need no files, so they return before the paths are counted, with input and
    // output left empty. Extra paths beside them are ignored.
    if (options.showHelp || options.listParameters || options.printDemoScore)
        return options;
    // Reached only without --list-parameters, because that case has already returned.
    if (options.markdown)
        throw UsageError ("--markdown goes with --list-parameters");

    // The output is the last path in both forms: index 0 with --demo, index 1 after the input
    // otherwise. The exact count checked here is what makes the indexing below valid.
    const int expected = options.demo ? 1 : 2;
    if (positional.size() != expected)
        throw UsageError (options.demo ? "--demo takes one output file: tarv-render --demo OUT.wav"
                                       : "expected an input and an output file: tarv-render IN.wav OUT.wav");

    if (! options.demo)
        options.input = resolvePath (positional[0]);
    options.output = resolvePath (positional[expected - 1]);
    return options;
}

// The numbers in this text are typed by hand and have to be changed together with the code: the
// block default of 512 is set in CommandLineOptions, the gain range in lowestGainDb and
// highestGainDb. The score format goes last because the --score line refers to it as "below".
juce::String helpText()
{
    return juce::String ("tarv-render: runs the TARV plug-in's processor over an audio file, as a host would.\n"
                         "\n"
                         "Usage:\n"
                         "  tarv-render [options] IN OUT         process IN (WAV, RF64, AIFF, FLAC, Ogg Vorbis,\n"
                         "                                       Ogg Opus or MP3; mono or stereo; 8 to 384 kHz),\n"
                         "                                       told apart by content; IN may be a pipe\n"
                         "  tarv-render [options] --demo OUT     render the built-in drum-and-bass demo\n"
                         "\n"
                         "Options:\n"
                         "  --score FILE             apply the performance score in FILE (format below)\n"
                         "  --preset NAME|FILE       start from a factory preset or a .vstpreset file\n"
                         "  --at TIME PARAM VALUE    one more score entry; may be repeated\n"
                         "                           (with --demo both add to the demo's own score)\n"
                         "  --block N                samples per processBlock call (default 512)\n"
                         "  --rate HZ                sample rate of the demo (default 48000); files are\n"
                         "                           processed at their own rate, never resampled\n"
                         "  --bits 16|24|32          output sample format: WAV defaults to 32-bit float,\n"
                         "                           AIFF and FLAC to 24-bit\n"
                         "  --gain DB                scale the output by DB decibels (-60 to +24) after\n"
                         "                           the plug-in; 0, the default, leaves every sample as\n"
                         "                           the plug-in made it\n"
                         "  --json                   print the report as one JSON object (even with --quiet)\n"
                         "  --plot OUT.png           also draw the input, output, capture and release times\n"
                         "                           and the published loop length\n"
                         "  --strict                 refuse an input that ends before its header says or\n"
                         "                           holds damaged FLAC frames (by default it is rendered\n"
                         "                           as far as it goes, damage as silence, with a warning)\n"
                         "  --quiet, -q              no progress bar and no report\n"
                         "  --list-parameters        the parameter IDs, ranges and defaults\n"
                         "  --markdown               with --list-parameters: as the user guide's tables\n"
                         "  --print-demo-score       the demo's score, an example of the format\n"
                         "  --help, -h               this text\n"
                         "\n"
                         "The output has the input's sample rate, channel count and length. It is written\n"
                         "beside its destination (a symbolic link's target) under a temporary name and\n"
                         "renamed when complete, so the output may be the input; a failed write (a full\n"
                         "disk) or an interrupt leaves the old output as it was.\n"
                         "After the render a report gives the input and output formats, the length,\n"
                         "each capture with its loop length (and why a loop plays silence or nothing),\n"
                         "the tighten moves, the peak in dBFS and the samples over 0 dBFS; an integer\n"
                         "output that clipped is warned about on standard error.\n"
                         "Exit status: 0 done, 1 error, 2 bad command line.\n"
                         "\n")
           + scoreFormatHelp();
}

} // namespace tarv::render
