#pragma once

#include <memory>
#include <unordered_map>

#include "engine/ParameterHandle.h"
#include "engine/ParameterSpecs.h"

namespace tarnwell
{
/** Every parameter of getParameterSpecs() as a plain atomic value with its
    range: the engine's parameters without a processor (tests, benchmarks,
    tools). Values start where the host-side parameter tree starts them, and
    setPlain() leaves the value a host write through that parameter leaves. */
class ParameterStore final : public ParameterSource
{
public:
    ParameterStore();
    ~ParameterStore() override;

    ParameterHandle find (const char* id) const override;

    /** The value of id, nullptr for an unknown ID (the name the parameter tree uses). */
    std::atomic<float>* getRawParameterValue (const char* id) const;

    /** Stores plain as a host would set it through the parameter: snapped to the
        range, a toggle to exactly 0 or 1. False for an unknown ID. */
    bool setPlain (const char* id, float plain);

private:
    struct Entry
    {
        const ParameterSpec* spec = nullptr;
        juce::NormalisableRange<float> range;
        float defaultValue = 0.0f;
        // Written by the owner while the engine reads it; the store itself is read-only once built.
        mutable std::atomic<float> value{ 0.0f };
    };

    const Entry* lookUp (const char* id) const;

    std::unique_ptr<Entry[]> entries;
    std::unordered_map<std::string, size_t> indexOfId;

    JUCE_DECLARE_NON_COPYABLE (ParameterStore)
};

} // namespace tarnwell
