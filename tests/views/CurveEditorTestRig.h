#pragma once

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/modulation/ModulationMatrix.h"
#include "support/ParameterTreeHost.h"
#include "tests/support/ViewTestSupport.h"

namespace tarnwell::testing
{
/** Counts the change gestures a host would see on one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::RangedAudioParameter* p) : parameter (p) { parameter->addListener (this); }
    ~GestureCounter() override { parameter->removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        if (begins == ends)
            ++changesOutsideGesture;
    }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::RangedAudioParameter* parameter;
    int begins = 0;
    int ends = 0;
    int changesOutsideGesture = 0;
};

/** The real parameter tree and modulation matrix with knobs, toggles and boxes bound to the tree the way the
    editor window binds them: through the framework's parameter attachments. */
struct ControlRig
{
    ParameterTreeHost host;
    ModulationMatrix matrix{ &host.source };

    juce::RangedAudioParameter& parameter (const char* id) { return *host.tree.getParameter (id); }
    float raw (const char* id) { return host.tree.getRawParameterValue (id)->load(); }

    /** A knob bound to parameter id. */
    juce::Slider& knob (const char* id)
    {
        auto& s = *sliders.emplace_back (
            std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox));
        sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (parameter (id), s, nullptr));
        return s;
    }

    /** A toggle bound to parameter id. */
    juce::ToggleButton& toggle (const char* id)
    {
        auto& b = *buttons.emplace_back (std::make_unique<juce::ToggleButton>());
        buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (parameter (id), b, nullptr));
        return b;
    }

    /** A combo box holding the choice parameter's items (ids from 1), bound to it. */
    juce::ComboBox& box (const char* id)
    {
        auto& b = *boxes.emplace_back (std::make_unique<juce::ComboBox>());
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (id)))
            b.addItemList (choice->choices, 1);
        boxAttachments.push_back (std::make_unique<juce::ComboBoxParameterAttachment> (parameter (id), b, nullptr));
        return b;
    }

private:
    // Attachments are declared after the controls so that they go first.
    std::vector<std::unique_ptr<juce::Slider>> sliders;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
    std::vector<std::unique_ptr<juce::ComboBox>> boxes;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::ComboBoxParameterAttachment>> boxAttachments;
};

} // namespace tarnwell::testing
