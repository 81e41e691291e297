// Two JACK clients that check what the standalone app does with audio while
// no loop plays: they find the app's ports and connect themselves on both
// sides of it. The source plays a signal that never repeats into the app's
// inputs; the sink records its outputs. While idle the app passes its input
// through, so the recording must hold the signal bit for bit, some frames
// late. Source, app and sink form a chain, not a loop through one client.
//
// With MIDI events, the source also plays them into a MIDI port of the
// app's, each at its frame of the signal; then the recording is not
// expected to hold the signal throughout, and the probe prints the spans in
// which it does not, one a line: "differs FROM TO" in seconds of the signal.
//
// Usage: tarv-jack-probe CLIENT SECONDS [MIDI-PORT SECONDS=HEXBYTES...]
//   exits 0 if it is so (with MIDI: if the signal came out at all), 1 if
//   not, 2 if the app's ports never appeared or could not be connected, 3
//   if the graph stopped running.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int numChannels = 2;

/** What the two clients share. The sink records from the first period in
    which `playing` is set; the source starts one period later, so nothing it
    plays can pass before the sink listens. */
struct Probe
{
    jack_client_t* sourceClient = nullptr;
    jack_client_t* sinkClient = nullptr;
    jack_port_t* outputs[numChannels] {};
    jack_port_t* inputs[numChannels] {};
    std::vector<float> sent[numChannels], received[numChannels];
    std::atomic<bool> playing { false }; // off until every connection stands
    bool sourceArmed = false;            // the source's own thread only
    std::atomic<std::size_t> framesSent { 0 }, framesReceived { 0 };
    std::size_t totalFrames = 0;

    struct MidiEvent
    {
        std::size_t frame;
        std::vector<unsigned char> bytes;
    };
    jack_port_t* midiOutput = nullptr;
    std::vector<MidiEvent> midiEvents; // in order of their frames
    std::size_t nextMidiEvent = 0;     // the source's own thread only
};

/** "1.5=b0407f": CC 64 at 127, 1.5 s into the signal. */
bool parseMidiEvent (const std::string& text, double sampleRate, Probe::MidiEvent& event)
{
    const auto equals = text.find ('=');
    if (equals == std::string::npos || (text.size() - equals - 1) % 2 != 0 || text.size() - equals - 1 == 0)
        return false;
    event.frame = static_cast<std::size_t> (std::stod (text.substr (0, equals)) * sampleRate);
    for (auto i = equals + 1; i < text.size(); i += 2)
        event.bytes.push_back (static_cast<unsigned char> (std::stoul (text.substr (i, 2), nullptr, 16)));
    return true;
}

/** A different value every frame and channel, from a 32-bit linear
    congruential generator, within +-0.5 so no stage can clip it. */
float signalAt (std::size_t frame, int channel)
{
    const auto state =
        static_cast<std::uint32_t> (frame * 2 + static_cast<std::size_t> (channel)) * 1664525u + 1013904223u;
    return static_cast<float> (static_cast<double> (state >> 8) / 16777216.0 - 0.5);
}

// The buffers were sized before activation; nothing allocates in either
// callback.
int processSource (jack_nframes_t numFrames, void* argument)
{
    auto& probe = *static_cast<Probe*> (argument);
    const auto done = probe.framesSent.load();
    const bool sounding = probe.sourceArmed;
    probe.sourceArmed = probe.playing.load();
    const auto count = sounding ? std::min<std::size_t> (numFrames, probe.totalFrames - done) : 0;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (probe.outputs[c], numFrames));
        std::fill (out, out + numFrames, 0.0f);
        std::copy (probe.sent[c].begin() + static_cast<std::ptrdiff_t> (done),
                   probe.sent[c].begin() + static_cast<std::ptrdiff_t> (done + count), out);
    }
    if (probe.midiOutput != nullptr)
    {
        auto* midi = jack_port_get_buffer (probe.midiOutput, numFrames);
        jack_midi_clear_buffer (midi);
        for (; probe.nextMidiEvent < probe.midiEvents.size(); ++probe.nextMidiEvent)
        {
            const auto& event = probe.midiEvents[probe.nextMidiEvent];
            if (! sounding || event.frame >= done + count)
                break;
            jack_midi_event_write (midi, static_cast<jack_nframes_t> (event.frame - done), event.bytes.data(),
                                   event.bytes.size());
        }
    }
    probe.framesSent.store (done + count);
    return 0;
}

