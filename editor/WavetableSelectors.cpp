/*
 * Keeps an oscillator's bank and table combo boxes and its wavetable parameter in step, in both
 * directions. syncWavetableSelectors reads the parameter and writes the boxes; bankChosen and
 * tableChosen are the boxes' handlers and write the parameter through setParameterPlainValue.
 * Every box write happens under a ScopedValueSetter on the caller's updating flag, and the
 * handlers check that flag first, so a selection made here is never written back to the parameter.
 * Item IDs are catalog indices plus one, since ComboBox treats ID 0 as no selection.
 */
#include "editor/WavetableSelectors.h"

#include "engine/tables/WavetableCatalog.h"

#include <cmath>

namespace tarnwell::wavetables
{
int indexForRawValue (float rawValue) noexcept
{
    if (! std::isfinite (rawValue))
        return 0;
    // Clamped before the cast, so that a huge value cannot overflow the int.
    return (int) juce::jlimit (0.0f, (float) (numWavetables - 1), std::trunc (rawValue));
}

void fillWavetableBox (juce::ComboBox& tableBox, int bank)
{
    tableBox.clear (juce::dontSendNotification);

    const auto b = juce::jlimit (0, numWavetableBanks - 1, bank);
    const auto first = getWavetableBankStart (b);
    // Catalog entries with empty names are left out, so a bank's item IDs can have gaps.
    for (int i = first; i < first + getWavetableBankSize (b); ++i)
    {
        const juce::String name (getWavetableName (i));
        if (name.isNotEmpty())
            tableBox.addItem (name, i + 1);
    }
}

void syncWavetableSelectors (juce::ComboBox& bankBox, juce::ComboBox& tableBox,
                             const juce::AudioProcessorValueTreeState& parameters, const char* parameterId,
                             bool& updating)
{
    const auto* value = parameters.getRawParameterValue (parameterId);
    // A missing parameter reads as 0.0, which indexForRawValue turns into table 0.
    const auto index = indexForRawValue (value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f);
    const auto bank = getWavetableBank (index);

    const juce::ScopedValueSetter<bool> writingBoxes (updating, true);
    // The table list is rebuilt only when the bank differs. A move within the same bank just
    // changes the selection.
    if (bankBox.getSelectedId() != bank + 1)
    {
        bankBox.setSelectedId (bank + 1, juce::dontSendNotification);
        fillWavetableBox (tableBox, bank);
    }
    tableBox.setSelectedId (index + 1, juce::dontSendNotification);
}

void setParameterPlainValue (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId, int value)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    // snapToLegalValue comes before normalising, so an out-of-range value or one between steps
    // lands on a legal step. The begin and end calls make the change a single host gesture.
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) value)));
    parameter->endChangeGesture();
}

//==============================================================================
void bankChosen (juce::ComboBox& bankBox, juce::ComboBox& tableBox, juce::AudioProcessorValueTreeState& parameters,
                 const char* parameterId, bool& updating)
{
    if (updating)
        return;

    // With no selection getSelectedId is 0, so 0 - 1 = -1 clamps to bank 0.
    const auto bank = juce::jlimit (0, numWavetableBanks - 1, bankBox.getSelectedId() - 1);
    const auto first = getWavetableBankStart (bank);
    {
        // The scope ends before the parameter is written, so the flag is back to its earlier value
        // by then.
        const juce::ScopedValueSetter<bool> writingBoxes (updating, true);
        fillWavetableBox (tableBox, bank);
        tableBox.setSelectedId (first + 1, juce::dontSendNotification);
    }
    setParameterPlainValue (parameters, parameterId, first);
}

void tableChosen (const juce::ComboBox& tableBox, juce::AudioProcessorValueTreeState& parameters,
                  const char* parameterId, bool updating)
{
    // ID 0 means no selection and would otherwise give index -1.
    if (updating || tableBox.getSelectedId() <= 0)
        return;
    setParameterPlainValue (parameters, parameterId, tableBox.getSelectedId() - 1);
}

} // namespace tarnwell::wavetables
