// Running instances: of processes that register at the same moment exactly one finds
// none before it, whatever the order in which the kernel runs them.

#include "platform/instances.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

namespace vorn {
namespace {

// Sets XDG_RUNTIME_DIR for one scope and puts the old value back.
class RuntimeFolder {
  public:
    explicit RuntimeFolder(const QString& path) : saved_(qgetenv("XDG_RUNTIME_DIR")) {
        had_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeFolder() {
        if (had_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

  private:
    QByteArray saved_;
    bool had_ = false;
};

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (::pipe(ends) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
};

// Each child waits at `start`, registers, reports what it found on `results` and stays
// registered until `release` closes, so every later one can find it.
[[noreturn]] void RunChild(const Pipe& start, const Pipe& results, const Pipe& release) {
    ::close(start.write);
    ::close(results.read);
    ::close(release.write);
    char byte = 0;
    if (::read(start.read, &byte, 1) != 0) ::_exit(3);
    RegisterRunningInstance(QStringLiteral("/opt/race/program"));
    const char found = AnotherInstanceWasRunning() ? '1' : '0';
    if (::write(results.write, &found, 1) != 1) ::_exit(4);
    while (::read(release.read, &byte, 1) > 0) {
    }
    ::_exit(0);
}

TEST(RunningInstances, ExactlyOneOfThoseStartingTogetherFindsNone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const RuntimeFolder runtime(folder.path());
    constexpr int kInstances = 12;
    for (int round = 0; round < 5; ++round) {
        Pipe start, results, release;
        ASSERT_GE(start.read, 0);
        ASSERT_GE(results.read, 0);
        ASSERT_GE(release.read, 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kInstances; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) RunChild(start, results, release);
            children.push_back(child);
        }
        ::close(start.read);
        ::close(results.write);
        ::close(release.read);
        // Closing the start pipe lets them all go at once.
        ::close(start.write);
        int alone = 0;
        int found = 0;
        char answer = 0;
        // Exactly one answer each: they stay until released, so no end of file comes.
        for (int i = 0; i < kInstances && ::read(results.read, &answer, 1) == 1; ++i)
            (answer == '0' ? alone : found)++;
        ::close(results.read);
        ::close(release.write);
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(alone, 1) << "round " << round;
        EXPECT_EQ(found, kInstances - 1) << "round " << round;
    }
}

}  // namespace
}  // namespace vorn
