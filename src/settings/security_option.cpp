/*
 * Turns a command-line word into a stored setting and a setting back into a word, both through one
 * table. A store counts as done only once the protected settings file gives the same text back.
 */
#include "settings/security_option.h"

#include "engine/engine_settings.h"
#include "settings/protected_settings.h"

namespace vorn {

namespace {

struct SecurityChoice {
    const char* word;
    const char* stored;
    int32_t setting;  // as ReadSecuritySetting gives it
};

// `stored` is what gets written and `setting` is what show looks up, so both must change together.
constexpr SecurityChoice kChoices[] = {
    {"allow", "-1", -1},
    {"ask", "1", 1},
    {"refuse", "0", 0},
};

void Print(std::FILE* stream, const QString& text) {
    std::fputs((text + u'\n').toUtf8().constData(), stream);
}

QString Describe(int32_t setting) {
    for (const SecurityChoice& choice : kChoices)
        if (choice.setting == setting) return QString::fromLatin1(choice.word);
    // A number outside the table, such as 5, is shown as "allow".
    return QStringLiteral("allow");
}

}  // namespace

int ApplySecurityOption(const QString& value, std::FILE* out, std::FILE* err) {
    if (value == u"show") {
        Print(out, QStringLiteral("security: ") + Describe(ReadSecuritySetting()));
        return 0;
    }
    for (const SecurityChoice& choice : kChoices) {
        if (value != QLatin1String(choice.word)) continue;
        // Reading back also catches an entry that is missing afterwards: for "ask", anything but
        // "1" ends in status 2.
        if (!WriteProtectedSetting(kSecuritySettingKey, QString::fromLatin1(choice.stored)) ||
            ReadProtectedSetting(kSecuritySettingKey) != QString::fromLatin1(choice.stored)) {
            Print(err, QStringLiteral("vornelia: cannot write the settings file ") +
                           ProtectedSettingsPath());
            return 2;
        }
        Print(out, QStringLiteral("security: ") + value);
        return 0;
    }
    Print(err, QStringLiteral("vornelia: --security takes one of allow, ask, refuse, show (not "
                              "%1)")
                   .arg(value));
    return 2;
}

}  // namespace vorn
