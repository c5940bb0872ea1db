// Loads the built KELSTRON.vst3 bundle the way a DAW does and checks what a host
// and the VST3 validators look at: the factory and its classes, the instance's
// identity, parameters, buses, programs, processing and state.
//
// Two views of the same bundle:
//  - the framework's own VST3 hosting (juce::VST3PluginFormat), as a JUCE-based
//    DAW sees the plug-in;
//  - the bare VST3 interfaces (factory, component, controller) opened straight
//    from the bundle's module, for what the framework's host hides: class flags,
//    raw parameter flags, the program list and the bus arrangement.
//
// Usage: tarnwell_host_test <path to KELSTRON.vst3>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "WindowGrab.h"
#include "editor/EditorLayout.h"
#include "support/AudioChecks.h"
#include "support/RobustnessSweep.h"
#include "support/StateChunkText.h"
#include "support/ViewTestSupport.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"
#include <chrono>

#include <cmath>
#include <cstring>
#include <limits>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wconversion")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace juce
{
// One step of the message loop (juce_events, Linux). The public way to run the
// loop for a while, MessageManager::runDispatchLoopUntil, exists only where
// modal loops are permitted, and the JUCE modules shared with the plug-in are
// built without them; so the test runs the loop itself with the same step.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
juce::File bundle;

/** Dispatches messages on this (the message) thread for about milliseconds. */
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

constexpr double sampleRateHz = 48000.0;
constexpr int blockSize = 512;
constexpr int numLayoutParameters = 395;

using tarnwell::test::allFinite;

juce::String fromVst (const Steinberg::Vst::TChar* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** The VST3 ID the framework's client gives a parameter: the hash of its string
    ID with the top bit cleared (hosts that drop negative IDs). A DAW stores
    automation and state against this number, so it must never move. */
juce::String hostIdFor (const char* parameterId)
{
    return juce::String ((juce::uint32) juce::String (parameterId).hashCode() & 0x7fffffffu);
}

//==============================================================================
/** The plug-in as the framework's VST3 host sees it. */
class HostedPlugin : public ::testing::Test
{
protected:
    static juce::OwnedArray<juce::PluginDescription> findTypes()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());
        return types;
    }

    /** A new instance, prepared as a host does before the first block. */
    static std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        auto types = findTypes();
        if (types.size() != 1)
            return nullptr;

        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], sampleRateHz, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        if (instance != nullptr)
            instance->prepareToPlay (sampleRateHz, blockSize);
        return instance;
    }

    void SetUp() override
    {
        instance = createInstance();
        ASSERT_NE (instance, nullptr) << "could not load " << bundle.getFullPathName();
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    const juce::Array<juce::AudioProcessorParameter*>& params() const { return instance->getParameters(); }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F (HostedPlugin, DescriptionIdentifiesOneInstrument)
{
    const auto types = findTypes();
    ASSERT_EQ (types.size(), 1);
    const auto& d = *types[0];

    EXPECT_EQ (d.name, "KELSTRON");
    EXPECT_EQ (d.manufacturerName, "ORX-58");
    EXPECT_EQ (d.version, TARNWELL_EXPECTED_VERSION) << "the project's version";
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_F (HostedPlugin, InstanceTraits)
{
    EXPECT_EQ (instance->getName(), "KELSTRON");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
    EXPECT_NEAR (instance->getTailLengthSeconds(), 12.0, 1.0 / sampleRateHz);

    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

//==============================================================================
TEST_F (HostedPlugin, ParametersAreTheLayoutPlusTheFrameworkBypass)
{
    // No controller stand-ins: exactly the layout and one bypass, in that order.
    ASSERT_EQ (params().size(), numLayoutParameters + 1);

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, params()[numLayoutParameters]);

    for (auto* p : params())
    {
        const auto name = p->getName (1024);
        EXPECT_TRUE (name.isNotEmpty());
        EXPECT_FALSE (name.containsIgnoreCase ("MIDI CC")) << name;
        EXPECT_TRUE (p->isAutomatable()) << name;
    }
}

TEST_F (HostedPlugin, AnchorsByOrderNameIdAndDefaultText)
{
    // Default texts: choice items, catalog names for the wavetables, "On"/"Off"
    // for switches, and for floats the framework's number with as many decimals
    // as the step has (0.1 -> one, 0.01 -> two, 0.001 -> three).
    struct Case
    {
        int order;
        const char* id;
        const char* name;
        const char* defaultText;
    };

    const Case cases[] = {
        { 0, "masterTune", "Master Tune", "0.0" },
        { 7, "filterMode", "Filter Model", "Vantor Diode LP" },
        { 9, "variation", "Variation", "1" },
        { 10, "tune", "OSC 1 Tune", "0.00" },
        { 11, "oscAOn", "OSC A On", "On" },
        { 13, "wavetable", "OSC A Wavetable", "Saw" },
        { 19, "waveB", "OSC B Source", "Wavetable" },
        { 20, "wavetableB", "OSC B Wavetable", "Sine" },
        { 25, "oscCOn", "OSC C On", "Off" },
        { 27, "wavetableC", "OSC C Wavetable", "Square" },
        { 34, "wavetableD", "OSC D Wavetable", "Triangle" },
        { 39, "globalTuneOn", "OSC 1 Tune On", "On" },
        { 45, "glide", "OSC 1 MIDI Glide", "0.035" },
        { 46, "osc2TuneOn", "OSC 2 Tune On", "On" },
        { 85, "dadorar1Root", "DADORAR 1 Root Note", "60" },
        { 112, "dadorar2Level", "DADORAR 2 Level", "0.00" },
        { 133, "filter2Mode", "Filter 2 Model", "High Pass" },
        { 153, "env1Attack", "ENV 1 Attack", "0.008" },
        { 198, "env3Dest2", "ENV 3 Route 2 Destination", "OFF" },
        { 240, "lfo1Division", "LFO 1 Division", "1/8" },
        { 312, "lfo5Amount4", "LFO 5 Route 4 Amount", "0.000" },
        { 317, "driveMode", "Distortion Type", "Warm" },
        { 319, "output", "Output", "-6.00" },
        { 322, "manualTempo", "Tempo", "128.0" },
        { 325, "patternLength", "Pattern Length", "64" },
        { 328, "sequencer2On", "OSC 2 Sequencer", "Off" },
        { 360, "slideTime4", "OSC 4 Slide Time", "0.060" },
        { 362, "quality", "Quality", "Normal" },
        { 372, "fx2Type", "FX 2 Type", "Reverb / Plate" },
        { 388, "fx4Type", "FX 4 Type", "Space / Widener" },
        { 394, "fx4Mix", "FX 4 Mix", "0.25" },
    };

    ASSERT_EQ (params().size(), numLayoutParameters + 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.order) + " " + c.id);
        auto* p = params()[c.order];

        EXPECT_EQ (p->getName (1024), c.name);
        EXPECT_EQ (dynamic_cast<juce::HostedAudioProcessorParameter*> (p)->getParameterID(), hostIdFor (c.id));
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), c.defaultText);
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText) << "a fresh instance sits at its defaults";
    }
}

