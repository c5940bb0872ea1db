/*
 * Drives the editor's action functions directly against a processor harness, without a window, and
 * checks the Outcome each returns: its kind, the overwrite target, the failure texts and the text
 * meant for the preset box. A HostReports listener counts the change notifications the processor
 * sends for non-parameter state, and Fingerprint snapshots taken before and after prove that
 * cancelled or failed actions leave the processor untouched. The chooser tests check the specs of
 * the file dialogs and use a ChooserSlot with an injected launcher, so the test decides when a
 * dialog "closes".
 */
#include "editor/EditorActions.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/Fingerprint.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

namespace tarnwell
{
namespace
{
    using test::Fingerprint;
    using test::ProcessorHarness;
    using Kind = actions::Outcome::Kind;

    using TempFolder = tarnwell::test::TempFolder;

    /** A one-channel 16-bit WAV of a 0.1 s tone. */
    juce::File writeTone (const juce::File& file)
    {
        // 4410 samples at 44100 Hz is 0.1 s; a step of 0.05 rad per sample gives a tone of about
        // 351 Hz at half full scale.
        juce::AudioBuffer<float> tone (1, 4410);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (0.05 * i));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        // The writer is destroyed when the function returns, so the file is closed before a caller
        // hands it to the action under test.
        return file;
    }

    /** Counts the processor's change reports that carry non-parameter state. */
    struct HostReports : juce::AudioProcessorListener
    {
        // Registration is tied to this object's lifetime, so it must be destroyed before the
        // processor; the tests declare it after the harness for that reason.
        explicit HostReports (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostReports() override { processor.removeListener (this); }

        // Parameter changes are ignored on purpose: only the notifications that carry
        // non-parameter state are counted.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++stateChanges;
        }

        juce::AudioProcessor& processor;
        int stateChanges = 0;
    };

} // namespace

//==============================================================================
TEST (EditorActionsSave, TargetNameTable)
{
    TempFolder temp;
    struct Row
    {
        const char* chosen;
        const char* written;
    };
    // Each row traces the rule: the last extension is replaced by ".tarnwell" unless it already is
    // one in any letter case, so "Acid v1.3" loses ".3" and "a.tarnwell.bak" keeps its inner
    // ".tarnwell".
    const Row rows[] = { { "My Patch.xml", "My Patch.tarnwell" },
                         { "Bass.TARNWELL", "Bass.TARNWELL" },
                         { "Lead", "Lead.tarnwell" },
                         { "Acid v1.3", "Acid v1.tarnwell" },
                         { "Mixed.Tarnwell", "Mixed.Tarnwell" },
                         { "a.tarnwell.bak", "a.tarnwell.tarnwell" } };
    for (const auto& row : rows)
        EXPECT_EQ (actions::presetSaveTarget (temp.file (row.chosen)), temp.file (row.written)) << row.chosen;
}

TEST (EditorActionsSave, AsksBeforeReplacingAFileTheDialogNeverShowed)
{
    ProcessorHarness h;
    TempFolder temp;
    const auto existing = temp.file ("My Patch.tarnwell");
    ASSERT_TRUE (existing.replaceWithText ("old"));

    // "My Patch.xml" becomes the existing "My Patch.tarnwell": ask, write nothing.
    const auto ask = actions::presetSaveChosen (*h.processor, temp.file ("My Patch.xml"));
    // The chosen "My Patch.xml" maps to an existing file the dialog never warned about, so the
    // action asks first.
    EXPECT_EQ (ask.kind, Kind::confirmOverwrite);
    EXPECT_EQ (ask.target, existing);
    // The unchanged content proves that nothing was written before the answer.
    EXPECT_EQ (existing.loadFileAsString(), "old");
    EXPECT_FALSE (temp.file ("My Patch.xml").exists());
    EXPECT_TRUE (actions::replacePresetQuestion (ask.target).contains ("My Patch.tarnwell"));

    // Confirmed: written.
    EXPECT_EQ (actions::savePresetTo (*h.processor, ask.target).kind, Kind::done);
    // Finding the preset's marker string in the file shows that a real preset replaced the
    // placeholder text.
    EXPECT_TRUE (existing.loadFileAsString().contains ("ORX58TarnwellPreset"));

    // The dialog itself confirmed the exact name: written at once.
    ASSERT_TRUE (existing.replaceWithText ("old"));
    // When the chosen name already is the target, the dialog's own overwrite warning has already
    // been answered, so no second question is asked.
    EXPECT_EQ (actions::presetSaveChosen (*h.processor, existing).kind, Kind::done);
    EXPECT_TRUE (existing.loadFileAsString().contains ("ORX58TarnwellPreset"));

    // A new name whose target does not exist yet: written without a question.
    const auto fresh = actions::presetSaveChosen (*h.processor, temp.file ("Acid v1.3"));
    EXPECT_EQ (fresh.kind, Kind::done);
    EXPECT_TRUE (fresh.presetBoxText.isEmpty()) << "a save leaves the preset box alone";
    EXPECT_TRUE (temp.file ("Acid v1.tarnwell").existsAsFile());
}

