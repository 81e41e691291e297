#include "editor/TarvEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
void printUsage()
{
    std::cerr << "usage: tarv-snapshot out.png [--scale S] [--size WxH] [--set id=value]... [--loop-ms MS] [--tempo BPM]\n"
                 "  --scale    stored UI scale the editor opens at (0.6 to 1.25)\n"
                 "  --size     resize the window afterwards, e.g. 900x700\n"
                 "  --set      a parameter's plain value, e.g. decay=35 or capture=1\n"
                 "  --loop-ms  the playing loop's length (0: no loop)\n"
                 "  --tempo    the tempo of the last block\n";
}

bool setParameter (TarvProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = processor.parameterState().getParameter (id);
    if (parameter == nullptr || value.isEmpty())
        return false;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value.getFloatValue()));
    return true;
}

int run (const juce::StringArray& args)
{
    if (args.isEmpty() || args[0].startsWith ("-"))
    {
        printUsage();
        return 2;
    }

    TarvProcessor processor;
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    juce::Point<int> size;

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const auto value = args[i + 1];
        if (value.isEmpty())
        {
            printUsage();
            return 2;
        }
        ++i;

        if (option == "--scale")
            processor.setUiScale (value.getFloatValue());
        else if (option == "--size")
            size = { value.upToFirstOccurrenceOf ("x", false, true).getIntValue(),
                     value.fromFirstOccurrenceOf ("x", false, true).getIntValue() };
        else if (option == "--loop-ms")
            processor.publish (value.getFloatValue(), processor.publishedTempo());
        else if (option == "--tempo")
            processor.publish (processor.publishedLoopMs(), value.getFloatValue());
        else if (option == "--set" && setParameter (processor, value))
            continue;
        else
        {
            std::cerr << "tarv-snapshot: cannot use " << option << " " << value << "\n";
            printUsage();
            return 2;
        }
    }

    TarvEditor editor (processor);
    if (size.x > 0 && size.y > 0)
        editor.setSize (size.x, size.y);
    editor.timerCallback(); // one refresh, as the first tick would do

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "tarv-snapshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << " " << image.getWidth() << "x" << image.getHeight() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
