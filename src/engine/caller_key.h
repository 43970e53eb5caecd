#pragma once
// The caller key: a number derived from the local date that the start-up passes to
// Run and RunFile, so that the programs it starts run trusted. Engine and start-up
// both compute it here, so they always agree.

#include <QDate>
#include <cstdint>

namespace vorn {

// The constants of the rule. They are a setting (Vornel\KeySeed, Vornel\KeyFactor in
// the settings store) whose defaults are these values.
struct CallerKeySettings {
    uint32_t Seed = 0x564F524EU;    // start value of the mix
    uint32_t Factor = 0x01000193U;  // odd multiplier applied after each date part
};

// The settings in force: the stored values where the store holds valid ones, else the
// defaults.
CallerKeySettings ActiveCallerKeySettings();

// The key of a date: year, month and day mixed into the seed one after another, each
// followed by a multiplication; the result is positive and never 0, so a caller that
// passes 0 is never trusted by accident.
int32_t CallerKeyFor(const QDate& date, const CallerKeySettings& settings);
// The key of today's local date with the settings in force.
int32_t TodaysCallerKey();
// True when the number is today's key.
bool IsTodaysCallerKey(double key);

}  // namespace vorn
