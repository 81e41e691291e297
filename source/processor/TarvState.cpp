#include "TarvProcessor.h"

void TarvProcessor::getStateInformation (juce::MemoryBlock&) {}

void TarvProcessor::setStateInformation (const void*, int) {}
