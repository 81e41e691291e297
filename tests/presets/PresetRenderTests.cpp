/*
 * Renders the audition performance through each factory preset, once on the synthesised demo and
 * once on speech, and checks that the result is finite, loud enough while the loop plays and never
 * above full scale. renderPreset prepares and runs one render, measure reduces it to levels, and
 * checkAndReport prints and judges them. The FactoryPresetTable tests check the preset table
 * itself: its names, values, slugs and the state that loading leaves behind.
 */
#include "tools/InMemoryRender.h"

#include "DemoSynth.h"
#include "Performance.h"
#include "PresetDocs.h"
#include "Score.h"
#include "processor/PresetState.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

namespace
{
using namespace tarv::render;
using tarv::render::testing::renderInMemory;
using tarv::test::ProcessorProbe;

constexpr int blockSize = 512;

constexpr double captureSeconds = auditionCaptureSeconds, releaseSeconds = auditionReleaseSeconds;

// Every preset must be heard but never clip: its peak over the whole render
// and its RMS while the loop plays.
constexpr double peakCeilingDb = 0.0;
constexpr double rmsFloorDb = -30.0;

// The lower limit of 1e-12 makes silence -240 dB instead of minus infinity.
double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

// Levels of one render in dBFS. The loop figures leave out the dry stretches, which could
// otherwise hide a loop that is too quiet.
struct Measurement
{
    double peakDb = 0.0;     // over the whole render, dry stretches included
    double loopPeakDb = 0.0; // while the loop plays
    double loopRmsDb = 0.0;
    bool finite = true;
};

Measurement measure (const juce::AudioBuffer<float>& output, double rate)
{
    Measurement result;
    double peak = 0.0, loopPeak = 0.0, sum = 0.0;
    // The loop window includes from and excludes to. The output must reach at least to, because
    // the mean below divides by the full window length.
    const auto from = static_cast<int> (captureSeconds * rate), to = static_cast<int> (releaseSeconds * rate);
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        const float* samples = output.getReadPointer (channel);
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            // A NaN would not show in the peak: std::max keeps its first argument when the
            // comparison is false. Hence the separate flag.
            result.finite = result.finite && std::isfinite (samples[i]);
            peak = std::max (peak, static_cast<double> (std::abs (samples[i])));
            if (i >= from && i < to)
            {
                loopPeak = std::max (loopPeak, static_cast<double> (std::abs (samples[i])));
                sum += static_cast<double> (samples[i]) * samples[i];
            }
        }
    }
    result.peakDb = toDb (peak);
    result.loopPeakDb = toDb (loopPeak);
    // The sum runs over all channels, so the divisor is channels times window length. A constant
    // 0.1 on both channels gives an RMS of 0.1, or -20 dB.
    result.loopRmsDb = toDb (std::sqrt (sum / (output.getNumChannels() * static_cast<double> (to - from))));
    return result;
}

// Each render gets a new processor, so no loop or recorded audio carries over from the preset
// before. The cues are resolved against this processor's parameters and at the input's rate, which
// must also be the rate of the render.
Measurement renderPreset (const tarv::FactoryPreset& preset, const juce::AudioBuffer<float>& input, double rate)
{
    TarvProcessor processor;
    tarv::loadFactoryPreset (processor, preset);
    const auto cues =
        resolvePerformance (parseScore (presetAuditionScore(), "audition"), processor.parameterState(), rate);
    const auto render = renderInMemory (processor, input, rate, blockSize, cues);
    // The audition score presses capture twice, and both presses must register.
    EXPECT_EQ (render.result.captures.size(), 2u) << preset.name;
    // Four seconds in, at sample 192000 for 48 kHz, a loop has to be playing, or the loop levels
    // would measure dry input.
    EXPECT_GT (render.result.reportAt (static_cast<juce::int64> (4.0 * rate)).loopMs, 0.0f)
        << preset.name << ": the capture started no loop";
    return measure (render.output, rate);
}

/** Speech spoken by espeak-ng at build time, made stereo and at least as long
    as the audition. */
juce::AudioBuffer<float> speech (double& rate)
{
    juce::WavAudioFormat wav;
    // The reader takes over the stream; the true argument has it deleted too if the file cannot be
    // opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (juce::File (TARV_SPEECH_WAV)), true));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    const auto spoken = static_cast<int> (reader->lengthInSamples);
    // One second beyond the release leaves room for the whole loop window and some tail; short
    // speech is followed by silence from the clear below.
    const int length = std::max (spoken, static_cast<int> ((releaseSeconds + 1.0) * rate));
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    reader->read (&audio, 0, spoken, 0, true, true);
    return audio;
}

