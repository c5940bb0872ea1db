#include "engine/ParameterStore.h"

namespace tarnwell
{
namespace
{
    // The host-side parameter's own conversions: a plain value is snapped before
    // it is normalised, and a normalised one clamped before it is mapped back.
    float toNormalised (const juce::NormalisableRange<float>& range, float plain)
    {
        return range.convertTo0to1 (range.snapToLegalValue (plain));
    }

    float toPlain (const juce::NormalisableRange<float>& range, float normalised)
    {
        return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    }
} // namespace

ParameterStore::ParameterStore()
{
    const auto& specs = getParameterSpecs();
    entries = std::make_unique<Entry[]> (specs.size());

    for (size_t i = 0; i < specs.size(); ++i)
    {
        auto& entry = entries[i];
        entry.spec = &specs[i];
        entry.range = specs[i].makeRange();
        // A parameter starts at its default as the host side holds it: taken
        // to 0..1 and back, which is not always the written default to the
        // last bit (a skewed range).
        entry.defaultValue = toPlain (entry.range, toNormalised (entry.range, specs[i].defaultValue));
        entry.value.store (entry.defaultValue);
        indexOfId.emplace (specs[i].id, i);
    }
}

ParameterStore::~ParameterStore() = default;

const ParameterStore::Entry* ParameterStore::lookUp (const char* id) const
{
    if (id == nullptr)
        return nullptr;
    const auto found = indexOfId.find (id);
    return found != indexOfId.end() ? &entries[found->second] : nullptr;
}

ParameterHandle ParameterStore::find (const char* id) const
{
    const auto* entry = lookUp (id);
    if (entry == nullptr)
        return {};
    return { &entry->value, &entry->range, entry->defaultValue };
}

std::atomic<float>* ParameterStore::getRawParameterValue (const char* id) const { return find (id).value; }

bool ParameterStore::setPlain (const char* id, float plain)
{
    const auto* entry = lookUp (id);
    if (entry == nullptr)
        return false;

    const auto& range = entry->range;
    const auto normalised = toNormalised (range, plain);
    float stored;
    if (entry->spec->kind == ParameterKind::toggle)
        stored = normalised >= 0.5f ? 1.0f : 0.0f; // the switch keeps exactly 0 or 1
    else
        // The parameter keeps the plain value of the normalised one, and the tree
        // takes the plain value of what the parameter then reports.
        stored = toPlain (range, toNormalised (range, toPlain (range, normalised)));
    entry->value.store (stored);
    return true;
}

} // namespace tarnwell
