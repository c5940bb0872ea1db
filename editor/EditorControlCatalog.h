#pragma once

#include <juce_core/juce_core.h>

/** The editor's controls as data: caption, page, bound parameter ID and item
    list of every control outside the families that are built per instance.
    Every ID is one of the ids:: constants (engine/ParameterIds.h), the one list
    of parameter IDs, so any pointer taken from these tables lives as long as
    the process. */
namespace tarnwell::catalog
{
/** The twelve pages, in page-button order. */
enum EditorPage
{
    performancePage = 0,
    osc12Page,
    osc34Page,
    dadorar1Page,
    dadorar2Page,
    filtersPage,
    filterModPage,
    envelopesPage,
    lfosPage,
    sequencerPage,
    multiFxPage,
    distMasterPage,
    numPages
};

/** Page-button texts, index = page. */
extern const char* const pageButtonTexts[numPages];

//==============================================================================
/** The eleven controls that follow the selected sequencer lane, in the order
    their attachments are made (and destroyed). */
enum LaneSlot
{
    laneTempo = 0,
    laneSwing,
    laneTranspose,
    laneSlideTime,
    laneSeqOn,
    laneHostSync,
    laneDivision,
    lanePattern,
    laneVariation,
    lanePlayMode,
    lanePatternLength,
    numLaneSlots,
    notALaneControl = -1
};

/** Parameter ID of a lane control for lane 0..3 (clamped); nullptr for notALaneControl. */
const char* laneParameterId (int slot, int lane) noexcept;

//==============================================================================
/** A rotary knob with its own caption label. For a lane control the ID is lane 1's. */
struct KnobSpec
{
    int page;
    const char* caption;
    const char* parameterId;
    int laneSlot;
};

/** The 82 knobs of the fixed pages in catalog order: PERFORMANCE (16), the
    oscillator A..D knobs (16), the tuning knobs of oscillators 1..4 (20),
    FILTERS (14), FILTER MOD (7), the SEQUENCER knobs (4), DIST / MASTER (5). */
static constexpr int numFixedKnobs = 82;
static constexpr int numPerformanceKnobs = 16;
extern const KnobSpec fixedKnobs[numFixedKnobs];

/** Catalog index of the first knob of each group, for the layout. */
enum KnobGroupStart
{
    firstOscillatorKnob = 16,
    firstTuningKnob = 32,
    firstFilterKnob = 52,
    firstFilterModKnob = 66,
    firstSequencerKnob = 73,
    firstDistortionKnob = 77
};

/** A combo box. caption nullptr: no caption label; parameterId nullptr: not bound. */
struct BoxSpec
{
    int page;
    const char* caption;
    const char* parameterId;
    int laneSlot;
    juce::StringArray (*items)();
    int firstItemId;
};

/** Index of each box in fixedBoxes. */
enum BoxIndex
{
    sourceBoxA = 0,
    sourceBoxB,
    sourceBoxC,
    sourceBoxD,
    bankBoxA,
    bankBoxB,
    bankBoxC,
    bankBoxD,
    tableBoxA,
    tableBoxB,
    tableBoxC,
    tableBoxD,
    distortionTypeBox,
    stepDivisionBox,
    patternBox,
    variationBox,
    playModeBox,
    filterModelBox,
    filter2ModelBox,
    routingBox,
    motionRateBox,
    motionShapeBox,
    motionTargetBox,
    patternLengthBox,
    numFixedBoxes
};
extern const BoxSpec fixedBoxes[numFixedBoxes];

/** The eleven boxes with a caption label, in the order of the editor's box labels. */
static constexpr int numBoxCaptions = 11;
extern const int captionedBoxes[numBoxCaptions];

/** A toggle button whose text is its caption. */
struct ToggleSpec
{
    int page;
    const char* caption;
    const char* parameterId;
    int laneSlot;
};

enum ToggleIndex
{
    seqOnToggle = 0,
    hostSyncToggle,
    distOnToggle,
    limitToggle,
    filter2OnToggle,
    oscOnToggleA,
    firstTuningToggle = oscOnToggleA + 4, // TUNE ON, UNISON ON, GLIDE ON of oscillators 1..4
    numFixedToggles = firstTuningToggle + 12
};
extern const ToggleSpec fixedToggles[numFixedToggles];

//==============================================================================
// DADORAR layers: nineteen knobs and seven toggles per layer.
static constexpr int numDadorarKnobs = 19;
static constexpr int numDadorarToggles = 7;
extern const char* const dadorarKnobCaptions[numDadorarKnobs];
extern const char* const* const dadorarKnobIds[numDadorarKnobs];
extern const char* const dadorarToggleCaptions[numDadorarToggles];
extern const char* const* const dadorarToggleIds[numDadorarToggles];

// Shared captions of the ENVELOPES and LFOs pages.
extern const char* const envelopeCaptions[6];
extern const char* const lfoCaptions[5];

//==============================================================================
// MULTI FX
/** Captions of knobs A..D by effect category (program index / 10). */
extern const char* const fxParameterCaptions[10][4];

/** Effect category shown for a type box's selected item index (-1 when none):
    min (index, 99) / 10, and 0 when nothing is selected. */
int fxCategoryForItemIndex (int itemIndex) noexcept;

/** Clamps a requested page to 0..11. */
constexpr int clampPage (int page) noexcept { return page < 0 ? 0 : (page > 11 ? 11 : page); }

//==============================================================================
// Item lists of the boxes (upper-case texts where the box differs from the parameter's own choice names).
juce::StringArray filterModelItems();
juce::StringArray filterRoutingItems();
juce::StringArray motionRateItems();
juce::StringArray motionShapeItems();
juce::StringArray motionTargetItems();
juce::StringArray stepDivisionItems();
juce::StringArray playModeItems();
juce::StringArray patternLengthItems();
juce::StringArray patternItems();
juce::StringArray variationItems();
juce::StringArray oscSourceItems();
juce::StringArray distortionTypeItems();
juce::StringArray wavetableBankItems();
juce::StringArray lfoDivisionItems();
juce::StringArray lfoShapeItems();
juce::StringArray fxRouteItems();
} // namespace tarnwell::catalog
