#pragma once
// A program carried by a copy of the executable: the tail after the executable image
// holds the encoded program text and the data files it needs.
//
//   "INFO:"  program text (hex digits of its CP932 bytes, the digit string reversed;
//            the character with code 4 for each line break)
//   "\0\0"   end of the program text, when anything follows
//   blocks   "//FILE:" name "," size "/\" size bytes of data "/END/", any number
//   options  "//VORNELIA:" words separated by "," "/END/", after the last block:
//            "console" (run in console mode unless told otherwise), "utf8" (the
//            program's bytes are UTF-8, for text that CP932 cannot hold)
//
// Files are extracted into the run's private folder (see private_folder.h), under the
// last component of their name only, never through an existing path, never under the
// name of the folder's lock file, and deleted again when the run is over.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QIODevice;

namespace vorn {

struct Runtime;

// Where the executable image ends and the tail begins. A PE image ends with the data of
// the last entry of its section table; an ELF image with its section header table or
// its last segment, whichever is later. Nothing when the file is neither, or its
// headers point past its end.
std::optional<qint64> FindImageEnd(QIODevice& file);

struct AttachedBlock {
    QString Name;       // the last component of the name the tail gives
    qint64 Offset = 0;  // where the data begins, within the tail
    qint64 Size = 0;    // bounded by what the tail holds
};

struct AttachedTail {
    bool HasProgram = false;  // the tail holds the "INFO:" marker
    QString ProgramText;      // decoded, with CR LF line ends
    std::vector<AttachedBlock> Blocks;
    bool Console = false;  // the packer asked for console mode
};

// Reads a tail (from the byte before the image end to the end of the file). Malformed
// parts end the reading: a block header without its "," or "/\", a size that is not a
// decimal number, a block without its "/END/". A block whose data runs past the end
// keeps what is there. Names that reduce to "", "." or ".." are left out.
AttachedTail ParseTail(QByteArrayView tail);

// The program-text encoding and its inverse. Decoding skips what is not a hex digit or
// the line-break character; `utf8` reads the bytes as UTF-8 instead of CP932. Encoding
// sets `utf8` when the text does not fit CP932.
QString DecodeProgramText(QByteArrayView encoded, bool utf8);
QByteArray EncodeProgramText(const QString& text, bool* utf8);

// The last component of a file name from a tail ("\" and "/" both separate); nothing
// for "", ".", "..", or a name that holds a zero character.
std::optional<QString> SafeFileName(const QString& name);

// The tail of an executable file without extracting anything, e.g. to learn its
// options before the user interface exists. Nothing when the image cannot be read.
std::optional<AttachedTail> ReadTail(const QString& executablePath);

// Writes the blocks of `tail` into `folder`, replacing files of the same name; never
// follows a link or writes through an existing path. Blocks whose name is not a single
// safe component, or whose data lies outside the tail, are left out. Answers the names
// written, in tail order, each once.
QStringList ExtractBlocks(QByteArrayView tail, const std::vector<AttachedBlock>& blocks,
                          const QString& folder);

// The attached program of an executable: extracts its files into the private folder,
// fills `ExtractedFiles` and answers the program text (empty when there is none). An
// executable whose image cannot be read is reported.
QString ReadAttachedProgram(Runtime& rt, const QString& executablePath);

// Deletes the files of `ExtractedFiles` from the private folder; a missing file is no
// error.
void DeleteExtractedFiles(Runtime& rt);

}  // namespace vorn
