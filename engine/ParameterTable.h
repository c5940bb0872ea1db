#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/ParameterHandle.h"
#include "engine/ParameterSpecs.h"

namespace tarnwell
{
/** A parameter ID turned into a number at compile time (FNV-1a of its
    characters), so that a reader on the audio thread finds the parameter
    without comparing strings: `table[ids::cutoff]`. */
struct ParameterKey
{
    ParameterKey() = default;
    consteval ParameterKey (const char* id) noexcept : hash (hashOf (id)) {}

    static constexpr uint32_t hashOf (const char* id) noexcept
    {
        uint32_t h = 2166136261u;
        for (; *id != 0; ++id)
        {
            h ^= (uint8_t) *id;
            h *= 16777619u;
        }
        return h;
    }

    uint32_t hash = 0;
};

/** The keys of a numbered family of IDs (`ids::tune`, `ids::fxMix`), in
    instance order, for readers that loop over the instances. */
template <size_t n>
consteval std::array<ParameterKey, n> keysOf (const char* const (&familyIds)[n]) noexcept
{
    std::array<ParameterKey, n> keys{};
    for (size_t i = 0; i < n; ++i)
        keys[i] = ParameterKey (familyIds[i]);
    return keys;
}

/** Every parameter of getParameterSpecs(), resolved from a source once at
    construction and indexed in that list's order: it is the only list of
    parameters, and a reader names the one it wants by its `ids::` constant.
    Read-only after construction, so any thread may read it. */
class ParameterTable
{
public:
    /** One parameter as the audio thread reads it: its plain value, its range
        and its modulation destination (-1 when it is none). */
    struct Entry
    {
        std::atomic<float>* value = nullptr;
        const juce::NormalisableRange<float>* range = nullptr;
        int destination = -1;
    };

    /** Resolves every parameter of the list from source (which must hold them all; the values
        and ranges must outlive the table). Message thread. */
    explicit ParameterTable (const ParameterSource& source);

    /** The parameter of key; a parameter that always reads 0 when no entry has
        that ID (a programming error, caught by an assertion in debug builds). */
    const Entry& operator[] (ParameterKey key) const noexcept
    {
        size_t slot = key.hash & slotMask;
        for (int probe = 0; probe <= longestProbe; ++probe, slot = (slot + 1) & slotMask)
            if (slots[slot].hash == key.hash && slots[slot].index >= 0)
                return entries[(size_t) slots[slot].index];
        jassertfalse;
        return missing;
    }

    /** The parameter at index i of the parameter list. */
    const Entry& at (size_t i) const noexcept { return entries[i]; }
    static constexpr size_t size() noexcept { return (size_t) numParameters; }

private:
    struct Slot
    {
        uint32_t hash = 0;
        int16_t index = -1;
    };
    static constexpr size_t numSlots = 1024; // a power of two, over twice the parameters
    static constexpr size_t slotMask = numSlots - 1;
    static_assert (numSlots >= 2 * (size_t) numParameters);

    std::array<Entry, (size_t) numParameters> entries{};
    std::array<Slot, numSlots> slots{};
    int longestProbe = 0;
    Entry missing;
    std::atomic<float> missingValue{ 0.0f };
};

} // namespace tarnwell
