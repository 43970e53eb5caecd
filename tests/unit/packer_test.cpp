/*
 * Real executables are packed into a temporary folder and then read back to see what they carry.
 * PackExecutable copies an image and appends a tail with the program text and the data files;
 * ReadTail parses that tail, and BlockData uses its offsets to fetch the attached bytes. The
 * success tests compare these parts with what was put in. The refusal tests walk tables of
 * requests and check the message together with the state of the disk afterwards. Each test has a
 * folder of its own, so fixed file names do not collide.
 */
#include "engine/packer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "engine/attached_program.h"

namespace vorn {
namespace {

class PackerTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so nothing is written under an
    // invalid folder path.
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }

    // The QFile is closed, and so flushed, when it goes out of scope. The returned path can
    // therefore be handed to the packer at once. Writing to an existing name replaces its content.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = root_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A block's data as the executable holds it (offsets count from the byte before the
    // image end, where the tail's reading begins).
    static QByteArray BlockData(const QString& executable, const AttachedBlock& block) {
        QFile file(executable);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const std::optional<qint64> end = FindImageEnd(file);
        // With an image end of 1000 and an offset of 5 the data starts at byte 1004, so offset 1
        // is the first byte after the image. The max keeps the base from going below zero when the
        // image end is 0.
        if (!end || !file.seek(std::max<qint64>(*end - 1, 0) + block.Offset)) return {};
        return file.read(block.Size);
    }

    QTemporaryDir root_;
};

TEST_F(PackerTest, TheCopyCarriesTheProgramAndItsFiles) {
    // Image is left unset here, which makes the running test program the image; the comparison
    // with /proc/self/exe below relies on that.
    PackRequest request;
    request.ProgramFile = Write(QStringLiteral("game.vorn"), "「こんにちは」を表示\n１を表示\n");
    // The second file holds a zero byte, a byte that is no text and marker-like words, so its
    // block has to be found by offset and size. The explicit length is needed because the array
    // would otherwise stop at the first zero; 15 also takes in the literal's closing zero (2 + 7 +
    // 5 + 1).
    request.DataFiles = {
        Write(QStringLiteral("データ.txt"), "first"),
        Write(QStringLiteral("picture.bin"), QByteArray("\0\xff//FILE:/END/", 15))};
    request.Output = root_.filePath(QStringLiteral("game"));
    request.Console = true;
    ASSERT_EQ(PackExecutable(request), std::nullopt);

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(request.Output).constData(), &status), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so the copy
    // must be executable for everyone and carry no special bit.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    const std::optional<AttachedTail> tail = ReadTail(request.Output);
    ASSERT_TRUE(tail.has_value());
    // The source was written with bare \n line ends; the tail gives them back as \r\n.
    EXPECT_EQ(tail->ProgramText, QStringLiteral("「こんにちは」を表示\r\n１を表示\r\n"));
    EXPECT_TRUE(tail->Console);
    // This has to be a fatal check, because the lines below index both blocks.
    ASSERT_EQ(tail->Blocks.size(), 2u);
    EXPECT_EQ(tail->Blocks[0].Name, QStringLiteral("データ.txt"));
    EXPECT_EQ(BlockData(request.Output, tail->Blocks[0]), QByteArray("first"));
    EXPECT_EQ(tail->Blocks[1].Name, QStringLiteral("picture.bin"));
    EXPECT_EQ(BlockData(request.Output, tail->Blocks[1]), QByteArray("\0\xff//FILE:/END/", 15));

    // The image is this program's, unchanged, and the tail follows it at once.
    const QByteArray self = Read(QStringLiteral("/proc/self/exe"));
    const QByteArray output = Read(request.Output);
    EXPECT_TRUE(output.startsWith(self));
    // The five bytes right after the image's length must open the tail; padding between the two
    // would show up here.
    EXPECT_EQ(output.mid(self.size(), 5), QByteArray("INFO:"));
}