//==============================================================================
TEST_F (HostedPlugin, ProcessesFiniteBlocksOfAnySize)
{
    // A validator's sizes: a full block, an empty one, and odd ones.
    for (const int n : { blockSize, 0, 1, 7, 33, 127, 255, 511, blockSize })
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, n);

        juce::MidiBuffer midi;
        if (n > 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + n % 24, (juce::uint8) 110), 0);

        instance->processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << n << " samples";
    }
}

TEST_F (HostedPlugin, HostBypassKeepsTheOutputSilent)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block, (juce::uint8) 120), 0);

        instance->processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << "block " << block;
    }
}

TEST_F (HostedPlugin, StateRestoresIntoAFreshInstance)
{
    ASSERT_EQ (params().size(), numLayoutParameters + 1);

    // Values on their parameters' grids, away from the defaults, one of each kind.
    struct Change
    {
        int order;
        float normalised;
        const char* text;
    };

    const Change changes[] = {
        { 13, 700.0f / 1024.0f, nullptr },           // wavetable: int
        { 122, 0.3f, nullptr },                      // cutoff: continuous float
        { 132, 1.0f, "On" },                         // filter2On: switch
        { 198, 1.0f, "FX4 MIX" },                    // env3Dest2: last destination
        { 319, 0.8f, "0.00" },                       // output: -24 + 30 x 0.8 dB
        { 357, 36.0f / 48.0f, "12" },                // transpose4: -24 + 48 x 0.75
        { 388, 45.0f / 99.0f, "Flanger / Negative" } // fx4Type: program 45
    };

    for (const auto& c : changes)
        params()[c.order]->setValueNotifyingHost (c.normalised);

    // A running host hands the changes to the processor with the next block.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    const auto& restored = fresh->getParameters();
    ASSERT_EQ (restored.size(), params().size());

    for (const auto& c : changes)
        ASSERT_NE (restored[c.order]->getValue(), c.normalised) << "order " << c.order << " starts at its default";

    fresh->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < params().size(); ++i)
    {
        SCOPED_TRACE (params()[i]->getName (1024).toStdString());
        EXPECT_NEAR (restored[i]->getValue(), params()[i]->getValue(), 1.0e-5f);
        EXPECT_EQ (restored[i]->getCurrentValueAsText(), params()[i]->getCurrentValueAsText());
    }

    for (const auto& c : changes)
    {
        EXPECT_NEAR (restored[c.order]->getValue(), c.normalised, 1.0e-5f) << "order " << c.order;
        if (c.text != nullptr)
        {
            EXPECT_EQ (restored[c.order]->getCurrentValueAsText(), c.text) << "order " << c.order;
        }
    }

    fresh->releaseResources();
}

