/*
 * Finds where a PE or ELF executable's own image ends, parses the bytes after it as a program text
 * with data files, and writes those files into a folder. ReadAttachedProgram runs the whole path:
 * FindImageEnd gives the start of the tail, ParseTail decodes the text and lists the blocks,
 * ExtractBlocks writes them, and their names go into rt.ExtractedFiles, from which
 * DeleteExtractedFiles later removes them. ReadTail stops after the parsing. A parsed block is
 * only an offset and a size within the tail, so the tail bytes must stay readable until
 * ExtractBlocks returns.
 */
#include "engine/attached_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "core/errors.h"
#include "core/runtime.h"
#include "engine/private_folder.h"
#include "platform/encoding.h"
#include "platform/user_interface.h"

namespace vorn {

namespace {

constexpr QByteArrayView kInfoMarker("INFO:");
constexpr QByteArrayView kFileMarker("//FILE:");
constexpr QByteArrayView kSizeEnd("/\\");
constexpr QByteArrayView kBlockEnd("/END/");
constexpr QByteArrayView kOptionsMarker("//VORNELIA:");
constexpr char kLineBreakCode = '\x04';
// A block header is a name and a number; anything much longer is not one.
constexpr qsizetype kMaxHeaderLength = 4096;

// ---- Reading headers ------------------------------------------------------------------

// `length` bytes at `offset`, or nothing when the file is shorter.
std::optional<QByteArray> ReadAt(QIODevice& file, quint64 offset, qint64 length) {
    // Offsets come straight from header fields of up to 64 bits; one above the signed range would
    // turn negative in the cast for seek.
    if (offset > static_cast<quint64>(std::numeric_limits<qint64>::max())) return std::nullopt;
    if (!file.seek(static_cast<qint64>(offset))) return std::nullopt;
    QByteArray bytes = file.read(length);
    // A short read counts as failure, which lets callers index fixed header positions in the
    // result without further checks.
    if (bytes.size() != length) return std::nullopt;
    return bytes;
}

// A little- or big-endian unsigned field of 2, 4 or 8 bytes.
class FieldReader {
  public:
    FieldReader(const QByteArray& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}
    // The getters check no bounds: the byte array must already cover the field. They widen to 64
    // bits, so sums of 32-bit fields do not wrap.
    quint64 U16(qsizetype at) const { return Value<quint16>(at); }
    quint64 U32(qsizetype at) const { return Value<quint32>(at); }
    quint64 U64(qsizetype at) const { return Value<quint64>(at); }