TEST (EditorActionsSave, FailureCarriesTheManagersText)
{
    ProcessorHarness h;
    TempFolder temp;
    const auto blocker = temp.file ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // Its parent path is a plain file, so the folder the save needs cannot be created.
    const auto target = blocker.getChildFile ("Patch.tarnwell"); // a folder that cannot be created

    juce::String expected;
    // The manager is called directly first to capture the exact message; the action must return
    // that same text unchanged.
    ASSERT_FALSE (h.processor->presetManager.savePresetFile (target, expected));

    const auto outcome = actions::presetSaveChosen (*h.processor, target);
    EXPECT_EQ (outcome.kind, Kind::failed);
    EXPECT_EQ (outcome.failureTitle, "KELSTRON preset save failed");
    EXPECT_EQ (outcome.failureMessage, expected);
    EXPECT_TRUE (
        outcome.failureMessage.endsWith ("\nA file is in the way: " + blocker.getFullPathName() + " is not a folder."))
        << "the box says why";
}

//==============================================================================
TEST (EditorActionsLoad, ShowsUserNameAndTellsTheHost)
{
    ProcessorHarness h;
    TempFolder temp;
    h.set ("cutoff", 2000.0f);
    // A second copy whose name contains an inner dot is made to check how the box text strips the
    // extension.
    ASSERT_EQ (actions::savePresetTo (*h.processor, temp.file ("Night Bass.tarnwell")).kind, Kind::done);
    ASSERT_TRUE (temp.file ("Night Bass.tarnwell").copyFileTo (temp.file ("lead.bright.tarnwell")));

    // The cutoff is changed after saving so a successful load is visible as a return to 2000.
    h.set ("cutoff", 500.0f);
    // Created after the setup, so only the load itself is counted.
    HostReports reports (*h.processor);
    const auto outcome = actions::presetLoadChosen (*h.processor, temp.file ("Night Bass.tarnwell"));
    EXPECT_EQ (outcome.kind, Kind::done);
    // The box shows "USER: " and the file name without its extension.
    EXPECT_EQ (outcome.presetBoxText, "USER: Night Bass");
    EXPECT_NEAR (h.get ("cutoff"), 2000.0f, 1.0f);
    EXPECT_EQ (reports.stateChanges, 1);

    // Only the last extension is removed, so "lead.bright.tarnwell" shows as "lead.bright".
    EXPECT_EQ (actions::presetLoadChosen (*h.processor, temp.file ("lead.bright.tarnwell")).presetBoxText,
               "USER: lead.bright");
}

TEST (EditorActionsLoad, FailureChangesNothingAndCarriesTheManagersText)
{
    ProcessorHarness h;
    TempFolder temp;
    const auto broken = temp.file ("Broken.tarnwell");
    ASSERT_TRUE (broken.replaceWithText ("<not a preset"));
    h.set ("resonance", 0.77f);

    juce::String expected;
    // The fingerprint is taken before the direct manager call, so that failing load must also
    // leave no trace.
    const auto before = Fingerprint::of (*h.processor);
    ASSERT_FALSE (h.processor->presetManager.loadPresetFile (broken, expected));

    HostReports reports (*h.processor);
    // Covers two ways of failing: a file that cannot be parsed and a file that does not exist.
    for (const auto& file : { broken, temp.file ("Missing.tarnwell") })
    {
        const auto outcome = actions::presetLoadChosen (*h.processor, file);
        EXPECT_EQ (outcome.kind, Kind::failed);
        EXPECT_EQ (outcome.failureTitle, "KELSTRON preset load failed");
        EXPECT_TRUE (outcome.failureMessage.isNotEmpty());
        // A failed load leaves the preset box text empty, so the editor keeps what it showed.
        EXPECT_TRUE (outcome.presetBoxText.isEmpty());
    }
    EXPECT_EQ (actions::presetLoadChosen (*h.processor, broken).failureMessage, expected);
    before.expectEqual (Fingerprint::of (*h.processor), "after");
    // No failure may send a state notification to the host.
    EXPECT_EQ (reports.stateChanges, 0);
}

