/*
 * Checks how a program attached behind an executable's image is found, decoded, unpacked and
 * cleaned up, with images and tails built by hand. FindImageEnd gives the offset where the tail
 * begins, ParseTail splits the tail into text, options and blocks, and ExtractBlocks writes those
 * blocks into a folder. The fixture then drives the whole path through ReadAttachedProgram on a
 * copy of the running test binary. A Runtime carries the state between calls: PrivateTempFolder
 * and ExtractedFiles are set by reading and cleared by the two clean-up functions. The last tests
 * cover the flock that tells a live private folder from a stale one, and they need a Linux-like
 * system with /proc and flock.
 */
#include "engine/attached_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "core/runtime.h"
#include "engine/private_folder.h"
#include "platform/encoding.h"
#include "platform/user_interface.h"

namespace vorn {
namespace {

// ---- Helpers ---------------------------------------------------------------------------

// The encoding written out by hand: CP932 bytes as hex, line breaks as code 4, the digit
// string reversed.
QByteArray Encoded(const QByteArray& cp932) {
    // Traced for "ab": the hex is 6162 and the stored form 2616. The whole string is reversed, not
    // each pair, so a reader starts at the end and meets the high digit of the first byte first.
    QByteArray digits = cp932.toHex().toUpper();
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// The size is the byte count of the data, so Block("a.txt", "abc") gives //FILE:a.txt,3/\abc/END/.
// Nothing is escaped: data may contain the markers themselves, and a name goes in exactly as
// given, even an unusable one.
QByteArray Block(const QByteArray& name, const QByteArray& data) {
    return "//FILE:" + name + ',' + QByteArray::number(data.size()) + "/\\" + data + "/END/";
}

// The explicit size keeps zero bytes, at which a conversion from a plain literal would stop.
QByteArray Bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes also proves
// that the file exists.
QByteArray ReadWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it. A failure here leaves only this helper, and the
// calling test runs on, though it is marked as failed.
void WriteWhole(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Grows the bytes with zeros when the value would end past them, so tables can be written beyond
// the size first asked for. The value is stored byte by byte in the chosen order, whatever the
// host's own order is.
template <typename T>
void Put(QByteArray& bytes, qsizetype at, T value, bool bigEndian = false) {
    if (bytes.size() < at + qsizetype(sizeof(T))) bytes.resize(at + sizeof(T), '\0');
    uchar* p = reinterpret_cast<uchar*>(bytes.data()) + at;
    if (bigEndian)
        qToBigEndian(value, p);
    else
        qToLittleEndian(value, p);
}

// A PE32 image of `size` bytes whose sections are 0x100 bytes each from 0x300 on: the
// last of two ends at 0x600.
QByteArray PeImage(qsizetype size, quint16 sections = 2) {
    QByteArray image(size, '\0');
    Put<quint16>(image, 0, 0x5A4D);  // "MZ"
    // The 32-bit value at 0x3C is the offset of the PE signature.
    Put<quint32>(image, 0x3C, 0x80);
    image.replace(0x80, 4, Bytes("PE\0\0", 4));
    Put<quint16>(image, 0x86, sections);
    // The section table follows the 4-byte signature, the 20-byte file header and a 224-byte PE32
    // optional header: 0x80 + 24 + 224 = 0x178. Each entry takes 40 bytes, so two end at 0x1C8,
    // well before the first section's data at 0x300.
    const qsizetype table = 0x80 + 24 + 224;
    for (quint16 i = 0; i < sections; ++i) {
        Put<quint32>(image, table + i * 40 + 16, 0x100);              // SizeOfRawData
        // For i = 1 the data starts at 0x300 + 0x200 = 0x500 and, with its 0x100 bytes, ends at
        // 0x600. With a single section the end is 0x400.
        Put<quint32>(image, table + i * 40 + 20, 0x300 + i * 0x200);  // PointerToRawData
    }
    return image;
}

// Describes an ELF header independently of what follows it. The counts are written as given while
// only `segments` fills the program header table, so a header can announce entries that have no
// contents.
struct ElfShape {
    bool is64 = true;
    bool bigEndian = false;
    quint64 phoff = 0, shoff = 0;
    quint16 phnum = 0, shnum = 0;
    std::vector<std::pair<quint64, quint64>> segments;  // offset, file size
};

QByteArray ElfImage(const ElfShape& shape, qsizetype size) {
    // At least 64 bytes, the size of an ELF64 header, so the header can be written even for an
    // image that is cut shorter at the end.
    QByteArray image(std::max<qsizetype>(size, 64), '\0');
    // The literal is in two parts because E is a hex digit: written as one, the escape would
    // swallow it.
    image.replace(0, 4,
                  "\x7f"
                  "ELF");
    // Byte 4 holds the class, 2 for 64-bit, and byte 5 the byte order, 2 for big-endian. Both are
    // single bytes, so a reader can take them before it knows how to read the wider fields.
    image[4] = shape.is64 ? 2 : 1;
    image[5] = shape.bigEndian ? 2 : 1;
    const bool be = shape.bigEndian;
    if (shape.is64) {
        Put<quint64>(image, 0x20, shape.phoff, be);
        Put<quint64>(image, 0x28, shape.shoff, be);
        // 56 and 64 are the entry sizes of the ELF64 program and section header tables. The ELF32
        // branch uses 32 and 40 at its own offsets.
        Put<quint16>(image, 0x36, 56, be);
        Put<quint16>(image, 0x38, shape.phnum, be);
        Put<quint16>(image, 0x3A, 64, be);
        Put<quint16>(image, 0x3C, shape.shnum, be);
    } else {
        Put<quint32>(image, 0x1C, static_cast<quint32>(shape.phoff), be);
        Put<quint32>(image, 0x20, static_cast<quint32>(shape.shoff), be);
        Put<quint16>(image, 0x2A, 32, be);
        Put<quint16>(image, 0x2C, shape.phnum, be);
        Put<quint16>(image, 0x2E, 40, be);
        Put<quint16>(image, 0x30, shape.shnum, be);
    }
    for (size_t i = 0; i < shape.segments.size(); ++i) {
        const auto [offset, fileSize] = shape.segments[i];
        if (shape.is64) {
            const qsizetype at = static_cast<qsizetype>(shape.phoff + i * 56);
            // Only the file offset and the size in the file are set. An ELF64 program header keeps
            // them at 8 and 32, an ELF32 one at 4 and 16.
            Put<quint64>(image, at + 8, offset, be);
            Put<quint64>(image, at + 32, fileSize, be);
        } else {
            const qsizetype at = static_cast<qsizetype>(shape.phoff + i * 32);
            Put<quint32>(image, at + 4, static_cast<quint32>(offset), be);
            Put<quint32>(image, at + 16, static_cast<quint32>(fileSize), be);
        }
    }
    // Brings the result to exactly `size` bytes: it drops what Put added past the end and cuts
    // into the header when `size` is below 64.
    return image.left(size);
}

// Takes the bytes by value because QBuffer works on a non-const array that must outlive it; the
// parameter does so for the whole call.
std::optional<qint64> ImageEndOf(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return FindImageEnd(buffer);
}

// Records the boxes and titles a run shows.
class RecordingUserInterface : public UserInterface {
  public:
    // Messages go into `shown` without a style, so `shown` and `styles` match index by index only
    // while nothing but errors are shown.
    int ShowMessage(const QString& text, int, const QString&) override {
        shown.append(text);
        return kAnswerOk;
    }
    int ShowError(const QString& text, int style, const QString&) override {
        shown.append(text);
        styles.append(style);
        return kAnswerOk;
    }
    std::optional<QString> AskText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    void ProcessEvents() override {}
    void SetApplicationTitle(const QString& title) override { titles.append(title); }
    QStringList shown;
    QList<int> styles;
    QStringList titles;
};

// ---- The image end -------------------------------------------------------------------------

TEST(FindImageEnd, ReadsPeAndElfHeaders) {
    ElfShape elf64;
    elf64.phoff = 64;
    elf64.phnum = 2;
    elf64.segments = {{0, 200}, {200, 400}};  // the last segment ends at 600
    elf64.shoff = 300;
    elf64.shnum = 2;  // the section header table ends at 428
    ElfShape elf32 = elf64;
    elf32.is64 = false;
    elf32.bigEndian = true;
    elf32.phoff = 52;
    elf32.phnum = 1;
    elf32.segments = {{0, 100}};
    // Here the section header table is the part that reaches furthest, where in the 64-bit image
    // it is a segment (600 against 428). Together the two shapes show that the end is the larger
    // of both.
    elf32.shoff = 500;
    elf32.shnum = 3;  // 500 + 3 * 40 = 620, after the segment
    ElfShape noSections = elf64;
    noSections.shoff = 0;
    noSections.shnum = 0;

    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<qint64> end;
    };
    const Case cases[] = {
        {"PE, last section", PeImage(0x800), 0x600},
        {"PE, image as long as its sections", PeImage(0x600), 0x600},
        {"PE, one section", PeImage(0x800, 1), 0x400},
        {"PE cut short", PeImage(0x800).left(0x500), std::nullopt},
        {"PE without sections", PeImage(0x800, 0), std::nullopt},
        {"MZ without PE", QByteArray("MZ") + QByteArray(0x100, '\0'), std::nullopt},
        {"ELF64, last segment", ElfImage(elf64, 700), 600},
        {"ELF32 big-endian, section headers", ElfImage(elf32, 700), 620},
        {"ELF without section headers", ElfImage(noSections, 600), 600},
        {"ELF cut short", ElfImage(elf64, 500), std::nullopt},
        {"ELF header cut short", ElfImage(elf64, 40), std::nullopt},
        {"neither", QByteArray("#!/bin/sh\necho hello\n"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    // An end equal to the file size is accepted, while a file shorter than its headers claim gives
    // no value. `what` names the failing case in the output.
    for (const Case& c : cases)
        EXPECT_EQ(ImageEndOf(c.bytes), c.end) << c.what;
}

// Each image claims something far outside its own few kilobytes. The expected answer is no value,
// neither a wrapped offset nor a long walk through entries that are not there.
TEST(FindImageEnd, RefusesHugeCountsAndOffsets) {
    ElfShape manySegments;
    manySegments.phoff = 64;
    // 0xFFFE entries of 56 bytes would need 3,669,904 bytes after offset 64, and the image has
    // 4096.
    manySegments.phnum = 0xFFFE;
    ElfShape farSections;
    // Adding 100 * 64 bytes to this offset passes 2^64 and wraps to 6144, so an unchecked sum no
    // longer shows how far away the table is.
    farSections.shoff = 0xFFFFFFFFFFFFFF00ULL;
    farSections.shnum = 100;
    ElfShape farSegment;
    farSegment.phoff = 64;
    farSegment.phnum = 1;
    // The sum of the two fits in 64 unsigned bits but reads as -2 when signed.
    farSegment.segments = {{0x7FFFFFFFFFFFFFFFULL, 0x7FFFFFFFFFFFFFFFULL}};
    QByteArray peFar = PeImage(0x800);
    // Close to the 32-bit limit: adding the 24 bytes of signature and file header in 32 bits would
    // wrap to 8, back inside the file.
    Put<quint32>(peFar, 0x3C, 0xFFFFFFF0U);
    QByteArray peHugeSections = PeImage(0x800);
    // 65535 entries of 40 bytes make a table of 2,621,400 bytes in an image of 2048.
    Put<quint16>(peHugeSections, 0x86, 0xFFFF);
    for (const QByteArray& bytes : {ElfImage(manySegments, 4096), ElfImage(farSections, 4096),
                                    ElfImage(farSegment, 4096), peFar, peHugeSections})
        EXPECT_FALSE(ImageEndOf(bytes).has_value());
}

// Executable() below depends on this: it appends a tail to a copy of this binary, and the tail is
// found at its start only if the image ends exactly at the end of the file.
TEST(FindImageEnd, TheTestProgramItselfHasNoTail) {
    QFile self(QStringLiteral("/proc/self/exe"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    EXPECT_EQ(FindImageEnd(self), self.size());
}

// ---- The program text ----------------------------------------------------------------------

TEST(ProgramText, DecodesTheStoredDigits) {
    // a こ line-break ｱ: 61 82B1 04 B1 (ｱ is one byte, though its first digit is above 8)
    const QByteArray digits = Encoded(Bytes("\x61\x82\xB1\x04\xB1", 5));
    const QString text = QStringLiteral("aこ\r\nｱ");
    struct Case {
        const char* what;
        QByteArray stored;
        QString text;
    };
    // The stored form is 1B401B2816. Seen from the end, 82 is a CP932 lead byte and takes the B1
    // after it, while the last B1 stands alone. The odd digit 7 is at the front, so it is read
    // last and has no partner.
    const Case cases[] = {
        {"digits", digits, text},
        {"lower-case digits", digits.toLower(), text},
        {"line break as the bare character", "1B" + Bytes("\x04", 1) + "1B2816", text},
        {"stray characters skipped", "1B\r\n 40 1B2816", text},
        {"odd digit left over", "7" + Encoded("ab"), QStringLiteral("ab")},
        {"nothing", QByteArray(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeProgramText(c.stored, false), c.text) << c.what;
}

TEST(ProgramText, EncodingIsTheInverseOfDecoding) {
    struct Case {
        QString text;
        bool utf8;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("「こんにちは」を表示\r\n"), false},
        {QStringLiteral("Ａは、５\r\n「Ａの倍は［Ａ＊２］です」を表示\r\n\r\n"), false},
        {QStringLiteral("ｶﾀｶﾅ and ASCII ~\\ 表\r\n"), false},
        {QStringLiteral("「😀」を表示\r\n"), true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so the check fails if EncodeProgramText
        // leaves it untouched.
        bool utf8 = !c.utf8;
        const QByteArray stored = EncodeProgramText(c.text, &utf8);
        EXPECT_EQ(utf8, c.utf8) << c.text.toStdString();
        EXPECT_EQ(DecodeProgramText(stored, utf8), c.text) << c.text.toStdString();
    }
    // Bare line ends are line breaks too.
    bool utf8 = true;
    EXPECT_EQ(DecodeProgramText(EncodeProgramText(QStringLiteral("a\nb\rc"), &utf8), utf8),
              QStringLiteral("a\r\nb\r\nc"));
    // Pins the stored form itself, which a round trip cannot do: a is 61 and the line break 04,
    // and 6104 reversed is 4016.
    EXPECT_EQ(EncodeProgramText(QStringLiteral("a\r\n"), &utf8), QByteArray("4016"));
}

// ---- The tail ----------------------------------------------------------------------------

struct ExpectedBlock {
    QString name;
    QByteArray data;
};

// Compares the data by cutting it out of `tail`, since a block holds an offset and a size. `tail`
// must therefore be the very bytes that were parsed. The bounds come first because mid() clips a
// range that is too long and would hide a wrong one.
void ExpectBlocks(const QByteArray& tail, const AttachedTail& parsed,
                  const std::vector<ExpectedBlock>& expected, const char* what) {
    ASSERT_EQ(parsed.Blocks.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const AttachedBlock& block = parsed.Blocks[i];
        EXPECT_EQ(block.Name, expected[i].name) << what;
        ASSERT_GE(block.Offset, 0) << what;
        ASSERT_LE(block.Offset + block.Size, tail.size()) << what;
        EXPECT_EQ(tail.mid(block.Offset, block.Size), expected[i].data) << what;
    }
}

TEST(ParseTail, ReadsProgramBlocksAndOptions) {
    const QByteArray program = Encoded("ab\x04");
    const QString text = QStringLiteral("ab\r\n");
    const QByteArray zeros = Bytes("\0\0", 2);
    // Block data holding a whole block of its own, a zero byte and 0xff, 19 bytes in all. It comes
    // back whole only if the reader goes by the size and does not search for the end marker.
    const QByteArray binary = Bytes("//FILE:x,1/\\/END/\0\xff", 19);
    struct Case {
        const char* what;
        QByteArray tail;
        QString text;
        std::vector<ExpectedBlock> blocks;
        bool console = false;
    };
    // A refused name drops only its own block, and the blocks after it are still read. When no
    // zero bytes come before the first block, the text must stop at the marker, whose F and E
    // would pass for hex digits. Options form a comma-separated list in which unknown words are
    // passed over, and a list without its end marker has no effect.
    const std::vector<Case> cases = {
        {"program only", "INFO:" + program, text, {}},
        {"the image's last byte before the marker", "\x90INFO:" + program, text, {}},
        {"two blocks",
         "INFO:" + program + zeros + Block("a.txt", "abc") + Block("b.bin", "xy"),
         text,
         {{"a.txt", "abc"}, {"b.bin", "xy"}}},
        {"data that looks like markers",
         "INFO:" + program + zeros + Block("d", binary) + Block("e", "1"),
         text,
         {{"d", binary}, {"e", "1"}}},
        {"empty block", "INFO:" + program + zeros + Block("empty", ""), text, {{"empty", ""}}},
        {"junk between blocks and after",
         "INFO:" + program + zeros + Block("a", "1") + "junk" + Block("b", "2") + "//FILE:tr",
         text,
         {{"a", "1"}, {"b", "2"}}},
        {"no zero bytes before the block", "INFO:" + program + Block("a", "1"), text, {{"a", "1"}}},
        {"names reduced to their last part",
         "INFO:" + program + zeros + Block("sub\\data.bin", "1") + Block("../x", "2") +
             Block("/etc/y", "3") + Block("C:\\a/b\\z", "4"),
         text,
         {{"data.bin", "1"}, {"x", "2"}, {"y", "3"}, {"z", "4"}}},
        {"names refused",
         "INFO:" + program + zeros + Block("", "1") + Block("..", "2") + Block("a\\.", "3") +
             Block("dir/", "4") + Block("ok", "5"),
         text,
         {{"ok", "5"}}},
        {"console option",
         "INFO:" + program + zeros + Block("a", "1") + "//VORNELIA:console/END/",
         text,
         {{"a", "1"}},
         true},
        {"console option without blocks",
         "INFO:" + program + zeros + "//VORNELIA:x,console/END/",
         text,
         {},
         true},
        {"utf8 option",
         "INFO:" + Encoded("\xf0\x9f\x98\x80") + zeros + "//VORNELIA:utf8/END/",
         QStringLiteral("😀"),
         {}},
        {"option without its end", "INFO:" + program + zeros + "//VORNELIA:console", text, {}},
    };
    for (const Case& c : cases) {
        const AttachedTail parsed = ParseTail(c.tail);
        EXPECT_TRUE(parsed.HasProgram) << c.what;
        EXPECT_EQ(parsed.ProgramText, c.text) << c.what;
        EXPECT_EQ(parsed.Console, c.console) << c.what;
        ExpectBlocks(c.tail, parsed, c.blocks, c.what);
    }
}

TEST(ParseTail, MalformedTailsEndTheReading) {
    // A valid start that each case extends. Its text and its first block must survive whatever
    // follows.
    const QByteArray head = "INFO:" + Encoded("ab") + Bytes("\0\0", 2) + Block("first", "1");
    struct Case {
        const char* what;
        QByteArray rest;
        std::vector<ExpectedBlock> blocks;
    };
    // Two endings look alike but differ. Data that runs out before its size is reached is kept:
    // size 100 with abc left gives abc, and the huge size takes everything, end marker included.
    // Data that is complete but has no end marker behind it is dropped, and nothing after it is
    // read.
    const std::vector<Case> cases = {
        {"truncated data keeps what is there",
         "//FILE:t,100/\\abc",
         {{"first", "1"}, {"t", "abc"}}},
        {"huge size",
         "//FILE:h,99999999999999999999999999/\\abc/END/",
         {{"first", "1"}, {"h", "abc/END/"}}},
        {"size at the end of the tail", "//FILE:z,5/\\", {{"first", "1"}, {"z", ""}}},
        {"no size end", "//FILE:n,3abc/END/", {{"first", "1"}}},
        {"no comma", "//FILE:n3/\\abc/END/", {{"first", "1"}}},
        {"size not a number", "//FILE:n,1x/\\abc/END/", {{"first", "1"}}},
        {"negative size", "//FILE:n,-1/\\abc/END/", {{"first", "1"}}},
        {"empty size", "//FILE:n,/\\abc/END/", {{"first", "1"}}},
        {"no end marker", "//FILE:n,3/\\abc", {{"first", "1"}}},
        {"end marker missing after a complete block",
         "//FILE:n,3/\\abcEND//FILE:m,1/\\x",
         {{"first", "1"}}},
        {"header far too long",
         "//FILE:" + QByteArray(10000, 'a') + ",1/\\x/END/",
         {{"first", "1"}}},
        {"marker cut off", "//FIL", {{"first", "1"}}},
    };
    for (const Case& c : cases) {
        const QByteArray tail = head + c.rest;
        const AttachedTail parsed = ParseTail(tail);
        EXPECT_EQ(parsed.ProgramText, QStringLiteral("ab")) << c.what;
        ExpectBlocks(tail, parsed, c.blocks, c.what);
    }
    // Without the INFO: marker nothing is read, not even a well-formed block.
    for (const QByteArray& noMarker :
         {QByteArray(), QByteArray("INFO"), QByteArray("//FILE:a,1/\\x/END/")}) {
        const AttachedTail parsed = ParseTail(noMarker);
        EXPECT_FALSE(parsed.HasProgram);
        EXPECT_TRUE(parsed.Blocks.empty());
        EXPECT_TRUE(parsed.ProgramText.isEmpty());
    }
}

// Tails put together from the pieces of the layout in random order: whatever the reader
// makes of them, every block lies inside the tail and has a safe name.
TEST(ParseTail, RandomTailsStayInsideTheirBounds) {
    // Includes a number above 2^64, both path separators, a zero byte and bytes above 0x7F, so
    // that sizes, names and text all meet awkward input.
    const QByteArray pieces[] = {"INFO:",
                                 "//FILE:",
                                 ",",
                                 "/\\",
                                 "/END/",
                                 "//VORNELIA:",
                                 "0",
                                 "7",
                                 "99999999999999999999",
                                 "../",
                                 "\\",
                                 ".",
                                 "a",
                                 QByteArray("\0", 1),
                                 "\x04",
                                 "\xff\x82"};
    // The fixed seed and the plain remainders below give the same tails on every platform, because
    // the standard fixes the output of mt19937 but not that of its distributions. A failure also
    // prints the tail in hex.
    std::mt19937 random(20261220);
    size_t blocks = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray tail;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            tail += pieces[random() % std::size(pieces)];
        const AttachedTail parsed = ParseTail(tail);
        blocks += parsed.Blocks.size();
        for (const AttachedBlock& block : parsed.Blocks) {
            ASSERT_GE(block.Offset, 0) << tail.toHex().toStdString();
            ASSERT_GE(block.Size, 0) << tail.toHex().toStdString();
            ASSERT_LE(block.Offset + block.Size, tail.size()) << tail.toHex().toStdString();
            // A name that is already reduced must come through SafeFileName unchanged. A refused
            // name gives no value and fails the comparison as well.
            ASSERT_EQ(SafeFileName(block.Name), block.Name) << tail.toHex().toStdString();
        }
    }
    // The pieces do make blocks now and then, so the bounds were put to the test.
    EXPECT_GT(blocks, 0u);
}

TEST(SafeFileName, KeepsTheLastComponentOnly) {
    // Both slashes separate components, and what follows the last one must be a usable name: an
    // empty part, a single dot and a double dot are refused, while ..x is an ordinary name. A zero
    // character is refused because a C path would end there.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"data.bin", QStringLiteral("data.bin")},
        {"sub\\data.bin", QStringLiteral("data.bin")},
        {"../../x", QStringLiteral("x")},
        {"/etc/passwd", QStringLiteral("passwd")},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a\\..", std::nullopt},
        {"a/", std::nullopt},
        {QString::fromUtf16(u"a\0b", 3), std::nullopt},
        {"..x", QStringLiteral("..x")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SafeFileName(name), expected) << name.toStdString();
}

// ---- Extraction -----------------------------------------------------------------------------

TEST(ExtractBlocks, WritesOnlyInsideTheFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("private"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteWhole(outside, "keep");
    // Planted before extraction: a link to a file outside, an old file, a folder.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(folder + QStringLiteral("/link")).constData()),
              0);
    WriteWhole(folder + QStringLiteral("/old"), "previous contents");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));

    const QByteArray tail = "INFO:" + Encoded("x") + Bytes("\0\0", 2) +
                            Block("../outside", "evil") + Block("link", "through the link") +
                            Block("old", "new") + Block("sub", "a folder") +
                            Block("a.txt", "first") + Block("a.txt", "second");
    const AttachedTail parsed = ParseTail(tail);
    const QStringList written = ExtractBlocks(tail, parsed.Blocks, folder);

    // The name sub is missing because a folder already has it. a.txt is listed once although it
    // came twice, and the later contents win.
    EXPECT_EQ(written, (QStringList{"outside", "link", "old", "a.txt"}));
    EXPECT_EQ(ReadWhole(outside), QByteArray("keep"));
    EXPECT_EQ(ReadWhole(folder + QStringLiteral("/outside")), QByteArray("evil"));
    // The planted link must be replaced by a regular file. Writing through it would have changed
    // the file outside.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
    EXPECT_EQ(ReadWhole(folder + QStringLiteral("/link")), QByteArray("through the link"));
    EXPECT_EQ(ReadWhole(folder + QStringLiteral("/old")), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/sub")).isDir());
    EXPECT_EQ(ReadWhole(folder + QStringLiteral("/a.txt")), QByteArray("second"));
    // System makes the listing include special files and broken links too. The folder above must
    // hold just the two entries made at the start.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{"outside", "private"}));
}

TEST(ExtractBlocks, RefusesBlocksOutsideTheTailAndAMissingFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray tail("0123456789");
    // The tail has 10 bytes, so offset 5 with size 6 ends at 11, one too far. The name ../bad is
    // refused here, not shortened to bad: reducing names is ParseTail's work, and ExtractBlocks
    // accepts only names that are already reduced.
    const std::vector<AttachedBlock> blocks = {{QStringLiteral("past"), 5, 6},
                                               {QStringLiteral("negative"), -1, 2},
                                               {QStringLiteral("../bad"), 0, 1},
                                               {QStringLiteral("ok"), 2, 3}};
    EXPECT_EQ(ExtractBlocks(tail, blocks, root.path()), QStringList{"ok"});
    EXPECT_EQ(ReadWhole(root.filePath(QStringLiteral("ok"))), QByteArray("234"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("past"))));
    // A missing folder is not an invitation to create one: no name is reported as written, and the
    // same holds for an empty path.
    EXPECT_TRUE(ExtractBlocks(tail, blocks, root.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(ExtractBlocks(tail, blocks, QString()).isEmpty());
}

// ---- Reading an executable --------------------------------------------------------------

class AttachedProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // The Runtime holds a plain pointer to `ui_`. Members are destroyed in reverse order, so
        // declaring `rt_` last keeps the pointer valid for as long as the Runtime exists.
        rt_.Ui = &ui_;
    }
    // Runs before the members are destroyed and also after a failed assertion, so a private folder
    // does not stay behind in the temporary folder.
    void TearDown() override { RemovePrivateTempFolder(rt_); }

    // A copy of this test program with `tail` after its image.
    QString Executable(const QByteArray& tail) {
        // The path is the same on each call, so a later call replaces the earlier file. The copy
        // is only read, never run.
        const QString path = root_.filePath(QStringLiteral("game"));
        WriteWhole(path, ReadWhole(QStringLiteral("/proc/self/exe")) + tail);
        return path;
    }

    QTemporaryDir root_;
    RecordingUserInterface ui_;
    Runtime rt_;
};

TEST_F(AttachedProgramTest, ExtractsIntoThePrivateFolderAndDeletesAfterwards) {
    const QByteArray tail = "INFO:" + Encoded(EncodeCp932(QStringLiteral("「あ」を表示\x04"))) +
                            Bytes("\0\0", 2) + Block("one.txt", "1") + Block("sub\\two.bin", "22");
    const QString text = ReadAttachedProgram(rt_, Executable(tail));
    EXPECT_EQ(text, QStringLiteral("「あ」を表示\r\n"));
    EXPECT_TRUE(ui_.shown.isEmpty());

    const QString folder = rt_.PrivateTempFolder;
    ASSERT_FALSE(folder.isEmpty());
    // The folder is removed later with all it holds, so it must not be the shared temporary folder
    // itself.
    EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(QDir::tempPath()));
    struct stat status {};
    // lstat does not follow links, so a link to a folder would fail the check. The mask 07777 also
    // covers the set-id and sticky bits, which must be clear.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(rt_.ExtractedFiles, (QStringList{"one.txt", "two.bin"}));
    EXPECT_EQ(ReadWhole(folder + QStringLiteral("/one.txt")), QByteArray("1"));
    EXPECT_EQ(ReadWhole(folder + QStringLiteral("/two.bin")), QByteArray("22"));
    // The title says what is going on while the files are written, then comes back.
    ASSERT_EQ(ui_.titles.size(), 2);
    EXPECT_EQ(ui_.titles.first(), QStringLiteral("ファイルを展開中 - Vornelia"));
    EXPECT_EQ(ui_.titles.last(), QStringLiteral("Vornelia"));

    // This file is not in ExtractedFiles, so DeleteExtractedFiles must leave it.
    // RemovePrivateTempFolder then takes the folder with whatever is still in it.
    WriteWhole(folder + QStringLiteral("/made-by-the-program"), "x");
    DeleteExtractedFiles(rt_);
    EXPECT_TRUE(rt_.ExtractedFiles.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/one.txt")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/two.bin")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/made-by-the-program")));
    DeleteExtractedFiles(rt_);  // twice is no error

    RemovePrivateTempFolder(rt_);
    EXPECT_TRUE(rt_.PrivateTempFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(AttachedProgramTest, NoTailRunsNothingAndExtractsNothing) {
    EXPECT_TRUE(ReadAttachedProgram(rt_, Executable(QByteArray())).isEmpty());
    // A marker with no digits behind it counts as an empty program. Neither case makes a private
    // folder or shows an error, unlike an image whose end cannot be found.
    EXPECT_TRUE(ReadAttachedProgram(rt_, Executable("INFO:")).isEmpty());
    EXPECT_TRUE(rt_.ExtractedFiles.isEmpty());
    EXPECT_TRUE(rt_.PrivateTempFolder.isEmpty());
    EXPECT_TRUE(ui_.shown.isEmpty());
}

TEST_F(AttachedProgramTest, AnUnreadableImageIsReported) {
    const QString script = root_.filePath(QStringLiteral("script"));
    // A tail marker alone is not enough: the file is neither PE nor ELF, so the place where a tail
    // would begin is unknown.
    WriteWhole(script, "#!/bin/sh\nINFO:" + Encoded("ab"));
    for (const QString& path : {script, root_.filePath(QStringLiteral("missing"))}) {
        // Both lists start empty for each path, so the count of one and first() refer to this path
        // alone.
        ui_.shown.clear();
        ui_.styles.clear();
        EXPECT_TRUE(ReadAttachedProgram(rt_, path).isEmpty());
        ASSERT_EQ(ui_.shown.size(), 1);
        EXPECT_TRUE(ui_.shown.first().startsWith(
            QStringLiteral("実行ファイルサイズの取得に失敗しました。\r\r添付されたファイルを展開で"
                           "きません。\r\n") +
            path))
            << ui_.shown.first().toStdString();
        // Only the four bits under 0xF0 are compared, and 16 is 0x10. The other bits of the style
        // are left open.
        EXPECT_EQ(ui_.styles.first() & 0xF0, 16);
    }
}

TEST_F(AttachedProgramTest, DeletionTouchesOnlyNamesInsideTheFolder) {
    const QString outside = root_.filePath(QStringLiteral("victim"));
    WriteWhole(outside, "keep");
    ASSERT_FALSE(EnsurePrivateTempFolder(rt_).isEmpty());
    const QString relative = QDir(rt_.PrivateTempFolder).relativeFilePath(outside);
    // Set by hand to bypass the name checks of extraction: a path that climbs out of the folder,
    // an absolute path and the parent itself. Deletion has to check the names again.
    rt_.ExtractedFiles = {relative, outside, QStringLiteral("..")};
    DeleteExtractedFiles(rt_);
    EXPECT_EQ(ReadWhole(outside), QByteArray("keep"));
}

TEST_F(AttachedProgramTest, ReadTailSeesTheOptionsWithoutExtracting) {
    const QString path = Executable("INFO:" + Encoded("a") + Bytes("\0\0", 2) + Block("f", "1") +
                                    "//VORNELIA:console/END/");
    // ReadTail gets no Runtime, so the options can be known before anything is written to disk.
    const std::optional<AttachedTail> tail = ReadTail(path);
    ASSERT_TRUE(tail.has_value());
    EXPECT_TRUE(tail->Console);
    EXPECT_EQ(tail->ProgramText, QStringLiteral("a"));
    ASSERT_EQ(tail->Blocks.size(), 1u);
    EXPECT_TRUE(rt_.PrivateTempFolder.isEmpty());
    EXPECT_FALSE(ReadTail(root_.filePath(QStringLiteral("missing"))).has_value());
}

// ---- Private folders and their locks ------------------------------------------------------

// TMPDIR pointed at a folder of the test's own while it lasts.
class TemporaryFolderScope {
  public:
    // The environment belongs to the whole process, so the old value is saved before the body
    // replaces it.
    explicit TemporaryFolderScope(const QString& folder) : saved_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderScope() {
        // qgetenv gives a null array for an unset variable and an empty, non-null one for a
        // variable set to nothing. The distinction restores each state as it was.
        if (saved_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved_);
    }
    // A copy would restore the variable a second time, when its own life ends.
    TemporaryFolderScope(const TemporaryFolderScope&) = delete;
    TemporaryFolderScope& operator=(const TemporaryFolderScope&) = delete;

  private:
    QByteArray saved_;
};

// Whether another holder could take the lock of `folder` now.
bool LockIsFree(const QString& folder) {
    // A fresh open gets its own open file description, and flock locks belong to that. The probe
    // therefore conflicts with a holder even inside this process, which fcntl record locks would
    // not do. A lock file that cannot be opened also counts as not free.
    const int fd = ::open(QFile::encodeName(folder + u'/' + kPrivateFolderLock).constData(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // LOCK_NB makes the call return at once when the lock is held. If it succeeds, the probe holds
    // the lock itself until the close that follows.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST_F(AttachedProgramTest, APrivateFolderIsLockedWhileItLasts) {
    // Ends with the test body, before TearDown. That still works because the Runtime keeps the
    // full path of the folder, and `root_` is deleted only afterwards.
    const TemporaryFolderScope scope(root_.path());
    const QString folder = EnsurePrivateTempFolder(rt_);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(root_.path() + u'/' + kPrivateFolderPrefix));
    EXPECT_FALSE(LockIsFree(folder));
    // A second runtime's folder has a lock of its own; neither lets go of the other's.
    Runtime other;
    const QString second = EnsurePrivateTempFolder(other);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_FALSE(LockIsFree(folder));
    EXPECT_FALSE(LockIsFree(second));
    // Both folders match the name pattern and lie in the folder searched, so their held locks are
    // what keeps them.
    EXPECT_EQ(RemoveStalePrivateFolders(root_.path()), 0);
    RemovePrivateTempFolder(other);
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(LockIsFree(folder));
    // No attached file may take the lock file's place.
    const QByteArray tail = "INFO:" + Encoded("a") + Bytes("\0\0", 2) +
                            Block(kPrivateFolderLock.toLatin1(), "x") + Block("f", "1");
    // Extraction replaces existing files, as the planted link and the old file above show. A
    // replaced lock file would be a new file that nobody has locked, and the folder would look
    // stale while still in use.
    const AttachedTail parsed = ParseTail(tail);
    EXPECT_EQ(ExtractBlocks(tail, parsed.Blocks, folder), QStringList{QStringLiteral("f")});
    EXPECT_FALSE(LockIsFree(folder));
}

// Only folders of dead runs go: named like ours, owned by us, mode 0700, with a lock file
// nobody holds. Nothing is followed through a link.
TEST_F(AttachedProgramTest, StaleFoldersOfDeadRunsAreRemovedAndNothingElse) {
    const QString temporary = root_.filePath(QStringLiteral("tmp"));
    const QString outside = root_.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(temporary) && QDir().mkpath(outside + QStringLiteral("/sub")));
    WriteWhole(outside + QStringLiteral("/keep"), "keep");
    // The two links planted below lead here, so code that followed them would find a lock file
    // that it could take.
    WriteWhole(outside + u'/' + kPrivateFolderLock, "");
    // Makes a folder with something nested in it, so that removal has to go down a level. The mode
    // is set explicitly because mkpath is subject to the umask. EXPECT is used because the lambda
    // returns a value, which ASSERT does not allow.
    auto plant = [&temporary](const char* name, int mode, bool lock) {
        const QString folder = temporary + u'/' + QLatin1String(name);
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/nested")));
        WriteWhole(folder + QStringLiteral("/nested/data"), "x");
        if (lock) WriteWhole(folder + u'/' + kPrivateFolderLock, "");
        ::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(mode));
        return folder;
    };
    // Meets every condition for removal: the prefix with six characters after it, mode 0700, and a
    // lock file that nobody holds.
    const QString dead = plant("vornelia-dead01", 0700, true);
    // Links inside a dead folder are removed, never followed.
    ASSERT_TRUE(QFile::link(outside, dead + QStringLiteral("/to-outside")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep"), dead + QStringLiteral("/to-keep")));
    // Each of these breaks one condition and meets the rest. The short one has five characters
    // after the prefix where mkdtemp fills in six.
    const QString kept[] = {
        plant("vornelia-nolock", 0700, false),  // a run between mkdtemp and its lock
        plant("vornelia-shared", 0755, true),   // not a folder we make
        plant("vornelia-short", 0700, true),    // not our name pattern
        plant("other-abcdef", 0700, true),
    };
    const QString linked = temporary + QStringLiteral("/vornelia-linked");
    ASSERT_TRUE(QFile::link(outside, linked));
    const QString lockLinked = plant("vornelia-lklink", 0700, false);
    ASSERT_TRUE(
        QFile::link(outside + u'/' + kPrivateFolderLock, lockLinked + u'/' + kPrivateFolderLock));
    const QString busy = plant("vornelia-busy01", 0700, true);
    // Stands for another live run. The descriptor has to stay open across the call, since closing
    // it gives up the lock.
    const int holder = ::open(QFile::encodeName(busy + u'/' + kPrivateFolderLock).constData(),
                              O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    // The result counts the folders removed, here the dead one alone.
    EXPECT_EQ(RemoveStalePrivateFolders(temporary), 1);
    EXPECT_FALSE(QFileInfo::exists(dead));
    for (const QString& folder : kept)
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/nested/data")))
            << folder.toStdString();
    // The link itself must still be there, not just the folder it points to.
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(lockLinked + QStringLiteral("/nested/data")));
    EXPECT_TRUE(QFileInfo::exists(busy + QStringLiteral("/nested/data")));
    EXPECT_EQ(ReadWhole(outside + QStringLiteral("/keep")), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/sub")));
    // Once its holder is gone, the busy folder is stale too.
    ::close(holder);
    // One again: the dead folder went in the first call, and the rest still fail their conditions.
    EXPECT_EQ(RemoveStalePrivateFolders(temporary), 1);
    EXPECT_FALSE(QFileInfo::exists(busy));
}

}  // namespace
}  // namespace vorn
