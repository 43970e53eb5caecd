/*
 * Builds result texts from font names, window titles and a Windows version handed in by the
 * caller, and keeps no state between calls. Both title functions share one cut at the first NUL. A
 * version is looked up in a small table first and falls back to its family's general name.
 */
#include "functions/desktop_lists.h"

#include <algorithm>

#include "language/sentence.h"

namespace vorn {

namespace {

QString CutAtNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

struct ProductName {
    WindowsFamily family;
    int major;
    int minor;
    const char16_t* name;
};

constexpr WindowsFamily k9x = WindowsFamily::Windows9x;
constexpr WindowsFamily kNt = WindowsFamily::WindowsNT;

const ProductName kProductNames[] = {
    {k9x, 4, 0, u"Windows 95"},    {k9x, 4, 10, u"Windows 98"},  {k9x, 4, 90, u"Windows Me"},
    {kNt, 4, 0, u"Windows NT4.0"}, {kNt, 5, 0, u"Windows 2000"}, {kNt, 5, 1, u"Windows XP"},
};

}  // namespace

QString FontListText(const QStringList& families) {
    QStringList names;
    names.reserve(families.size());
    for (const QString& family : families)
        if (!family.isEmpty() && !family.startsWith(u'@')) names.append(family);
    // Sorting comes first because unique removes only neighbours that are equal.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names.join(u',');
}

QString WindowListText(const QStringList& titles) {
    QString list;
    for (const QString& title : titles) {
        const QString cut = CutAtNul(title);
        // Tested after the cut, so a title that begins with NUL is left out too.
        if (cut.isEmpty()) continue;
        list += EscapeSeparators(cut);
        list += u',';
    }
    return list;
}

QString ShortWindowTitle(const QString& title) {
    constexpr qsizetype kRoom = 256;
    // One of the 256 places belongs to the closing NUL.
    return CutAtNul(title).left(kRoom - 1);
}

QString WindowsProductName(const WindowsProfile& profile) {
    for (const ProductName& entry : kProductNames)
        if (entry.family == profile.family && entry.major == profile.major &&
            entry.minor == profile.minor)
            return QString::fromUtf16(entry.name);
    // Reached when no table row matches exactly: version 5.2 of the NT family gives "Windows NT".
    switch (profile.family) {
        case WindowsFamily::Windows9x:
            return QStringLiteral("Windows 9x");
        case WindowsFamily::WindowsNT:
            return QStringLiteral("Windows NT");
        case WindowsFamily::Other:
            break;
    }
    return QString();
}

}  // namespace vorn
