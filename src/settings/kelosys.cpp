/*
 * Forwards settings, folder and scrambling requests to the vorn functions, keeping no state of its
 * own here.
 */
#include "vornelia/KeloSys.h"

#include "core/text_helpers.h"
#include "settings/protected_settings.h"
#include "settings/scrambler.h"

namespace vornelia {

// `nomal` comes back only when no entry is found; an entry stored as empty text still wins over
// it.
QVariant KeloSys::GetKSetting(const QString& word, const QVariant& nomal) const {
    if (const std::optional<QString> stored = vorn::ReadProtectedSetting(word)) return *stored;
    return nomal;
}

// Passing DeleteValue() as `text` removes the entry.
void KeloSys::SetKSetting(const QString& word, const QString& text) {
    vorn::WriteProtectedSetting(word, text);
}

QString KeloSys::WindowsSDir() const {
    return vorn::SystemFolder();
}

QString KeloSys::WindowsMDir() const {
    return vorn::WindowsFolder();
}

// `p` must equal Marker(), otherwise the result is empty.
QString KeloSys::AngouIn(const QString& a, const QString& p) const {
    return vorn::Unscramble(a, p);
}

QString KeloSys::AngouOut(const QString& a, const QString& p) const {
    return vorn::Scramble(a, p);
}

QString KeloSys::Marker() {
    return vorn::kScramblerMarker;
}

QString KeloSys::DeleteValue() {
    return vorn::kDeleteSetting;
}

QString KeloSys::FilePath() {
    return vorn::ProtectedSettingsPath();
}

}  // namespace vornelia
