#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "engine/sequencer/PatternStore.h"

namespace tarnwell
{
/** The step editor of one sequencer lane: a grid of the 16 visible steps of one
    memory of the lane's PatternStore, a row of controls for the selected step,
    the lane's Dozo Devu generator settings and six pattern tools.

    Each step control writes only its own field of the selected step back into
    the store, so a stored value that the controls cannot show (a note outside
    the note box's 24..96, reached by the -12 tool or a preset) survives edits of
    the other fields. The panel caches nothing of the store for editing: the
    editor's refresh timer calls setPatternMemory and setPatternLength on every
    tick, and setPatternLength compares what the panel would show (memory,
    length, bank, selection, the visible step words and the generator settings)
    with what it showed last, refreshing the controls and repainting only when
    something differs, so a preset load shows within a tick while an idle panel
    costs nothing. The store is not owned and must outlive the panel.

    Message thread only. Step words are single 32-bit stores, so the lane that
    plays the memory may see a tool's rewrite half done for one block. */
class SequencerPanel : public juce::Component
{
public:
    /** Edits memory 0 of store, 16 steps, bank 0, step 0 selected. */
    explicit SequencerPanel (PatternStore& store);

    //==============================================================================
    /** Attaches another lane's store; keeps memory, length and bank, clamps the
        selected step into the pattern, refreshes the controls and repaints. */
    void setPatternStore (PatternStore& store);

    /** Shows memory (clamped 0..63); does nothing when it is already shown. */
    void setPatternMemory (int memory);

    /** Sets the steps in use (4 for 3 or less, at most 64), pulls the visible
        bank back to the last one holding steps and clamps the selected step into
        the pattern; then refreshes the controls and repaints when anything the
        panel shows differs from what it showed last (also a store changed from
        outside, such as a preset load). */
    void setPatternLength (int steps);

    /** Shows the selected step and the store's generator settings in the
        controls without running their change handlers. Does not repaint. */
    void refreshStepControls();

    //==============================================================================
    int getPatternMemory() const noexcept { return patternMemory; }
    int getPatternLength() const noexcept { return patternLength; }
    int getVisibleBank() const noexcept { return visibleBank; }
    int getSelectedStep() const noexcept { return selectedStep; }

    /** Called after the panel itself changes the store: a step control, a pattern
        tool or a generator setting. The lanes are saved state outside the
        parameters, so the editor tells the host here that the project changed.
        Not called for the store changes the panel is only shown (a new memory,
        length or store). */
    std::function<void()> onPatternEdited;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;

private:
    /** The field of the selected step that one step control owns. */
    enum class StepField
    {
        note,
        octave,
        active,
        accent,
        slide,
        tie,
        gate,
        probability,
        ratchet
    };

    /** Everything paint and the step controls show; equal states draw the same. */
    struct ShownState
    {
        const PatternStore* store = nullptr;
        int memory = -1, length = 0, bank = 0, selected = 0;
        std::array<StepWord, 16> visibleSteps{}; // the 16 cells of the visible bank
        StepWord selectedWord = 0;
        int rootKey = 0, scale = 0, style = 0;

        bool operator== (const ShownState&) const = default;
    };

    ShownState captureShownState() const noexcept;
    /** Refreshes the controls and repaints, and remembers what is now shown. */
    void showCurrentState();

    void writeSelectedStep (StepField field);
    void bankChanged();
    void selectStep (int step);
    void afterTool();
    void patternEdited();
    void paintCell (juce::Graphics& g, int column);

    void initialiseStepControls();
    void initialiseGeneratorControls();
    void initialiseLabels();
    void initialiseTools();
    void initialiseTooltips();

    PatternStore* patternStore;
    int patternMemory = 0;
    int patternLength = 16;
    int visibleBank = 0;
    int selectedStep = 0;
    bool updatingControls = false;
    ShownState lastShown;

    juce::ComboBox bankBox, noteBox, octaveBox, ratchetBox, keyBox, scaleBox, styleBox;
    juce::ToggleButton gateButton{ "GATE" }, accentButton{ "ACCENT" }, slideButton{ "SLIDE" }, tieButton{ "TIE" };
    juce::Slider gateLengthSlider, probabilitySlider;
    juce::Label noteLabel, octaveLabel, gateLengthLabel, probabilityLabel, ratchetLabel, keyLabel, scaleLabel,
        styleLabel, helpLabel;
    juce::TextButton clearButton{ "CLEAR" }, dozoDevuButton{ "DOZO DEVU" }, rotateLeftButton{ "ROTATE <" },
        rotateRightButton{ "ROTATE >" }, transposeDownButton{ "-12" }, transposeUpButton{ "+12" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerPanel)
};

} // namespace tarnwell
