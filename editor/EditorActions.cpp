#include "editor/EditorActions.h"

#include "state/PresetManager.h"
#include "views/LfoWaveEditor.h"

namespace tarnwell::actions
{
namespace
{
    Outcome failure (const char* title, const juce::String& message)
    {
        Outcome outcome;
        outcome.kind = Outcome::Kind::failed;
        outcome.failureTitle = title;
        outcome.failureMessage = message;
        return outcome;
    }

    Outcome done (const juce::String& presetBoxText = {})
    {
        Outcome outcome;
        outcome.kind = Outcome::Kind::done;
        outcome.presetBoxText = presetBoxText;
        return outcome;
    }

    bool isCancelled (const juce::File& file) { return file == juce::File(); }
} // namespace

void tellHostStateChanged (TarnwellAudioProcessor& processor)
{
    // Presets, samples, curves and steps live outside the parameters: without this
    // the host would not know that the project changed.
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails{}.withNonParameterStateChanged (true));
}

void showFailure (const Outcome& outcome)
{
    if (outcome.kind != Outcome::Kind::failed)
        return;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, outcome.failureTitle,
                                            outcome.failureMessage, "OK", nullptr, nullptr);
}

//==============================================================================
juce::String factoryPresetBoxText (int itemIndex)
{
    const auto names = PresetManager::getFactoryPresetNames();
    const auto name = names[juce::jlimit (0, names.size() - 1, itemIndex)];
    // Items read "NNN  NAME": the number and its two spaces are dropped.
    return name.fromFirstOccurrenceOf ("  ", false, false).trim();
}

Outcome factoryPresetChosen (TarnwellAudioProcessor& processor, juce::ComboBox& presetBox)
{
    const auto index = presetBox.getSelectedItemIndex();
    if (index < 0)
        return {};

    processor.presetManager.applyFactoryPreset (index);
    tellHostStateChanged (processor);

    // A box sends no change for the item it already has selected, so the preset is
    // shown as text with no item selected: the same item can then be picked again.
    const auto text = factoryPresetBoxText (index);
    presetBox.setText (text, juce::dontSendNotification);
    return done (text);
}

//==============================================================================
Outcome presetLoadChosen (TarnwellAudioProcessor& processor, const juce::File& file)
{
    if (isCancelled (file))
        return {};

    juce::String error;
    if (! processor.presetManager.loadPresetFile (file, error))
        return failure (presetLoadFailedTitle, error);

    tellHostStateChanged (processor);
    return done ("USER: " + file.getFileNameWithoutExtension());
}

juce::File presetSaveTarget (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (PresetManager::fileExtension))
        return chosen;
    return chosen.withFileExtension (PresetManager::fileExtension);
}

Outcome presetSaveChosen (TarnwellAudioProcessor& processor, const juce::File& chosen)
{
    if (isCancelled (chosen))
        return {};

    // The dialog asked about the file the user typed; a different final name was
    // never shown to them, so replacing it needs its own answer.
    const auto target = presetSaveTarget (chosen);
    if (target != chosen && target.exists())
    {
        Outcome ask;
        ask.kind = Outcome::Kind::confirmOverwrite;
        ask.target = target;
        return ask;
    }
    return savePresetTo (processor, target);
}

Outcome savePresetTo (TarnwellAudioProcessor& processor, const juce::File& target)
{
    juce::String error;
    if (! processor.presetManager.savePresetFile (target, error))
        return failure (presetSaveFailedTitle, error);
    return done();
}

juce::String replacePresetQuestion (const juce::File& target)
{
    return "\"" + target.getFileName() + "\" already exists in " + target.getParentDirectory().getFullPathName()
           + ". Replace it with the current state?";
}

//==============================================================================
Outcome dadorarFileChosen (TarnwellAudioProcessor& processor, int layer, const juce::File& file)
{
    if (isCancelled (file))
        return {};

    juce::String error;
    auto& sampler = processor.engine.getDadorarSampler (juce::jlimit (0, 1, layer) == 1);
    if (! sampler.loadSample (file.getFullPathName(), error))
        return failure (dadorarLoadFailedTitle, error);

    tellHostStateChanged (processor);
    return done();
}

//==============================================================================
void editEnvelopeCurve (TarnwellAudioProcessor& processor, int envelope, EnvelopeCurveEdit edit)
{
    auto& matrix = processor.engine.getModulationMatrix();
    const auto e = juce::jlimit (0, ModulationMatrix::numEnvelopes - 1, envelope);
    if (edit == EnvelopeCurveEdit::clear)
        matrix.clearEnvelopeCurve (e);
    else
        matrix.setDefaultEnvelopeCurve (e);
    tellHostStateChanged (processor);
}

void editLfoCurve (TarnwellAudioProcessor& processor, int lfo, LfoCurveEdit edit, juce::ComboBox& shapeBox)
{
    auto& matrix = processor.engine.getModulationMatrix();
    const auto l = juce::jlimit (0, ModulationMatrix::numLfos - 1, lfo);
    switch (edit)
    {
        case LfoCurveEdit::clear:
            matrix.clearLfoCurve (l);
            break;
        case LfoCurveEdit::sine:
            matrix.setDefaultLfoCurve (l);
            break;
        case LfoCurveEdit::invert:
            // The matrix clamps every written point to -1..1.
            for (int p = 0; p < ModulationMatrix::numCurvePoints; ++p)
                matrix.setLfoCurvePoint (l, p, -matrix.getLfoCurvePoint (l, p));
            break;
    }

    // The edited curve is only heard when the LFO plays it.
    shapeBox.setSelectedItemIndex (lfoDrawShapeIndex, juce::sendNotificationSync);
    tellHostStateChanged (processor);
}

//==============================================================================
juce::File documentsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

ChooserSpec presetLoadChooser (const juce::File& documents)
{
    return { "Load complete KELSTRON preset", documents, "*.tarnwell",
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
}

ChooserSpec presetSaveChooser (const juce::File& documents)
{
    return { "Save complete KELSTRON preset", documents.getChildFile (defaultPresetFileName), "*.tarnwell",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting };
}

ChooserSpec dadorarLoadChooser (int layer, const juce::File& documents)
{
    return { "Load audio into DADORAR " + juce::String (juce::jlimit (0, 1, layer) + 1), documents,
             "*.wav;*.aif;*.aiff", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
}

//==============================================================================
ChooserSlot::ChooserSlot() :
    ChooserSlot (
        [] (juce::FileChooser& fileChooser, int flags, ResultCallback onResult)
        { fileChooser.launchAsync (flags, [onResult] (const juce::FileChooser& fc) { onResult (fc.getResult()); }); })
{
}

ChooserSlot::ChooserSlot (Launcher customLauncher) : launcher (std::move (customLauncher)) {}

bool ChooserSlot::launch (const ChooserSpec& spec, ResultCallback onResult)
{
    if (open)
        return false;

    // Native dialog, packages not browsed as folders, no parent component.
    chooser = std::make_unique<juce::FileChooser> (spec.title, spec.start, spec.pattern, true, false, nullptr);
    open = true;
    launcher (*chooser, spec.flags,
              [this, weakAlive = std::weak_ptr<bool> (alive), onResult = std::move (onResult)] (const juce::File& file)
              {
                  if (weakAlive.expired())
                      return;
                  open = false;
                  onResult (file);
              });
    return true;
}

} // namespace tarnwell::actions