TEST_F (HostedPlugin, HostBypassTravelsWithTheState)
{
    // The framework keeps the host bypass in a trailer behind the plug-in's own
    // chunk; the plug-in is built with a patched reader of that trailer.
    auto* bypass = params()[numLayoutParameters];
    for (const float value : { 1.0f, 0.0f })
    {
        bypass->setValueNotifyingHost (value);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        juce::MemoryBlock state;
        instance->getStateInformation (state);

        auto fresh = createInstance();
        ASSERT_NE (fresh, nullptr);
        auto* freshBypass = fresh->getParameters()[numLayoutParameters];
        freshBypass->setValueNotifyingHost (1.0f - value);
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (freshBypass->getValue(), value);
        fresh->releaseResources();
    }
}

//==============================================================================
// The editor as a host opens it: the framework's VST3 host asks the bundle for
// its view and embeds the plug-in's window in one of its own.

/** The state a JUCE-based host keeps for a VST3 plug-in: the component's state (here
    the plug-in's own chunk around text) in base64 inside a small XML document. */
juce::MemoryBlock hostStateAround (const juce::String& pluginStateText)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")
        ->addTextElement (tarnwell::test::chunkFromText (pluginStateText).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

TEST_F (HostedPlugin, AnExportRightAfterOpeningAProjectPlaysItsSampleFromTheStart)
{
    // A project whose only sound is DADORAR layer 2 playing a two-minute file: an
    // offline render started at once hears it in its first block, while in real time
    // the restore returns before the file is decoded (the first block is still silent).
    const tarnwell::test::TempFolder folder;
    const auto file = tarnwell::test::writeLongToneWav (folder.file ("two minutes.wav"), 120, (int) sampleRateHz);
    ASSERT_TRUE (file.existsAsFile());

    juce::XmlElement plugin ("TarnwellState");
    for (const auto& [id, value] : { std::pair{ "oscALevel", "0" }, { "dadorar2On", "1" }, { "dadorar2Level", "1" } })
    {
        auto* param = plugin.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    plugin.createNewChildElement ("Dadorar2State")->setAttribute ("path", file.getFullPathName());
    const auto state = hostStateAround (plugin.toString (juce::XmlElement::TextFormat().singleLine()));

    // The first block's level and how long the restore took.
    const auto firstBlock = [&state] (bool offline)
    {
        auto fresh = createInstance();
        EXPECT_NE (fresh, nullptr);
        if (fresh == nullptr)
            return std::pair{ 0.0f, 0.0 };

        fresh->releaseResources();
        fresh->setNonRealtime (offline);
        fresh->prepareToPlay (sampleRateHz, blockSize);

        const auto start = std::chrono::steady_clock::now();
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        const std::chrono::duration<double, std::milli> restoreMs = std::chrono::steady_clock::now() - start;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        fresh->processBlock (buffer, midi);
        fresh->releaseResources();
        return std::pair{ buffer.getRMSLevel (0, 0, blockSize), restoreMs.count() };
    };

    const auto [offlineLevel, offlineRestoreMs] = firstBlock (true);
    const auto [realtimeLevel, realtimeRestoreMs] = firstBlock (false);

    // The rest of the voice alone (oscillator A at level 0) is some 55 dB below the layer.
    EXPECT_GT (offlineLevel, 1.0e-2f) << "the first offline block plays the sample";
    EXPECT_LT (realtimeLevel, offlineLevel * 0.01f) << "the first realtime block does not wait for the decode";
    EXPECT_LT (realtimeRestoreMs, 200.0) << "a realtime restore never waits for the file";
    std::cout << "first block RMS offline " << offlineLevel << ", real time " << realtimeLevel << "; restore "
              << offlineRestoreMs << " / " << realtimeRestoreMs << " ms\n";
}

TEST_F (HostedPlugin, EditorOpensAtItsDesignSize)
{
    ASSERT_TRUE (instance->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 820);

    // On a display (the test runs under Xvfb when it is installed) the window is
    // shown, given time to paint, and what the X server shows is saved.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display: size checked, no snapshot";

    editor->setOpaque (true);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoopFor (1500);

    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto splash = grabWindowImage (peer->getNativeHandle(), editor->getWidth(), editor->getHeight());
    ASSERT_TRUE (splash.isValid());
    EXPECT_TRUE (tarnwell::testing::writeSnapshot (splash, "host_editor_splash"));

    // The splash dismisses itself 4.5 s after the window opened.
    runMessageLoopFor (3500);
    const auto image = grabWindowImage (peer->getNativeHandle(), editor->getWidth(), editor->getHeight());
    ASSERT_TRUE (image.isValid());
    EXPECT_TRUE (tarnwell::testing::writeSnapshot (image, "host_editor_1180x820"));

    // The plug-in painted its window: the dark background at the top left and a
    // panel's fill inside the PERFORMANCE page's lower panel.
    EXPECT_TRUE (tarnwell::testing::colourNear (image.getPixelAt (5, 50),
                                                juce::Colour (tarnwell::layout::colours::backgroundTop), 8));
    EXPECT_TRUE (tarnwell::testing::colourNear (image.getPixelAt (40, 700),
                                                juce::Colour (tarnwell::layout::colours::panelFill), 8));
    editor.reset();
}

TEST_F (HostedPlugin, EditorOpensAndClosesTwentyTimes)
{
    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << i;
        EXPECT_EQ (editor->getWidth(), 1180) << i;
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        // Let a few of the window's ticks and repaints run before the host closes it.
        runMessageLoopFor (i % 4 == 0 ? 60 : 5);
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
}

//==============================================================================
/** The bundle's module opened directly, as a host's scanner does: the entry
    function, then the factory. */
class RawModule
{
public:
    RawModule()
    {
        const auto binaries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        if (binaries.size() != 1 || ! library.open (binaries[0].getFullPathName()))
            return;

        using EntryFunction = bool (*) (void*);
        if (auto* entry = reinterpret_cast<EntryFunction> (library.getFunction ("ModuleEntry")))
            entered = entry (library.getNativeHandle());

        using FactoryFunction = Steinberg::IPluginFactory* (*) ();
        if (auto* getFactory = reinterpret_cast<FactoryFunction> (library.getFunction ("GetPluginFactory")))
            factory = getFactory();
    }

    ~RawModule()
    {
        if (factory != nullptr)
            factory->release();

        using ExitFunction = bool (*)();
        if (entered)
            if (auto* exit = reinterpret_cast<ExitFunction> (library.getFunction ("ModuleExit")))
                exit();
    }

    Steinberg::IPluginFactory* factory = nullptr;
    bool entered = false;

private:
    juce::DynamicLibrary library;
};

template <typename Interface>
Steinberg::IPtr<Interface> queryAs (Steinberg::FUnknown* object, const Steinberg::TUID iid)
{
    Interface* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
        return {};
    return Steinberg::IPtr<Interface> (result, false);
}

/** The factory's classes by category. */
struct ClassInfos
{
    Steinberg::PClassInfo2 component{};
    Steinberg::PClassInfo2 controller{};
    int numComponents = 0, numControllers = 0, numClasses = 0;

    explicit ClassInfos (Steinberg::IPluginFactory& factory)
    {
        auto factory2 = queryAs<Steinberg::IPluginFactory2> (&factory, Steinberg::IPluginFactory2_iid);
        if (factory2 == nullptr)
            return;

        numClasses = factory2->countClasses();
        for (Steinberg::int32 i = 0; i < numClasses; ++i)
        {
            Steinberg::PClassInfo2 info{};
            if (factory2->getClassInfo2 (i, &info) != Steinberg::kResultOk)
                continue;
            if (juce::String (info.category) == kVstAudioEffectClass)
                component = info, ++numComponents;
            else if (juce::String (info.category) == kVstComponentControllerClass)
                controller = info, ++numControllers;
        }
    }
};

/** A component and its controller, created from the factory and connected the
    way a host connects them; no host context. */
struct RawInstance
{
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    Steinberg::TUID controllerClass{};

    RawInstance (Steinberg::IPluginFactory& factory, const Steinberg::TUID componentClass)
    {
        Steinberg::Vst::IComponent* rawComponent = nullptr;
        if (factory.createInstance (componentClass, Steinberg::Vst::IComponent_iid,
                                    reinterpret_cast<void**> (&rawComponent))
                != Steinberg::kResultOk
            || rawComponent == nullptr)
            return;

        component = Steinberg::IPtr<Steinberg::Vst::IComponent> (rawComponent, false);
        component->initialize (nullptr);
        processor = queryAs<Steinberg::Vst::IAudioProcessor> (component, Steinberg::Vst::IAudioProcessor_iid);

        Steinberg::Vst::IEditController* rawController = nullptr;
        if (component->getControllerClassId (controllerClass) != Steinberg::kResultOk
            || factory.createInstance (controllerClass, Steinberg::Vst::IEditController_iid,
                                       reinterpret_cast<void**> (&rawController))
                   != Steinberg::kResultOk
            || rawController == nullptr)
            return;

        controller = Steinberg::IPtr<Steinberg::Vst::IEditController> (rawController, false);
        controller->initialize (nullptr);

        componentPoint = queryAs<Steinberg::Vst::IConnectionPoint> (component, Steinberg::Vst::IConnectionPoint_iid);
        controllerPoint = queryAs<Steinberg::Vst::IConnectionPoint> (controller, Steinberg::Vst::IConnectionPoint_iid);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    ~RawInstance()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        componentPoint = nullptr;
        controllerPoint = nullptr;
        processor = nullptr;

        if (controller != nullptr)
            controller->terminate();
        if (component != nullptr)
            component->terminate();
    }

    bool isComplete() const { return processor != nullptr && controller != nullptr && componentPoint != nullptr; }
};

class Vst3Interfaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (module.factory, nullptr) << "no factory in " << bundle.getFullPathName();
        ASSERT_TRUE (module.entered) << "ModuleEntry failed";
    }

    RawModule module;
};

