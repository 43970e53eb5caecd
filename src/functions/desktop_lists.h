#pragma once
// The texts the system-information functions build from what the desktop and the
// emulated Windows tell them; pure, so their rules can be checked without a screen.

#include <QString>
#include <QStringList>

#include "platform/windows_profile.h"

namespace vorn {

// Font names joined with ",": those beginning with "@" (vertical-writing forms) left
// out, each name once, sorted by its characters so every machine with the same fonts
// gives the same text.
QString FontListText(const QStringList& families);

// Each title with at least one character, cut at its first NUL and with its separators
// escaped, followed by ",".
QString WindowListText(const QStringList& titles);

// A window title as the classic 256-character buffer holds it: cut at its first NUL and
// after 255 characters.
QString ShortWindowTitle(const QString& title);

// The product name of a Windows version ("Windows 98", "Windows NT" …); empty for a
// family the names do not cover.
QString WindowsProductName(const WindowsProfile& profile);

}  // namespace vorn
