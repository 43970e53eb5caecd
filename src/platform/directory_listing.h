#pragma once
// The entries of a folder, sorted by name without regard to case (exact order breaking
// ties), so every machine lists a folder the same way.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorn {

struct DirectoryEntry {
    QString name;
    QString lowerName;    // what name patterns are matched against
    bool folder = false;  // a folder, or a link to one
    bool link = false;
    uint64_t device = 0;  // of what the entry stands for, links followed
    uint64_t inode = 0;
};

// The entries of the folder the script path names, without "." and ".."; nothing when
// it cannot be read.
std::optional<QList<DirectoryEntry>> ListDirectory(const QString& folder);

}  // namespace vorn
