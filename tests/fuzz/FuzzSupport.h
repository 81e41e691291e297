#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points: FuzzMain.cpp defines the first, each target the second.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace tarv::fuzz
{

/** The target's small starting corpus, one file per input. Each fuzz target
    defines it; ctest calls it through "--write-seeds <dir>" before fuzzing. */
void writeSeeds (const juce::File& dir);

void writeSeed (const juce::File& dir, const juce::String& name, const void* data, std::size_t size);

/** A property of the code under test. Aborts with the message when it does
    not hold, so that libFuzzer keeps the input as a crash. */
void require (bool condition, const char* what);

} // namespace tarv::fuzz