  private:
    template <typename T>
    quint64 Value(qsizetype at) const {
        const uchar* p = reinterpret_cast<const uchar*>(bytes_.constData()) + at;
        return bigEndian_ ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
    }
    // A reference, not a copy: the byte array must outlive the reader.
    const QByteArray& bytes_;
    bool bigEndian_;
};

// start + count * size, or nothing when it overflows.
std::optional<quint64> TableEnd(quint64 start, quint64 count, quint64 entrySize) {
    constexpr quint64 kMax = std::numeric_limits<quint64>::max();
    // Both tests rearrange the sum into a division and a subtraction, so that the checks cannot
    // overflow themselves.
    if (entrySize != 0 && count > kMax / entrySize) return std::nullopt;
    if (start > kMax - count * entrySize) return std::nullopt;
    return start + count * entrySize;
}

// Follows the DOS header to the PE header, skips to the last entry of the section table and takes
// the end of that section's data in the file. Data at 0x400 with size 0x200 gives 0x600.
std::optional<quint64> PeImageEnd(QIODevice& file) {
    const auto dos = ReadAt(file, 0, 0x40);
    if (!dos || !dos->startsWith("MZ")) return std::nullopt;
    const quint64 pe = FieldReader(*dos, false).U32(0x3C);
    // Signature (4 bytes), file header (20) and the magic number that opens the optional header
    // (2).
    const auto header = ReadAt(file, pe, 4 + 20 + 2);
    // The length is given because the signature itself contains zero bytes.
    if (!header || !header->startsWith(QByteArrayView("PE\0\0", 4))) return std::nullopt;
    const FieldReader fields(*header, false);
    const quint64 sections = fields.U16(4 + 2);
    // Without this, sections - 1 below would wrap around to a huge number.
    if (sections == 0) return std::nullopt;
    // The section table follows the 224-byte optional header of a PE32 image; a PE32+
    // image (magic 0x20B) has a longer one, whose size the file header gives.
    quint64 optionalSize = 224;
    if (fields.U16(4 + 20) == 0x20B) optionalSize = fields.U16(4 + 16);
    // Entries are 40 bytes each. With the PE header at 128, a 224-byte optional header and 3
    // sections, the last entry is at 128 + 24 + 224 + 80 = 456.
    const quint64 lastEntry = pe + 4 + 20 + optionalSize + (sections - 1) * 40;
    const auto entry = ReadAt(file, lastEntry, 40);
    if (!entry) return std::nullopt;
    const FieldReader section(*entry, false);
    return section.U32(20) + section.U32(16);  // PointerToRawData + SizeOfRawData
}

// The image ends at the later of the section header table's end and the furthest segment end.
// Field positions differ between the 32-bit and 64-bit layouts, hence the paired offsets
// throughout.
std::optional<quint64> ElfImageEnd(QIODevice& file) {
    const auto ident = ReadAt(file, 0, 16);
    if (!ident || !ident->startsWith("\x7f"
                                     "ELF"))
        return std::nullopt;
    // Byte 4 of the identification gives the class (1 is 32-bit, 2 is 64-bit) and byte 5 the byte
    // order (1 is little-endian, 2 is big-endian). Other values are refused.
    const bool is64 = ident->at(4) == 2;
    if (!is64 && ident->at(4) != 1) return std::nullopt;
    const bool bigEndian = ident->at(5) == 2;
    if (!bigEndian && ident->at(5) != 1) return std::nullopt;

    const auto header = ReadAt(file, 0, is64 ? 64 : 52);
    if (!header) return std::nullopt;
    const FieldReader fields(*header, bigEndian);
    const quint64 phoff = is64 ? fields.U64(0x20) : fields.U32(0x1C);
    const quint64 shoff = is64 ? fields.U64(0x28) : fields.U32(0x20);
    const quint64 phentsize = fields.U16(is64 ? 0x36 : 0x2A);
    quint64 phnum = fields.U16(is64 ? 0x38 : 0x2C);
    const quint64 shentsize = fields.U16(is64 ? 0x3A : 0x2E);
    quint64 shnum = fields.U16(is64 ? 0x3C : 0x30);
    // The least an entry must hold for the fields read here. Stepping through a table uses the
    // entry size from the header instead, which may be larger.
    const qint64 sectionSize = is64 ? 64 : 40;
    const qint64 segmentSize = is64 ? 56 : 32;

    // Counts too large for the header live in the first section header.
    if (shoff != 0 && (shnum == 0 || phnum == 0xFFFF)) {
        if (shentsize < static_cast<quint64>(sectionSize)) return std::nullopt;
        const auto first = ReadAt(file, shoff, sectionSize);
        if (!first) return std::nullopt;
        const FieldReader zero(*first, bigEndian);
        if (shnum == 0) shnum = is64 ? zero.U64(32) : zero.U32(20);  // sh_size
        if (phnum == 0xFFFF) phnum = zero.U32(is64 ? 44 : 28);       // sh_info
    }

    quint64 end = 0;
    if (shoff != 0 && shnum != 0) {
        const auto tableEnd = TableEnd(shoff, shnum, shentsize);
        if (!tableEnd) return std::nullopt;
        end = *tableEnd;
    }
    if (phoff != 0 && phnum != 0) {
        if (phentsize < static_cast<quint64>(segmentSize)) return std::nullopt;
        const auto tableEnd = TableEnd(phoff, phnum, phentsize);
        // Checked before the loop because the count can come from a 32-bit field: with the minimum
        // entry size above, the file's length bounds the number of rounds, and the entry offsets
        // cannot overflow.
        if (!tableEnd || *tableEnd > static_cast<quint64>(file.size())) return std::nullopt;
        for (quint64 i = 0; i < phnum; ++i) {
            const auto entry = ReadAt(file, phoff + i * phentsize, segmentSize);
            if (!entry) return std::nullopt;
            const FieldReader segment(*entry, bigEndian);
            const quint64 offset = is64 ? segment.U64(8) : segment.U32(4);
            const quint64 fileSize = is64 ? segment.U64(32) : segment.U32(16);
            // Used as an overflow-checked offset + fileSize.
            const auto segmentEnd = TableEnd(offset, 1, fileSize);
            if (!segmentEnd) return std::nullopt;
            end = std::max(end, *segmentEnd);
        }
    }
    return end;
}

// ---- The tail ---------------------------------------------------------------------------

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A decimal size, capped at `limit`.
std::optional<qint64> ParseSize(QByteArrayView digits, qint64 limit) {
    // Digits past the cap keep the value at the cap, so a number of any length cannot overflow.
    // With limit 100, "250" goes 2, 25, 100. A character other than a digit voids the whole size.
    if (digits.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const qint64 digit = c - '0';
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    // Needed for small limits: with limit 1 the digit 5 gets through the loop, since (1 - 5) / 10
    // truncates to 0.
    return std::min(value, limit);
}

// Stores the console flag in the tail but returns the utf8 one, which the caller needs for
// decoding. Words must match exactly, without spaces; others are ignored. Without both markers
// nothing is set.
bool ReadOptions(QByteArrayView rest, AttachedTail& tail) {
    const qsizetype marker = rest.indexOf(kOptionsMarker);
    if (marker < 0) return false;
    const qsizetype start = marker + kOptionsMarker.size();
    const qsizetype end = rest.indexOf(kBlockEnd, start);
    if (end < 0) return false;
    bool utf8 = false;
    for (const QByteArray& word : rest.sliced(start, end - start).toByteArray().split(',')) {
        if (word == "console") tail.Console = true;
        if (word == "utf8") utf8 = true;
    }
    return utf8;
}

// ---- Writing files ----------------------------------------------------------------------

bool WriteAll(int fd, const char* data, qint64 size) {
    // Goes on after partial writes and signal interruptions. A write of zero bytes counts as
    // failure, so the loop cannot spin without progress.
    while (size > 0) {
        const ssize_t written =
            ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 20)));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Keeps the folder open so that files are created and removed relative to this descriptor:
// replacing the folder's path meanwhile does not redirect them. An empty name or a failed open
// leaves -1, which callers must test.
class FolderHandle {
  public:
    explicit FolderHandle(const QString& folder)
        : fd_(folder.isEmpty() ? -1
                               : ::open(QFile::encodeName(folder).constData(),
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

const QString kImageFailure = QStringLiteral(
    "実行ファイルサイズの取得に失敗しました。\r\r添付されたファイルを展開できません。\r\n");

}  // namespace

std::optional<qint64> FindImageEnd(QIODevice& file) {
    std::optional<quint64> end = PeImageEnd(file);
    if (!end) end = ElfImageEnd(file);
    // An end past the file's last byte means the headers do not describe this file. The check also
    // makes the value fit the signed result.
    if (!end || *end > static_cast<quint64>(file.size())) return std::nullopt;
    return static_cast<qint64>(*end);
}

std::optional<QString> SafeFileName(const QString& name) {
    // Without a separator both searches give -1, and mid(0) keeps the whole name. "data\a.bmp"
    // gives "a.bmp"; "data/" gives nothing.
    const qsizetype separator = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    const QString last = name.mid(separator + 1);
    if (last.isEmpty() || last == u"." || last == u".." || last.contains(QChar(0)))
        return std::nullopt;
    return last;
}

// Works in one pass from front to back: program text, blocks, then options. The text is cut out
// first but decoded last, because only the options tell its encoding.
AttachedTail ParseTail(QByteArrayView tail) {
    AttachedTail result;
    const qsizetype info = tail.indexOf(kInfoMarker);
    if (info < 0) return result;
    result.HasProgram = true;

    // The program text ends at its two zero bytes, or where the first block begins
    // when a writer left them out, or at the end.
    const qsizetype programStart = info + kInfoMarker.size();
    qsizetype programEnd = tail.size();
    if (const qsizetype zero = tail.indexOf('\0', programStart); zero >= 0) programEnd = zero;
    if (const qsizetype block = tail.indexOf(kFileMarker, programStart); block >= 0)
        programEnd = std::min(programEnd, block);
    const QByteArrayView program = tail.sliced(programStart, programEnd - programStart);

    qsizetype position = programEnd;
    for (;;) {
        // Each search starts behind the previous block, so marker strings inside that block's data
        // are not taken for new blocks.
        const qsizetype marker = tail.indexOf(kFileMarker, position);
        if (marker < 0) break;
        const qsizetype headerStart = marker + kFileMarker.size();
        const QByteArrayView window =
            tail.sliced(headerStart, std::min(kMaxHeaderLength, tail.size() - headerStart));
        const qsizetype headerLength = window.indexOf(kSizeEnd);
        if (headerLength < 0) break;
        const QByteArrayView header = window.first(headerLength);
        const qsizetype comma = header.indexOf(',');
        if (comma < 0) break;
        // Counted from the start of the tail, not of the file, as AttachedBlock::Offset expects.
        const qint64 dataStart = headerStart + headerLength + kSizeEnd.size();
        const qint64 available = tail.size() - dataStart;
        // Sizes are bounded by what the tail holds: a block whose data runs past the
        // end keeps what is there. Otherwise the block is only complete with its end
        // marker.
        const std::optional<qint64> declared = ParseSize(header.sliced(comma + 1), available + 1);
        if (!declared) break;
        // The cap is one more than the tail holds, so an oversized number still compares greater.
        // With 10 bytes left, "999" parses as 11 and is truncated, while "10" is not.
        const bool truncated = *declared > available;
        const qint64 size = std::min(*declared, available);
        qsizetype next = tail.size();
        if (!truncated) {
            // Searching behind the declared data lets the data itself contain the end marker.
            const qsizetype end = tail.indexOf(kBlockEnd, dataStart + size);
            if (end < 0) break;
            next = end + kBlockEnd.size();
        }
        if (const auto name = SafeFileName(DecodeCp932(header.first(comma).toByteArray())))
            result.Blocks.push_back(AttachedBlock{*name, dataStart, size});
        // Advances even when the name was refused, so the blocks after it are still read. After a
        // truncated block this is the tail's end, which leaves no options to find.
        position = next;
        if (truncated) break;
    }

    const bool utf8 = ReadOptions(tail.sliced(std::min(position, tail.size())), result);
    result.ProgramText = DecodeProgramText(program, utf8);
    return result;
}

// The bytes 41 42 are stored as "2414"; read from the end that is 4, 1, 4, 2, hence 0x41 and 0x42
// again.
QString DecodeProgramText(QByteArrayView encoded, bool utf8) {
    // The digits are stored last to first: reading the stored string backwards reads
    // the bytes forwards, two digits each.
    QByteArray bytes;
    bytes.reserve(encoded.size() / 2);
    int high = -1;
    for (qsizetype i = encoded.size() - 1; i >= 0; --i) {
        const char c = encoded[i];
        if (c == kLineBreakCode) {
            bytes.append(kLineBreakCode);
            // Drops an unpaired digit, so that pairing starts afresh after each line break.
            high = -1;
            continue;
        }
        const int digit = HexValue(c);
        // A digit waiting for its partner is kept across skipped characters.
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.append(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    QString text = utf8 ? QString::fromUtf8(bytes) : DecodeCp932(bytes);
    // A break may be stored as a raw character or as the digits of byte 04, as EncodeProgramText
    // writes it. Both are the same character by now.
    text.replace(QChar(kLineBreakCode), QStringLiteral("\r\n"));
    return text;
}

QByteArray EncodeProgramText(const QString& text, bool* utf8) {
    QString lines = text;
    // The pair must go first; otherwise its two characters would become two line breaks.
    lines.replace(QStringLiteral("\r\n"), QString(QChar(kLineBreakCode)));
    lines.replace(u'\r', QChar(kLineBreakCode));
    lines.replace(u'\n', QChar(kLineBreakCode));
    const bool wide = !FitsCp932(lines);
    if (utf8 != nullptr) *utf8 = wide;
    const QByteArray bytes = wide ? lines.toUtf8() : EncodeCp932(lines);
    QByteArray digits = bytes.toHex().toUpper();
    // Reverses single digits, not bytes: "A", a line break and "B" are 41 04 42 and become
    // "244014". The result holds only hex digits, so it cannot contain the zero byte that ends the
    // text in a tail.
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::optional<AttachedTail> ReadTail(const QString& executablePath) {
    QFile file(executablePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<qint64> imageEnd = FindImageEnd(file);
    if (!imageEnd) return std::nullopt;
    // The tail begins one byte before the image end, as ParseTail expects; the bound keeps an end
    // of 0 from going negative.
    const qint64 start = std::max<qint64>(*imageEnd - 1, 0);
    const qint64 length = file.size() - start;
    if (length <= 0) return AttachedTail{};
    // The mapping ends with `file`, but the result holds only decoded strings and numbers, so it
    // may outlive it.
    if (const uchar* mapped = file.map(start, length))
        return ParseTail(QByteArrayView(mapped, length));
    const auto bytes = ReadAt(file, static_cast<quint64>(start), length);
    if (!bytes) return std::nullopt;
    return ParseTail(*bytes);
}

QStringList ExtractBlocks(QByteArrayView tail, const std::vector<AttachedBlock>& blocks,
                          const QString& folder) {
    QStringList written;
    const FolderHandle directory(folder);
    if (directory.fd() < 0) return written;
    // Blocks stand on their own: one that is refused or cannot be created is passed over and the
    // rest are still written. The size is compared with what remains after the offset, as adding
    // the two could overflow.
    for (const AttachedBlock& block : blocks) {
        // Names come reduced from ParseTail; anything else is not written at all.
        const std::optional<QString> name = SafeFileName(block.Name);
        // The folder's lock file is the run's own: replacing it would let another copy
        // take the live folder for a dead run's.
        if (name != block.Name || name->startsWith(kPrivateFolderLock) || block.Offset < 0 ||
            block.Size < 0 || block.Offset > tail.size() || block.Size > tail.size() - block.Offset)
            continue;
        const QByteArray nativeName = QFile::encodeName(*name);
        // An earlier file of the same name is replaced; a link is removed, not followed.
        ::unlinkat(directory.fd(), nativeName.constData(), 0);
        // O_EXCL makes the call fail if something has taken the name again since the removal. Mode
        // 0600 gives access to the owner alone.
        const int fd = ::openat(directory.fd(), nativeName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        // A write that fails leaves a short file; the program finds what is there.
        WriteAll(fd, tail.data() + block.Offset, block.Size);
        ::close(fd);
        // Listed even after a failed write, so that DeleteExtractedFiles removes the partial file
        // too. When two blocks share a name, the later one's file remains.
        if (!written.contains(*name)) written.append(*name);
    }
    return written;
}

QString ReadAttachedProgram(Runtime& rt, const QString& executablePath) {
    // Cleared first, so that the early returns leave no names from a previous call.
    rt.ExtractedFiles.clear();
    if (rt.Ui) rt.Ui->SetApplicationTitle(QStringLiteral("ファイルを展開中 - ") + rt.TitleText);
    // Puts the title back on every way out of the function, including the error return.
    struct TitleRestorer {
        Runtime& rt;
        ~TitleRestorer() {
            if (rt.Ui) rt.Ui->SetApplicationTitle(rt.TitleText);
        }
    } restoreTitle{rt};

    QFile file(executablePath);
    std::optional<qint64> imageEnd;
    if (file.open(QIODevice::ReadOnly)) imageEnd = FindImageEnd(file);
    // Covers both a file that does not open and one without a recognised image.
    if (!imageEnd) {
        ReportErrorText(rt, kImageFailure + executablePath, kStyleStop);
        return QString();
    }
    const qint64 start = std::max<qint64>(*imageEnd - 1, 0);
    const qint64 length = file.size() - start;
    if (length <= 0) return QString();

    // Declared out here because `tail` only refers to its bytes, which ExtractBlocks still reads.
    QByteArray copy;
    QByteArrayView tail;
    // The mapping stays valid while `file` is open, which is until this function returns.
    if (const uchar* mapped = file.map(start, length)) {
        tail = QByteArrayView(mapped, length);
    } else {
        // A failed read gives an empty tail, hence an empty program text and no blocks, without a
        // report.
        copy = ReadAt(file, static_cast<quint64>(start), length).value_or(QByteArray());
        tail = copy;
    }
    const AttachedTail parsed = ParseTail(tail);
    // The private folder is asked for only when there is something to put in it.
    if (!parsed.Blocks.empty())
        rt.ExtractedFiles = ExtractBlocks(tail, parsed.Blocks, EnsurePrivateTempFolder(rt));
    return parsed.ProgramText;
}

void DeleteExtractedFiles(Runtime& rt) {
    // Taking the names out first makes a second call do nothing, even when the folder cannot be
    // opened.
    const QStringList names = std::exchange(rt.ExtractedFiles, QStringList());
    const FolderHandle directory(rt.PrivateTempFolder);
    if (directory.fd() < 0) return;
    for (const QString& name : names) {
        // Only single-component names are deleted, so an entry with a path in it cannot reach
        // outside the folder.
        if (SafeFileName(name) != name) continue;
        ::unlinkat(directory.fd(), QFile::encodeName(name).constData(), 0);
    }
}

}  // namespace vorn
