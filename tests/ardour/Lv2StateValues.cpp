// Prints the parameter values in an LV2 state file that a host saved for
// the plug-in (state.ttl of a preset or session), one "value ID X" a line,
// as the round-trip script prints them for VST3.
//
// Usage: tarv-lv2-state-values STATE.TTL ID...
#include "StateText.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s STATE.TTL ID...\n", argv[0]);
        return 2;
    }

    std::ifstream file (argv[1]);
    std::stringstream turtle;
    turtle << file.rdbuf();

    // The plug-in keeps its state in one string property.
    std::smatch match;
    const auto text = turtle.str();
    if (! std::regex_search (text, match, std::regex (R"re(StateString>\s+"([^"]*)")re")))
    {
        std::fprintf (stderr, "%s holds no state string of the plug-in\n", argv[1]);
        return 1;
    }

    const auto xml = lv2test::stateXml (match[1].str());
    for (int i = 2; i < argc; ++i)
    {
        const auto value = lv2test::savedParameter (xml, argv[i]);
        if (! value)
        {
            std::fprintf (stderr, "the state holds no %s\n", argv[i]);
            return 1;
        }
        std::printf ("value %s %.9g\n", argv[i], *value);
    }
    return 0;
}
