#pragma once
// Whole-file reads, atomic saves and appends for the data commands and functions, with
// failures sorted into what the language reports, each described in Japanese.

#include <QByteArray>
#include <QString>

namespace vorn {

enum class FileFailure {
    None,
    BadName,       // empty, or a character no file name can hold
    NotFound,      // the file is not there
    PathNotFound,  // a folder on the way is not there
    IsFolder,      // a folder stands where the file should be
    AccessDenied,  // the file or its folder may not be read or written
    TooLarge,      // more bytes than the reader takes
    Other,
};

struct FileOutcome {
    FileFailure failure = FileFailure::None;
    // What went wrong, with the path as the script wrote it; empty without a failure.
    QString description;
    // The run-time error number the language gives the failure (53 file not found …).
    int errorNumber = 0;
    bool ok() const { return failure == FileFailure::None; }
};

struct FileContents : FileOutcome {
    QByteArray bytes;
};

// Reads all of the file the script path names, up to `maxBytes` (a stream that goes on
// past it, or a larger file, fails as too large).
FileContents ReadWholeFile(const QString& path, qsizetype maxBytes);
// At most `count` bytes from the start of the file; empty when it cannot be read.
QByteArray ReadFileHead(const QString& path, qsizetype count);
// Replaces the file's contents by writing a new file beside it and renaming it over the
// old one: a failure leaves the old file as it was. The file keeps its mode, and a
// symbolic link is written through, not replaced.
FileOutcome SaveWholeFile(const QString& path, const QByteArray& bytes);
// Adds the bytes at the end of the file in place, creating it when missing.
FileOutcome AppendToFile(const QString& path, const QByteArray& bytes);

// Data files are CP932; a text that CP932 cannot hold is written as UTF-8 after a BOM,
// and reading knows the BOM.
QByteArray EncodeDataText(const QString& text);
QByteArray EncodeDataTextAs(const QString& text, bool utf8);
QString DecodeDataText(const QByteArray& bytes);
bool StartsWithUtf8Bom(const QByteArray& bytes);

}  // namespace vorn
