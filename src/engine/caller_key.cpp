/*
 * Folds the year, month and day of a date into a seeded 32-bit state and turns the result into a
 * positive number, which a caller's number can be compared with. TodaysCallerKey asks for the date
 * and both constants afresh at each call, so a key computed before midnight or before a settings
 * change can differ from the next one.
 */
#include "engine/caller_key.h"

#include <optional>

#include "engine/engine_settings.h"
#include "language/values.h"

namespace vorn {

namespace {

// A stored constant: a whole number that fits 32 bits; anything else keeps the default.
std::optional<uint32_t> StoredConstant(const QString& key) {
    const std::optional<QString> stored = ReadSetting(key);
    if (!stored) return std::nullopt;
    bool ok = false;
    // Base 0 lets the text choose its notation: "16" and "0x10" both give 16, while "010" is octal
    // and gives 8.
    const qulonglong value = stored->trimmed().toULongLong(&ok, 0);
    if (!ok || value > 0xFFFFFFFFULL) return std::nullopt;
    return static_cast<uint32_t>(value);
}

uint32_t Mix(uint32_t state, uint32_t part, uint32_t factor) {
    state ^= part;
    state *= factor;
    // Multiplication carries changes only towards higher bits; the shift brings high bits back
    // down into the low ones.
    return state ^ (state >> 13);
}

}  // namespace

CallerKeySettings ActiveCallerKeySettings() {
    CallerKeySettings settings;
    if (const auto seed = StoredConstant(QStringLiteral("Vornel\\KeySeed"))) settings.Seed = *seed;
    // An even factor would lose bits with every multiplication.
    if (const auto factor = StoredConstant(QStringLiteral("Vornel\\KeyFactor"));
        factor && (*factor & 1U))
        settings.Factor = *factor;
    return settings;
}

int32_t CallerKeyFor(const QDate& date, const CallerKeySettings& settings) {
    uint32_t state = settings.Seed;
    state = Mix(state, static_cast<uint32_t>(date.year()), settings.Factor);
    state = Mix(state, static_cast<uint32_t>(date.month()), settings.Factor);
    state = Mix(state, static_cast<uint32_t>(date.day()), settings.Factor);
    const int32_t key = static_cast<int32_t>(state & 0x7FFFFFFFU);
    return key == 0 ? 1 : key;
}

int32_t TodaysCallerKey() {
    return CallerKeyFor(QDate::currentDate(), ActiveCallerKeySettings());
}

bool IsTodaysCallerKey(double key) {
    // A double holds each int32_t exactly, so == is reliable here, and a fraction or NaN matches
    // no key.
    return key == static_cast<double>(TodaysCallerKey());
}

}  // namespace vorn