int processSink (jack_nframes_t numFrames, void* argument)
{
    auto& probe = *static_cast<Probe*> (argument);
    const auto done = probe.framesReceived.load();
    const auto count = probe.playing ? std::min<std::size_t> (numFrames, probe.totalFrames - done) : 0;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (probe.inputs[c], numFrames));
        std::copy (in, in + count, probe.received[c].begin() + static_cast<std::ptrdiff_t> (done));
    }
    probe.framesReceived.store (done + count);
    return 0;
}

bool portExists (jack_client_t* client, const std::string& name)
{
    return jack_port_by_name (client, name.c_str()) != nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || argc == 4)
    {
        std::fprintf (stderr, "usage: %s CLIENT SECONDS [MIDI-PORT SECONDS=HEXBYTES...]\n", argv[0]);
        return 2;
    }
    const std::string app = argv[1];

    std::setvbuf (stdout, nullptr, _IOLBF, 0); // each line out before a timeout can kill us

    Probe probe;
    jack_status_t status {};
    probe.sourceClient = jack_client_open ("tarv-probe-source", JackNoStartServer, &status);
    probe.sinkClient = jack_client_open ("tarv-probe-sink", JackNoStartServer, &status);
    if (probe.sourceClient == nullptr || probe.sinkClient == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 2;
    }
    auto* const client = probe.sourceClient; // for requests that need a client, whichever

    const std::string appInputs[] { app + ":in_1", app + ":in_2" };
    const std::string appOutputs[] { app + ":out_1", app + ":out_2" };
    const auto appeared = [&]
    {
        for (int c = 0; c < numChannels; ++c)
            if (! portExists (client, appInputs[c]) || ! portExists (client, appOutputs[c]))
                return false;
        return true;
    };
    for (int tries = 0; tries < 300 && ! appeared(); ++tries)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    if (! appeared())
    {
        std::fprintf (stderr, "the app's ports %s, %s, %s and %s never appeared\n", appInputs[0].c_str(),
                      appInputs[1].c_str(), appOutputs[0].c_str(), appOutputs[1].c_str());
        return 2;
    }
    std::printf ("ports: %s %s %s %s\n", appInputs[0].c_str(), appInputs[1].c_str(), appOutputs[0].c_str(),
                 appOutputs[1].c_str());

    // The app registers its ports before it activates its client, then
    // connects its outputs to the system's (its inputs only if asked to);
    // the probe connects only after that.
    const auto connectedByTheApp = [&]
    {
        for (int c = 0; c < numChannels; ++c)
            if (jack_port_connected (jack_port_by_name (client, appOutputs[c].c_str())) == 0)
                return false;
        return true;
    };
    for (int tries = 0; tries < 100 && ! connectedByTheApp(); ++tries)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    if (! connectedByTheApp())
        std::printf ("the app did not connect its ports to the system's; going on\n");

    const auto rate = static_cast<double> (jack_get_sample_rate (client));
    const auto period = static_cast<unsigned> (jack_get_buffer_size (client));
    probe.totalFrames = static_cast<std::size_t> (std::stod (argv[2]) * rate);
    for (int c = 0; c < numChannels; ++c)
    {
        probe.sent[c].resize (probe.totalFrames);
        probe.received[c].assign (probe.totalFrames, 0.0f);
        for (std::size_t n = 0; n < probe.totalFrames; ++n)
            probe.sent[c][n] = signalAt (n, c);
        const auto number = std::to_string (c + 1);
        probe.outputs[c] = jack_port_register (probe.sourceClient, ("out_" + number).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsOutput, 0);
        probe.inputs[c] = jack_port_register (probe.sinkClient, ("in_" + number).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                              JackPortIsInput, 0);
    }
    const std::string midiPort = argc > 4 ? argv[3] : "";
    for (int i = 4; i < argc; ++i)
    {
        Probe::MidiEvent event;
        if (! parseMidiEvent (argv[i], rate, event))
        {
            std::fprintf (stderr, "not a MIDI event: %s\n", argv[i]);
            return 2;
        }
        probe.midiEvents.push_back (event);
    }
    if (! midiPort.empty())
    {
        for (int tries = 0; tries < 100 && ! portExists (client, midiPort); ++tries)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        probe.midiOutput =
            jack_port_register (probe.sourceClient, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    }
    jack_set_process_callback (probe.sourceClient, processSource, &probe);
    jack_set_process_callback (probe.sinkClient, processSink, &probe);

    if (jack_activate (probe.sourceClient) != 0 || jack_activate (probe.sinkClient) != 0)
        return 2;

    // Where the app's inputs are connected to the system's capture ports as
    // well, which the dummy backend leaves silent, they hear the source's
    // signal plus zeros, the signal itself. Those connections are left
    // alone: a change in the app's set of active channels makes it rescan
    // its devices, opening and closing JACK clients while ours run, and under
    // such churn JACK 1.9.21's server can drop the wrong client from its
    // graph (the retries of run-standalone-test.sh are for that).
    for (int c = 0; c < numChannels; ++c)
    {
        if (jack_connect (client, jack_port_name (probe.outputs[c]), appInputs[c].c_str()) != 0
            || jack_connect (client, appOutputs[c].c_str(), jack_port_name (probe.inputs[c])) != 0)
        {
            std::fprintf (stderr, "cannot connect to the app's ports\n");
            return 2;
        }
    }
    if (probe.midiOutput != nullptr && jack_connect (client, jack_port_name (probe.midiOutput), midiPort.c_str()) != 0)
    {
        std::fprintf (stderr, "cannot connect to the app's MIDI port %s\n", midiPort.c_str());
        return 2;
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    probe.playing = true;

    // A graph that stops running is reported as such, not waited on without
    // end: ten seconds without a period recorded. A stalled server may not
    // let its clients close either, so the probe leaves without closing them.
    auto lastProgress = std::chrono::steady_clock::now();
    for (auto recorded = probe.framesReceived.load(); recorded < probe.totalFrames;
         recorded = probe.framesReceived.load())
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        const auto now = std::chrono::steady_clock::now();
        if (probe.framesReceived.load() != recorded)
            lastProgress = now;
        else if (now - lastProgress > std::chrono::seconds (10))
        {
            std::fprintf (stderr, "the JACK graph stopped: %zu of %zu frames played, %zu recorded\n",
                          probe.framesSent.load(), probe.totalFrames, probe.framesReceived.load());
            std::fflush (stderr);
            std::_Exit (3);
        }
    }
    for (auto* each : { probe.sourceClient, probe.sinkClient })
    {
        jack_deactivate (each);
        jack_client_close (each);
    }

    // The signal comes back some frames late (at least the period the
    // source waits for the sink); find the delay, then compare every frame
    // after it.
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    const std::size_t maxDelay = probe.totalFrames / 4;
    for (std::size_t delay = 0; delay < maxDelay; ++delay)
    {
        if (! same (probe.received[0][delay], probe.sent[0][0]))
            continue;
        if (probe.midiOutput != nullptr)
        {
            // Spans of frames in which some channel is not the signal, gaps
            // of less than a millisecond bridged.
            const auto bridge = static_cast<std::size_t> (rate / 1000.0);
            std::size_t spanStart = 0, spanEnd = 0;
            bool inSpan = false;
            const auto print = [&] { std::printf ("differs %.4f %.4f\n", spanStart / rate, spanEnd / rate); };
            for (std::size_t n = 0; n + delay < probe.totalFrames; ++n)
            {
                bool differs = false;
                for (int c = 0; c < numChannels; ++c)
                    differs = differs || ! same (probe.received[c][n + delay], probe.sent[c][n]);
                if (! differs)
                    continue;
                if (inSpan && n <= spanEnd + bridge)
                    spanEnd = n + 1;
                else
                {
                    if (inSpan)
                        print();
                    spanStart = n, spanEnd = n + 1, inSpan = true;
                }
            }
            if (inSpan)
                print();
            std::printf ("%zu frames late; period %u frames\n", delay, period);
            return 0;
        }
        std::size_t differing = 0, firstDiffering = 0;
        for (int c = 0; c < numChannels; ++c)
            for (std::size_t n = 0; n + delay < probe.totalFrames; ++n)
                if (! same (probe.received[c][n + delay], probe.sent[c][n]) && differing++ == 0)
                    firstDiffering = n;
        if (differing == 0)
        {
            std::printf ("passed through bit for bit: %zu frames per channel, %zu frames late\n",
                         probe.totalFrames - delay, delay);
            return 0;
        }
        std::fprintf (
            stderr,
            "%zu frames late, %zu samples differ from what was played, the first at frame %zu (%g played, %g out)\n",
            delay, differing, firstDiffering, static_cast<double> (probe.sent[0][firstDiffering]),
            static_cast<double> (probe.received[0][firstDiffering + delay]));
        return 1;
    }
    std::fprintf (stderr, "the signal played in never came out (first frames out: %g %g %g)\n",
                  static_cast<double> (probe.received[0][0]), static_cast<double> (probe.received[0][1]),
                  static_cast<double> (probe.received[0][2]));
    return 1;
}
