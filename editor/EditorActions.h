#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "processor/TarnwellAudioProcessor.h"

/** What the editor's buttons and boxes do, apart from the editor itself: the
    preset box, SAVE and LOAD of ".tarnwell" presets, LOAD WAV of the two
    DADORAR layers and the curve buttons of the envelopes and LFOs.

    Every chooser result arrives here as a juce::File (an empty File when the
    dialog was cancelled); these functions never open a dialog or a message
    box. They return an Outcome that says what the editor shows: nothing, a new
    preset box text, a failure box, or a question before a file is replaced.
    Whatever changes the instrument outside its parameters (a preset, a sample,
    a curve) tells the host, so the host marks the project as changed.
    Message thread. */
namespace tarnwell::actions
{
inline constexpr const char* presetLoadFailedTitle = "KELSTRON preset load failed";
inline constexpr const char* presetSaveFailedTitle = "KELSTRON preset save failed";
inline constexpr const char* dadorarLoadFailedTitle = "DADORAR load failed";
inline constexpr const char* replacePresetTitle = "Replace existing preset?";
inline constexpr const char* defaultPresetFileName = "KELSTRON Preset.tarnwell";

//==============================================================================
/** How an action ended, and what the editor shows for it. */
struct Outcome
{
    enum class Kind
    {
        nothing,         // cancelled: nothing changed, nothing to show
        done,            // changed; show presetBoxText when it is not empty
        failed,          // unchanged; show a warning box failureTitle / failureMessage
        confirmOverwrite // nothing written yet: ask before replacing target, then savePresetTo (target)
    };

    Kind kind = Kind::nothing;
    juce::String presetBoxText;
    juce::String failureTitle, failureMessage;
    juce::File target;
};

/** Tells the host that state outside the parameters changed (a preset, a
    sample, a curve, a step), so that it marks the project as changed. */
void tellHostStateChanged (TarnwellAudioProcessor& processor);

/** Shows an outcome's warning box (asynchronous, warning icon, one "OK" button)
    when it failed; any other outcome shows nothing. */
void showFailure (const Outcome& outcome);

//==============================================================================
/** The preset box's change handler: item i >= 0 (0 = INIT, k = factory preset
    k) is applied, the host told, and the box shows the preset's name (its item
    text without the number) as its text with no item selected, so that picking
    the same item again applies it again. Nothing selected: does nothing. */
Outcome factoryPresetChosen (TarnwellAudioProcessor& processor, juce::ComboBox& presetBox);

/** The preset box text for factory item i: "000  INIT" -> "INIT",
    "037  NAME" -> "NAME". */
juce::String factoryPresetBoxText (int itemIndex);

//==============================================================================
/** LOAD's result: an empty file does nothing. A file that loads gives done with
    "USER: " + its name without the extension (and tells the host); one that
    does not gives failed with the preset manager's error text, the instrument
    unchanged. */
Outcome presetLoadChosen (TarnwellAudioProcessor& processor, const juce::File& file);

/** The file a save writes for the name the user chose: unchanged when it ends in
    ".tarnwell" (any case), else with its extension replaced by ".tarnwell"
    (appended when it has none). */
juce::File presetSaveTarget (const juce::File& chosen);

/** SAVE's result: an empty file does nothing. When the final target differs
    from the chosen file (the extension was replaced) and already exists, the
    dialog has not asked about it: nothing is written and the outcome is
    confirmOverwrite with the target. Otherwise savePresetTo (target). */
Outcome presetSaveChosen (TarnwellAudioProcessor& processor, const juce::File& chosen);

/** Writes the instrument to target: done (the preset box stays as it is), or
    failed with the preset manager's error text; a failed save leaves any old
    file in place. */
Outcome savePresetTo (TarnwellAudioProcessor& processor, const juce::File& target);

/** The question asked before target is replaced. */
juce::String replacePresetQuestion (const juce::File& target);

//==============================================================================
/** LOAD WAV's result for layer 0 or 1 (clamped): an empty file does nothing; else
    the file is decoded into that layer only. done (the host told), or failed with
    the loader's error text, the layer keeping its old sample. */
Outcome dadorarFileChosen (TarnwellAudioProcessor& processor, int layer, const juce::File& file);

//==============================================================================
/** The curve buttons. Envelope or LFO index clamped to 0..4; each tells the host.
    The envelope buttons leave its DRAW MODE alone. The LFO buttons then select
    "DRAW" (item index 7) in shapeBox with synchronous notification, so the box's
    parameter binding sets the shape before they return. */
enum class EnvelopeCurveEdit
{
    clear,
    defaultShape
};
enum class LfoCurveEdit
{
    clear,
    sine,
    invert
};
void editEnvelopeCurve (TarnwellAudioProcessor& processor, int envelope, EnvelopeCurveEdit edit);
void editLfoCurve (TarnwellAudioProcessor& processor, int lfo, LfoCurveEdit edit, juce::ComboBox& shapeBox);

//==============================================================================
/** The user's Documents folder; the home folder where there is none. */
juce::File documentsFolder();

/** The chooser of LOAD, SAVE or LOAD WAV of layer 0 / 1 (clamped): title, start,
    pattern and mode flags; the dialog is the native one. */
struct ChooserSpec
{
    juce::String title;
    juce::File start;
    juce::String pattern;
    int flags = 0;
};
ChooserSpec presetLoadChooser (const juce::File& documents);
ChooserSpec presetSaveChooser (const juce::File& documents);
ChooserSpec dadorarLoadChooser (int layer, const juce::File& documents);

/**
    One asynchronous file chooser at a time. launch() opens a dialog only when
    none of this slot is open: a second click while a dialog is up is ignored
    (replacing the chooser would destroy the open dialog and lose its result).
    The last chooser lives until the next launch or the slot's end. The launcher
    seam lets tests stand in for the dialog. Message thread.
*/
class ChooserSlot
{
public:
    using ResultCallback = std::function<void (const juce::File&)>;
    using Launcher = std::function<void (juce::FileChooser&, int flags, ResultCallback)>;

    /** Launches with juce::FileChooser::launchAsync. */
    ChooserSlot();
    explicit ChooserSlot (Launcher customLauncher);

    /** Opens spec's chooser unless one is open; onResult gets its result (an
        empty file when cancelled). Returns whether a dialog was opened. */
    bool launch (const ChooserSpec& spec, ResultCallback onResult);

    bool isOpen() const noexcept { return open; }

private:
    Launcher launcher;
    std::unique_ptr<juce::FileChooser> chooser;
    bool open = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

} // namespace tarnwell::actions
