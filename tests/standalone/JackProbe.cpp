// A JACK client that checks what the standalone app does with audio while
// no loop plays: it finds the app's ports, connects itself in their place of
// the system's, plays a signal that never repeats into the app's inputs and
// records its outputs. While idle the app passes its input through, so the
// recording must hold the signal bit for bit, one JACK period or more late.
//
// Usage: tarv-jack-probe CLIENT SECONDS
//   exits 0 if it is so, 1 if not, 2 if the app's ports never appeared.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int numChannels = 2;

struct Probe
{
    jack_port_t* outputs[numChannels] {};
    jack_port_t* inputs[numChannels] {};
    std::vector<float> sent[numChannels], received[numChannels];
    std::atomic<bool> playing { false }; // off until every connection stands
    std::atomic<std::size_t> framesDone { 0 };
    std::size_t totalFrames = 0;
};

/** A different value every frame and channel, from a 32-bit linear
    congruential generator, within +-0.5 so no stage can clip it. */
float signalAt (std::size_t frame, int channel)
{
    const auto state =
        static_cast<std::uint32_t> (frame * 2 + static_cast<std::size_t> (channel)) * 1664525u + 1013904223u;
    return static_cast<float> (static_cast<double> (state >> 8) / 16777216.0 - 0.5);
}

int process (jack_nframes_t numFrames, void* argument)
{
    auto& probe = *static_cast<Probe*> (argument);
    const auto done = probe.framesDone.load();
    const auto count = probe.playing ? std::min<std::size_t> (numFrames, probe.totalFrames - done) : 0;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (probe.outputs[c], numFrames));
        const auto* in = static_cast<const float*> (jack_port_get_buffer (probe.inputs[c], numFrames));
        std::fill (out, out + numFrames, 0.0f);
        // The buffers were sized before activation; nothing allocates here.
        std::copy (probe.sent[c].begin() + static_cast<std::ptrdiff_t> (done),
                   probe.sent[c].begin() + static_cast<std::ptrdiff_t> (done + count), out);
        std::copy (in, in + count, probe.received[c].begin() + static_cast<std::ptrdiff_t> (done));
    }
    probe.framesDone.store (done + count);
    return 0;
}

bool portExists (jack_client_t* client, const std::string& name)
{
    return jack_port_by_name (client, name.c_str()) != nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s CLIENT SECONDS\n", argv[0]);
        return 2;
    }
    const std::string app = argv[1];

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("tarv-probe", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 2;
    }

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
        jack_client_close (client);
        return 2;
    }
    std::printf ("ports: %s %s %s %s\n", appInputs[0].c_str(), appInputs[1].c_str(), appOutputs[0].c_str(),
                 appOutputs[1].c_str());

    Probe probe;
    probe.totalFrames = static_cast<std::size_t> (std::stod (argv[2]) * jack_get_sample_rate (client));
    for (int c = 0; c < numChannels; ++c)
    {
        probe.sent[c].resize (probe.totalFrames);
        probe.received[c].assign (probe.totalFrames, 0.0f);
        for (std::size_t n = 0; n < probe.totalFrames; ++n)
            probe.sent[c][n] = signalAt (n, c);
        probe.outputs[c] = jack_port_register (client, ("out_" + std::to_string (c + 1)).c_str(),
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.inputs[c] = jack_port_register (client, ("in_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                              JackPortIsInput, 0);
    }
    jack_set_process_callback (client, process, &probe);

    if (jack_activate (client) != 0)
        return 2;

    for (int c = 0; c < numChannels; ++c)
    {
        // The app's inputs hear only the probe; JACK would sum the rest in.
        if (const char** sources =
                jack_port_get_all_connections (client, jack_port_by_name (client, appInputs[c].c_str())))
        {
            for (const char** source = sources; *source != nullptr; ++source)
                jack_disconnect (client, *source, appInputs[c].c_str());
            jack_free (sources);
        }
        if (jack_connect (client, jack_port_name (probe.outputs[c]), appInputs[c].c_str()) != 0
            || jack_connect (client, appOutputs[c].c_str(), jack_port_name (probe.inputs[c])) != 0)
        {
            std::fprintf (stderr, "cannot connect to the app's ports\n");
            return 2;
        }
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    probe.playing = true;

    // A graph that stops running (a client that stalls it) is a failure,
    // not a wait without end: ten times the audio's own length at most.
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds (static_cast<long long> (10000.0 * static_cast<double> (probe.totalFrames) / jack_get_sample_rate (client)) + 1000);
    while (probe.framesDone.load() < probe.totalFrames)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            std::fprintf (stderr, "the JACK graph stopped after %zu of %zu frames\n", probe.framesDone.load(),
                          probe.totalFrames);
            jack_client_close (client);
            return 2;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    jack_deactivate (client);
    jack_client_close (client);

    // The signal comes back some periods late (the loop through the probe
    // adds one); find the delay, then compare every frame after it.
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    const std::size_t maxDelay = probe.totalFrames / 4;
    for (std::size_t delay = 0; delay < maxDelay; ++delay)
    {
        if (! same (probe.received[0][delay], probe.sent[0][0]))
            continue;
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
