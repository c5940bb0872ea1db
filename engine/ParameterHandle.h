#pragma once

#include <atomic>
#include <cstdint>

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** One parameter as the engine reads it, resolved once at construction: the
    plain value the host side keeps current, the mapping between plain values and
    0..1 (modulation offsets act in that space) and the plain value a reset to
    default gives (the written default taken to 0..1 and back). The value
    and the range belong to whoever provided the handle and outlive the engine. */
struct ParameterHandle
{
    std::atomic<float>* value = nullptr;
    const juce::NormalisableRange<float>* range = nullptr;
    float defaultValue = 0.0f;

    bool isValid() const noexcept { return value != nullptr && range != nullptr; }
};

/** Where the engine and its modulation matrix find their parameters: the
    processor's parameter tree in the plug-in, an engine-side store in tests and
    tools. Asked only while they are being built (message thread). */
class ParameterSource
{
public:
    virtual ~ParameterSource() = default;

    /** The handle of the parameter with this ID; an invalid one when there is none. */
    virtual ParameterHandle find (const char* id) const = 0;

    /** A count that rises after every change of a parameter's value, once the new
        value can be read (release order); nullptr when the source keeps none. A
        reader that finds the count where it was knows that no value has changed
        since it last read them all. Any thread. */
    virtual const std::atomic<uint32_t>* getChangeCount() const noexcept { return nullptr; }
};

} // namespace tarnwell
