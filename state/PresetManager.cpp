#include "state/PresetManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/ParameterIds.h"
#include "engine/text/ExternalText.h"
#include "state/ExtendedState.h"
#include "state/FactoryPresets.h"
#include "state/FileReplacement.h"
#include "state/PlainXml.h"
#include "state/StateChunk.h"

namespace tarnwell
{
namespace
{
    // The error texts the editor shows in its warning boxes.
    constexpr const char* fileMissingText = "Preset file does not exist: ";
    constexpr const char* folderNotFileText = "Preset file is a folder: ";
    constexpr const char* specialFileText = "Preset file is not a regular file: ";
    constexpr const char* unreadableText = "Preset file cannot be read: ";
    constexpr const char* wrongExtensionText =
        "KELSTRON presets currently use the legacy .tarnwell extension for backward compatibility.";
    constexpr const char* incompatibleText = "This is not a compatible KELSTRON preset.";
    constexpr const char* tooLargeText = "Preset file is too large: ";
    constexpr const char* otherInstrumentText = "Preset belongs to a different instrument.";
    constexpr const char* unsupportedVersionText = "Unsupported KELSTRON preset schema version: ";
    constexpr const char* noStateText = "Preset contains no plugin state.";
    constexpr const char* stateTypeText = "Preset state type does not match this KELSTRON build.";
    constexpr const char* noXmlText = "Could not create preset XML.";
    constexpr const char* folderText = "Could not create preset folder: ";
    constexpr const char* writeText = "Could not write preset: ";
    constexpr const char* targetIsFolderText = " is a folder.";

    /** Symbolic links followed before a save gives up (a loop of links). */
    constexpr int maxLinkHops = 40;

    // The project's version, which the build also gives the plug-in bundle.
    constexpr const char* pluginVersion = JucePlugin_VersionString;

    /** Forwards a factory preset's writes to the manager. */
    class ManagerTarget final : public FactoryPresets::Target
    {
    public:
        explicit ManagerTarget (PresetManager& m) : manager (m) {}

        void setParameterValue (const char* parameterId, float plainValue) override
        {
            manager.setParameterValue (parameterId, plainValue);
        }

        void setFxSlot (int slot, bool on, int program, float a, float b, float c, float d, float mix) override
        {
            manager.setFxSlot (slot, on, program, a, b, c, d, mix);
        }

        void resetFxRack() override { manager.resetFxRack(); }
        void resetModulation() override { manager.resetModulation(); }

    private:
        PresetManager& manager;
    };

    std::filesystem::path toPath (const juce::File& file)
    {
        const auto* utf8 = file.getFullPathName().toRawUTF8();
        return std::filesystem::path (std::u8string (reinterpret_cast<const char8_t*> (utf8)));
    }

    /** Only a regular file is read: a FIFO or a device named like a preset would
        block the message thread or never end. Symbolic links are followed. */
    bool isRegularFile (const juce::File& file)
    {
        std::error_code ec;
        const auto status = std::filesystem::status (toPath (file), ec);
        return ! ec && std::filesystem::is_regular_file (status);
    }

    bool isFolder (const std::filesystem::path& path)
    {
        std::error_code ec;
        return std::filesystem::is_directory (std::filesystem::status (path, ec));
    }

    /** Where a save to target lands: symbolic links are followed to the file they
        name (which may not exist yet), so a link keeps pointing at the saved
        preset. Nothing for a loop of links. */
    std::optional<juce::File> followLinks (const juce::File& target)
    {
        namespace fs = std::filesystem;
        auto path = toPath (target);

        for (int hop = 0; hop < maxLinkHops; ++hop)
        {
            std::error_code ec;
            if (! fs::is_symlink (fs::symlink_status (path, ec)))
            {
                // A link's target is bytes from the file system, not necessarily UTF-8;
                // read in another encoding it would name another file.
                const auto text = path.lexically_normal().u8string();
                const auto name = utf8TextFromExternalBytes (reinterpret_cast<const char*> (text.c_str()), text.size());
                if (! name.has_value())
                    return std::nullopt;
                return juce::File (*name);
            }

            const auto next = fs::read_symlink (path, ec);
            if (ec)
                return std::nullopt;

            // A relative link is relative to the real folder that holds it.
            const auto folder = fs::canonical (path.parent_path(), ec);
            if (ec)
                return std::nullopt;
            path = next.is_absolute() ? next : folder / next;
        }
        return std::nullopt;
    }

