#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <string>

namespace vst3host
{
/** A VST3 UTF-16 string (String128 and friends) as UTF-8. */
std::string toUtf8 (const Steinberg::Vst::TChar* text, int maxLength = 128);

/** Copies ASCII text into a String128, truncating and terminating. */
void copyToString128 (const char* text, Steinberg::Vst::String128 result);

/** A class ID in the VST3 string form: 32 upper-case hex digits, as
    FUID::toString prints it on this platform. */
std::string classIdString (const Steinberg::TUID cid);
} // namespace vst3host
