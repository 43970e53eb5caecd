#pragma once
// Writes a self-contained copy of the runtime: the executable image followed by a tail
// that carries a program and its data files (the layout is in attached_program.h). The
// copy, run under its own name with no program file beside it, runs that program.

#include <QString>
#include <QStringList>
#include <optional>

namespace vorn {

struct PackRequest {
    QString ProgramFile;    // UTF-8 or CP932 text, any line ends
    QString Output;         // written whole or not at all, mode 0755
    QStringList DataFiles;  // attached under their file names, in this order
    bool Console = false;   // the copy runs in console mode by default
    // The executable whose image is copied; a tail it carries already is left out.
    QString Image = QStringLiteral("/proc/self/exe");
};

// Writes the copy; answers why it could not, or nothing when it did.
std::optional<QString> PackExecutable(const PackRequest& request);

}  // namespace vorn
