#pragma once

#include "Lv2Instance.h"
#include "UridMap.h"

#include <lilv/lilv.h>

#include <memory>
#include <string>
#include <vector>

namespace lv2host
{
/** A value that a parameter's description offers, with its label. */
struct ScalePoint
{
    std::string label;
    float value;
};

/** A small LV2 host for tests on liblilv: it reads one bundle, and only
    that bundle (not the user's or the system's plug-in folders), finds the
    plug-in by its URI and creates instances of it. Instances must be
    destroyed before the host. */
class Lv2TestHost
{
public:
    Lv2TestHost (const std::string& bundlePath, const std::string& pluginUri);
    ~Lv2TestHost();

    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    std::unique_ptr<Lv2Instance> createInstance (double sampleRate, int maxBlockLength);

    /** The URI of a parameter of the plug-in by its ID. */
    std::string parameterUri (const std::string& id) const { return uri + ":" + id; }

    /** The parameters that the plug-in's description says a host may set. */
    std::vector<std::string> writableParameters() const;

    /** The scale points that the description gives a parameter. */
    std::vector<ScalePoint> scalePoints (const std::string& parameter) const;

    /** A number that the description gives a parameter (lv2:minimum, ...). */
    float parameterNumber (const std::string& parameter, const char* predicateUri) const;

    UridMap& urids() noexcept { return uridMap; }

    /** Saves the instance's state through lilv as a preset: the file, and its
        entry in the folder's manifest.ttl. Port values are left out; the
        plug-in keeps every setting in its state. */
    void savePreset (Lv2Instance& instance, const std::string& presetUri, const std::string& label,
                     const std::string& folder, const std::string& fileName);

    /** The presets that the bundle lists for the plug-in, in URI order. */
    std::vector<std::string> presets() const;

    /** A preset's rdfs:label. */
    std::string presetLabel (const std::string& presetUri) const;

    /** Restores a preset of the bundle into the instance through lilv, as a
        host applies one. */
    void loadPreset (Lv2Instance& instance, const std::string& presetUri);

private:
    std::string uri;
    UridMap uridMap;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};
} // namespace lv2host
