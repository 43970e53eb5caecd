/*
 * Checks how the arguments of a process become a decision about what to start. The helpers come
 * first: joining arguments into one line, recognising the runtime's names, turning file filters
 * into Qt's form and finding the executable. The rest feeds PlanStartup an executable's name and
 * its arguments and reads the returned plan, without starting anything. Two things steer most of
 * the results: whether the executable bears the runtime's own name or is a copy under another one,
 * and which program files exist in its folder. Those tests therefore work in a temporary folder of
 * their own.
 */
#include "startup/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "core/runtime.h"
#include "engine/process_runtime.h"
#include "vornelia/Vorn.h"

namespace vorn {
namespace {

// Arguments are joined by one space, and an argument gets quotes around it when it holds a space
// or a tab or is empty. Without the quotes an empty argument would vanish from the line. Quotes
// that are already part of an argument are left as they are and not escaped, as the last pair
// shows.
TEST(JoinCommandLine, QuotesArgumentsWithSpaces) {
    const std::pair<QStringList, QString> cases[] = {
        {{}, ""},
        {{"a.vorn"}, "a.vorn"},
        {{"/run", "a.vorn"}, "/run a.vorn"},
        {{"my file.vorn"}, "\"my file.vorn\""},
        {{"a", "b c", "d"}, "a \"b c\" d"},
        {{"tab\there"}, "\"tab\there\""},
        {{""}, "\"\""},
        {{"\"quoted\""}, "\"quoted\""},
    };
    for (const auto& [arguments, line] : cases)
        EXPECT_EQ(JoinCommandLine(arguments), line);
}

// The whole name has to match, ignoring case. A longer name such as vornelia2 or my-vornelia, or a
// shorter one such as vorne, belongs to a copy.
TEST(IsRuntimeName, KnowsBothNamesInAnyCase) {
    for (const char* name : {"vornelia", "VORNELIA", "Vornel", "vornel"})
        EXPECT_TRUE(IsRuntimeName(name)) << name;
    for (const char* name : {"game", "vornelia2", "vorne", "", "my-vornelia"})
        EXPECT_FALSE(IsRuntimeName(name)) << name;
}

// The input alternates descriptions and patterns, separated by |. "Text|*.txt;*.log|All|*.*"
// becomes two entries joined by ;; and the ; between patterns becomes a space. A | at the very end
// adds no empty entry, and an empty filter stays empty.
TEST(ToQtFilter, TurnsPairsIntoQtsForm) {
    const std::pair<QString, QString> cases[] = {
        {"Vorneliaファイル|*.vorn|", "Vorneliaファイル (*.vorn)"},
        {"Text|*.txt;*.log|All|*.*", "Text (*.txt *.log);;All (*.*)"},
        {"", ""},
    };
    for (const auto& [filter, qt] : cases)
        EXPECT_EQ(ToQtFilter(filter), qt);
}

// The path must stay that of the link and not be resolved to its target, because the base name
// decides later which program file is looked for.
TEST(LocateExecutable, KeepsTheNameItWasStartedBy) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString link = root.filePath(QStringLiteral("GAME.EXE"));
    // On Linux /proc/self/exe leads to the running test program, so the link points to a real
    // executable without a file having to be copied.
    ASSERT_EQ(::symlink("/proc/self/exe", QFile::encodeName(link).constData()), 0);
    const Executable executable = LocateExecutable(link);
    EXPECT_EQ(executable.Path, link);
    // The folder ends with a slash, so a file name can be appended directly.
    EXPECT_EQ(executable.Folder, root.path() + u'/');
    // The extension is dropped although it is in capitals, and the case of the name itself is
    // kept.
    EXPECT_EQ(executable.BaseName, QStringLiteral("GAME"));

