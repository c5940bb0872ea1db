#pragma once

#include <cstdint>

namespace tarnwell
{
/** One factory pattern: where its events start in factoryPatternEvents and how
    many there are. */
struct FactoryPattern
{
    uint16_t firstEvent;
    uint8_t numEvents;
};

/** One note of a factory pattern. A length above 100 runs on into the following
    steps as tied steps (see PatternStore::loadFactoryPatterns). */
struct PatternEvent
{
    uint8_t step;     // 0..63
    uint8_t note;     // MIDI note number, 40..77 in the factory set
    uint16_t length;  // percent of one step
    uint8_t accent;   // non-zero: the first step of the note is accented
    uint8_t velocity; // 100 on the quarter steps, 96 elsewhere; kept with the data, never read
};

/** The 20 factory patterns, loaded into memories 0..19 of every lane. They cover
    the event table in order, without gaps or overlap; within a pattern the
    events are sorted by step. */
static constexpr int numFactoryPatterns = 20;
static constexpr int numFactoryPatternEvents = 1080;

extern const FactoryPattern factoryPatterns[numFactoryPatterns];
extern const PatternEvent factoryPatternEvents[numFactoryPatternEvents];

} // namespace tarnwell
