#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace lv2host
{
/** The host's URID map and unmap features: every URI gets a number on first
    use and keeps it for the host's lifetime. Tests run the plug-in from one
    thread at a time, so no lock is taken. */
class UridMap
{
public:
    UridMap();

    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    const LV2_Feature* mapFeature() const noexcept { return &mapping; }
    const LV2_Feature* unmapFeature() const noexcept { return &unmapping; }
    LV2_URID_Map* mapData() noexcept { return &mapInterface; }

private:
    std::vector<std::string> uris; // URID n is uris[n - 1]
    std::unordered_map<std::string, LV2_URID> urids;

    LV2_URID_Map mapInterface;
    LV2_URID_Unmap unmapInterface;
    LV2_Feature mapping, unmapping;
};
} // namespace lv2host