    // Started through PATH.
    const QByteArray oldPath = qgetenv("PATH");
    // The temporary folder stands first in PATH, so the bare name in the next check, which has no
    // slash, can be found there.
    qputenv("PATH", QFile::encodeName(root.path() + QStringLiteral(":/usr/bin")));
    EXPECT_EQ(LocateExecutable(QStringLiteral("GAME.EXE")).Path, link);
    // The environment belongs to the whole process, so PATH must be put back for the tests that
    // follow. The check above is an EXPECT, which doesn't leave the test on failure, so this line
    // is still reached.
    qputenv("PATH", oldPath);
}

// What a copy hands its program: the start-up joins the arguments into one command line
// and gives it to the engine, which keeps it for コマンドライン.
TEST(JoinCommandLine, ReachesTheProgramThroughTheEngine) {
    const std::pair<QStringList, QString> cases[] = {
        {{}, ""},
        {{"x", "y"}, "x y"},
        {{"C:\\My Documents\\a.txt"}, "C:\\My Documents\\a.txt"},
        {{"--level", "3"}, "--level 3"},
    };
    // One engine serves all the pairs, so each call must replace the text left by the one before
    // it.
    vornelia::Vorn engine;
    for (const auto& [arguments, seen] : cases) {
        // The text goes in through the engine by name and is read back from the process-wide
        // runtime, which ties the two ends together.
        engine.GetSetInfo(QStringLiteral("コマンドライン"), JoinCommandLine(arguments));
        EXPECT_EQ(ProcessRuntime().CommandLineText, seen) << arguments.join(u' ').toStdString();
    }
}

// googletest builds a new fixture for each test, so files made by Touch in one test are not there
// in the next. That matters because an existing program file changes the plan for a copy.
class PlanStartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // Named and Touch append names straight to this, so the slash at the end is required.
        folder_ = root_.path() + u'/';
    }
    // Fills Path, Folder and BaseName in that order. No executable is created, so the plans are
    // tested with a path to a file that does not exist.
    Executable Named(const QString& baseName) const {
        return Executable{folder_ + baseName, folder_, baseName};
    }
    // Leaves an empty file in the folder and returns its full path. The file is closed when the
    // QFile goes out of scope, so PlanStartup finds it complete.
    QString Touch(const QString& name) {
        QFile file(folder_ + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }
    // Deletes the folder and the files in it when the fixture is destroyed.
    QTemporaryDir root_;
    QString folder_;
};

// The three files must exist before any plan is made, since the expected results depend on which
// names are found in the folder.
TEST_F(PlanStartupTest, ChoosesTheFormAndTheFile) {
    const QString spaced = Touch(QStringLiteral("my prog.vorn"));
    // Found by the copies named game and GAME, which gives them CopyFile. The copy named other has
    // no such file and gets CopyAttached, with its own path as the program file.
    const QString game = Touch(QStringLiteral("game.vorn"));
    const QString existing = Touch(QStringLiteral("a.vorn"));
    struct Case {
        const char* what;
        QString baseName;
        QStringList arguments;
        StartupForm form;
        QString file;
        QString commandLine;
        // Rows that leave this out expect a windowed start, so only the console rows name a mode.
        StartupMode mode = StartupMode::Windowed;
    };
    // The form says who claims the arguments. With a leading --console taken off, the runtime
    // treats the next word as the file and joins the rest, while a copy joins them all. "x
    // --console" therefore stays whole, as the option comes too late. In the row with the unquoted
    // name, splitting at the space yields a path ending in "my" and the word "prog.vorn". Both
    // must be put together again into the existing file, leaving an empty command line. A missing
    // first file is not skipped in favour of an existing one after it.
    const std::vector<Case> cases = {
        {"/run", "vornelia", {"/run", "x.vorn"}, StartupForm::RunSwitch, "x.vorn", ""},
        {"/RUN in any case",
         "vornelia",
         {"/RUN", "C:\\a.vorn"},
         StartupForm::RunSwitch,
         "C:\\a.vorn",
         ""},
        {"/run keeps the quotes",
         "vornelia",
         {"/Run", "a b.vorn"},
         StartupForm::RunSwitch,
         "\"a b.vorn\"",
         ""},
        {"/run in a copy", "game", {"/run", "x.vorn"}, StartupForm::RunSwitch, "x.vorn", ""},
        {"/run after --console",
         "game",
         {"--console", "/run", "x.vorn"},
         StartupForm::RunSwitch,
         "x.vorn",
         "",
         StartupMode::Console},
        {"/run alone is a file name", "vornelia", {"/run"}, StartupForm::Runtime, "/run", ""},
        {"own name", "vornelia", {existing}, StartupForm::Runtime, existing, ""},
        {"own name, other spelling", "VORNEL", {existing}, StartupForm::Runtime, existing, ""},
        {"quoted name with spaces", "vornelia", {spaced}, StartupForm::Runtime, spaced, ""},
        {"unquoted name with spaces", "vornelia", spaced.split(u' '), StartupForm::Runtime, spaced,
         ""},
        {"file and arguments",
         "vornelia",
         {existing, "one", "two words"},
         StartupForm::Runtime,
         existing,
         "one \"two words\""},
        {"missing file and more",
         "vornelia",
         {"/no/such.vorn", existing},
         StartupForm::Runtime,
         "/no/such.vorn",
         existing},
        {"console",
         "vornelia",
         {"--console", existing},
         StartupForm::Runtime,
         existing,
         "",
         StartupMode::Console},
        {"after --", "vornelia", {"--", "--odd.vorn"}, StartupForm::Runtime, "--odd.vorn", ""},
        {"no file", "vornelia", {}, StartupForm::ChooseFile, "", ""},
        {"no file, console",
         "vornelia",
         {"--console"},
         StartupForm::ChooseFile,
         "",
         "",
         StartupMode::Console},
        {"copy with its file",
         "game",
         {"one", "two words"},
         StartupForm::CopyFile,
         game,
         "one \"two words\""},
        {"copy in capitals finds the lower-case file", "GAME", {}, StartupForm::CopyFile, game, ""},
        {"copy with --console",
         "game",
         {"--console", "x"},
         StartupForm::CopyFile,
         game,
         "x",
         StartupMode::Console},
        {"copy keeps a later --console",
         "game",
         {"x", "--console"},
         StartupForm::CopyFile,
         game,
         "x --console"},
        {"copy keeps its own options",
         "game",
         {"--level", "3"},
         StartupForm::CopyFile,
         game,
         "--level 3"},
        {"--help after the file is the program's",
         "vornelia",
         {existing, "--help", "-h"},
         StartupForm::Runtime,
         existing,
         "--help -h"},
        {"--help after -- is a file name",
         "vornelia",
         {"--", "--help"},
         StartupForm::Runtime,
         "--help",
         ""},
        {"copy hands --help to its program",
         "game",
         {"--help"},
         StartupForm::CopyFile,
         game,
         "--help"},
        {"copy hands --version after --console to its program",
         "game",
         {"--console", "--version"},
         StartupForm::CopyFile,
         game,
         "--version",
         StartupMode::Console},
        {"copy without a file",
         "other",
         {"\"q\""},
         StartupForm::CopyAttached,
         folder_ + "other",
         "\"q\""},
    };
    for (const Case& c : cases) {
        const StartupPlan plan = PlanStartup(Named(c.baseName), c.arguments);
        // These are EXPECTs, so a wrong row is reported under its description and the remaining
        // rows still run.
        EXPECT_EQ(plan.Form, c.form) << c.what;
        EXPECT_EQ(plan.ProgramFile, c.file) << c.what;
        EXPECT_EQ(plan.CommandLine, c.commandLine) << c.what;
        EXPECT_EQ(plan.Mode, c.mode) << c.what;
        EXPECT_TRUE(plan.Error.isEmpty()) << c.what;
    }
}

