#include "EffectsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// A plain, step-by-step model of the chain with its own state: every
// coefficient recomputed inline, every stage written out in the order of the
// signal flow. tarv::Effects must match it bit for bit, so any reordering,
// change of precision or reuse of a coefficient that alters a single bit shows.
namespace
{
struct ModelChain
{
    double fs = 48000.0;
    double lfo = 0.0, echoTime = 12000.0;
    float glideCoefficient = 0.0f;
    float goal[8] {}, value[8] { 20000.0f, 0, 0, 0, 0, 0, 0, 0.5f }; // cutoff drive chorus phaser delay room resonance tone
    float mix[3] { 1, 0, 0 }, mixGoal[3] { 1, 0, 0 };
    float gain[8], gainGoal[8], damp[8] {};
    std::vector<float> echo[2], chorus[2], room[8], diffuser[4];
    std::size_t echoAt = 0, chorusAt = 0, roomAt[8] {}, diffuserAt[4] {};
    double band[2] {}, low[2] {};
    float phase[2][4] {};

    explicit ModelChain (double rate) : fs (rate)
    {
        const double roomSeconds[] { 0.0311, 0.0373, 0.0419, 0.0437, 0.0479, 0.0533, 0.0593, 0.0677 };
        const double diffuserSeconds[] { 0.0047, 0.0073, 0.0113, 0.0179 };
        for (auto& line : echo)
            line.assign (static_cast<std::size_t> (1.1 * fs) + 4, 0.0f);
        for (auto& line : chorus)
            line.assign (static_cast<std::size_t> (0.05 * fs) + 4, 0.0f);
        for (int j = 0; j < 8; ++j)
            room[j].assign (static_cast<std::size_t> (fs * roomSeconds[j]) + 1, 0.0f);
        for (int k = 0; k < 4; ++k)
            diffuser[k].assign (static_cast<std::size_t> (fs * diffuserSeconds[k]) + 1, 0.0f);
        std::fill (gain, gain + 8, 0.7f);
        std::fill (gainGoal, gainGoal + 8, 0.7f);
    }

    static float limit (float v, float lo, float hi) { return std::min (hi, std::max (lo, v)); }

    void block (const tarv::Settings& s)
    {
        goal[0] = std::isfinite (s.cutoffHz) ? limit (s.cutoffHz, 20.0f, 20000.0f) : 20000.0f;
        goal[1] = limit (s.drive, 0.0f, 1.0f);
        goal[2] = limit (s.chorus, 0.0f, 1.0f);
        goal[3] = limit (s.phaser, 0.0f, 1.0f);
        goal[4] = limit (s.delay, 0.0f, 1.0f);
        goal[5] = limit (s.roomMix, 0.0f, 1.0f);
        goal[6] = std::isfinite (s.resonance) ? limit (s.resonance, 0.0f, 1.0f) : 0.0f;
        goal[7] = std::isfinite (s.roomTone) ? limit (s.roomTone, 0.0f, 1.0f) : 0.5f;
        mixGoal[0] = mixGoal[1] = mixGoal[2] = 0.0f;
        mixGoal[std::clamp (s.filterMode, 0, 2)] = 1.0f;
        const float t = std::isfinite (s.roomTime) ? limit (s.roomTime, 0.3f, 6.0f) : 1.8f;
        for (int j = 0; j < 8; ++j)
            gainGoal[j] = static_cast<float> (std::pow (0.001, static_cast<double> (room[j].size()) / (static_cast<double> (t) * fs)));
        const double bpm = std::isfinite (s.bpm) ? std::clamp (s.bpm, 30.0, 300.0) : 120.0;
        echoTime = std::min (static_cast<double> (echo[0].size()) - 2.0, std::max (1.0, 30.0 * fs / bpm));
        glideCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.01 * fs)));
    }

    static float read (const std::vector<float>& line, double p)
    {
        const std::size_t n = line.size();
        std::size_t i = static_cast<std::size_t> (std::floor (p)) % n;
        const float f = static_cast<float> (p - std::floor (p));
        return line[i] + f * (line[(i + 1) % n] - line[i]);
    }

    void frame (float& left, float& right)
    {
        for (int i = 0; i < 8; ++i)
            value[i] = value[i] + (goal[i] - value[i]) * glideCoefficient;
        for (int i = 0; i < 3; ++i)
            mix[i] = mix[i] + (mixGoal[i] - mix[i]) * glideCoefficient;

        lfo = lfo + 0.35 / fs;
        lfo = lfo - std::floor (lfo);

        const double fc = std::min (0.45 * fs, static_cast<double> (value[0]));
        const double g = std::tan (3.14159265359 * fc / fs);
        const double r = value[6];
        const double k = 1.0 / (0.70710678 + 7.29289322 * (r * r));
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;

        float* io[2] { &left, &right };
        for (int c = 0; c < 2; ++c)
        {
            float x = *io[c];
            const double xd = x;
            const double e = xd - low[c];
            const double bp = a1 * band[c] + a2 * e;
            const double lp = low[c] + a2 * band[c] + a3 * e;
            band[c] = 2.0 * bp - band[c];
            low[c] = 2.0 * lp - low[c];
            const double hp = xd - k * bp - lp;
            const float b = std::clamp ((20000.0f - value[0]) / 500.0f, 0.0f, 1.0f);
            x = static_cast<float> (mix[0] * (xd + b * (lp - xd)) + mix[1] * hp + mix[2] * (k * bp));

            const float d = value[1];
            if (d > 0.00001f)
            {
                const float m = 8.0f * d + 1.0f;
                x = x + (std::tanh (m * x) / std::tanh (m) - x) * d;
            }

            chorus[c][chorusAt] = x;
            const double delay = (0.014 + 0.004 * std::sin (6.28318530718 * (lfo + 0.25 * c))) * fs;
            double p = static_cast<double> (chorusAt) - delay;
            if (p < 0.0)
                p += static_cast<double> (chorus[c].size());
            const float v = read (chorus[c], p);
            x = x * (1.0f - 0.35f * value[2]) + 0.35f * value[2] * v;

            const double centre = 600.0 + 400.0 * std::sin (6.28318530718 * (lfo + 0.15 * c));
            const float t = static_cast<float> (std::tan (3.14159265359 * centre / fs));
            const float a = (t - 1.0f) / (t + 1.0f);
            float u = x;
            for (int stage = 0; stage < 4; ++stage)
            {
                const float o = a * u + phase[c][stage];
                phase[c][stage] = u - a * o;
                u = o;
            }
            x = x * (1.0f - 0.5f * value[3]) + 0.5f * value[3] * u;
            *io[c] = x;
        }

        const float xL = left, xR = right;
        double p = static_cast<double> (echoAt) - echoTime;
        const float dL = read (echo[0], p >= 0.0 ? p : p + static_cast<double> (echo[0].size()));
        const float dR = read (echo[1], p >= 0.0 ? p : p + static_cast<double> (echo[1].size()));
        echo[0][echoAt] = std::tanh (xL + 0.38f * dR);
        const float yL = xL + 0.5f * value[4] * dL;
        echo[1][echoAt] = std::tanh (xR + 0.38f * dL);
        const float yR = xR + 0.5f * value[4] * dR;

        auto allpass = [this] (int k, float in)
        {
            auto& line = diffuser[k];
            const float out = line[diffuserAt[k]] - 0.65f * in;
            line[diffuserAt[k]] = in + 0.65f * out;
            diffuserAt[k] = (diffuserAt[k] + 1) % line.size();
            return out;
        };
        const float uL = allpass (2, allpass (0, yL));
        const float uR = allpass (3, allpass (1, yR));

        const double q = std::exp (-6.28318530718 * 1000.0 * std::pow (12.0, static_cast<double> (value[7])) / fs);
        const float b = static_cast<float> (1.0 - q);
        float h[8];
        for (int j = 0; j < 8; ++j)
        {
            const float rj = room[j][roomAt[j]];
            damp[j] = damp[j] + (rj - damp[j]) * b;
            gain[j] = gain[j] + (gainGoal[j] - gain[j]) * glideCoefficient;
            h[j] = damp[j];
        }
        const float wL = damp[0] + damp[2] - damp[4] + damp[6];
        const float wR = damp[1] - damp[3] + damp[5] + damp[7];
        for (int span : { 1, 2, 4 })
            for (int i = 0; i < 8; ++i)
                if ((i & span) == 0)
                {
                    const float first = h[i], second = h[i + span];
                    h[i] = first + second;
                    h[i + span] = first - second;
                }
        const float eL = 0.18f * uL, eR = 0.18f * uR;
        const float injected[8] { eL, eR, -eL, -eR, eL, eR, -eL, -eR };
        for (int j = 0; j < 8; ++j)
        {
            room[j][roomAt[j]] = h[j] * 0.35355338f * gain[j] + injected[j];
            roomAt[j] = (roomAt[j] + 1) % room[j].size();
        }
        left = yL + 0.35f * value[5] * wL;
        right = yR + 0.35f * value[5] * wR;

        echoAt = (echoAt + 1) % echo[0].size();
        chorusAt = (chorusAt + 1) % chorus[0].size();
    }
};

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