    /** Reads and parses a preset file with the host state's checks for outside
        input (size cap, UTF-8, nesting depth, markup). Null on failure, with
        error set when the file is too large, not a regular file or unreadable. */
    std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file, juce::String& error)
    {
        if (! isRegularFile (file))
        {
            error = specialFileText + file.getFullPathName();
            return {};
        }

        const auto tooLarge = [&error, &file]
        {
            error = tooLargeText + file.getFullPathName();
            return std::unique_ptr<juce::XmlElement>();
        };

        if (file.getSize() > (juce::int64) maxStateBytes)
            return tooLarge();

        juce::FileInputStream in (file);
        if (! in.openedOk())
        {
            error = unreadableText + file.getFullPathName();
            return {};
        }

        // One byte more than allowed tells a file that grew since the size check.
        juce::MemoryBlock data;
        in.readIntoMemoryBlock (data, (ssize_t) maxStateBytes + 1);
        if (data.getSize() > maxStateBytes)
            return tooLarge();

        const auto* bytes = static_cast<const unsigned char*> (data.getData());
        const auto size = data.getSize();

        // A text editor may have saved the file as UTF-16 (with its byte-order
        // mark): read it as the framework's text reading would, as UTF-8 after.
        if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        {
            const auto text = juce::String::createStringFromData (bytes, (int) size);
            return parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        // A UTF-8 byte-order mark is not part of the XML.
        const size_t skip = (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ? 3 : 0;
        return parseUntrustedXml (reinterpret_cast<const char*> (bytes) + skip, size - skip);
    }

    /** The head of a save error, the path, and on a line of its own the reason. */
    juce::String saveFailureText (const char* head, const juce::File& file, const juce::String& reason)
    {
        return head + file.getFullPathName() + "\n" + reason + ".";
    }

    /** The preset file for a parameter state: the framework's default XML text
        form with lines ending in LF alone and characters beyond ASCII as UTF-8
        (the framework writes them as references of up to eight bytes). Empty
        when no XML can be made. */
    juce::MemoryBlock presetFileBytes (const juce::ValueTree& parameterState, const ExtendedStateObjects& objects)
    {
        using namespace stateSchema;
        juce::ValueTree root (presetRootType);
        root.setProperty (pluginIdProperty, stateSchema::pluginId, nullptr);
        root.setProperty (schemaVersionProperty, stateSchema::schemaVersion, nullptr);
        root.setProperty (pluginVersionProperty, pluginVersion, nullptr);
        root.setProperty (productNameProperty, productName, nullptr);
        root.appendChild (buildExtendedState (parameterState.createCopy(), objects), nullptr);

        const auto xml = root.createXml();
        if (xml == nullptr)
            return {};

        const auto text = xml->toString();
        const auto* utf8 = text.toRawUTF8();
        const auto numBytes = text.getNumBytesAsUTF8();

        juce::MemoryBlock bytes (numBytes);
        auto* out = static_cast<char*> (bytes.getData());
        size_t length = 0;
        for (size_t i = 0; i < numBytes; ++i)
            if (utf8[i] != '\r')
                out[length++] = utf8[i];

        bytes.setSize (writeReferencesAsUtf8 (out, length));
        return bytes;
    }

    /** The preset file's bytes, empty if the text could not be made. A state
        restored from outside may carry more than the instrument knows
        (attributes, elements), enough to take the file past what loading reads:
        it is saved without them rather than saved unreadable. */
    juce::MemoryBlock bytesToSave (juce::AudioProcessorValueTreeState& parameters, const ExtendedStateObjects& objects)
    {
        const auto parameterState = parameters.copyState();
        auto bytes = presetFileBytes (parameterState, objects);
        if (! bytes.isEmpty() && ! holdsOnlyKnownContent (parameterState)
            && ! isWithinStateLimits (static_cast<const char*> (bytes.getData()), bytes.getSize()))
            bytes = presetFileBytes (knownParameterState (parameters), objects);
        return bytes;
    }

    /** The checks a preset file passes before it is read at all. */
    bool checkPresetFile (const juce::File& file, juce::String& error)
    {
        const auto path = file.getFullPathName();
        if (path.isEmpty() || ! file.exists())
        {
            error = fileMissingText + path;
            return false;
        }

        if (file.isDirectory())
        {
            error = folderNotFileText + path;
            return false;
        }

        if (! file.hasFileExtension (PresetManager::fileExtension))
        {
            error = wrongExtensionText;
            return false;
        }

        return true;
    }

    /** The state a preset file holds, with the file's schema version; an invalid
        tree with error set when the file is not one of this instrument's presets
        of a version it reads. */
    juce::ValueTree readPresetState (const juce::File& file, juce::int64& version, juce::String& error)
    {
        const auto xml = readPresetXml (file, error);
        if (xml == nullptr)
        {
            if (error.isEmpty())
                error = incompatibleText;
            return {};
        }

        const auto root = juce::ValueTree::fromXml (*xml);
        if (! root.hasType (stateSchema::presetRootType))
        {
            error = incompatibleText;
            return {};
        }

        if (root.getProperty (stateSchema::pluginIdProperty).toString() != PresetManager::pluginId)
        {
            error = otherInstrumentText;
            return {};
        }

        // Read wide, so that a huge number cannot wrap round into the range.
        version = root.getProperty (stateSchema::schemaVersionProperty).toString().getLargeIntValue();
        if (version < PresetManager::oldestSchemaVersion || version > PresetManager::schemaVersion)
        {
            error = unsupportedVersionText + juce::String (version);
            return {};
        }

        if (root.getNumChildren() == 0)
        {
            error = noStateText;
            return {};
        }

        // Only the first child is the state, and it must be this instrument's.
        auto state = root.getChild (0).createCopy();
        if (! state.hasType (stateSchema::stateType))
        {
            error = stateTypeText;
            return {};
        }

        return state;
    }

    /** Creates target's folder with any missing parents when nothing is there;
        false with error set if it cannot. A file standing where the folder
        should be counts as existing: the write then fails and names it. */
    bool makeFolderFor (const juce::File& target, juce::String& error)
    {
        const auto folder = target.getParentDirectory();
        if (folder.exists())
            return true;

        std::error_code ec;
        if (folder.getFullPathName().isEmpty())
            ec = std::make_error_code (std::errc::no_such_file_or_directory);
        else
        {
            std::filesystem::create_directories (toPath (folder), ec);
            if (! ec && ! isFolder (toPath (folder)))
                ec = std::make_error_code (std::errc::not_a_directory);
        }

        if (! ec)
            return true;
        error = saveFailureText (folderText, folder, describeFileError (ec, folder));
        return false;
    }
} // namespace

//==============================================================================
void PresetManager::connect (juce::AudioProcessorValueTreeState& parameterTree,
                             const ExtendedStateObjects& engineObjects) noexcept
{
    parameters = &parameterTree;
    objects = engineObjects;
}

bool PresetManager::isConnected() const noexcept
{
    return parameters != nullptr && objects.modulation != nullptr && objects.dadorar1 != nullptr
           && objects.dadorar2 != nullptr
           && std::all_of (objects.lanes.begin(), objects.lanes.end(),
                           [] (const auto* lane) { return lane != nullptr; });
}

void PresetManager::clearLane (PatternStore* lane) noexcept
{
    if (lane != nullptr)
        lane->clearAllMemories();
}

//==============================================================================
void PresetManager::setParameterValue (const juce::String& parameterId, float plainValue)
{
    jassert (parameters != nullptr);
    if (parameters == nullptr || ! std::isfinite (plainValue))
        return;

    auto* parameter = parameters->getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}

void PresetManager::setFxSlot (int slot, bool on, int program, float a, float b, float c, float d, float mix)
{
    const auto s = (size_t) std::clamp (slot, 0, 3);
    const auto unit = [] (float x) { return std::clamp (x, 0.0f, 1.0f); };

    setParameterValue (ids::fxOn[s], on ? 1.0f : 0.0f);
    setParameterValue (ids::fxType[s], (float) std::clamp (program, 0, 99));
    setParameterValue (ids::fxRoute[s], 0.0f);
    setParameterValue (ids::fxA[s], unit (a));
    setParameterValue (ids::fxB[s], unit (b));
    setParameterValue (ids::fxC[s], unit (c));
    setParameterValue (ids::fxD[s], unit (d));
    setParameterValue (ids::fxMix[s], unit (mix));
}

void PresetManager::resetFxRack()
{
    for (int slot = 0; slot < 4; ++slot)
        setFxSlot (slot, false, 0, 0.5f, 0.35f, 0.55f, 0.5f, 0.0f);
}

void PresetManager::resetModulation()
{
    // The layout holds each parameter's default; a reset reads it from there.
    const auto resetToDefault = [this] (const char* id)
    {
        if (auto* parameter = parameters != nullptr ? parameters->getParameter (id) : nullptr)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    };

    const auto resetRoutes = [this] (const char* const(&destinations)[4], const char* const(&amounts)[4])
    {
        for (int route = 0; route < 4; ++route)
        {
            setParameterValue (destinations[route], 0.0f); // OFF
            setParameterValue (amounts[route], 0.0f);
        }
    };

    for (int e = 0; e < 5; ++e)
    {
        for (const auto* id :
             { ids::envAttack[e], ids::envDecay[e], ids::envSustain[e], ids::envRelease[e], ids::envCurve[e],
               ids::envRetrig[e], ids::envDrawMode[e], ids::envDrawTime[e], ids::envDrawLoop[e] })
            resetToDefault (id);

        if (objects.modulation != nullptr)
            objects.modulation->setDefaultEnvelopeCurve (e);

        resetRoutes (ids::envDest[e], ids::envAmount[e]);
    }

    for (int l = 0; l < 5; ++l)
    {
        for (const auto* id : { ids::lfoRate[l], ids::lfoSync[l], ids::lfoDivision[l], ids::lfoShape[l],
                                ids::lfoPhase[l], ids::lfoFade[l], ids::lfoRetrig[l] })
            resetToDefault (id);

        if (objects.modulation != nullptr)
            objects.modulation->setDefaultLfoCurve (l);

        resetRoutes (ids::lfoDest[l], ids::lfoAmount[l]);
    }
}

void PresetManager::loadInitPatch()
{
    resetModulation();
    resetFxRack();

    for (auto* lane : objects.lanes)
        clearLane (lane);

    for (auto* layer : { objects.dadorar1, objects.dadorar2 })
        if (layer != nullptr)
            layer->clearSample();

    writeInitOscillators();
    writeInitLanes();
    writeInitSampleLayers();
    writeInitFilterAndOutput();
}

void PresetManager::writeInitOscillators()
{
    for (const auto* id : ids::oscOn)
        setParameterValue (id, 0.0f);
    for (const auto* id : ids::oscLevel)
        setParameterValue (id, 0.0f);

    setParameterValue (ids::masterTune, 0.0f);
    for (int k = 0; k < 4; ++k)
    {
        setParameterValue (ids::tuneOn[k], 0.0f);
        setParameterValue (ids::unisonOn[k], 0.0f);
        setParameterValue (ids::glideOn[k], 0.0f);
        setParameterValue (ids::tune[k], 0.0f);
        setParameterValue (ids::unisonVoices[k], 0.0f);
        setParameterValue (ids::unisonDetune[k], 3.0f);
        setParameterValue (ids::unisonSpread[k], 0.0f);
        setParameterValue (ids::glide[k], 0.005f);
    }

    setParameterValue (ids::filter2On, 0.0f);
    setParameterValue (ids::filterLfoDepth, 0.0f);
    setParameterValue (ids::driveOn, 0.0f);
}

void PresetManager::writeInitLanes()
{
    for (int k = 0; k < 4; ++k)
    {
        setParameterValue (ids::sequencerOn[k], 0.0f);
        setParameterValue (ids::hostSync[k], 0.0f);
        setParameterValue (ids::manualTempo[k], 128.0f);
        setParameterValue (ids::division[k], 2.0f); // 1/16
        setParameterValue (ids::pattern[k], 1.0f);
        setParameterValue (ids::patternLength[k], 4.0f); // 64 steps
        setParameterValue (ids::swing[k], 0.0f);
        setParameterValue (ids::transpose[k], 0.0f);
        setParameterValue (ids::playMode[k], 0.0f); // Forward
        setParameterValue (ids::variation[k], 1.0f);
        setParameterValue (ids::slideTime[k], 0.06f);
    }

    setParameterValue (ids::macroAcid, 0.0f);
    setParameterValue (ids::macroDrive, 0.0f);
    setParameterValue (ids::macroTension, 0.0f);
    setParameterValue (ids::macroSpace, 0.0f);
}

void PresetManager::writeInitSampleLayers()
{
    for (int n = 0; n < 2; ++n)
    {
        setParameterValue (ids::dadorarOn[n], 0.0f);
        setParameterValue (ids::dadorarLevel[n], 0.0f);
        setParameterValue (ids::dadorarLoop[n], 0.0f);
        setParameterValue (ids::dadorarReverse[n], 0.0f);
        setParameterValue (ids::dadorarGranular[n], 0.0f);
        setParameterValue (ids::dadorarFreeze[n], 0.0f);
        setParameterValue (ids::dadorarReverseGrains[n], 0.0f);
        setParameterValue (ids::dadorarKeyTrack[n], 0.0f);
        setParameterValue (ids::dadorarStart[n], 0.0f);
        setParameterValue (ids::dadorarEnd[n], 1.0f);
        setParameterValue (ids::dadorarLoopStart[n], 0.0f);
        setParameterValue (ids::dadorarLoopEnd[n], 1.0f);
        setParameterValue (ids::dadorarPosition[n], 0.0f);
        setParameterValue (ids::dadorarStretch[n], 1.0f);
        setParameterValue (ids::dadorarCoarse[n], 0.0f);
        setParameterValue (ids::dadorarFine[n], 0.0f);
        setParameterValue (ids::dadorarRoot[n], 60.0f);
        setParameterValue (ids::dadorarPan[n], 0.0f);
        setParameterValue (ids::dadorarWidth[n], 1.0f);
        setParameterValue (ids::dadorarAttack[n], 0.01f);
        setParameterValue (ids::dadorarRelease[n], 0.25f);
    }
}

void PresetManager::writeInitFilterAndOutput()
{
    setParameterValue (ids::filterMode, 0.0f);
    setParameterValue (ids::cutoff, 1200.0f);
    setParameterValue (ids::resonance, 0.0f);
    setParameterValue (ids::envMod, 0.0f);
    setParameterValue (ids::accent, 0.0f);
    setParameterValue (ids::filterDrive, 0.0f);
    setParameterValue (ids::preDrive, 0.0f);
    setParameterValue (ids::postFilterSat, 0.0f);
    setParameterValue (ids::output, -6.0f);
    setParameterValue (ids::limiter, 1.0f);
}

void PresetManager::applyFactoryPreset (int index)
{
    if (index <= 0)
    {
        loadInitPatch();
        return;
    }

    ManagerTarget target (*this);
    FactoryPresets::write (std::min (index, FactoryPresets::numPresets), target);
}

juce::StringArray PresetManager::getFactoryPresetNames() { return FactoryPresets::getDisplayNames(); }

//==============================================================================
bool PresetManager::savePresetFile (const juce::File& requestedTarget, juce::String& error)
{
    error = {};

    if (! isConnected())
    {
        jassertfalse;
        error = noXmlText;
        return false;
    }

    auto requested = requestedTarget;
    if (! requested.hasFileExtension (fileExtension))
        requested = requested.withFileExtension (fileExtension);

    // Errors name the file the user chose; the bytes go where its links lead.
    const auto resolved = followLinks (requested);
    if (! resolved.has_value())
    {
        error = saveFailureText (writeText, requested,
                                 describeFileError (std::make_error_code (std::errc::too_many_symbolic_link_levels),
                                                    requested.getParentDirectory()));
        return false;
    }
    const auto& target = *resolved;

    // A folder of that name is not a preset to replace, even when empty.
    if (isFolder (toPath (target)))
    {
        error = writeText + requested.getFullPathName() + targetIsFolderText;
        return false;
    }

    try
    {
        const auto bytes = bytesToSave (*parameters, objects);
        if (bytes.isEmpty())
        {
            error = noXmlText;
            return false;
        }

        if (! makeFolderFor (target, error))
            return false;

        if (const auto failure = replaceFileContent (target, bytes.getData(), bytes.getSize()); failure.failed())
        {
            error = saveFailureText (writeText, requested, describeFileError (failure, target));
            return false;
        }

        return true;
    }
    catch (const std::exception&)
    {
        // Out of memory while building the text.
        error = noXmlText;
        return false;
    }
}

bool PresetManager::loadPresetFile (const juce::File& file, juce::String& error)
{
    error = {};

    if (! checkPresetFile (file, error))
        return false;

    if (! isConnected())
    {
        jassertfalse;
        error = incompatibleText;
        return false;
    }

    try
    {
        juce::int64 version = 0;
        auto state = readPresetState (file, version, error);
        if (! state.isValid())
            return false;

        applyExtendedState (state, objects, *parameters);

        // Before version 9 a preset held lane 1 only: the other lanes are stopped
        // and cleared rather than left playing what the last preset had.
        if (version < schemaVersion)
        {
            for (int k = 1; k < stateSchema::numLanes; ++k)
            {
                setParameterValue (ids::sequencerOn[k], 0.0f);
                setParameterValue (ids::hostSync[k], 0.0f);
                clearLane (objects.lanes[(size_t) k]);
            }
        }

        return true;
    }
    catch (const std::exception&)
    {
        // Out of memory while reading: treated as an unreadable file.
        error = incompatibleText;
        return false;
    }
}

} // namespace tarnwell
