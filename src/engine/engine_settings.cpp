/*
 * Fetches setting texts through one replaceable reader shared by the whole process, and turns two
 * of them into the values a run uses. Both interpreting functions go through ReadSetting, so a
 * missing entry and a failing reader look alike to them and lead to the default.
 */
#include "engine/engine_settings.h"

#include "core/runtime.h"
#include "language/values.h"
#include "settings/protected_settings.h"

namespace vorn {

namespace {

SettingReader SettingsFileReader() {
    return [](const QString& key) { return ReadProtectedSetting(key); };
}

SettingReader& Reader() {
    // Built at the first use and kept from then on; setting and restoring assign to this same
    // object.
    static SettingReader reader = SettingsFileReader();
    return reader;
}

}  // namespace

void SetSettingReader(SettingReader reader) {
    Reader() = std::move(reader);
}

void RestoreSettingsFileReader() {
    Reader() = SettingsFileReader();
}

std::optional<QString> ReadSetting(const QString& key) {
    const SettingReader& reader = Reader();
    // Calling an empty std::function would throw, so that case is answered before the call.
    if (!reader) return std::nullopt;
    try {
        return reader(key);
    } catch (...) {
        // A store that cannot answer counts as one that holds nothing.
        return std::nullopt;
    }
}

int32_t ReadSecuritySetting() {
    const std::optional<QString> stored = ReadSetting(kSecuritySettingKey);
    if (!stored) return kTrue;
    if (stored->trimmed().compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) return 0;
    const std::optional<double> number = ParseNumberText(*stored);
    if (!number) return kTrue;
    // 1 keeps its meaning "ask": a user who chose to be asked is asked.
    if (*number == 0) return 0;
    if (*number == 1) return 1;
    return kTrue;
}

bool ReadSessionEndSetting() {
    const std::optional<QString> stored = ReadSetting(kSessionEndSettingKey);
    // Compared as text, not as a number: " 1 " switches it on, but "1.0" and "true" do not.
    return stored && stored->trimmed() == QStringLiteral("1");
}

}  // namespace vorn
