#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Processor and editor tests run on a thread that JUCE treats as its message
// thread, as a host's would be.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
