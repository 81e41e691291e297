#pragma once

// The framework's VST3 client, not the plug-in, decides part of what hosts
// see: the class list, the SDK version string, the factory's lifetime and
// the module information file. JUCE 7.0.12 (VST3 SDK 3.7.8) gives the
// identity that hosts are meant to find; Debian's JUCE 7.0.5 (VST3 SDK
// 3.7.2), the default framework on Linux, gives an older one. The tests
// assert what the framework in use really gives, told apart by the version
// that the build passes in, encoded as JUCE encodes its own:
// (major << 16) + (minor << 8) + patch.
#ifndef TARV_JUCE_VERSION
#error "TARV_JUCE_VERSION comes from the build (cmake/JuceFramework.cmake)"
#endif

#define TARV_JUCE_7_0_12 0x07000c
