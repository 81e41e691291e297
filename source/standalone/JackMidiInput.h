#pragma once

#include "MidiQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace tarv::midi
{
/** The app's JACK MIDI input: a small JACK client of the app's own with
    one port, `midi_in`, beside the client the framework opens for audio.
    Its process callback only copies the port's events into a queue. It
    also remembers the app's connections, so that they come back when a
    server does. */
class JackMidiInput
{
public:
    struct Names
    {
        juce::String client;      ///< this client's
        juce::String audioClient; ///< the framework's audio client, whose connections it remembers too
    };
    JackMidiInput (Names names, MidiQueue& queue);
    ~JackMidiInput();

    /** Opens the client on the running server, if there is one. */
    bool open();
    void close();

    /** True while the client runs on a server that has not gone away. */
    bool isRunning() const { return client != nullptr && ! serverGone.load(); }

    /** Notes every connection of the app's ports (the audio client's and
        `midi_in`). */
    void rememberConnections();

    /** Makes the connections last remembered again, where the ports exist. */
    void restoreConnections();

    /** The connections last remembered, as pairs of (source, destination). */
    const std::vector<std::pair<std::string, std::string>>& connections() const { return remembered; }

private:
    static int process (unsigned int numFrames, void* self);
    static void shutdown (void* self);

    juce::String name, audioClientName;
    MidiQueue& queue;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<bool> serverGone { false };
    std::vector<std::pair<std::string, std::string>> remembered;
};
} // namespace tarv::midi
