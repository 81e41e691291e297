// Damaged project states, as a host hands them to the component. The
// framework appends its private section to the plug-in's own data: eight
// zero bytes, a binary tree holding the bypass, the tree's size as eight
// little-endian bytes, and "JUCEPrivateData". A damaged state must never
// take the host down, and whatever the plug-in's own data says is taken as
// it would be without the damage, or not at all.
//
// Each restore runs in a child process, so that a crash shows as a failed
// case rather than ending the suite.

#include "TarvBundle.h"
#include "Vst3ParameterId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr Vst::ParamID bypassId = 0x62797073; // 'byps'
const std::string sectionMark = "JUCEPrivateData";
constexpr double savedMix = 0.75;

using Bytes = std::vector<std::uint8_t>;

class DamagedState : public TarvBundle
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET (death_test_style, "threadsafe");

        auto source = host.createInstance();
        ASSERT_EQ (source->setupProcessing (48000.0, 64), kResultTrue);
        ASSERT_EQ (source->activate(), kResultTrue);
        vst3host::ParameterChanges changes;
        changes.add (vst3IdOf ("mix"), savedMix);
        changes.add (bypassId, 1.0);
        const vst3host::Channels input (2, std::vector<float> (64, 0.0f));
        vst3host::Channels output;
        ASSERT_EQ (source->process (input, output, { nullptr, &changes }), kResultTrue);
        saved = source->componentState();

        const auto sizeField = saved.size() - sectionMark.size() - sizeof (std::uint64_t);
        std::uint64_t treeSize = 0;
        std::memcpy (&treeSize, saved.data() + sizeField, sizeof (treeSize));
        ASSERT_LT (treeSize + sizeof (std::uint64_t), sizeField) << "the framework's section is not where it was";
        pluginData.assign (saved.begin(),
                           saved.begin() + static_cast<std::ptrdiff_t> (sizeField - treeSize - sizeof (std::uint64_t)));
    }

    /** The plug-in's own data followed by a framework section around this tree. */
    Bytes withSection (const Bytes& tree) const
    {
        Bytes state = pluginData;
        state.insert (state.end(), sizeof (std::uint64_t), 0);
        state.insert (state.end(), tree.begin(), tree.end());
        const std::uint64_t size = tree.size();
        const auto* sizeBytes = reinterpret_cast<const std::uint8_t*> (&size);
        state.insert (state.end(), sizeBytes, sizeBytes + sizeof (size));
        state.insert (state.end(), sectionMark.begin(), sectionMark.end());
        return state;
    }

    /** What came of a restore, as the child's exit code: what the plug-in's
        data did, plus whether the bypass was switched on. */
    enum Outcome
    {
        restored = 0,         // the plug-in's own data was taken
        unchanged = 1,        // nothing of it was taken
        somethingElse = 2,    // a value that is neither the saved one nor the old one
        refused = 3,          // the component did not answer kResultTrue
        bypassSwitchedOn = 4, // added to the above
    };

    [[noreturn]] void restoreAndExit (const Bytes& state)
    {
        auto instance = host.createInstance();
        auto& controller = instance->controller();
        const auto defaultMix = controller.getParamNormalized (vst3IdOf ("mix"));

        if (instance->setComponentState (state) != kResultTrue)
            std::_Exit (refused);

        const auto mix = controller.getParamNormalized (vst3IdOf ("mix"));
        const int outcome = std::abs (mix - savedMix) < 1.0e-6 ? restored
                            : mix == defaultMix                ? unchanged
                                                               : somethingElse;
        std::_Exit (outcome + (controller.getParamNormalized (bypassId) != 0.0 ? bypassSwitchedOn : 0));
    }

    /** Matches the exit codes of the outcomes given. */
    static std::function<bool (int)> exitedWithOneOf (std::initializer_list<int> outcomes)
    {
        const std::vector<int> allowed (outcomes);
        return [allowed] (int status)
        {
            return std::any_of (allowed.begin(), allowed.end(),
                                [status] (int code) { return testing::ExitedWithCode (code) (status); });
        };
    }

    Bytes saved, pluginData;
};

/** A compressed int as the framework's binary streams write it: a byte
    count, then that many little-endian bytes. */
void appendCompressedInt (Bytes& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    int count = 0;
    for (auto v = value; v != 0; v >>= 8)
        bytes[count++] = static_cast<std::uint8_t> (v & 0xff);
    out.push_back (static_cast<std::uint8_t> (count));
    out.insert (out.end(), bytes, bytes + count);
}

