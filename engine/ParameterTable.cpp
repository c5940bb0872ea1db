#include "engine/ParameterTable.h"

#include <algorithm>

#include "engine/modulation/ModulationDestinations.h"

namespace tarnwell
{
ParameterTable::ParameterTable (const ParameterSource& source)
{
    missing.value = &missingValue;

    const auto& specs = getParameterSpecs();
    jassert (specs.size() == entries.size());
    for (size_t i = 0; i < specs.size() && i < entries.size(); ++i)
    {
        const char* id = specs[i].id;
        const auto handle = source.find (id);
        jassert (handle.isValid());
        auto& entry = entries[i];
        entry.value = handle.value != nullptr ? handle.value : &missingValue;
        entry.range = handle.range;
        entry.destination = findModulationDestination (id);

        // Open addressing with linear probing; two IDs of one hash would be
        // indistinguishable, so the ID list must never hold such a pair.
        const uint32_t hash = ParameterKey::hashOf (id);
        size_t slot = hash & slotMask;
        int probe = 0;
        for (; slots[slot].index >= 0; ++probe, slot = (slot + 1) & slotMask)
            jassert (slots[slot].hash != hash);
        slots[slot] = { hash, (int16_t) i };
        longestProbe = std::max (longestProbe, probe);
    }
}

} // namespace tarnwell