TEST (EditorActions, CancelledChoosersChangeNothing)
{
    ProcessorHarness h;
    const auto before = Fingerprint::of (*h.processor);
    HostReports reports (*h.processor);

    // An empty File is what a cancelled chooser delivers; each action must then return nothing and
    // touch no state.
    EXPECT_EQ (actions::presetLoadChosen (*h.processor, {}).kind, Kind::nothing);
    EXPECT_EQ (actions::presetSaveChosen (*h.processor, {}).kind, Kind::nothing);
    EXPECT_EQ (actions::dadorarFileChosen (*h.processor, 0, {}).kind, Kind::nothing);
    EXPECT_EQ (actions::dadorarFileChosen (*h.processor, 1, {}).kind, Kind::nothing);
    before.expectEqual (Fingerprint::of (*h.processor), "after");
    EXPECT_EQ (reports.stateChanges, 0);
}

//==============================================================================
TEST (EditorActionsDadorar, LoadWavFillsOnlyItsLayer)
{
    ProcessorHarness h;
    TempFolder temp;
    const auto tone = writeTone (temp.file ("tone.wav"));
    // false selects the first layer and true the second; the action's layer index 1 maps to the
    // second.
    auto& layer1 = h.engine().getDadorarSampler (false);
    auto& layer2 = h.engine().getDadorarSampler (true);

    HostReports reports (*h.processor);
    const auto outcome = actions::dadorarFileChosen (*h.processor, 1, tone);
    EXPECT_EQ (outcome.kind, Kind::done);
    EXPECT_EQ (layer2.getSamplePath(), tone.getFullPathName());
    EXPECT_TRUE (layer1.getSamplePath().isEmpty());
    // A successful sample load sends exactly one state notification.
    EXPECT_EQ (reports.stateChanges, 1);

    // A file that does not decode: the warning, and layer 2 keeps its sample.
    const auto junk = temp.file ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("not audio"));
    const auto failed = actions::dadorarFileChosen (*h.processor, 1, junk);
    EXPECT_EQ (failed.kind, Kind::failed);
    EXPECT_EQ (failed.failureTitle, "DADORAR load failed");
    EXPECT_TRUE (failed.failureMessage.isNotEmpty());
    EXPECT_EQ (layer2.getSamplePath(), tone.getFullPathName());
    // The count stays at 1: a failed decode notifies nothing.
    EXPECT_EQ (reports.stateChanges, 1);

    EXPECT_EQ (actions::dadorarFileChosen (*h.processor, 0, tone).kind, Kind::done);
    EXPECT_EQ (layer1.getSamplePath(), tone.getFullPathName());
}

//==============================================================================
TEST (EditorActionsPresetBox, AppliesTheChosenItemAndCanApplyItAgain)
{
    ProcessorHarness h;
    ProcessorHarness reference;
    // A second processor with preset 37 applied directly is the reference the box-driven result is
    // compared with.
    reference.processor->presetManager.applyFactoryPreset (37);

    juce::ComboBox presetBox;
    // Item IDs start at 1, so item index 37 has ID 38; the action works from the selected index.
    presetBox.addItemList (PresetManager::getFactoryPresetNames(), 1);
    int handlerRuns = 0;
    // The handler is wired the same way the editor would wire it, counting how often it runs.
    presetBox.onChange = [&]
    {
        ++handlerRuns;
        actions::factoryPresetChosen (*h.processor, presetBox);
    };

    HostReports reports (*h.processor);
    // The synchronous notification runs the handler before the next line checks the result.
    presetBox.setSelectedItemIndex (37, juce::sendNotificationSync);
    EXPECT_EQ (handlerRuns, 1);
    Fingerprint::of (*reference.processor).expectEqual (Fingerprint::of (*h.processor), "preset 37");
    // After applying, the action clears the selection and only sets the text; with no selection
    // left, choosing index 37 again is a change and fires onChange once more.
    EXPECT_EQ (presetBox.getSelectedItemIndex(), -1);
    EXPECT_EQ (presetBox.getText(), actions::factoryPresetBoxText (37));
    // The box text is the tail of the item's full text, so the item text ends with it.
    EXPECT_TRUE (presetBox.getItemText (37).endsWith (presetBox.getText()));
    EXPECT_EQ (reports.stateChanges, 1);

    // After a tweak, picking the same preset again applies it again.
    h.set ("cutoff", 123.0f);
    presetBox.setSelectedItemIndex (37, juce::sendNotificationSync);
    EXPECT_EQ (handlerRuns, 2);
    Fingerprint::of (*reference.processor).expectEqual (Fingerprint::of (*h.processor), "preset 37");

    EXPECT_EQ (actions::factoryPresetBoxText (0), "INIT");
    presetBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (presetBox.getText(), "INIT");
    EXPECT_EQ (presetBox.getSelectedItemIndex(), -1);

    // No item selected (a "USER: " text): nothing happens.
    presetBox.setText ("USER: Night Bass", juce::dontSendNotification);
    // A "USER: " text has no selected item, so the action has nothing to apply.
    EXPECT_EQ (actions::factoryPresetChosen (*h.processor, presetBox).kind, Kind::nothing);
}

