#pragma once

#include "engine/ParameterStore.h"

namespace tarnwell::testing
{
/** The instrument's full parameter set on the engine's own store, so modulation tests run against the real 395
    parameters (IDs, ranges, skews, choice lists) without the engine or a processor. */
struct ParameterTreeHost
{
    ParameterStore tree;

    /** Sets a parameter to a plain value the way a host or attachment does. */
    void set (const char* id, float plainValue)
    {
        [[maybe_unused]] const bool known = tree.setPlain (id, plainValue);
        jassert (known);
    }

    /** Stores a raw value that the parameter itself would never hold (NaN, out of range), as a faulty
        host write could leave it. */
    void setRaw (const char* id, float value) { tree.getRawParameterValue (id)->store (value); }
};

} // namespace tarnwell::testing