void appendString (Bytes& out, const std::string& text)
{
    out.insert (out.end(), text.begin(), text.end());
    out.push_back (0);
}

/** A tree nested this deep, one child a level. */
Bytes deepTree (int depth)
{
    Bytes tree;
    for (int i = 0; i < depth; ++i)
    {
        appendString (tree, "t");
        appendCompressedInt (tree, 0); // properties
        appendCompressedInt (tree, 1); // children
    }
    return tree;
}

/** A tree whose one property holds arrays nested this deep. */
Bytes deepArrays (int depth)
{
    constexpr std::uint8_t arrayMarker = 7;
    Bytes tree;
    appendString (tree, sectionMark);
    appendCompressedInt (tree, 1);
    appendString (tree, "Bypass");
    for (int i = 0; i < depth; ++i)
    {
        appendCompressedInt (tree, 2); // the value's size, as a writer would put it
        tree.push_back (arrayMarker);
        appendCompressedInt (tree, 1); // one element
    }
    return tree;
}

/** A tree that claims far more children, or a property far longer, than the section holds. */
Bytes claimingTree (bool children)
{
    constexpr std::uint8_t binaryMarker = 6;
    Bytes tree;
    appendString (tree, sectionMark);
    if (children)
    {
        appendCompressedInt (tree, 0);
        appendCompressedInt (tree, 0x7fffffff);
    }
    else
    {
        appendCompressedInt (tree, 1);
        appendString (tree, "Bypass");
        appendCompressedInt (tree, 0x7fffffff);
        tree.push_back (binaryMarker);
    }
    return tree;
}
} // namespace

TEST_F (DamagedState, AFlippedBitInTheSectionSizeNeverTakesTheHostDown)
{
    const auto sizeField = saved.size() - sectionMark.size() - sizeof (std::uint64_t);
    std::uint64_t treeSize = 0;
    std::memcpy (&treeSize, saved.data() + sizeField, sizeof (treeSize));

    for (int bit = 0; bit < 64; ++bit)
    {
        SCOPED_TRACE ("bit " + std::to_string (bit));
        auto state = saved;
        state[sizeField + static_cast<size_t> (bit / 8)] ^= static_cast<std::uint8_t> (1u << (bit % 8));
        const auto claimed = treeSize ^ (std::uint64_t { 1 } << bit);

        if (claimed + sizeof (std::uint64_t) > sizeField)
        {
            // A size that cannot fit: the section counts as absent, and the
            // plug-in reads its own data by its own length.
            EXPECT_EXIT (restoreAndExit (state), testing::ExitedWithCode (restored), "");
        }
        else
        {
            // A size that fits makes the framework read its section from
            // the wrong place, and the plug-in's data is then taken whole or
            // not at all.
            EXPECT_EXIT (
                restoreAndExit (state),
                exitedWithOneOf ({ restored, unchanged, restored + bypassSwitchedOn, unchanged + bypassSwitchedOn }),
                "");
        }
    }
}

TEST_F (DamagedState, ADamagedSectionTreeNeverTakesTheHostDown)
{
    struct Case
    {
        const char* name;
        Bytes tree;
    };
    const Case cases[] {
        { "a tree nested a million levels deep", deepTree (1000000) },
        { "arrays nested a million levels deep", deepArrays (1000000) },
        { "a tree claiming 2^31 children", claimingTree (true) },
        { "a binary value claiming 2 GiB", claimingTree (false) },
        { "an empty tree", {} },
        { "a tree cut short", Bytes (sectionMark.begin(), sectionMark.end()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Whatever the framework makes of its section, the plug-in's own
        // data in front of it is taken.
        EXPECT_EXIT (restoreAndExit (withSection (c.tree)), exitedWithOneOf ({ restored, restored + bypassSwitchedOn }),
                     "");
    }
}

TEST_F (DamagedState, AnIntactStateStillRestoresTheBypass)
{
    // The mend takes nothing away from a state that is whole.
    auto instance = host.createInstance();
    ASSERT_EQ (instance->setComponentState (saved), kResultTrue);
    EXPECT_NEAR (instance->controller().getParamNormalized (vst3IdOf ("mix")), savedMix, 1.0e-6);
    EXPECT_EQ (instance->controller().getParamNormalized (bypassId), 1.0);
}