//==============================================================================
TEST (EditorActionsCurves, LfoButtonsEditTheCurveAndSelectDraw)
{
    ProcessorHarness h;
    auto& matrix = h.engine().getModulationMatrix();
    juce::ComboBox shapeBox;
    shapeBox.addItemList ({ "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "S&H", "Smooth Random", "DRAW" }, 1);
    // The attachment ties the box to "lfo2Shape", so when the action selects DRAW in the box the
    // parameter follows.
    juce::AudioProcessorValueTreeState::ComboBoxAttachment binding (h.processor->parameters, "lfo2Shape", shapeBox);
    HostReports reports (*h.processor);

    h.set ("lfo2Shape", 2.0f); // Saw Up
    // LFO index 1 is the one whose shape parameter is "lfo2Shape".
    matrix.setLfoCurvePoint (1, 4, 0.5f);
    matrix.setLfoCurvePoint (1, 5, -1.0f);
    matrix.setLfoCurvePoint (1, 6, 0.0f);
    // Invert negates every point: 0.5 becomes -0.5, -1 becomes 1 and 0 stays 0.
    actions::editLfoCurve (*h.processor, 1, actions::LfoCurveEdit::invert, shapeBox);
    EXPECT_EQ (matrix.getLfoCurvePoint (1, 4), -0.5f);
    EXPECT_EQ (matrix.getLfoCurvePoint (1, 5), 1.0f);
    EXPECT_EQ (matrix.getLfoCurvePoint (1, 6), 0.0f);
    // Item index 7 in the shape list is DRAW; any curve edit switches the shape so the edited
    // curve is heard.
    EXPECT_EQ (h.get ("lfo2Shape"), 7.0f) << "DRAW";
    EXPECT_EQ (reports.stateChanges, 1);

    h.set ("lfo2Shape", 2.0f);
    actions::editLfoCurve (*h.processor, 1, actions::LfoCurveEdit::sine, shapeBox);
    // A matrix built from nullptr serves only as the source of the default curves.
    ModulationMatrix fresh (nullptr);
    fresh.setDefaultLfoCurve (1);
    for (int p = 0; p < ModulationMatrix::numCurvePoints; ++p)
        EXPECT_EQ (matrix.getLfoCurvePoint (1, p), fresh.getLfoCurvePoint (1, p)) << p;
    EXPECT_EQ (h.get ("lfo2Shape"), 7.0f);

    actions::editLfoCurve (*h.processor, 1, actions::LfoCurveEdit::clear, shapeBox);
    for (int p = 0; p < ModulationMatrix::numCurvePoints; ++p)
        EXPECT_EQ (matrix.getLfoCurvePoint (1, p), 0.0f) << p;
    // LFO index 0 still matches the default, so edits stay confined to the LFO that was named.
    EXPECT_EQ (matrix.getLfoCurvePoint (0, 8), fresh.getLfoCurvePoint (0, 8)) << "LFO 1 untouched";
}

TEST (EditorActionsCurves, EnvelopeButtonsLeaveDrawModeAlone)
{
    ProcessorHarness h;
    auto& matrix = h.engine().getModulationMatrix();
    h.set ("env4DrawMode", 0.0f);

    actions::editEnvelopeCurve (*h.processor, 3, actions::EnvelopeCurveEdit::clear);
    for (int p = 0; p < ModulationMatrix::numCurvePoints; ++p)
        EXPECT_EQ (matrix.getEnvelopeCurvePoint (3, p), 0.0f) << p;
    // Unlike the LFO edits, envelope edits leave the draw-mode parameter as it was.
    EXPECT_EQ (h.get ("env4DrawMode"), 0.0f);

    actions::editEnvelopeCurve (*h.processor, 3, actions::EnvelopeCurveEdit::defaultShape);
    ModulationMatrix fresh (nullptr);
    fresh.setDefaultEnvelopeCurve (3);
    for (int p = 0; p < ModulationMatrix::numCurvePoints; ++p)
        EXPECT_EQ (matrix.getEnvelopeCurvePoint (3, p), fresh.getEnvelopeCurvePoint (3, p)) << p;
    EXPECT_EQ (h.get ("env4DrawMode"), 0.0f);

    actions::editEnvelopeCurve (*h.processor, 99, actions::EnvelopeCurveEdit::clear); // clamped to envelope 5
    EXPECT_EQ (matrix.getEnvelopeCurvePoint (4, 5), 0.0f);
}

//==============================================================================
TEST (EditorActionsChoosers, SpecsOfTheThreeDialogs)
{
    // The folder need not exist; the specs only carry it along.
    const juce::File docs ("/tmp/some documents");
    using B = juce::FileBrowserComponent;
    const auto load = actions::presetLoadChooser (docs);
    EXPECT_EQ (load.title, "Load complete KELSTRON preset");
    EXPECT_EQ (load.start, docs);
    EXPECT_EQ (load.pattern, "*.tarnwell");
    EXPECT_EQ (load.flags, B::openMode | B::canSelectFiles);

    const auto save = actions::presetSaveChooser (docs);
    EXPECT_EQ (save.title, "Save complete KELSTRON preset");
    // The save dialog starts on a default file name inside the folder, not on the folder itself.
    EXPECT_EQ (save.start, docs.getChildFile ("KELSTRON Preset.tarnwell"));
    EXPECT_EQ (save.pattern, "*.tarnwell");
    EXPECT_EQ (save.flags, B::saveMode | B::canSelectFiles | B::warnAboutOverwriting);

    for (int layer : { 0, 1 })
    {
        const auto wav = actions::dadorarLoadChooser (layer, docs);
        // The title numbers the layers from 1, while the layer index starts at 0.
        EXPECT_EQ (wav.title, "Load audio into DADORAR " + juce::String (layer + 1));
        EXPECT_EQ (wav.start, docs);
        EXPECT_EQ (wav.pattern, "*.wav;*.aif;*.aiff");
        EXPECT_EQ (wav.flags, B::openMode | B::canSelectFiles);
    }
    EXPECT_TRUE (actions::documentsFolder().isDirectory());
}

TEST (EditorActionsChoosers, ASecondClickWhileADialogIsOpenIsIgnored)
{
    int launches = 0;
    actions::ChooserSlot::ResultCallback pending;
    // The injected launcher keeps the result callback instead of showing a dialog, so the test
    // decides when the dialog closes.
    actions::ChooserSlot slot (
        [&] (juce::FileChooser&, int, actions::ChooserSlot::ResultCallback onResult)
        {
            ++launches;
            pending = std::move (onResult);
        });

    std::vector<juce::File> results;
    const auto spec = actions::presetLoadChooser (juce::File ("/tmp"));
    EXPECT_TRUE (slot.launch (spec, [&] (const juce::File& f) { results.push_back (f); }));
    EXPECT_TRUE (slot.isOpen());
    // While a dialog is open, a second launch returns false and its callback is never stored or
    // called.
    EXPECT_FALSE (slot.launch (spec, [&] (const juce::File&) { FAIL() << "the ignored click must not report"; }));
    EXPECT_EQ (launches, 1);

    // Calling the stored callback stands for the dialog closing: the slot becomes free and the
    // file is forwarded.
    pending (juce::File ("/tmp/a.tarnwell"));
    EXPECT_FALSE (slot.isOpen());
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0], juce::File ("/tmp/a.tarnwell"));

    EXPECT_TRUE (slot.launch (spec, [&] (const juce::File& f) { results.push_back (f); }));
    pending (juce::File()); // cancelled
    EXPECT_EQ (launches, 2);
    ASSERT_EQ (results.size(), 2u);
    // A cancel is forwarded as an empty File, which the actions treat as nothing to do.
    EXPECT_EQ (results[1], juce::File());
}

} // namespace tarnwell