TEST_F(PackerTest, PackingACopyReplacesItsTail) {
    PackRequest first;
    first.ProgramFile = Write(QStringLiteral("a.vorn"), "「a」を表示\n");
    first.DataFiles = {Write(QStringLiteral("old.txt"), "old")};
    first.Output = root_.filePath(QStringLiteral("first"));
    ASSERT_EQ(PackExecutable(first), std::nullopt);

    PackRequest second;
    // The image is itself a packed file. Its old tail has to be cut off first, or the new copy
    // would carry two of them.
    second.Image = first.Output;
    second.ProgramFile = Write(QStringLiteral("b.vorn"), "「b」を表示\n");
    second.Output = root_.filePath(QStringLiteral("second"));
    ASSERT_EQ(PackExecutable(second), std::nullopt);
    const std::optional<AttachedTail> tail = ReadTail(second.Output);
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->ProgramText, QStringLiteral("「b」を表示\r\n"));
    EXPECT_TRUE(tail->Blocks.empty());
    EXPECT_FALSE(tail->Console);
    // Both programs have the same length, so the second file is smaller because the attached
    // old.txt is gone. A tail added behind the old one would make it larger instead.
    EXPECT_LT(QFileInfo(second.Output).size(), QFileInfo(first.Output).size());
}

TEST_F(PackerTest, TextOutsideShiftJisTravelsAsUtf8) {
    PackRequest request;
    // The emoji has no Shift_JIS code, so the text would not survive a conversion to that
    // encoding. Getting it back whole shows that the other encoding was chosen and also recognised
    // on reading.
    request.ProgramFile = Write(QStringLiteral("emoji.vorn"), "「😀」を表示\n");
    request.Output = root_.filePath(QStringLiteral("emoji"));
    ASSERT_EQ(PackExecutable(request), std::nullopt);
    const std::optional<AttachedTail> tail = ReadTail(request.Output);
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->ProgramText, QStringLiteral("「😀」を表示\r\n"));
}

TEST_F(PackerTest, FailuresSayWhyAndWriteNothing) {
    const QString program = Write(QStringLiteral("p.vorn"), "「p」を表示\n");
    const QString data = Write(QStringLiteral("d.txt"), "d");
    // Nothing creates this file, so its existence after any row means that a failed request left
    // something behind.
    const QString output = root_.filePath(QStringLiteral("out"));
    const QString missingFolder = root_.filePath(QStringLiteral("no/such/out"));
    // Only the start of the message is compared, which leaves the reason after the path free to
    // vary.
    struct Case {
        const char* what;
        PackRequest request;
        QString start;
    };
    // The requests are filled by position: program, output, data files, console flag, image. A new
    // or moved member of PackRequest changes what these rows mean. The last row passes the
    // program's text file as the image, which is readable but no executable.
    const Case cases[] = {
        {"missing program",
         {root_.filePath(QStringLiteral("none.vorn")), output, {}, false},
         QStringLiteral("cannot read ") + root_.filePath(QStringLiteral("none.vorn"))},
        {"program is a folder",
         {root_.path(), output, {}, false},
         QStringLiteral("cannot read ") + root_.path()},
        {"missing data file",
         {program, output, {data, root_.filePath(QStringLiteral("gone"))}, false},
         QStringLiteral("cannot read ") + root_.filePath(QStringLiteral("gone"))},
        {"two data files of one name",
         {program, output, {data, data}, false},
         QStringLiteral("cannot attach ") + data},
        {"data file name with a comma",
         {program, output, {Write(QStringLiteral("a,b"), "x")}, false},
         QStringLiteral("cannot attach ")},
        {"output in a missing folder",
         {program, missingFolder, {data}, false},
         QStringLiteral("cannot write ") + missingFolder},
        {"image that is no executable",
         {program, output, {}, false, program},
         QStringLiteral("cannot read ") + program},
    };
    for (const Case& c : cases) {
        const std::optional<QString> error = PackExecutable(c.request);
        // The check is fatal because the next line dereferences the error.
        ASSERT_TRUE(error.has_value()) << c.what;
        EXPECT_TRUE(error->startsWith(c.start)) << c.what << ": " << error->toStdString();
        EXPECT_FALSE(QFileInfo::exists(output)) << c.what;
    }
}

