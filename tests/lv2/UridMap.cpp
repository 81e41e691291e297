/*
 * Numbers URIs from 1 upwards and turns numbers back into text. The C callbacks get the object
 * back from the handle, so it must stay at its address.
 */
#include "UridMap.h"

namespace lv2host
{
UridMap::UridMap()
    : mapInterface { this, [] (LV2_URID_Map_Handle self, const char* uri)
                     { return static_cast<UridMap*> (self)->map (uri); } },
      unmapInterface { this, [] (LV2_URID_Unmap_Handle self, LV2_URID urid)
                       { return static_cast<const UridMap*> (self)->unmap (urid); } },
      mapping { LV2_URID__map, &mapInterface },
      unmapping { LV2_URID__unmap, &unmapInterface }
{
}

LV2_URID UridMap::map (const char* uri)
{
    // A known URI keeps its number; the second URI gets 2 and becomes uris[1].
    const auto [entry, added] = urids.try_emplace (uri, static_cast<LV2_URID> (uris.size() + 1));
    if (added)
        uris.emplace_back (uri);
    return entry->second;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}
} // namespace lv2host
