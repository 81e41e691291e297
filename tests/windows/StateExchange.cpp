// tarv-state-exchange: saves and restores the plug-in's state through a
// built module's VST3 component, as a host does, so that states can cross
// between the Windows and the Linux module. The same source builds for both.
//
//   tarv-state-exchange save BUNDLE OUT        a state with every parameter off its default
//   tarv-state-exchange restore BUNDLE IN OUT  IN restored, then saved again
//   tarv-state-exchange values BLOB            the scale and parameter values a state holds
//   tarv-state-exchange hostile BUNDLE         damaged and hostile states leave the state as it was
//   tarv-state-exchange render BUNDLE OUT      a fixed input and automation through the module's
//                                              processor; OUT gets every output sample as raw floats
#include "ModuleLibrary.h"
#include "host/ParameterChanges.h"
#include "host/Vst3ParameterId.h"

// A plain constant of the plug-in's: the tool still links nothing of it.
#include "../../source/processor/StateEnvelope.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <expat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using Bytes = std::vector<char>;

/** The byte stream a host hands to getState and setState. */
class MemoryStream : public IBStream
{
public:
    explicit MemoryStream (Bytes initial = {}) : bytes (std::move (initial)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            addRef();
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; } // lives on the caller's stack

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count =
            std::max<int64> (0, std::min<int64> (numBytes, static_cast<int64> (bytes.size()) - position));
        std::memcpy (buffer, bytes.data() + position, static_cast<std::size_t> (count));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (count);
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto end = static_cast<std::size_t> (position + numBytes);
        if (end > bytes.size())
            bytes.resize (end);
        std::memcpy (bytes.data() + position, buffer, static_cast<std::size_t> (numBytes));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : static_cast<int64> (bytes.size());
        if (base + offset < 0)
            return kInvalidArgument;
        position = base + offset;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* result) override
    {
        *result = position;
        return kResultOk;
    }

    const Bytes& contents() const { return bytes; }

private:
    Bytes bytes;
    int64 position = 0;
    std::atomic<uint32> references { 1 };
};

/** One instance of the module's audio module class. */
class Component
{
public:
    explicit Component (const std::string& bundle) : library (tarv::test::ModuleLibrary::binaryInBundle (bundle))
    {
        if (! library.isOpen())
            fail ("cannot load " + bundle + ": " + library.error());
        using FactoryFunction = IPluginFactory*(PLUGIN_API*) ();
        using EntryFunction = bool (PLUGIN_API*)();
        auto init = reinterpret_cast<EntryFunction> (library.symbol ("InitDll"));
        if (init == nullptr)
            init = reinterpret_cast<EntryFunction> (library.symbol ("ModuleEntry"));
        exit = reinterpret_cast<EntryFunction> (library.symbol ("ExitDll"));
        if (exit == nullptr)
            exit = reinterpret_cast<EntryFunction> (library.symbol ("ModuleExit"));
        auto getFactory = reinterpret_cast<FactoryFunction> (library.symbol ("GetPluginFactory"));
        if (init == nullptr || exit == nullptr || getFactory == nullptr)
            fail ("the module lacks its entry points");
        // The Linux entry takes the library handle; JUCE's ignores it.
        reinterpret_cast<bool (PLUGIN_API*) (void*)> (init) (nullptr);
        factory = getFactory();
        PClassInfo info {};
        void* object = nullptr;
        if (factory == nullptr || factory->getClassInfo (0, &info) != kResultOk
            || factory->createInstance (info.cid, Vst::IComponent::iid, &object) != kResultOk)
            fail ("cannot create the audio module");
        component = static_cast<Vst::IComponent*> (object);
        if (component->initialize (nullptr) != kResultOk)
            fail ("the component does not initialise");
    }

    ~Component()
    {
        component->terminate();
        component->release();
        factory->release();
        exit();
    }

    Bytes save()
    {
        MemoryStream stream;
        if (component->getState (&stream) != kResultOk)
            fail ("getState failed");
        return stream.contents();
    }

    void restore (const Bytes& blob)
    {
        MemoryStream stream (blob);
        component->setState (&stream); // a state it cannot read is refused, which is fine
    }

    Vst::IComponent& audioModule() { return *component; }

    [[noreturn]] static void fail (const std::string& why)
    {
        std::cerr << "tarv-state-exchange: " << why << "\n";
        std::exit (2);
    }

private:
    tarv::test::ModuleLibrary library;
    bool (PLUGIN_API* exit)() = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
};

Bytes readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        Component::fail ("cannot read " + path);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeFile (const std::string& path, const Bytes& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    if (! out)
        Component::fail ("cannot write " + path);
}

