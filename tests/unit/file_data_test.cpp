// The file commands where a test must stand in for the desktop or the disk: the
// opener's retry in the current folder, the security setting in front of every write,
// a write that fails half way, and the name patterns of the list functions.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include "core/objects.h"
#include "core/runtime.h"
#include "engine/process_runtime.h"
#include "platform/file_store.h"
#include "platform/name_pattern.h"
#include "platform/process.h"
#include "platform/user_interface.h"
#include "recording_ui.h"
#include "vornelia/Vorn.h"

namespace vorn {
namespace {

using vornelia::SecurityPolicy;
using vornelia::Vorn;

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Every run here is untrusted (a key that is not today's): the host's policy decides.
class FileDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "file_data_test";
            static char* argv[] = {name, nullptr};
            application_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        ASSERT_TRUE(folder_.isValid());
        // Every question is answered No, as nobody can be asked.
        ui_.messageAnswer = kAnswerNo;
        engine_.SetUserInterface(&ui_);
        engine_.SetSecurityPolicy(SecurityPolicy::Allow);
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
    }
    void TearDown() override {
        SetDocumentOpener({});
        engine_.SetSecurityPolicy(SecurityPolicy::Stored);
        QDir::setCurrent(previousFolder_);
    }

    void Run(const QString& program) {
        ui_.Clear();
        engine_.Run(program, Vorn::CallerKey() + 1, QString(), false);
    }
    QString Path(const QString& name) const { return folder_.filePath(name); }

    std::unique_ptr<QCoreApplication> application_;
    QTemporaryDir folder_;
    QString previousFolder_;
    Vorn engine_;
    RecordingUi ui_;
};

TEST_F(FileDataTest, TheOpenerTriesTheCurrentFolderOnceAndReportsWhatItCannotFind) {
    struct Case {
        const char* what;
        QString name;
        std::vector<OpenOutcome> answers;  // one per call, the last one repeated
        QStringList expectedCalls;         // "%1" stands for the current folder
        bool reported;
    };
    const Case cases[] = {
        {"found at once",
         QStringLiteral("doc.txt"),
         {OpenOutcome::Opened},
         {QStringLiteral("doc.txt")},
         false},
        {"found in the current folder",
         QStringLiteral("doc.txt"),
         {OpenOutcome::NotFound, OpenOutcome::Opened},
         {QStringLiteral("doc.txt"), QStringLiteral("%1doc.txt")},
         false},
        {"not found at all",
         QStringLiteral("doc.txt"),
         {OpenOutcome::NotFound},
         {QStringLiteral("doc.txt"), QStringLiteral("%1doc.txt")},
         true},
        {"a drive is not tried twice",
         QStringLiteral("C:\\doc.txt"),
         {OpenOutcome::NotFound},
         {QStringLiteral("C:\\doc.txt")},
         true},
        {"other failures are not reported",
         QStringLiteral("doc.txt"),
         {OpenOutcome::Failed},
         {QStringLiteral("doc.txt")},
         false},
    };
    const QString current = QDir::currentPath() + u'/';
    for (const Case& c : cases) {
        QStringList calls;
        QStringList folders;
        SetDocumentOpener([&](const QString& name, const QString& currentFolder) {
            calls.append(name);
            folders.append(currentFolder);
            return c.answers[std::min<size_t>(calls.size(), c.answers.size()) - 1];
        });
        Run(QStringLiteral("「%1」を開け").arg(c.name));

        QStringList expected;
        for (const QString& call : c.expectedCalls)
            expected.append(QString(call).replace(QStringLiteral("%1"), current));
        EXPECT_EQ(calls, expected) << c.what;
        for (const QString& folder : folders)
            EXPECT_EQ(folder, current) << c.what;
        ASSERT_EQ(ui_.errors.size(), c.reported ? 1 : 0) << c.what;
        if (c.reported) {
            EXPECT_TRUE(ui_.errors[0].startsWith(c.name + QStringLiteral("が見つかりません。")))
                << c.what;
            EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("エラー番号201］"))) << c.what;
        }
    }
}

// The desktop's opener answers "not found" itself for a file that is not there (so the
// command can try again and report), without starting anything.
TEST_F(FileDataTest, TheDesktopOpenerKnowsAMissingFile) {
    const QString current = QDir::currentPath() + u'/';
    EXPECT_EQ(OpenWithDesktop(QStringLiteral("no_such_document.txt"), current),
              OpenOutcome::NotFound);
    EXPECT_EQ(OpenWithDesktop(QStringLiteral("C:\\no_such_folder\\no_such_document.txt"), current),
              OpenOutcome::NotFound);
    EXPECT_EQ(OpenWithDesktop(QString(), current), OpenOutcome::NotFound);
}

