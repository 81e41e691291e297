/*
 * Runs one LV2 plug-in instance the way a host does, through lilv. The constructor sets up what
 * lasts for the instance's life: the options, the control values, the event buffers and the state
 * interface. Each process() call then connects that block's audio, rewrites both event buffers and
 * runs the plug-in, in that order. State passes through two callbacks that use a SavedState as
 * their store. The plug-in holds raw pointers into members of this object, so those buffers must
 * not move or be resized while it exists.
 */
#include "Lv2Instance.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lv2host
{
namespace
{
constexpr std::size_t sequenceBytes = 1 << 16; // room for every parameter and a position, many times over

/** A port's index by its symbol, which the plug-in's description gives. */
std::uint32_t portIndex (const LilvPlugin& plugin, LilvWorld& world, const char* symbol)
{
    LilvNode* node = lilv_new_string (&world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol (&plugin, node);
    // The node is only the search key. The port belongs to the plug-in's description, so it stays
    // valid after the node is freed.
    lilv_node_free (node);
    if (port == nullptr)
        throw std::runtime_error (std::string ("the plug-in has no port \"") + symbol + "\"");
    return lilv_port_get_index (&plugin, port);
}

// The buffers are vectors of 64-bit words because atoms need 8-byte alignment; 8192 words make the
// 65536 bytes.
std::uint32_t byteSize (const std::vector<std::uint64_t>& buffer)
{
    return static_cast<std::uint32_t> (buffer.size() * sizeof (std::uint64_t));
}
} // namespace

Lv2Instance::Lv2Instance (const LilvPlugin& plugin, LilvWorld& world, UridMap& urids, double rate, int maxBlock)
    : uridMap (urids),
      sampleRate (rate),
      maxBlockLength (maxBlock),
      stateStringUrid (
          urids.map ((std::string (lilv_node_as_uri (lilv_plugin_get_uri (&plugin))) + ":StateString").c_str())),
      blockLengthOption (maxBlock),
      sequenceSizeOption (static_cast<std::int32_t> (sequenceBytes)),
      eventsIn (sequenceBytes / sizeof (std::uint64_t)),
      eventsOut (sequenceBytes / sizeof (std::uint64_t))
{
    const auto intType = urids.map (LV2_ATOM__Int);
    // The entries point at members, not locals, so the values remain readable after the
    // constructor returns. The zeroed entry ends the list.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), intType,
          &blockLengthOption },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), intType,
          &sequenceSizeOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    // Promises the plug-in that no block exceeds the maximum length; connectAudio() keeps that
    // promise by refusing longer ones.
    boundedBlockFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { urids.mapFeature(), urids.unmapFeature(), &optionsFeature, &boundedBlockFeature,
                                    nullptr };

    instance = lilv_plugin_instantiate (&plugin, sampleRate, features);
    if (instance == nullptr)
        throw std::runtime_error ("lilv_plugin_instantiate failed");

    audioInputPorts = { portIndex (plugin, world, "audio_in_1"), portIndex (plugin, world, "audio_in_2") };
    audioOutputPorts = { portIndex (plugin, world, "audio_out_1"), portIndex (plugin, world, "audio_out_2") };
    controlInPort = portIndex (plugin, world, "in");
    controlOutPort = portIndex (plugin, world, "out");

    // Every control port sits at its default: enabled, not free-wheeling.
    const auto numPorts = lilv_plugin_get_num_ports (&plugin);
    // One slot per port, sized before any address is handed out: a later resize could move the
    // floats and leave the plug-in with dangling pointers. Slots of ports that are not control
    // ports go unused.
    controlPortValues.resize (numPorts, 0.0f);
    std::vector<float> minimums (numPorts), maximums (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (&plugin, minimums.data(), maximums.data(), defaults.data());
    LilvNode* controlClass = lilv_new_uri (&world, LV2_CORE__ControlPort);
    for (std::uint32_t i = 0; i < numPorts; ++i)
    {
        if (lilv_port_is_a (&plugin, lilv_plugin_get_port_by_index (&plugin, i), controlClass))
        {
            // lilv reports NaN for a port that declares no default, and such a port gets 0.
            controlPortValues[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &controlPortValues[i]);
        }
    }
    lilv_node_free (controlClass);

    // These buffers keep their address, so connecting them once is enough; the audio ports are
    // connected again for each block.
    lilv_instance_connect_port (instance, controlInPort, eventsIn.data());
    lilv_instance_connect_port (instance, controlOutPort, eventsOut.data());
    lv2_atom_forge_init (&forge, urids.mapData());

    stateInterface =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    // The destructor does not run after a throw here, so the instance is freed by hand. It is not
    // active yet and needs no deactivation.
    if (stateInterface == nullptr)
    {
        lilv_instance_free (instance);
        throw std::runtime_error ("the plug-in has no state interface");
    }

    lilv_instance_activate (instance);
}

// Deactivation pairs with the activation that ends the constructor and has to come before the
// instance is freed.
Lv2Instance::~Lv2Instance()
{
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Lv2Instance::connectAudio (const Channels& input, Channels& output)
{
    // The block length is taken from the first channel. An empty input counts as zero frames so
    // that front() is not called on it, and the check below then rejects it.
    const auto numFrames = input.empty() ? std::size_t { 0 } : input.front().size();
    if (input.size() != numChannels || numFrames > static_cast<std::size_t> (maxBlockLength))
        throw std::runtime_error ("a block must be stereo and at most the maximum block length");

    // Gives every output channel the block's length, filled with silence. It may also move the
    // samples, so the ports must be connected after it, and the caller has to keep both input and
    // output in place until the run is over.
    output.assign (numChannels, std::vector<float> (numFrames, 0.0f));
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        // The plug-in only reads its inputs; LV2 port buffers are not const.
        lilv_instance_connect_port (instance, audioInputPorts[c], const_cast<float*> (input[c].data()));
        lilv_instance_connect_port (instance, audioOutputPorts[c], output[c].data());
    }
}

void Lv2Instance::writeEvents (const std::vector<ParameterValue>& parameters, const std::optional<Transport>& transport)
{
    // Points the forge back at the start of the buffer, so each block's events replace those of
    // the block before.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (eventsIn.data()), byteSize (eventsIn));
    LV2_Atom_Forge_Frame sequence;
    // Opens the sequence with its time unit set to 0, which means frames. Its size grows as events
    // are appended, and popping the frame at the end closes it.
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    if (transport)
    {
        // Four beats to the bar; the plug-in reads the tempo.
        const double beat = static_cast<double> (transport->frame) * transport->tempo / 60.0 / sampleRate;
        LV2_Atom_Forge_Frame position;
        // A sequence must be in time order. Every event here is stamped with frame 0, and the
        // position is written first, so it comes before the parameter changes.
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &position, 0, uridMap.map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, uridMap.map (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, transport->frame);
        lv2_atom_forge_key (&forge, uridMap.map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_key (&forge, uridMap.map (LV2_TIME__bar));
        // At 120 BPM and 48 kHz, frame 240000 is beat 10: bar 2, counting from 0, with the
        // remaining 2 beats sent as barBeat.
        lv2_atom_forge_long (&forge, static_cast<std::int64_t> (beat / 4.0));
        lv2_atom_forge_key (&forge, uridMap.map (LV2_TIME__barBeat));
        lv2_atom_forge_float (&forge, static_cast<float> (std::fmod (beat, 4.0)));
        lv2_atom_forge_key (&forge, uridMap.map (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, 4);
        lv2_atom_forge_key (&forge, uridMap.map (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, uridMap.map (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, static_cast<float> (transport->tempo));
        lv2_atom_forge_pop (&forge, &position);
    }

    for (const auto& parameter : parameters)
    {
        // Each change is one patch:Set object that names the parameter by its mapped URI and
        // carries a float. A parameter listed twice gives two events, in the caller's order.
        LV2_Atom_Forge_Frame set;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &set, 0, uridMap.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, uridMap.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, uridMap.map (parameter.uri.c_str()));
        lv2_atom_forge_key (&forge, uridMap.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, parameter.value);
        lv2_atom_forge_pop (&forge, &set);
    }

    lv2_atom_forge_pop (&forge, &sequence);

    // The output sequence starts as an empty chunk of the whole buffer.
    auto* out = reinterpret_cast<LV2_Atom*> (eventsOut.data());
    // The atom's size tells the plug-in how much it may write after the header: 65536 - 8 = 65528
    // bytes. Its output overwrites this header, so the size and type are set again before every
    // run.
    out->size = byteSize (eventsOut) - static_cast<std::uint32_t> (sizeof (LV2_Atom));
    out->type = uridMap.map (LV2_ATOM__Chunk);
}

void Lv2Instance::process (const Channels& input, Channels& output, const std::vector<ParameterValue>& parameters,
                           const std::optional<Transport>& transport)
{
    // Comes first because it checks the block and sizes the output, from which the frame count of
    // the run is taken.
    connectAudio (input, output);
    writeEvents (parameters, transport);
    lilv_instance_run (instance, static_cast<std::uint32_t> (output.front().size()));
}

SavedState Lv2Instance::saveState()
{
    SavedState state;
    // The lambda captures nothing, so that it converts to the C function pointer LV2 expects; the
    // handle carries the vector instead. The bytes are copied because the plug-in's value need not
    // outlive the call.
    const auto store = [] (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                           std::uint32_t type, std::uint32_t flags)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (value);
        static_cast<SavedState*> (handle)->push_back ({ key, type, flags, { bytes, bytes + size } });
        return LV2_STATE_SUCCESS;
    };
    const LV2_Feature* features[] { uridMap.mapFeature(), nullptr };
    const auto status = stateInterface->save (lilv_instance_get_handle (instance), store, &state,
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    if (status != LV2_STATE_SUCCESS)
        throw std::runtime_error ("state save failed with status " + std::to_string (status));
    return state;
}

// Returns the plug-in's status where saveState() throws, so the caller has to check it.
LV2_State_Status Lv2Instance::restoreState (const SavedState& state)
{
    // The returned pointer leads into the saved state itself, which stays unchanged during the
    // restore. An absent key gives null, and the first match wins if a key occurs twice.
    const auto retrieve = [] (LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                              std::uint32_t* flags) -> const void*
    {
        const auto& properties = *static_cast<const SavedState*> (handle);
        const auto found = std::find_if (properties.begin(), properties.end(),
                                         [key] (const StateProperty& p) { return p.key == key; });
        if (found == properties.end())
            return nullptr;
        *size = found->value.size();
        *type = found->type;
        *flags = found->flags;
        return found->value.data();
    };
    const LV2_Feature* features[] { uridMap.mapFeature(), nullptr };
    return stateInterface->restore (lilv_instance_get_handle (instance), retrieve, const_cast<SavedState*> (&state),
                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
}

// Cuts the text at its first zero byte, so a stored terminator does not end up in the string. A
// state without this property gives an empty string, not an error.
std::string Lv2Instance::stateString (const SavedState& state) const
{
    for (const auto& property : state)
        if (property.key == stateStringUrid)
            return { property.value.begin(),
                     std::find (property.value.begin(), property.value.end(), std::uint8_t { 0 }) };
    return {};
}
} // namespace lv2host