// No program file is created in this test. That is why the copies named game end in CopyAttached
// here, although the same name gives CopyFile in the test above.
TEST_F(PlanStartupTest, ReadsThePackerAndItsMistakes) {
    // The words after the program file may be mixed: -o takes the next word as the output,
    // --console is taken out as a switch, and what remains are the data files in their order,
    // a.txt and b.txt.
    const StartupPlan pack = PlanStartup(
        Named("vornelia"), {"--pack", "p.vorn", "-o", "out", "a.txt", "--console", "b.txt"});
    EXPECT_EQ(pack.Form, StartupForm::Pack);
    EXPECT_EQ(pack.Pack.ProgramFile, QStringLiteral("p.vorn"));
    EXPECT_EQ(pack.Pack.Output, QStringLiteral("out"));
    EXPECT_EQ(pack.Pack.DataFiles, (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(pack.Pack.Console);
    EXPECT_FALSE(PlanStartup(Named("vornelia"), {"--pack", "p.vorn", "-o", "out"}).Pack.Console);
    // Only the runtime under its own name packs; a copy hands --pack to its program.
    EXPECT_EQ(PlanStartup(Named("game"), {"--pack", "p.vorn", "-o", "out"}).Form,
              StartupForm::CopyAttached);

    const StartupPlan serve = PlanStartup(Named("vornelia"), {"--serve", "x"});
    EXPECT_EQ(serve.Form, StartupForm::Serve);
    EXPECT_EQ(serve.ServeArguments, QStringList{"x"});

    const StartupPlan security = PlanStartup(Named("vornelia"), {"--security", "ask"});
    EXPECT_EQ(security.Form, StartupForm::Security);
    EXPECT_EQ(security.SecurityValue, QStringLiteral("ask"));
    // A copy hands --security to its program like every other word.
    EXPECT_EQ(PlanStartup(Named("game"), {"--security", "ask"}).Form, StartupForm::CopyAttached);

    const StartupPlan check = PlanStartup(Named("vornelia"), {"--check", "a b.vorn"});
    EXPECT_EQ(check.Form, StartupForm::Check);
    // The name is kept as given, without quotes despite its space, unlike the file after /run,
    // which is expected in quotes.
    EXPECT_EQ(check.ProgramFile, QStringLiteral("a b.vorn"));
    EXPECT_EQ(PlanStartup(Named("vornelia"), {"--lsp"}).Form, StartupForm::Lsp);
    // A copy under another name hands both to its program.
    EXPECT_EQ(PlanStartup(Named("game"), {"--check", "p.vorn"}).Form, StartupForm::CopyAttached);

    // The interactive mode always shows console boxes; a copy hands --repl to its program.
    for (const QStringList& arguments :
         {QStringList{"--repl"}, QStringList{"--console", "--repl"}}) {
        const StartupPlan repl = PlanStartup(Named("vornelia"), arguments);
        EXPECT_EQ(repl.Form, StartupForm::Repl) << arguments.join(u' ').toStdString();
        // Holds for both argument lists, so --repl sets the mode by itself and a --console before
        // it changes nothing.
        EXPECT_EQ(repl.Mode, StartupMode::Console);
    }
    EXPECT_EQ(PlanStartup(Named("game"), {"--repl"}).Form, StartupForm::CopyAttached);

    // The messages are compared in full, so rewording one in the program means changing it here
    // too. A near miss such as --consol is refused and not read as an abbreviation.
    const std::pair<QStringList, QString> mistakes[] = {
        {{"--security"}, "--security takes one of allow, ask, refuse, show"},
        {{"--security", "ask", "x.vorn"}, "--security takes one of allow, ask, refuse, show"},
        {{"--repl", "a.vorn"}, "--repl takes no program file"},
        {{"--consol"}, "unknown option --consol"},
        {{"-x", "a.vorn"}, "unknown option -x"},
        {{"--console", "--helpme"}, "unknown option --helpme"},
        {{"--pack"}, "no program file given to --pack"},
        {{"--pack", "p.vorn"}, "--pack needs -o OUTPUT"},
        {{"--pack", "p.vorn", "-o"}, "-o needs a file name"},
        {{"--pack", "p.vorn", "-o", "out", "--zip"}, "unknown option --zip"},
        {{"--check"}, "--check needs exactly one FILE"},
        {{"--check", "a.vorn", "b.vorn"}, "--check needs exactly one FILE"},
    };
    for (const auto& [arguments, error] : mistakes) {
        const StartupPlan plan = PlanStartup(Named("vornelia"), arguments);
        EXPECT_EQ(plan.Form, StartupForm::Invalid) << error.toStdString();
        EXPECT_EQ(plan.Error, error);
        // True for the four rows that begin with --pack and false for the others, so a caller can
        // tell a failed packing from other mistakes. Calling first() needs at least one argument,
        // so a row with an empty list must not be added.
        EXPECT_EQ(plan.PackAsked, arguments.first() == u"--pack") << error.toStdString();
    }
}

// Help and version are answered as soon as they are met among the leading options. Whatever
// follows is not examined: --bogus after --version brings no error, though an unknown option met
// first is a mistake.
TEST_F(PlanStartupTest, AnswersHelpAndVersionOnlyInFrontOfTheFile) {
    const std::pair<QStringList, StartupForm> cases[] = {
        {{"--help"}, StartupForm::Help},
        {{"-h"}, StartupForm::Help},
        {{"--console", "--help"}, StartupForm::Help},
        {{"--help", "a.vorn"}, StartupForm::Help},
        {{"--version"}, StartupForm::Version},
        {{"--console", "--version", "--bogus"}, StartupForm::Version},
    };
    for (const auto& [arguments, form] : cases) {
        const StartupPlan plan = PlanStartup(Named("vornelia"), arguments);
        EXPECT_EQ(plan.Form, form) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(plan.Error.isEmpty()) << arguments.join(u' ').toStdString();
    }
    // Under its own name in any spelling, but never in a copy.
    EXPECT_EQ(PlanStartup(Named("Vornel"), {"-h"}).Form, StartupForm::Help);
    // There is no other.vorn in the folder, hence CopyAttached. The next check makes sure that
    // --help is passed on to the program unchanged.
    EXPECT_EQ(PlanStartup(Named("other"), {"--help"}).Form, StartupForm::CopyAttached);
    EXPECT_EQ(PlanStartup(Named("other"), {"--help"}).CommandLine, QStringLiteral("--help"));
}

}  // namespace
}  // namespace vorn