// Refused by the security setting, the file commands do nothing at all.
TEST_F(FileDataTest, RefusedFileCommandsLeaveNoTrace) {
    bool opened = false;
    SetDocumentOpener([&](const QString&, const QString&) {
        opened = true;
        return OpenOutcome::Opened;
    });
    const QString statements[] = {
        QStringLiteral("「x」を「saved.txt」へ保存"),
        QStringLiteral("「x」を「saved.txt」へＥＵＣで保存"),
        QStringLiteral("「x」を「saved.txt」へ追加保存"),
        QStringLiteral("「x」を「saved.txt」の１行目へ追加保存"),
        QStringLiteral("「saved.txt」を開け"),
    };
    for (SecurityPolicy policy : {SecurityPolicy::Refuse, SecurityPolicy::Ask}) {
        engine_.SetSecurityPolicy(policy);
        for (const QString& statement : statements) {
            Run(statement);
            EXPECT_FALSE(QFile::exists(Path(QStringLiteral("saved.txt"))))
                << statement.toStdString();
            EXPECT_EQ(ui_.messages.size(), policy == SecurityPolicy::Ask ? 1 : 0);
        }
    }
    EXPECT_FALSE(opened);

    Run(QStringLiteral("Ａ＝「[」＆スタートアップフォルダ＆「]」\r\nＡを表示"));
    ASSERT_EQ(ui_.messages.size(), 2) << ui_.messages.join(u'|').toStdString();
    EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("次の命令を実行しますか？")));
    EXPECT_TRUE(ui_.messages[0].endsWith(QStringLiteral("スタートアップフォルダ")));
    EXPECT_EQ(ui_.messages.value(1), QStringLiteral("[]"));

    engine_.SetSecurityPolicy(SecurityPolicy::Allow);
    Run(QStringLiteral("「x」を「saved.txt」へ保存"));
    EXPECT_EQ(Contents(Path(QStringLiteral("saved.txt"))), QByteArray("x\r\n"));
}

// An object system that knows one picture box and nothing else.
class OnePictureObject : public ObjectSystem {
  public:
    bool IsProperty(Runtime&, const QString&) override { return false; }
    void AssignProperty(Runtime&, const QString&, const QString&) override {}
    QString ReadProperty(Runtime&, const QString&) override { return kNotFound; }
    bool Exists(Runtime&, const QString& name) override { return name == QStringLiteral("絵1"); }
    bool HoldsPicture(Runtime& rt, const QString& name) override { return Exists(rt, name); }
    std::optional<bool> RunExtensionCommand(Runtime&, const QString&, const QString&,
                                            const QString&) override {
        return std::nullopt;
    }
    bool ApplyBrowserCommand(Runtime&) override { return false; }
    QString ShowWindow(Runtime&, const QString&, bool, bool) override { return {}; }
    void Reset(Runtime&) override {}
    void EndOfRun(Runtime&) override {}
};

// Saving a picture belongs to the graphics system: until it exists, the statement says
// so and writes nothing; a text is still saved as a text.
TEST_F(FileDataTest, SavingAPictureObjectIsNotAvailableYet) {
    Runtime& rt = ProcessRuntime();
    std::unique_ptr<ObjectSystem> previous =
        std::exchange(rt.ObjectModel, std::make_unique<OnePictureObject>());
    Run(QStringLiteral("絵1を「picture.png」へ保存\r\n「絵2」を「text.txt」へ保存"));
    rt.ObjectModel = std::move(previous);

    ASSERT_EQ(ui_.errors.size(), 1);
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("まだ使えません")));
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("絵1")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("picture.png"))));
    EXPECT_EQ(Contents(Path(QStringLiteral("text.txt"))), QByteArray("\x8A\x47"
                                                                     "2\r\n"));  // 絵 in CP932
}

