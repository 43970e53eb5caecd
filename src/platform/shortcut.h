#pragma once
// Shortcuts (作れ ショートカット…): a desktop entry file that starts the target with its
// arguments, or opens it when it is a document. The file keeps the name the program gave
// it (".lnk" included), so a program that later checks or deletes its shortcut finds it.

#include <QString>

namespace vorn {

struct ShortcutSpec {
    QString file;       // the shortcut's own path
    QString target;     // the program or document it starts; also its icon
    QString arguments;  // the command-line arguments, as one text
    QString workingFolder;
};

// The text of the desktop entry. Every value is escaped, so no value can end its line
// or add a key of its own.
QString DesktopEntryText(const ShortcutSpec& spec);

// Writes the entry (atomically, executable, as desktops want of launchers); false with
// `why` when it cannot be written.
bool WriteShortcut(const ShortcutSpec& spec, QString& why);

}  // namespace vorn