class EffectsAgainstModel : public testing::TestWithParam<double>
{
};

TEST_P (EffectsAgainstModel, MatchesBitForBitOverAVariedRun)
{
    const double sampleRate = GetParam();
    tarv::Effects effects;
    effects.prepare (sampleRate);
    ModelChain model (sampleRate);

    std::minstd_rand random (23);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    const int frames = static_cast<int> (sampleRate * 3.0);
    int blockLeft = 0;
    for (int n = 0; n < frames; ++n)
    {
        if (blockLeft-- == 0)
        {
            // Blocks of 1..512 frames; each control either jumps or holds,
            // so glides, settled values and exact ends of range all occur.
            blockLeft = static_cast<int> (random() % 512);
            tarv::Settings s;
            auto vary = [&] (float& field, float scale) { if (random() % 3 != 0) field = unit (random) * scale; };
            s.cutoffHz = 20000.0f;
            vary (s.cutoffHz, 21000.0f);
            vary (s.drive, 1.2f);
            vary (s.chorus, 1.0f);
            vary (s.phaser, 1.0f);
            vary (s.delay, 1.0f);
            vary (s.roomMix, 1.0f);
            vary (s.resonance, 1.0f);
            vary (s.roomTone, 1.0f);
            vary (s.roomTime, 7.0f);
            s.bpm = 20.0 + 300.0 * unit (random); // fractional echo times, both clamps
            s.filterMode = static_cast<int> (random() % 5) - 1;
            effects.beginBlock (s);
            model.block (s);
        }

        const bool loud = (n / 4800) % 4 == 0;
        std::array<float, 2> frame { loud ? noise (random) : 0.0f, loud ? noise (random) * 0.5f : 0.0f };
        float left = frame[0], right = frame[1];
        effects.process (frame);
        model.frame (left, right);
        ASSERT_TRUE (sameBits (frame[0], left)) << "frame " << n << ": " << frame[0] << " vs " << left;
        ASSERT_TRUE (sameBits (frame[1], right)) << "frame " << n << ": " << frame[1] << " vs " << right;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EffectsAgainstModel, testing::Values (8000.0, 44100.0, 48000.0, 96000.0));
} // namespace
