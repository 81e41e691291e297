/*
 * Measures how far a mistyped name is from the known ones and words a suggestion for an error
 * message. didYouMean asks nearestName, which ranks the names by editDistance and drops those too
 * far off.
 */
#include "NearMiss.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tarv::render
{

int editDistance (const juce::String& a, const juce::String& b)
{
    // Optimal string alignment: Levenshtein plus the swap of two neighbours,
    // the commonest typing slip ("tigthen").
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    const int n = x.length(), m = y.length();
    // d[i][j] is the distance between the first i characters of x and the first j of y.
    std::vector<std::vector<int>> d (static_cast<std::size_t> (n + 1),
                                     std::vector<int> (static_cast<std::size_t> (m + 1)));
    // Against an empty string, i characters take i deletions or j take j insertions.
    for (int i = 0; i <= n; ++i)
        d[(std::size_t) i][0] = i;
    for (int j = 0; j <= m; ++j)
        d[0][(std::size_t) j] = j;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j)
        {
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            auto& here = d[(std::size_t) i][(std::size_t) j];
            here = std::min ({ d[(std::size_t) i - 1][(std::size_t) j] + 1, d[(std::size_t) i][(std::size_t) j - 1] + 1,
                               d[(std::size_t) i - 1][(std::size_t) j - 1] + cost });
            // "tigthen" for "tighten" costs one swap here, not two substitutions.
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                here = std::min (here, d[(std::size_t) i - 2][(std::size_t) j - 2] + 1);
        }
    return d[(std::size_t) n][(std::size_t) m];
}

juce::String nearestName (const juce::String& text, const juce::StringArray& names)
{
    juce::String best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const auto& name : names)
    {
        const int distance = editDistance (text, name);
        // A 2-letter name allows 1 edit, a 7-letter one 2, a 12-letter one 3.
        const int allowed = juce::jlimit (1, 3, name.length() / 3);
        // Strictly less, so the earlier of two equally close names wins.
        if (distance <= allowed && distance < bestDistance)
        {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

juce::String didYouMean (const juce::String& text, const juce::StringArray& names)
{
    const auto nearest = nearestName (text, names);
    return nearest.isEmpty() ? juce::String() : " (did you mean \"" + nearest + "\"?)";
}

} // namespace tarv::render
