#pragma once

#include <cmath>
#include <optional>

#include <juce_data_structures/juce_data_structures.h>

namespace tarnwell
{
/** Reads the slot number a saved entry names (a lane, a pattern memory, a step)
    for a table of `count` slots. An absent property gives `fallback`. A number
    outside 0..count-1 (fractions are cut), a value that is not a finite number
    and text that does not start with a digit (after one sign) give nothing: such
    an entry comes from a newer or damaged file and is skipped rather than
    written over a real slot. Node is a juce::ValueTree or any node type with
    the same hasProperty / getProperty calls. */
template <typename Node>
std::optional<int> readStateIndex (const Node& tree, const juce::Identifier& name, int fallback, int count)
{
    double number = fallback;

    if (tree.hasProperty (name))
    {
        const auto& value = tree.getProperty (name);
        if (value.isString())
        {
            const auto text = value.toString().trimStart();
            const auto first = text[0] == '+' || text[0] == '-' ? text[1] : text[0];
            if (! juce::CharacterFunctions::isDigit (first))
                return std::nullopt;
            number = text.getDoubleValue();
        }
        else
        {
            number = (double) value;
        }
    }

    if (! std::isfinite (number))
        return std::nullopt;

    number = std::trunc (number);
    if (number < 0.0 || number >= (double) count)
        return std::nullopt;
    return (int) number;
}

} // namespace tarnwell