// An output that is one of the inputs (by any path, through any link) is refused before
// anything is read or written; every input keeps its bytes.
TEST_F(PackerTest, AnOutputThatIsAnInputIsRefused) {
    const QString program = Write(QStringLiteral("p.vorn"), "「p」を表示\n");
    const QString data = Write(QStringLiteral("d.txt"), "d");
    // This text is deliberately no executable. An image like that is otherwise reported with
    // "cannot read", so getting "refusing to write" instead shows that the comparison of paths
    // comes before the image is examined.
    const QString image = Write(QStringLiteral("image"), "not an image");
    // The folder must exist, since the system resolves "sub/../p.vorn" by walking through it.
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("sub")));
    const QString programLink = root_.filePath(QStringLiteral("link.vorn"));
    ASSERT_TRUE(QFile::link(program, programLink));
    // A hard link is a second name for the same file and has no target to follow. Comparing
    // resolved paths cannot reveal it; the file's identity, its device and inode, has to be
    // compared.
    const QString dataHardLink = root_.filePath(QStringLiteral("hard.txt"));
    ASSERT_EQ(
        ::link(QFile::encodeName(data).constData(), QFile::encodeName(dataHardLink).constData()),
        0);
    struct Case {
        const char* what;
        QString output;
        const char* names;
    };
    const Case cases[] = {
        {"the program", program, "the program file"},
        {"the program by another path", root_.filePath(QStringLiteral("sub/../p.vorn")),
         "the program file"},
        {"a link to the program", programLink, "the program file"},
        {"a data file by another path", root_.filePath(QStringLiteral("sub/../d.txt")),
         "the data file"},
        {"a hard link to a data file", dataHardLink, "the data file"},
        {"the image", image, "the executable being copied"},
    };
    for (const Case& c : cases) {
        // Every row passes the same three inputs and differs in the output alone, so the words
        // expected in the message tell which input was recognised.
        const std::optional<QString> error =
            PackExecutable(PackRequest{program, c.output, {data}, false, image});
        ASSERT_TRUE(error.has_value()) << c.what;
        EXPECT_TRUE(error->startsWith(QStringLiteral("refusing to write ") + c.output))
            << c.what << ": " << error->toStdString();
        EXPECT_TRUE(error->contains(QLatin1String(c.names))) << c.what;
        EXPECT_EQ(Read(program), QByteArray("「p」を表示\n")) << c.what;
        EXPECT_EQ(Read(data), QByteArray("d")) << c.what;
        EXPECT_EQ(Read(image), QByteArray("not an image")) << c.what;
        // Replacing the output by a rename would leave the target's bytes alone yet turn the link
        // into a plain file, which the byte checks above would miss.
        EXPECT_TRUE(QFileInfo(programLink).isSymLink()) << c.what;
    }
}

// Only regular files are attached: a device or a named pipe would be attached empty or
// never end, and a pipe is not even opened (that would wait for a writer).
TEST_F(PackerTest, DataFilesThatAreNotRegularFilesAreRefusedByName) {
    const QString program = Write(QStringLiteral("p.vorn"), "「p」を表示\n");
    const QString output = root_.filePath(QStringLiteral("out"));
    const QString fifo = root_.filePath(QStringLiteral("fifo"));
    // No writer ever opens this pipe, so an attempt to open it for reading in the usual way would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("folder")));
    const QString folder = root_.filePath(QStringLiteral("folder"));
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {QStringLiteral("/dev/null"), "it is not a regular file"},
        {fifo, "it is not a regular file"},
        {folder, "it is a folder"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> error = PackExecutable(PackRequest{program, output, {c.path}});
        ASSERT_TRUE(error.has_value()) << c.path.toStdString();
        // The whole message is compared, since the reason is what separates a folder from the
        // other kinds. The two-argument form of arg fills both places in one pass, so a percent
        // sign in the path is not taken for a placeholder.
        EXPECT_EQ(*error,
                  QStringLiteral("cannot attach %1: %2").arg(c.path, QLatin1String(c.reason)));
        EXPECT_FALSE(QFileInfo::exists(output)) << c.path.toStdString();
    }
}

}  // namespace
}  // namespace vorn