/** XML text wrapped as the framework's copyXmlToBinary wraps it. */
Bytes wrapped (const std::string& xml, std::uint32_t magic = tarv::stateBlobMagic)
{
    Bytes blob (8);
    const auto size = static_cast<std::uint32_t> (xml.size() + 1);
    for (int i = 0; i < 4; ++i)
    {
        blob[static_cast<std::size_t> (i)] = static_cast<char> ((magic >> (8 * i)) & 0xffu);
        blob[static_cast<std::size_t> (4 + i)] = static_cast<char> ((size >> (8 * i)) & 0xffu);
    }
    blob.insert (blob.end(), xml.begin(), xml.end());
    blob.push_back ('\0');
    return blob;
}

/** Every parameter off its default, in range, with fractions where the
    parameter has a continuous range. */
std::string offDefaultXml (const std::string& root = "TARV_STATE", const std::string& extra = {})
{
    static const char* const params[][2] = {
        { "capture", "0" },     { "start", "3" },       { "end", "5" },        { "sweep", "6.25" },
        { "mix", "0.61" },      { "crush", "0.27" },    { "output", "-3.5" },  { "host", "0" },
        { "tempo", "97.25" },   { "cutoff", "1234" },   { "drive", "0.33" },   { "chorus", "0.21" },
        { "phaser", "0.17" },   { "delay", "0.41" },    { "room", "0.29" },    { "manualMode", "0" },
        { "tighten", "43.25" }, { "decay", "35.5" },    { "filterMode", "2" }, { "resonance", "0.43" },
        { "roomTime", "2.75" }, { "roomTone", "0.31" },
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " capture=\"0\" uiScale=\"1.125\"" + extra + ">";
    for (const auto& param : params)
        xml += std::string ("<PARAM id=\"") + param[0] + "\" value=\"" + param[1] + "\"/>";
    return xml + "</" + root + ">";
}

/** A saved number to six significant digits, which tells apart every
    two values on a parameter's grid. The text of one value differs between
    frameworks: JUCE 7.0.5 writes a restored value back as its float's
    double expansion ("0.2699999809265137"), 7.0.12 keeps the restored text
    ("0.27") while the float is approximately equal to it. */
std::string asSavedValue (const std::string& text)
{
    char buffer[32];
    std::snprintf (buffer, sizeof buffer, "%.6g",
                   static_cast<double> (static_cast<float> (std::strtod (text.c_str(), nullptr))));
    return buffer;
}

/** The scale and parameter values of a saved state, one per line, read
    with expat from the processor's part of the blob. */
std::string valuesOf (const Bytes& blob)
{
    if (blob.size() < 8)
        Component::fail ("not a state");
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t> (static_cast<unsigned char> (blob[static_cast<std::size_t> (4 + i)]))
                << (8 * i);
    const auto length = std::min<std::size_t> (size, blob.size() - 8);
    std::string text (blob.data() + 8, length);
    text = text.substr (0, text.find ('\0'));

    std::string lines;
    XML_Parser parser = XML_ParserCreate ("UTF-8");
    XML_SetUserData (parser, &lines);
    XML_SetElementHandler (
        parser,
        [] (void* userData, const XML_Char* name, const XML_Char** attributes)
        {
            std::string id, value, scale;
            for (int i = 0; attributes[i] != nullptr; i += 2)
            {
                const std::string key = attributes[i];
                if (key == "id")
                    id = attributes[i + 1];
                else if (key == "value")
                    value = attributes[i + 1];
                else if (key == "uiScale")
                    scale = attributes[i + 1];
            }
            auto& out = *static_cast<std::string*> (userData);
            if (std::strcmp (name, "PARAM") == 0)
                out += id + "=" + asSavedValue (value) + "\n";
            else if (! scale.empty())
                out += "uiScale=" + asSavedValue (scale) + "\n";
        },
        [] (void*, const XML_Char*) {});
    const auto ok = XML_Parse (parser, text.data(), static_cast<int> (text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree (parser);
    if (! ok)
        Component::fail ("the state's XML does not parse");
    return lines;
}

struct HostileState
{
    std::string name;
    Bytes bytes;
};

/** States that a restore must refuse whole: cut, mislabelled, or built to
    exhaust or trick a parser. */
std::vector<HostileState> hostileStates()
{
    std::vector<HostileState> states;
    const auto good = wrapped (offDefaultXml());
    const auto closing = std::string (good.begin(), good.end()).rfind ('>');

    states.push_back ({ "empty", {} });
    for (std::size_t cut : { std::size_t (1), std::size_t (4), std::size_t (7), std::size_t (8), std::size_t (9) })
        states.push_back (
            { "cut at " + std::to_string (cut), Bytes (good.begin(), good.begin() + static_cast<long> (cut)) });
    // A document cut anywhere before its last '>' is not well-formed XML.
    for (int step = 1; step < 16; ++step)
    {
        const auto cut = 8 + (closing - 8) * static_cast<std::size_t> (step) / 16;
        states.push_back (
            { "cut at " + std::to_string (cut), Bytes (good.begin(), good.begin() + static_cast<long> (cut)) });
    }
    states.push_back ({ "wrong magic", wrapped (offDefaultXml(), tarv::stateBlobMagic + 1) });
    states.push_back ({ "wrong root", wrapped (offDefaultXml ("TARV_STATX")) });
    states.push_back ({ "repeated attribute", wrapped (offDefaultXml ("TARV_STATE", " uiScale=\"0.7\"")) });
    states.push_back ({ "malformed UTF-8", wrapped (offDefaultXml ("TARV_STATE", " name=\"\xc3\x28\"")) });
    states.push_back ({ "control character", wrapped (offDefaultXml ("TARV_STATE", " name=\"\x01\"")) });
    {
        std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE TARV_STATE [<!ENTITY a \"0123456789\">";
        std::string previous = "a";
        for (char level = 'b'; level <= 'j'; ++level)
        {
            std::string body;
            for (int i = 0; i < 10; ++i)
                body += "&" + previous + ";";
            laughs += std::string ("<!ENTITY ") + level + " \"" + body + "\">";
            previous = std::string (1, level);
        }
        laughs += "]>" + offDefaultXml().substr (offDefaultXml().find ("<TARV_STATE"));
        laughs.insert (laughs.find ("uiScale=\"1.125\""), "note=\"&j;\" ");
        states.push_back ({ "entity expansion", wrapped (laughs) });
    }
    {
        std::string deep = offDefaultXml();
        const auto inner = deep.rfind ("</TARV_STATE>");
        std::string open, close;
        for (int i = 0; i < 100000; ++i)
        {
            open += "<n>";
            close += "</n>";
        }
        deep.insert (inner, open + close);
        states.push_back ({ "deep nesting", wrapped (deep) });
    }
    states.push_back (
        { "oversized", wrapped (offDefaultXml ("TARV_STATE", " pad=\"" + std::string (300 * 1024, 'x') + "\"")) });
    {
        std::mt19937 random (12);
        Bytes noise (4096);
        for (auto& byte : noise)
            byte = static_cast<char> (random());
        states.push_back ({ "noise", noise });
        noise[0] = '\x56', noise[1] = '\x43', noise[2] = '\x32', noise[3] = '\x21';
        states.push_back ({ "noise behind the magic", noise });
    }
    return states;
}

/** Single flipped bytes anywhere in a good state: some of these still read,
    so they must only not crash. */
std::vector<Bytes> mutatedStates()
{
    const auto good = wrapped (offDefaultXml());
    std::mt19937 random (34);
    std::vector<Bytes> states;
    for (int i = 0; i < 200; ++i)
    {
        auto state = good;
        state[random() % state.size()] = static_cast<char> (random());
        states.push_back (state);
    }
    return states;
}

/** Restores each hostile state into a fresh default state and prints what
    it left, so that two modules' reports can be compared. Fails when any of
    them changed anything. */
int runHostile (const std::string& bundle)
{
    Component component (bundle);
    const auto before = component.save();
    int failures = 0;
    for (const auto& state : hostileStates())
    {
        component.restore (state.bytes);
        const auto after = component.save();
        if (after == before)
        {
            std::cout << state.name << ": unchanged\n";
            continue;
        }
        std::cout << state.name << ": changed to\n" << valuesOf (after);
        std::cerr << "the state \"" << state.name << "\" changed the plug-in's state\n";
        ++failures;
        component.restore (before);
    }
    for (const auto& state : mutatedStates())
        component.restore (state);
    component.save();
    std::cout << mutatedStates().size() << " mutated states restored without a crash\n";
    return failures == 0 ? 0 : 1;
}

/** A fixed performance through the module's audio processor, as a host
    plays it: 48 kHz, 512-frame blocks, stereo, every effect on, the
    skewed parameters moving, a capture that the loop is tightened in and
    released. The input is a click on every beat over a decaying noise, made
    with integer and plain float arithmetic only, so every build of this
    tool feeds the same samples. */
int render (const std::string& bundle, const std::string& outPath)
{
    Component module (bundle);
    auto& component = module.audioModule();
    Vst::IAudioProcessor* processor = nullptr;
    if (component.queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk)
        Component::fail ("the component has no audio processor");

    constexpr int blockSize = 512, blocks = 20 * 48000 / blockSize;
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
    if (processor->setBusArrangements (&stereo, 1, &stereo, 1) != kResultOk
        || processor->setupProcessing (setup) != kResultOk)
        Component::fail ("the processor refuses 48 kHz stereo");
    component.activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component.activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    component.setActive (true);
    processor->setProcessing (true);

    std::FILE* out = std::fopen (outPath.c_str(), "wb");
    if (out == nullptr)
        Component::fail ("cannot write " + outPath);
    std::vector<float> inLeft (blockSize), inRight (blockSize), outLeft (blockSize), outRight (blockSize);
    float* inputs[] = { inLeft.data(), inRight.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    Vst::AudioBusBuffers inputBus {}, outputBus {};
    inputBus.numChannels = outputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputs;
    outputBus.channelBuffers32 = outputs;

    std::uint32_t noise = 12345u;
    float level = 0.0f;
    long frame = 0;
    for (int b = 0; b < blocks; ++b)
    {
        vst3host::ParameterChanges changes, outputChanges;
        if (b == 0)
            for (const auto& [id, value] : std::vector<std::pair<const char*, double>> { { "host", 0.0 },
                                                                                         { "tempo", 0.4 },
                                                                                         { "manualMode", 1.0 },
                                                                                         { "crush", 0.5 },
                                                                                         { "output", 0.7 },
                                                                                         { "filterMode", 1.0 },
                                                                                         { "resonance", 0.6 },
                                                                                         { "drive", 1.0 },
                                                                                         { "chorus", 1.0 },
                                                                                         { "phaser", 1.0 },
                                                                                         { "delay", 1.0 },
                                                                                         { "room", 1.0 },
                                                                                         { "roomTone", 0.3 },
                                                                                         { "decay", 0.5 } })
                changes.add (vst3IdOf (id), value);
        // A triangle over 4 s for the tighten and the skewed parameters.
        const double ramp = static_cast<double> (b % 375) / 187.5;
        const double triangle = ramp < 1.0 ? ramp : 2.0 - ramp;
        changes.add (vst3IdOf ("tighten"), triangle);
        changes.add (vst3IdOf ("cutoff"), 0.3 + 0.6 * triangle);
        changes.add (vst3IdOf ("roomTime"), triangle);
        changes.add (vst3IdOf ("sweep"), triangle);
        if (b == 2 * 48000 / blockSize || b == 17 * 48000 / blockSize)
            changes.add (vst3IdOf ("capture"), b < 10 * 48000 / blockSize ? 1.0 : 0.0);

        for (int i = 0; i < blockSize; ++i, ++frame)
        {
            noise = noise * 1664525u + 1013904223u;
            const float white = static_cast<float> (static_cast<std::int32_t> (noise)) * 0x1p-31f;
            level = frame % 22500 == 0 ? 0.8f : level * 0.9995f;
            inLeft[static_cast<std::size_t> (i)] = level * white;
            inRight[static_cast<std::size_t> (i)] = frame % 22500 < 48 ? 0.9f : 0.5f * level * white;
        }
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = &outputChanges;
        if (processor->process (data) != kResultOk)
            Component::fail ("process failed");
        for (int i = 0; i < blockSize; ++i)
        {
            const float pair[2] = { outLeft[static_cast<std::size_t> (i)], outRight[static_cast<std::size_t> (i)] };
            std::fwrite (pair, sizeof (float), 2, out);
        }
    }
    processor->setProcessing (false);
    component.setActive (false);
    processor->release();
    return std::fclose (out) == 0 ? 0 : 2;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "save")
    {
        Component component (args[1]);
        component.restore (wrapped (offDefaultXml()));
        writeFile (args[2], component.save());
        return 0;
    }
    if (args.size() == 4 && args[0] == "restore")
    {
        Component component (args[1]);
        component.restore (readFile (args[2]));
        writeFile (args[3], component.save());
        return 0;
    }
    if (args.size() == 2 && args[0] == "values")
    {
        std::cout << valuesOf (readFile (args[1]));
        return 0;
    }
    if (args.size() == 2 && args[0] == "hostile")
        return runHostile (args[1]);
    if (args.size() == 3 && args[0] == "render")
        return render (args[1], args[2]);
    std::cerr
        << "usage: tarv-state-exchange save BUNDLE OUT | restore BUNDLE IN OUT | values BLOB | hostile BUNDLE | render BUNDLE OUT\n";
    return 2;
}