// These are EXPECT checks, so one preset that fails does not keep the others from being measured
// and printed.
void checkAndReport (const char* input, const tarv::FactoryPreset& preset, const Measurement& m)
{
    std::printf ("%-7s %-22s peak %7.2f dBFS  loop peak %7.2f dBFS  loop RMS %7.2f dBFS\n", input, preset.name,
                 m.peakDb, m.loopPeakDb, m.loopRmsDb);
    EXPECT_TRUE (m.finite) << input << ", " << preset.name;
    EXPECT_LE (m.peakDb, peakCeilingDb) << input << ", " << preset.name;
    EXPECT_GT (m.loopRmsDb, rmsFloorDb) << input << ", " << preset.name << " is near-silent";
}

TEST (FactoryPresetRenders, EveryPresetIsHeardOnTheDemoWithoutClipping)
{
    constexpr double rate = 48000.0;
    const auto demo = synthesiseDemo (rate);
    for (const auto& preset : tarv::factoryPresets())
        checkAndReport ("demo", preset, renderPreset (preset, demo, rate));
}

TEST (FactoryPresetRenders, EveryPresetIsHeardOnSpeechWithoutClipping)
{
    double rate = 0.0;
    // speech writes the rate only when the file opens. The length check must therefore come before
    // the first render, which would otherwise run with a rate of 0.
    const auto input = speech (rate);
    ASSERT_GT (input.getNumSamples(), 0) << TARV_SPEECH_WAV;
    for (const auto& preset : tarv::factoryPresets())
        checkAndReport ("speech", preset, renderPreset (preset, input, rate));
}

// A preset is a state restore: it must name real parameters, keep capture
// off, and give values that the parameters hold as they are.
TEST (FactoryPresetTable, ValuesNameParametersAndSitOnTheirGrids)
{
    TarvProcessor processor;
    juce::StringArray names;
    for (const auto& preset : tarv::factoryPresets())
    {
        EXPECT_FALSE (names.contains (preset.name)) << preset.name;
        names.add (preset.name);
        EXPECT_NE (juce::String (preset.description), "") << preset.name;
        EXPECT_FALSE (juce::String (preset.name).containsAnyOf ("/\\:*?\"<>|")) << preset.name << " is a file name";
        juce::StringArray ids;
        for (const auto& value : preset.values)
        {
            SCOPED_TRACE (std::string (preset.name) + ", " + value.id);
            EXPECT_FALSE (ids.contains (value.id));
            ids.add (value.id);
            auto* parameter = processor.parameterState().getParameter (value.id);
            // This one is an ASSERT because the lines below use the pointer.
            ASSERT_NE (parameter, nullptr);
            EXPECT_NE (juce::String (value.id), "capture");
            // The trip through the normalised range moves a value to what the parameter can hold,
            // so one between two steps or outside the range comes back changed.
            const auto held = parameter->convertFrom0to1 (parameter->convertTo0to1 (static_cast<float> (value.value)));
            EXPECT_FLOAT_EQ (held, static_cast<float> (value.value)) << "off the parameter's grid or range";
            // A preset lists just what differs from the defaults, since loading puts the rest
            // there anyway.
            EXPECT_NE (held, parameter->convertFrom0to1 (parameter->getDefaultValue())) << "the default";
        }
    }
}

TEST (FactoryPresetTable, LoadingAPresetSetsItsValuesAndTheRestToDefaults)
{
    TarvProcessor processor;
    // Both settings are moved away first, so that the checks below can see the load put them back.
    processor.parameterState().getParameter ("crush")->setValueNotifyingHost (0.9f);
    processor.setUiScale (1.2f);
    const auto& preset = tarv::factoryPresets().front();
    tarv::loadFactoryPreset (processor, preset);

    EXPECT_EQ (processor.parameterState().getRawParameterValue ("crush")->load(), 0.0f);
    for (const auto& value : preset.values)
        EXPECT_FLOAT_EQ (processor.parameterState().getRawParameterValue (value.id)->load(),
                         static_cast<float> (value.value))
            << value.id;
    EXPECT_FLOAT_EQ (processor.uiScale(), 0.9f);
    EXPECT_TRUE (ProcessorProbe::isResetPending (processor));
    // The addresses are compared: the lookup must return the table's own entry, not a copy of it.
    EXPECT_EQ (tarv::findFactoryPreset (preset.name), &preset);
    EXPECT_EQ (tarv::findFactoryPreset ("No Such Preset"), nullptr);
}

TEST (FactoryPresetTable, SlugsAreDistinctLowerCaseWords)
{
    EXPECT_EQ (tarv::presetSlug ("Half-Time Feel"), "half-time-feel");
    EXPECT_EQ (tarv::presetSlug ("Crushed and Driven"), "crushed-and-driven");
    juce::StringArray slugs;
    for (const auto& preset : tarv::factoryPresets())
    {
        const auto slug = tarv::presetSlug (preset.name);
        // Different names can still share a slug, for instance when just the letter case differs.
        EXPECT_FALSE (slugs.contains (slug)) << slug;
        slugs.add (slug);
    }
}
} // namespace
