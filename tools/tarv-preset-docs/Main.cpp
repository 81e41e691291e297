/*
 * Prints the factory presets' Markdown to stdout or writes one PNG plot per preset into a folder,
 * as the first argument selects; exits with 2 on bad usage and 1 on an exception.
 */
#include "PresetDocs.h"
#include "RenderError.h"
#include "processor/TarvProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

// tarv-preset-docs --markdown | --plots FOLDER
int main (int argc, char* argv[])
{
    const juce::String mode = argc > 1 ? argv[1] : "";
    // The exact count matters: "--plots" alone gets the usage text, so argv[2] exists wherever it
    // is read below.
    if (! ((mode == "--markdown" && argc == 2) || (mode == "--plots" && argc == 3)))
    {
        std::fputs ("usage: tarv-preset-docs --markdown | --plots FOLDER\n", stderr);
        return 2;
    }

    // The processor and the plot's fonts expect a JUCE session.
    juce::ScopedJuceInitialiser_GUI session;
    try
    {
        if (mode == "--markdown")
        {
            TarvProcessor processor;
            std::fputs (tarv::render::describePresetsAsMarkdown (processor.parameterState()).toRawUTF8(), stdout);
            return 0;
        }

        // A relative FOLDER resolves against the working directory; an absolute one is used as it
        // stands.
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
        // An existing folder counts as success, so repeated runs work.
        if (! folder.createDirectory())
            throw tarv::render::RenderError ("cannot make the folder " + folder.getFullPathName());
        for (const auto& preset : tarv::factoryPresets())
            tarv::render::writePresetPlot (
                preset, folder.getChildFile (juce::String (tarv::presetSlug (preset.name)) + ".png"));
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "tarv-preset-docs: error: %s\n", error.what());
        return 1;
    }
}