TEST_F (Vst3Interfaces, FactoryInfo)
{
    Steinberg::PFactoryInfo info{};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "ORX-58");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode) << "strings are Unicode, nothing else";
}

TEST_F (Vst3Interfaces, ComponentAndControllerClasses)
{
    const ClassInfos classes (*module.factory);
    EXPECT_EQ (classes.numClasses, 2);
    ASSERT_EQ (classes.numComponents, 1);
    ASSERT_EQ (classes.numControllers, 1);

    for (const auto* info : { &classes.component, &classes.controller })
    {
        SCOPED_TRACE (info->category);
        EXPECT_STREQ (info->name, "KELSTRON");
        EXPECT_STREQ (info->vendor, "ORX-58");
        EXPECT_STREQ (info->version, TARNWELL_EXPECTED_VERSION);
        EXPECT_STREQ (info->subCategories, "Instrument|Synth");
        EXPECT_EQ (info->cardinality, Steinberg::PClassInfo::kManyInstances);

        // Simple mode supported, not distributable: exactly flag value 2.
        EXPECT_EQ (info->classFlags, (Steinberg::uint32) Steinberg::Vst::kSimpleModeSupported);
        EXPECT_EQ (info->classFlags, 2u);

        // The class IDs end in the manufacturer and plug-in codes.
        EXPECT_EQ (juce::String (info->cid + 8, 8), "HxlqPbrw");
    }

    EXPECT_NE (std::memcmp (classes.component.cid, classes.controller.cid, sizeof (Steinberg::TUID)), 0);
}

