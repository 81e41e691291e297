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

private:
    std::string uri;
    UridMap uridMap;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};
} // namespace lv2host
