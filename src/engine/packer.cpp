#include "engine/packer.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/attached_program.h"
#include "engine/program_file.h"
#include "platform/encoding.h"

namespace vorn {

namespace {

constexpr qint64 kCopyPiece = 1 << 20;

QString CannotRead(const QString& path, const QString& reason) {
    return QStringLiteral("cannot read %1: %2").arg(path, reason);
}

QString CannotAttach(const QString& path, const QString& reason) {
    return QStringLiteral("cannot attach %1: %2").arg(path, reason);
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file a path names, links followed; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const QString& path) {
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<QString> KindProblem(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return QStringLiteral("it is a folder");
    if (!S_ISREG(status.st_mode)) return QStringLiteral("it is not a regular file");
    return std::nullopt;
}

// Why the file at `path` (or open as `fd`) cannot be attached, or nothing when it can;
// one that does not exist is left to the opening, which says so.
std::optional<QString> NotRegular(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return KindProblem(status);
}
std::optional<QString> NotRegular(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return QStringLiteral("it cannot be examined");
    return KindProblem(status);
}

// Copies `length` bytes from the current position of `from`; false when `from` ends
// early or a write fails.
bool CopyBytes(QFile& from, QSaveFile& to, qint64 length) {
    QByteArray piece;
    while (length > 0) {
        piece = from.read(std::min(length, kCopyPiece));
        if (piece.isEmpty()) return false;
        if (to.write(piece) != piece.size()) return false;
        length -= piece.size();
    }
    return true;
}

// The name a data file travels under: its file name, which the tail's reader must get
// back unchanged (CP932 text without the header's separators).
std::optional<QString> AttachedName(const QString& path, QString* error) {
    const QString name = QFileInfo(path).fileName();
    if (SafeFileName(name) != name || name.contains(u',') || name.contains(u'\\') ||
        !FitsCp932(name)) {
        *error = QStringLiteral(
                     "cannot attach %1: its name must not hold \",\" or \"\\\" and "
                     "must be writable in Shift_JIS")
                     .arg(path);
        return std::nullopt;
    }
    return name;
}

}  // namespace

std::optional<QString> PackExecutable(const PackRequest& request) {
    // Inputs are known by their file (device and inode), so a second path or a link to
    // the same file counts as the same input.
    std::vector<std::pair<FileIdentity, QString>> inputs;
    auto noteInput = [&inputs](const QString& path, const QString& what) {
        if (const auto identity = IdentityOf(path)) inputs.emplace_back(*identity, what);
    };
    noteInput(request.Image, QStringLiteral("the executable being copied"));
    noteInput(request.ProgramFile, QStringLiteral("the program file"));
    for (const QString& path : request.DataFiles)
        noteInput(path, QStringLiteral("the data file %1").arg(path));
    if (const auto output = IdentityOf(request.Output)) {
        for (const auto& [identity, what] : inputs) {
            if (identity == *output)
                return QStringLiteral("refusing to write %1: it is %2, which --pack reads")
                    .arg(request.Output, what);
        }
    }

    FileBytes program = ReadBoundedFile(request.ProgramFile);
    if (!program.bytes) return CannotRead(request.ProgramFile, program.reason);
    bool utf8 = false;
    const QByteArray encoded =
        EncodeProgramText(NormalizeLineEnds(DecodeTextFile(*program.bytes)), &utf8);

    // Every data file is opened and named before anything is written, so a mistake in
    // the list leaves no half-made output behind.
    struct DataFile {
        std::unique_ptr<QFile> file;
        QString name;
        qint64 size = 0;
    };
    std::vector<DataFile> data;
    QSet<QString> names;
    for (const QString& path : request.DataFiles) {
        QString error;
        const std::optional<QString> name = AttachedName(path, &error);
        if (!name) return error;
        if (names.contains(*name))
            return QStringLiteral("cannot attach %1: another file is named %2 too")
                .arg(path, *name);
        names.insert(*name);
        // Only a regular file has a size to attach; a pipe or a device would be
        // attached empty, or never end. Checked before opening, which a pipe would block.
        if (const std::optional<QString> why = NotRegular(path)) return CannotAttach(path, *why);
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) return CannotRead(path, file->errorString());
        if (const std::optional<QString> why = NotRegular(file->handle()))
            return CannotAttach(path, *why);
        const qint64 size = file->size();
        data.push_back(DataFile{std::move(file), *name, size});
    }

    QFile image(request.Image);
    if (!image.open(QIODevice::ReadOnly)) return CannotRead(request.Image, image.errorString());
    const std::optional<qint64> imageEnd = FindImageEnd(image);
    if (!imageEnd) return CannotRead(request.Image, QStringLiteral("not an executable image"));

    QSaveFile output(request.Output);
    auto cannotWrite = [&output, &request]() {
        const QString reason = output.errorString();
        output.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(request.Output, reason);
    };
    if (!output.open(QIODevice::WriteOnly)) return cannotWrite();
    if (!image.seek(0) || !CopyBytes(image, output, *imageEnd)) {
        output.cancelWriting();
        return CannotRead(request.Image, image.errorString());
    }

    QStringList options;
    if (request.Console) options.append(QStringLiteral("console"));
    if (utf8) options.append(QStringLiteral("utf8"));
    QByteArray text = "INFO:" + encoded;
    if (!data.empty() || !options.isEmpty()) text.append("\0\0", 2);
    if (output.write(text) != text.size()) return cannotWrite();
    for (DataFile& file : data) {
        const QByteArray header =
            "//FILE:" + EncodeCp932(file.name) + ',' + QByteArray::number(file.size) + "/\\";
        if (output.write(header) != header.size()) return cannotWrite();
        if (!CopyBytes(*file.file, output, file.size)) {
            if (output.error() != QFileDevice::NoError) return cannotWrite();
            output.cancelWriting();
            return CannotRead(file.file->fileName(), QStringLiteral("it changed while being read"));
        }
        if (output.write("/END/") != 5) return cannotWrite();
    }
    if (!options.isEmpty()) {
        const QByteArray trailer = "//VORNELIA:" + options.join(u',').toLatin1() + "/END/";
        if (output.write(trailer) != trailer.size()) return cannotWrite();
    }
    if (::fchmod(output.handle(), 0755) != 0) return cannotWrite();
    if (!output.commit())
        return QStringLiteral("cannot write %1: %2").arg(request.Output, output.errorString());
    return std::nullopt;
}

}  // namespace vorn