TEST_F (Vst3Interfaces, ComponentNamesItsControllerAndConnects)
{
    const ClassInfos classes (*module.factory);
    RawInstance raw (*module.factory, classes.component.cid);
    ASSERT_TRUE (raw.isComplete());
    EXPECT_EQ (std::memcmp (raw.controllerClass, classes.controller.cid, sizeof (Steinberg::TUID)), 0);
}

TEST_F (Vst3Interfaces, BusArrangement)
{
    using namespace Steinberg::Vst;
    const ClassInfos classes (*module.factory);
    RawInstance raw (*module.factory, classes.component.cid);
    ASSERT_TRUE (raw.isComplete());

    EXPECT_EQ (raw.component->getBusCount (kAudio, kInput), 0);
    EXPECT_EQ (raw.component->getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (raw.component->getBusCount (kEvent, kInput), 1) << "MIDI in";
    EXPECT_EQ (raw.component->getBusCount (kEvent, kOutput), 0) << "no MIDI out";

    BusInfo output{};
    ASSERT_EQ (raw.component->getBusInfo (kAudio, kOutput, 0, output), Steinberg::kResultOk);
    EXPECT_EQ (fromVst (output.name), "Output");
    EXPECT_EQ (output.channelCount, 2);
    EXPECT_EQ (output.busType, kMain);
    EXPECT_NE (output.flags & BusInfo::kDefaultActive, 0u);

    SpeakerArrangement arrangement = 0;
    ASSERT_EQ (raw.processor->getBusArrangement (kOutput, 0, arrangement), Steinberg::kResultOk);
    EXPECT_EQ (arrangement, SpeakerArr::kStereo);

    // A mono output is refused and the output stays stereo; stereo is accepted.
    SpeakerArrangement mono = SpeakerArr::kMono;
    EXPECT_EQ (raw.processor->setBusArrangements (nullptr, 0, &mono, 1), Steinberg::kResultFalse);
    ASSERT_EQ (raw.processor->getBusArrangement (kOutput, 0, arrangement), Steinberg::kResultOk);
    EXPECT_EQ (arrangement, SpeakerArr::kStereo);

    SpeakerArrangement surround = SpeakerArr::k51;
    EXPECT_EQ (raw.processor->setBusArrangements (nullptr, 0, &surround, 1), Steinberg::kResultFalse);

    SpeakerArrangement stereo = SpeakerArr::kStereo;
    EXPECT_EQ (raw.processor->setBusArrangements (nullptr, 0, &stereo, 1), Steinberg::kResultTrue);

    // Single precision only; the tail is 12 s at the set-up rate.
    EXPECT_EQ (raw.processor->canProcessSampleSize (kSample32), Steinberg::kResultTrue);
    EXPECT_NE (raw.processor->canProcessSampleSize (kSample64), Steinberg::kResultTrue);

    ProcessSetup setup{ kRealtime, kSample32, blockSize, sampleRateHz };
    ASSERT_EQ (raw.processor->setupProcessing (setup), Steinberg::kResultOk);
    EXPECT_EQ (raw.processor->getTailSamples(), (Steinberg::uint32) (12.0 * sampleRateHz));
}

TEST_F (Vst3Interfaces, ParameterFlags)
{
    using Steinberg::Vst::ParameterInfo;
    const ClassInfos classes (*module.factory);
    RawInstance raw (*module.factory, classes.component.cid);
    ASSERT_TRUE (raw.isComplete());

    const auto count = raw.controller->getParameterCount();
    ASSERT_EQ (count, numLayoutParameters + 1);

    std::vector<int> bypassIndexes;

    for (Steinberg::int32 i = 0; i < count; ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ (raw.controller->getParameterInfo (i, info), Steinberg::kResultOk);
        SCOPED_TRACE (fromVst (info.title).toStdString());

        EXPECT_NE (info.flags & ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ (info.flags & ParameterInfo::kIsReadOnly, 0);
        EXPECT_EQ (info.flags & ParameterInfo::kIsProgramChange, 0);
        EXPECT_GE (info.defaultNormalizedValue, 0.0);
        EXPECT_LE (info.defaultNormalizedValue, 1.0);

        if ((info.flags & ParameterInfo::kIsBypass) != 0)
            bypassIndexes.push_back (i);
    }

    EXPECT_EQ (bypassIndexes, std::vector<int>{ numLayoutParameters }) << "one bypass, after the layout";

    // Step counts hosts use to show lists: items - 1 for choices, 1 for
    // switches, 0 for continuous floats (the framework reports ints as
    // continuous too).
    struct StepCase
    {
        int order;
        Steinberg::int32 stepCount;
    };

    for (const auto& c :
         { StepCase{ 7, 9 }, StepCase{ 11, 1 }, StepCase{ 122, 0 }, StepCase{ 198, 111 }, StepCase{ 388, 99 } })
    {
        ParameterInfo info{};
        ASSERT_EQ (raw.controller->getParameterInfo (c.order, info), Steinberg::kResultOk);
        EXPECT_EQ (info.stepCount, c.stepCount) << "order " << c.order;
    }

    // The engine reads no controller: none is mapped onto a parameter.
    auto mapping = queryAs<Steinberg::Vst::IMidiMapping> (raw.controller, Steinberg::Vst::IMidiMapping_iid);
    if (mapping != nullptr)
    {
        for (const int cc : { 1, 7, 64, 74, (int) Steinberg::Vst::kPitchBend })
        {
            Steinberg::Vst::ParamID id = 0;
            EXPECT_NE (mapping->getMidiControllerAssignment (0, 0, (Steinberg::Vst::CtrlNumber) cc, id),
                       Steinberg::kResultTrue)
                << "controller " << cc;
        }
    }
}

TEST_F (Vst3Interfaces, OneNamedProgram)
{
    using namespace Steinberg::Vst;
    const ClassInfos classes (*module.factory);
    RawInstance raw (*module.factory, classes.component.cid);
    ASSERT_TRUE (raw.isComplete());

    auto units = queryAs<IUnitInfo> (raw.controller, IUnitInfo_iid);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);

    String128 name{};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_TRUE (fromVst (name).trim().isNotEmpty()) << "validators reject a program without a name";

    // The root unit carries that list.
    UnitInfo root{};
    ASSERT_EQ (units->getUnitInfo (0, root), Steinberg::kResultOk);
    EXPECT_EQ (root.id, kRootUnitId);
    EXPECT_EQ (root.programListId, list.id);
}

//==============================================================================
/** A host's in-memory stream for component state, with the size query the
    framework's client asks for first. Lives on the stack: reference counts are
    kept but never delete it. */
class MemoryStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    explicit MemoryStream (juce::MemoryBlock initial = {}) : bytes (std::move (initial)) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual (iid, Steinberg::IBStream_iid) || iidEqual (iid, Steinberg::FUnknown_iid))
            *object = static_cast<Steinberg::IBStream*> (this);
        else if (iidEqual (iid, Steinberg::ISizeableStream_iid))
            *object = static_cast<Steinberg::ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override
    {
        const auto available = (Steinberg::int64) bytes.getSize() - position;
        const auto n = (Steinberg::int32) std::clamp<Steinberg::int64> (available, 0, std::max (0, numBytes));
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) n);
        position += n;
        if (numRead != nullptr)
            *numRead = n;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* written) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        const auto end = (size_t) position + (size_t) numBytes;
        if (end > bytes.getSize())
            bytes.setSize (end, true);
        std::memcpy (static_cast<char*> (bytes.getData()) + position, buffer, (size_t) numBytes);
        position = (Steinberg::int64) end;
        if (written != nullptr)
            *written = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : (Steinberg::int64) bytes.getSize());
        if (base + pos < 0)
            return Steinberg::kResultFalse;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = (Steinberg::int64) bytes.getSize();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override
    {
        bytes.setSize ((size_t) std::max<Steinberg::int64> (0, size), true);
        return Steinberg::kResultOk;
    }

    juce::MemoryBlock bytes;

