/*
 * Turns a short text into the Windows version figures that programs are shown. A table of release
 * names is tried first, then a pattern for the spelt-out form. The environment is read again at
 * each call of EmulatedWindows, so a changed variable takes effect at the next call.
 */
#include "platform/windows_profile.h"

#include <QRegularExpression>

namespace vorn {

namespace {

struct NamedProfile {
    const char* name;
    WindowsProfile profile;
};

constexpr WindowsFamily k9x = WindowsFamily::Windows9x;
constexpr WindowsFamily kNt = WindowsFamily::WindowsNT;

// The releases programs of the language's time tell apart, with their last common build.
const NamedProfile kNamedProfiles[] = {
    {"95", {k9x, 4, 0, 950}},    {"98", {k9x, 4, 10, 1998}},   {"98se", {k9x, 4, 10, 2222}},
    {"me", {k9x, 4, 90, 3000}},  {"nt4", {kNt, 4, 0, 1381}},   {"2000", {kNt, 5, 0, 2195}},
    {"xp", {kNt, 5, 1, 2600}},   {"vista", {kNt, 6, 0, 6002}}, {"7", {kNt, 6, 1, 7601}},
    {"8", {kNt, 6, 2, 9200}},    {"8.1", {kNt, 6, 3, 9600}},   {"10", {kNt, 10, 0, 19045}},
    {"11", {kNt, 10, 0, 22631}},
};

struct FamilyName {
    const char* name;
    WindowsFamily family;
};

const FamilyName kFamilyNames[] = {
    {"nt", WindowsFamily::WindowsNT},
    {"9x", WindowsFamily::Windows9x},
    {"other", WindowsFamily::Other},
};

std::optional<WindowsFamily> FamilyNamed(const QString& name) {
    for (const FamilyName& entry : kFamilyNames)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return entry.family;
    return std::nullopt;
}

// "FAMILY MAJOR.MINOR[.BUILD]": the figures as GetVersionEx would give them.
std::optional<WindowsProfile> SpeltOut(const QString& text) {
    // The digit limits keep the conversions below in range: at most 999 for major and minor, and
    // 999999999 for the build, which fits 32 bits. The anchors reject trailing text.
    static const QRegularExpression form(
        QStringLiteral("^(\\S+)\\s+(\\d{1,3})\\.(\\d{1,3})(?:\\.(\\d{1,9}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const std::optional<WindowsFamily> family = FamilyNamed(match.captured(1));
    if (!family) return std::nullopt;
    WindowsProfile profile;
    profile.family = *family;
    profile.major = match.captured(2).toInt();
    profile.minor = match.captured(3).toInt();
    // A missing build becomes 0 rather than the struct's default of 2600: "other 3.10" gives major
    // 3, minor 10, build 0.
    profile.build = match.hasCaptured(4) ? match.captured(4).toUInt() : 0;
    return profile;
}

}  // namespace

std::optional<WindowsProfile> ParseWindowsProfile(const QString& text) {
    const QString trimmed = text.trimmed();
    // No name in the table contains a space and the spelt-out form requires one, so a text can
    // match only one of the two: "10" is a name, "nt 10.0" a form.
    for (const NamedProfile& entry : kNamedProfiles)
        if (trimmed.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.profile;
    return SpeltOut(trimmed);
}

WindowsProfile EmulatedWindows() {
    const QString chosen = qEnvironmentVariable(kWindowsVersionVariable);
    // An unset variable reads as an empty text, which matches neither form and so ends in the
    // default profile.
    return ParseWindowsProfile(chosen).value_or(WindowsProfile{});
}

}  // namespace vorn
