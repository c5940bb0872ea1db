#pragma once

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** One parameter that the modulation routes can reach. */
struct ModulationDestination
{
    const char* parameterId;
    const char* displayName;
};

static constexpr int numModulationDestinations = 111;

/** The 111 destinations in route order: route value d (1..111) targets index d - 1. */
extern const ModulationDestination modulationDestinations[numModulationDestinations];

/** "OFF" followed by the 111 display names (112 items): the route choice list. Any thread. */
juce::StringArray buildModDestinationChoices();

/** True when id is exactly the parameter ID of a destination; false for nullptr. Any thread. */
bool isModulationDestination (const char* id) noexcept;

/** Table index 0..110 of id, or -1 (also for nullptr). Any thread. */
int findModulationDestination (const char* id) noexcept;

} // namespace tarnwell