private:
    Steinberg::int64 position = 0;
    int references = 1;
};

/** The framework client's trailer: a zero marker, the private data, its size
    field (here whatever the case says) and the magic text. */
juce::MemoryBlock withTrailer (juce::MemoryBlock chunk, const juce::MemoryBlock& privateData, uint64_t sizeField)
{
    const uint64_t zero = 0;
    chunk.append (&zero, 8);
    chunk.append (privateData.getData(), privateData.getSize());
    chunk.append (&sizeField, 8);
    chunk.append ("JUCEPrivateData", 15);
    return chunk;
}

juce::String componentStateText (Steinberg::Vst::IComponent& component)
{
    MemoryStream out;
    if (component.getState (&out) != Steinberg::kResultOk)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (out.bytes.getData()) + 8,
                                   (int) std::strlen (static_cast<const char*> (out.bytes.getData()) + 8));
}

TEST_F (Vst3Interfaces, DamagedStateTrailersAreReadInsideTheChunk)
{
    const ClassInfos classes (*module.factory);
    const auto state =
        tarnwell::test::chunkFromText ("<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/></TarnwellState>");
    const auto oneGigabyte = (uint64_t) 1 << 30;

    // Private data whose counts claim far more than it holds (the framework's
    // binary tree reader would loop two thousand million times on it).
    juce::MemoryBlock claimsTooMuch;
    {
        juce::MemoryOutputStream out (claimsTooMuch, false);
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt (std::numeric_limits<int>::max());
    }

    // 48 bytes: the start of a chunk, then a trailer whose size field claims 1 GB.
    juce::MemoryBlock bogus (25, true);
    std::memcpy (bogus.getData(), "VC2!", 4);
    bogus.append (&oneGigabyte, 8);
    bogus.append ("JUCEPrivateData", 15);

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
        bool loads; // cutoff becomes 1234
    };
    const Case cases[] = {
        { "48 bytes claiming a 1 GB trailer", bogus, false },
        { "size one past the block", withTrailer (state, {}, state.getSize() + 1), true },
        { "size 2^64 - 1", withTrailer (state, {}, std::numeric_limits<uint64_t>::max()), true },
        { "size that wraps onto the chunk", withTrailer (state, {}, (uint64_t) 0 - 16), true },
        { "private data with runaway counts", withTrailer (state, claimsTooMuch, claimsTooMuch.getSize()), true },
        { "only the magic text",
          []
          {
              juce::MemoryBlock c;
              c.append ("JUCEPrivateData", 15);
              return c;
          }(),
          false },
    };

    tarnwell::test::sweepInputs (
        cases,
        [this, &classes] (const Case& c, const auto& timed)
        {
            RawInstance raw (*module.factory, classes.component.cid);
            ASSERT_TRUE (raw.isComplete());

            MemoryStream in (c.chunk);
            timed ([&] { raw.component->setState (&in); });

            const auto text = componentStateText (*raw.component);
            ASSERT_TRUE (text.contains ("id=\"cutoff\"")) << "the instance still saves a full state";
            EXPECT_EQ (text.contains ("id=\"cutoff\" value=\"1234"), c.loads);
        },
        tarnwell::test::SweepLimit (1.0));
}

} // namespace

int main (int argc, char** argv)
{
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::testing::InitGoogleTest (&argc, argv);

    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <path to KELSTRON.vst3>\n";
        return 2;
    }

    bundle = juce::File (juce::String (argv[1]));
    if (! bundle.isDirectory())
    {
        std::cerr << "no bundle at " << bundle.getFullPathName() << "\n";
        return 2;
    }

    return RUN_ALL_TESTS();
}
