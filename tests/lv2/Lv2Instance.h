#pragma once

#include "UridMap.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv2host
{
/** Audio as the test host hands it over: one vector of samples per channel. */
using Channels = std::vector<std::vector<float>>;

/** A parameter value for patch:Set, in the parameter's plain units (a
    choice takes its index), addressed by the parameter's URI. */
struct ParameterValue
{
    std::string uri;
    float value;
};

/** The transport a host reports in time:Position at the start of a block. */
struct Transport
{
    double tempo;       // beats per minute
    std::int64_t frame; // the block's first frame on the timeline
};

/** One property of a saved state, as the plug-in handed it to the host. */
struct StateProperty
{
    LV2_URID key;
    LV2_URID type;
    std::uint32_t flags;
    std::vector<std::uint8_t> value;
};

using SavedState = std::vector<StateProperty>;

/** One instance of the plug-in, wired the way an LV2 host wires it: stereo
    audio ports, a control atom sequence in and out, the optional control
    ports at their defaults (enabled, not free-wheeling), and the URID map,
    options and bounded-block-length features. Construction instantiates and
    activates; destruction deactivates and frees. Throws std::runtime_error
    when a step fails. */
class Lv2Instance
{
public:
    Lv2Instance (const LilvPlugin& plugin, LilvWorld& world, UridMap& urids, double sampleRate, int maxBlockLength);
    ~Lv2Instance();

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    /** Runs one block, out of place; the block length is the input's. The
        parameter values and the transport (if any) go in as events at the
        block's first frame, as a host sends automation and position. */
    void process (const Channels& input, Channels& output, const std::vector<ParameterValue>& parameters = {},
                  const std::optional<Transport>& transport = std::nullopt);

    /** The plug-in's state through its state interface. */
    SavedState saveState();

    /** Hands a state back to the plug-in's state interface. */
    LV2_State_Status restoreState (const SavedState& state);

    /** The one string property the plug-in keeps its state in. */
    std::string stateString (const SavedState& state) const;
    LV2_URID stateStringKey() const noexcept { return stateStringUrid; }

    UridMap& urids() noexcept { return uridMap; }

    /** The instance as lilv knows it, for lilv's own state functions. */
    LilvInstance* lilvInstance() const noexcept { return instance; }

    static constexpr int numChannels = 2;

private:
    void connectAudio (const Channels& input, Channels& output);
    void writeEvents (const std::vector<ParameterValue>& parameters, const std::optional<Transport>& transport);

    UridMap& uridMap;
    const LV2_State_Interface* stateInterface = nullptr;
    LilvInstance* instance = nullptr;
    double sampleRate;
    int maxBlockLength;
    LV2_URID stateStringUrid;

    std::int32_t blockLengthOption, sequenceSizeOption;
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature, boundedBlockFeature;

    std::vector<std::uint32_t> audioInputPorts, audioOutputPorts;
    std::uint32_t controlInPort = 0, controlOutPort = 0;
    std::vector<float> controlPortValues; // one per port; only control ports use theirs

    // Atom buffers are 64-bit aligned, as LV2 atoms require.
    std::vector<std::uint64_t> eventsIn, eventsOut;
    LV2_Atom_Forge forge;
};
} // namespace lv2host
