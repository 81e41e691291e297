#include "DemoScore.h"

#include <cmath>

namespace tarv::render
{

juce::String demoScoreText()
{
    juce::String score;
    score << "# tarv-render demo, 120 BPM: one beat is 0.5 s, the phrase is 16 beats.\n"
          << "0         start    1/2     # two-beat loops\n"
          << "4b        capture  on      # freeze the second half of bar 1\n";

    // Turn TIGHTEN from 0 to 75 % over beats 6 to 10 in eighth-beat steps,
    // as a hand on the knob would, each step a little shorter loop.
    constexpr int steps = 32;
    for (int k = 1; k <= steps; ++k)
        score << (juce::String (6.0 + 4.0 * k / steps) + "b").paddedRight (' ', 10) << "tighten  "
              << juce::String (std::round (7500.0 * k / steps) / 100.0) << "\n";

    score << "10b       decay    35      # tail preset \"Short\"\n"
          << "12b       capture  off     # release; the phrase plays on dry\n";
    return score;
}

} // namespace tarv::render
