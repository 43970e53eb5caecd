// Reading program files of any kind: whole, once, and never past the bound.

#include "engine/program_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <optional>
#include <thread>

namespace vorn {
namespace {

class ProgramFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }
    // The file is closed on return, so its bytes are on hand for the read that follows.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = root_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir root_;
};

TEST_F(ProgramFileTest, FilesUpToTheBoundAreReadWholeAndLongerOnesRefused) {
    // The two result fields separate three outcomes: bytes present, refused for length, and
    // refused for another reason. An empty file counts as a success with zero bytes, which is why
    // bytes is optional and not merely empty on refusal.
    struct Case {
        const char* what;
        QString path;
        qint64 limit;
        bool regularOnly;
        std::optional<QByteArray> bytes;  // nothing: refused
        bool tooLarge;
    };
    // The limit itself is still allowed: with a bound of 3, "abc" is read and "abcd" is refused.
    // The /dev/zero row returns only if reading stops soon after the bound.
    const Case cases[] = {
        {"a file", Write(QStringLiteral("a"), "abc"), 3, false, QByteArray("abc"), false},
        {"an empty file", Write(QStringLiteral("e"), ""), 3, false, QByteArray(), false},
        {"one byte past the bound", Write(QStringLiteral("b"), "abcd"), 3, false, std::nullopt,
         true},
        {"a device that never ends", QStringLiteral("/dev/zero"), 1000, false, std::nullopt, true},
        {"an empty device", QStringLiteral("/dev/null"), 3, false, QByteArray(), false},
        {"a device where only files will do", QStringLiteral("/dev/null"), 3, true, std::nullopt,
         false},
        {"a folder", root_.path(), 3, false, std::nullopt, false},
        {"a missing file", root_.filePath(QStringLiteral("none")), 3, false, std::nullopt, false},
        {"no name", QString(), 3, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const FileBytes read = ReadBoundedFile(c.path, c.limit, c.regularOnly);
        EXPECT_EQ(read.bytes, c.bytes) << c.what;
        EXPECT_EQ(read.tooLarge, c.tooLarge) << c.what;
        // A reason is given exactly when there are no bytes, so callers can rely on either one to
        // detect a refusal.
        EXPECT_EQ(read.reason.isEmpty(), c.bytes.has_value()) << c.what;
        if (c.tooLarge) {
            EXPECT_EQ(read.reason, TooLargeReason(c.limit)) << c.what;
        }
    }
}

// A pipe says nothing of its length: it is read until it ends, or refused once it
// passes the bound while its writer goes on.
TEST_F(ProgramFileTest, PipesAreReadUntilTheyEndOrPassTheBound) {
    const QString fifo = root_.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* what;
        qint64 written;
        qint64 limit;
        bool refused;
    };
    // Even the shortest transfer is larger than the usual 65536-byte pipe buffer on Linux, so the
    // writer has to wait for the reader and the data arrives in several reads.
    const Case cases[] = {
        {"a short pipe", 100000, 200000, false},
        {"exactly the bound", 200000, 200000, false},
        {"past the bound", 200001, 200000, true},
        {"far past the bound", 5000000, 200000, true},
    };
    for (const Case& c : cases) {
        // Opening a pipe for writing waits for a reader, so the writer needs a thread of its own.
        // It may capture by reference because it is joined before the pass ends.
        std::thread writer([&fifo, &c] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
            if (fd < 0) return;
            const QByteArray piece(4096, 'x');
            for (qint64 left = c.written; left > 0;) {
                // The last piece is cut to what is left: for 200001 bytes, 48 full pieces make
                // 196608 and the final one is 3393.
                const ssize_t n =
                    ::write(fd, piece.constData(),
                            static_cast<size_t>(std::min<qint64>(left, piece.size())));
                if (n <= 0) break;  // the reader gave up: the pipe is broken
                left -= n;
            }
            ::close(fd);
        });
        ::signal(SIGPIPE, SIG_IGN);
        // The writer is held in its open until this call opens the reading end, so SIGPIPE is
        // already ignored when it first writes. A reader that stops early then makes write return
        // an error instead of ending the process.
        const FileBytes read = ReadBoundedFile(fifo, c.limit);
        // The join comes before the checks because a fatal one returns at once, and destroying a
        // thread that was not joined terminates the program.
        writer.join();
        EXPECT_EQ(read.tooLarge, c.refused) << c.what;
        if (!c.refused) {
            ASSERT_TRUE(read.bytes.has_value()) << c.what;
            EXPECT_EQ(read.bytes->size(), c.written) << c.what;
        }
    }
    ::signal(SIGPIPE, SIG_DFL);
}

}  // namespace
}  // namespace vorn
