/*
 * Runs a JACK client whose process callback, on JACK's realtime thread, moves MIDI events into a
 * queue for another thread to drain. The shutdown callback only sets a flag, which the other
 * methods read before they ask anything of the server. Connections are kept as port names, not
 * handles, so they outlive close() and can be made again by a client opened later.
 */
#include "JackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

namespace tarv::midi
{
JackMidiInput::JackMidiInput (Names names, MidiQueue& queueToFill)
    : name (std::move (names.client)),
      audioClientName (std::move (names.audioClient)),
      queue (queueToFill)
{
}

JackMidiInput::~JackMidiInput() { close(); }

bool JackMidiInput::open()
{
    // Frees a client left over from a server that went away, so open() can be called repeatedly.
    close();
    jack_status_t status {};
    client = jack_client_open (name.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    serverGone = false;
    port = jack_port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // Callbacks have to be set before jack_activate, and the port registered before process can
    // run, since it uses the port unchecked.
    jack_set_process_callback (client, process, this);
    jack_on_shutdown (client, shutdown, this);
    if (port == nullptr || jack_activate (client) != 0)
    {
        close();
        return false;
    }
    return true;
}

void JackMidiInput::close()
{
    if (client == nullptr)
        return;
    // A client whose server went away is only freed; asking it to
    // deactivate would wait on a server that is not there.
    if (! serverGone.load())
        jack_deactivate (client);
    jack_client_close (client);
    client = nullptr;
    port = nullptr;
}

int JackMidiInput::process (unsigned int numFrames, void* self)
{
    auto& input = *static_cast<JackMidiInput*> (self);
    auto* buffer = jack_port_get_buffer (input.port, numFrames);
    const auto count = jack_midi_get_event_count (buffer);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The event's bytes lie in the port's buffer, valid only during this cycle.
        jack_midi_event_t event;
        if (jack_midi_event_get (&event, buffer, i) == 0)
            input.queue.push (event.buffer, static_cast<int> (event.size));
    }
    return 0;
}

void JackMidiInput::shutdown (void* self) { static_cast<JackMidiInput*> (self)->serverGone = true; }

void JackMidiInput::rememberConnections()
{
    // Without a running client the former list stays, ready for restoreConnections().
    if (! isRunning())
        return;
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& owner : { audioClientName, name })
    {
        const auto pattern = "^" + owner + ":"; // the names hold no regular-expression characters
        const char** ports = jack_get_ports (client, pattern.toRawUTF8(), nullptr, 0);
        if (ports == nullptr)
            continue;
        for (auto** each = ports; *each != nullptr; ++each)
        {
            auto* const own = jack_port_by_name (client, *each);
            const bool isInput = own != nullptr && (jack_port_flags (own) & JackPortIsInput) != 0;
            // Unlike jack_port_get_connections, this call also answers for ports of another
            // client, as the audio client's are.
            if (const char** others = jack_port_get_all_connections (client, own))
            {
                // Source first, as jack_connect wants it: "midi_in" fed by "pad:out" is kept with
                // "pad:out" in front. A link between two of the app's own ports is found from both
                // ends and kept twice.
                for (auto** other = others; *other != nullptr; ++other)
                    found.emplace_back (isInput ? *other : *each, isInput ? *each : *other);
                jack_free (others);
            }
        }
        jack_free (ports);
    }
    remembered = std::move (found);
}

void JackMidiInput::restoreConnections()
{
    if (! isRunning())
        return;
    for (const auto& [source, destination] : remembered)
        jack_connect (client, source.c_str(), destination.c_str()); // EEXIST for one that stands
}
} // namespace tarv::midi