// The disk takes a few bytes and then no more: the save fails, is reported with its
// number and name, and the file is as it was, with nothing left beside it.
TEST_F(FileDataTest, AFailedWriteKeepsTheOldFile) {
    const QString file = Path(QStringLiteral("kept.txt"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Run(
        QStringLiteral("Ａ＝「あ」\r\n１６回繰り返す\r\n　Ａ＝Ａ＆Ａ\r\n繰り返し終わり\r\nＡを「kep"
                       "t.txt」へ保存"));
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(ui_.errors.size(), 1);
    EXPECT_TRUE(ui_.errors[0].startsWith(QStringLiteral("ファイルへ保存できません。")));
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("kept.txt")));
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("エラー番号203］")));
    EXPECT_EQ(Contents(file), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
}

// Line mode on a file that is not there: the file is made with one line break, and the
// report says why nothing was replaced.
TEST_F(FileDataTest, ReplacingALineOfAMissingFileMakesTheFileAndReports) {
    Run(QStringLiteral("「x」を「new.txt」の２行目へ追加保存"));
    EXPECT_EQ(Contents(Path(QStringLiteral("new.txt"))), QByteArray("\r\n"));
    ASSERT_EQ(ui_.errors.size(), 1);
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("new.txt")));
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("エラー番号203］")));

    // And a line number below 1 replaces nothing.
    Run(QStringLiteral("「x」を「new.txt」の０行目へ追加保存"));
    EXPECT_EQ(Contents(Path(QStringLiteral("new.txt"))), QByteArray("\r\n"));
    EXPECT_EQ(ui_.errors.size(), 1);
}

// Reading stops at its bound, whether the file says its size or streams without end.
TEST(FileStoreTest, ReadingStopsAtItsBound) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("ten.txt"));
    {
        QFile ten(file);
        ASSERT_TRUE(ten.open(QIODevice::WriteOnly));
        ten.write("0123456789");
    }
    struct Case {
        QString path;
        qsizetype bound;
        FileFailure failure;
        qsizetype size;
    };
    const Case cases[] = {
        {file, 10, FileFailure::None, 10},
        {file, 9, FileFailure::TooLarge, 0},
        {QStringLiteral("/dev/zero"), 100000, FileFailure::TooLarge, 100001},
        {folder.path(), 100, FileFailure::IsFolder, 0},
        {folder.filePath(QStringLiteral("none.txt")), 100, FileFailure::NotFound, 0},
        {folder.filePath(QStringLiteral("none/x.txt")), 100, FileFailure::NotFound, 0},
        {QString(), 100, FileFailure::BadName, 0},
    };
    for (const Case& c : cases) {
        const FileContents contents = ReadWholeFile(c.path, c.bound);
        EXPECT_EQ(contents.failure, c.failure) << c.path.toStdString() << " " << c.bound;
        EXPECT_EQ(contents.bytes.size(), c.size) << c.path.toStdString() << " " << c.bound;
        EXPECT_EQ(contents.description.isEmpty(), c.failure == FileFailure::None);
    }
    EXPECT_EQ(ReadWholeFile(file, 10).bytes, QByteArray("0123456789"));
}

TEST(NamePatternTest, MatchesByTheLanguagesRules) {
    struct Case {
        const char* name;
        const char* pattern;
        std::optional<bool> full;
        std::optional<bool> starQuery;
    };
    const Case cases[] = {
        {"a.txt", "*.txt", true, true},
        {"a.txt", "*", true, true},
        {"", "*", true, true},
        {"a.txt", "?.txt", true, true},
        {"ab.txt", "?.txt", false, false},
        {"a.txt.bak", "*.txt", false, false},
        {"aaa", "*a*a", true, true},
        {"abcabd", "*abd", true, true},
        {"file7.dat", "file#.dat", true, false},
        {"filex.dat", "file#.dat", false, false},
        {"b.csv", "[a-c]*", true, false},
        {"d.csv", "[a-c]*", false, false},
        {"d.csv", "[!a-c]*", true, false},
        {"b.csv", "[!a-c]*", false, false},
        {"-x", "[-a]x", true, false},
        {"ax", "a[]x", true, false},
        {"a[x", "a[x", std::nullopt, true},
        {"ax", "[z-a]x", std::nullopt, false},
        {"日本語.txt", "日*.txt", true, true},
        {"x", "", false, false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(MatchesPattern(name, pattern, WildcardRules::Full), c.full)
            << c.name << " / " << c.pattern;
        EXPECT_EQ(MatchesPattern(name, pattern, WildcardRules::StarQuery), c.starQuery)
            << c.name << " / " << c.pattern << " (only * and ?)";
    }
}

}  // namespace
}  // namespace vorn
