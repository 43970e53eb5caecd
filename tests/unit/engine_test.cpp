// The engine class through its public interface: stop and pause, error positions, the
// host's answers, trusted and untrusted runs, the editor service and the caller key.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/runtime.h"
#include "engine/caller_key.h"
#include "engine/engine_settings.h"
#include "engine/process_runtime.h"
#include "language/sentence.h"
#include "platform/user_interface.h"
#include "vornelia/Vorn.h"

namespace vorn {
namespace {

using vornelia::Vorn;

// Boxes recorded instead of shown; the error line is read while the error is "shown".
class RecordingUi : public UserInterface {
  public:
    explicit RecordingUi(Vorn& engine) : engine_(engine) {}

    // Answers at once with the value a test has set, so a run goes on without a user. The text and
    // the style are stored under the same index in their two lists.
    int ShowMessage(const QString& text, int style, const QString&) override {
        messages.append(text);
        messageStyles.push_back(style);
        return messageAnswer;
    }
    int ShowError(const QString& text, int style, const QString&) override {
        errors.append(text);
        errorStyles.push_back(style);
        // The line has to be asked for inside this call, because the engine moves on once the box
        // has been answered. Errors, styles and lines share one index.
        errorLines.push_back(engine_.GetErrLine());
        return errorAnswer;
    }
    std::optional<QString> AskText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    // Timers set by the tests fire only from here while a program waits. Without this pump a stop
    // planned for the middle of a wait would not arrive.
    void ProcessEvents() override { QCoreApplication::processEvents(); }

    QStringList messages;
    std::vector<int> messageStyles;
    QStringList errors;
    std::vector<int> errorStyles;
    std::vector<int32_t> errorLines;
    int messageAnswer = kAnswerOk;
    int errorAnswer = kAnswerOk;

  private:
    Vorn& engine_;
};

class RecordingHost : public vornelia::VornHost {
  public:
    void OnGetData(const QString& koumoku, QString& result) override {
        reads.append(koumoku);
        result = getAnswer;
    }
    void OnSetData(const QString& koumoku, const QString& setNormal, const QVariant& setNum,
                   const QString& setPlain, bool& notFound) override {
        // The value reaches the host in three forms, joined with bars into one string so that a
        // single comparison covers all of them.
        sets.append({koumoku, setNormal + u'|' + setNum.toString() + u'|' + setPlain});
        notFound = answerNotFound;
    }
    void OnRunCmd(const QString& doush, const QString& meish, bool& notFound) override {
        commands.append({doush, meish});
        notFound = answerNotFound;
    }

    QString getAnswer;
    // What the host reports for commands and for values: false means it dealt with the request,
    // true that it does not know it.
    bool answerNotFound = false;
    QList<std::pair<QString, QString>> commands;
    QList<std::pair<QString, QString>> sets;
    QStringList reads;
};

// A key that is not today's.
int32_t WrongKey() {
    return Vorn::CallerKey() + 1;
}

const QString kCrLf = QStringLiteral("\r\n");

// Gives each test its own engine, recorder and host. The state behind them is the one
// ProcessRuntime returns, shared by the whole process, so whatever a test changes there lasts
// until something resets it.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Timers need an application object, and Qt allows only one at a time. The static
        // arguments outlive it, as its references to them require.
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "engine_test";
            static char* argv[] = {name, nullptr};
            application_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        engine_.SetUserInterface(&ui_);
        engine_.SetHost(&host_);
        // The process's state outlives each test: start every one untrusted, with no
        // debugging host and the default settings.
        SetSettingReader({});
        // Zero does not pass as today's key, so this takes back any trust an earlier test gained.
        // The wrong key that Run passes by default would not do so by itself.
        engine_.GetSetInfo(QStringLiteral("チェック番号"), QStringLiteral("0"));
        engine_.GetSetInfo(QStringLiteral("高度エラーメッセージ"), QStringLiteral("0"));
        engine_.SetDebugObj(nullptr);
        engine_.SetObj(nullptr);
    }
    // Removes the reader a test installed, so its stored settings do not reach the next test.
    void TearDown() override { SetSettingReader({}); }

    // Runs with a key that is not today's unless a test passes the right one, so extra rights have
    // to be asked for explicitly. The last argument keeps the variables of the previous run.
    void Run(const QString& program, int32_t key = WrongKey(), bool preserve = false) {
        engine_.Run(program, key, QString(), preserve);
    }
    Runtime& rt() { return ProcessRuntime(); }

    // Declared first so that it is destroyed last, after the engine and the recorders.
    std::unique_ptr<QCoreApplication> application_;
    Vorn engine_;
    // Needs engine_ to be declared before it, since it is initialised with a reference to that
    // member.
    RecordingUi ui_{engine_};
    RecordingHost host_;
};

// The waits would last a day or for ever: only the stop can end them. A second stop a
// minute later keeps a wait that ignores the first from hanging the test, and tells.
TEST_F(EngineTest, StopDuringAWaitEndsTheRun) {
    for (const QString& wait : {QStringLiteral("８６４００を待て"), QStringLiteral("待機")}) {
        ui_.messages.clear();
        bool stoppedByTheGuard = false;
        // Fires while the program waits, when the recorder pumps events, so the stop arrives from
        // inside Run.
        QTimer::singleShot(50, [this] { engine_.DoStop(); });
        // A new guard for each round: it is destroyed when the round ends, so its minute cannot
        // run out during the next one.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this, &stoppedByTheGuard] {
            stoppedByTheGuard = true;
            engine_.DoStop();
        });
        guard.start(60000);
        Run(wait + kCrLf + QStringLiteral("「後」を表示"));
        EXPECT_FALSE(stoppedByTheGuard) << wait.toStdString();
        // Status 1 marks a run that was stopped. The line after the wait must not show its text.
        EXPECT_EQ(engine_.GetStatus(), 1) << wait.toStdString();
        EXPECT_TRUE(ui_.messages.isEmpty()) << wait.toStdString();
    }
}

// The first DoPause moves the status from 0 to 2 and the second moves it back. The host hears of
// the pause only, not of the return, hence one command for two calls.
TEST_F(EngineTest, PauseTogglesAndTellsTheHostOnce) {
    Run(QStringLiteral("「あ」を表示"));
    ASSERT_EQ(engine_.GetStatus(), 0);
    engine_.DoPause();
    EXPECT_EQ(engine_.GetStatus(), 2);
    engine_.DoPause();
    EXPECT_EQ(engine_.GetStatus(), 0);
    ASSERT_EQ(host_.commands.size(), 1);
    EXPECT_EQ(host_.commands[0].first, QStringLiteral("中断"));
    EXPECT_EQ(host_.commands[0].second, rt().ArgWo);
}

TEST_F(EngineTest, ErrorOnAProcedureLineReportsThatLineWhileShown) {
    // Line 1 the head, lines 2 … 19 plain statements, line 20 the failing one.
    QStringList lines{QStringLiteral("手順は　処理")};
    for (int i = 2; i <= 19; ++i)
        lines.append(QStringLiteral("Ａは、%1").arg(i));
    lines << QStringLiteral("ほげほげ") << QStringLiteral("終わり") << QStringLiteral("処理");
    Run(lines.join(kCrLf));

    ASSERT_EQ(ui_.errorLines.size(), 1u);
    EXPECT_EQ(ui_.errorLines[0], 20);
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("［20行目　エラー番号1］")));
    EXPECT_EQ(engine_.GetErrWord(), QStringLiteral("ほげほげ"));
}

TEST_F(EngineTest, CancelInTheErrorBoxEndsTheRunWithStatusThree) {
    // Cancel ends the run at the first error with status 3. With OK, the recorder's default, the
    // run goes on to the next line.
    ui_.errorAnswer = kAnswerCancel;
    Run(QStringLiteral("ほげ") + kCrLf + QStringLiteral("「後」を表示"));
    EXPECT_EQ(engine_.GetStatus(), 3);
    EXPECT_TRUE(ui_.messages.isEmpty());
}

TEST_F(EngineTest, TheHostsAnswerSteersStatementsForTheCaller) {
    struct Case {
        const char* what;
        // Without a host, nobody can say that the command is unknown.
        bool withHost;
        bool notFound;
        // Whether the engine goes on to its own command lookup, which does not know 実行 and reports
        // it.
        bool unknownCommandReported;
    };
    const Case cases[] = {
        {"host handles it", true, false, false},
        {"host does not know it: the normal lookup of 実行 follows", true, true, true},
        {"no host: the request counts as done", false, false, false},
    };
    for (const Case& c : cases) {
        host_.commands.clear();
        host_.answerNotFound = c.notFound;
        ui_.errors.clear();
        engine_.SetHost(c.withHost ? &host_ : nullptr);
        Run(QStringLiteral("呼び出し元の保存を実行"));
        if (c.withHost) {
            ASSERT_EQ(host_.commands.size(), 1) << c.what;
            // The prefix 呼び出し元の is removed: the host gets the command 実行 and the object 保存
            // separately.
            EXPECT_EQ(host_.commands[0],
                      std::make_pair(QStringLiteral("実行"), QStringLiteral("保存")))
                << c.what;
        }
        ASSERT_EQ(ui_.errors.size(), c.unknownCommandReported ? 1 : 0) << c.what;
        if (c.unknownCommandReported) {
            EXPECT_TRUE(ui_.errors[0].startsWith(QStringLiteral("知らない命令です。"))) << c.what;
            EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("\r\n実行\r\n"))) << c.what;
        }
    }
}

TEST_F(EngineTest, GuardedCommandsOfUntrustedRunsGoThroughTheSecuritySetting) {
    // 呼び出せ is guarded; when it may run, the missing library reports message 601.
    const QString program = QStringLiteral("vorn_no_such_library.dllのfで呼び出せ");
    struct Case {
        const char* what;
        // No value means the setting is absent, which is not the same as an empty text.
        std::optional<QString> stored;
        bool rightKey;
        int expectedError;  // 0: none
        bool asked;
    };
    // The order of the rows matters. The run with the right key makes the process trusted, and the
    // last row shows that a later run with a wrong key keeps that, even though the setting is 0.
    const Case cases[] = {
        {"refused", QStringLiteral("0"), false, 99, false},
        {"allowed when the setting is missing", std::nullopt, false, 601, false},
        {"allowed by another value", QStringLiteral("2"), false, 601, false},
        {"asked, the answer is no", QStringLiteral("1"), false, 0, true},
        {"trusted with the right key", QStringLiteral("0"), true, 601, false},
        {"still trusted on the next run", QStringLiteral("0"), false, 601, false},
    };
    for (const Case& c : cases) {
        // The reader gets its own copy, because it stays installed after this round of the loop
        // has ended.
        const std::optional<QString> stored = c.stored;
        SetSettingReader([stored](const QString& key) -> std::optional<QString> {
            return key == kSecuritySettingKey ? stored : std::nullopt;
        });
        ui_.errors.clear();
        ui_.messages.clear();
        // Set for each row but used only where the engine asks. A No skips the command without
        // reporting an error.
        ui_.messageAnswer = kAnswerNo;
        Run(program, c.rightKey ? Vorn::CallerKey() : WrongKey());

        // Error 601 shows that the command got past the guard, 99 that it was refused. No error
        // together with one question means the user declined.
        ASSERT_EQ(ui_.errors.size(), c.expectedError ? 1 : 0) << c.what;
        if (c.expectedError) {
            EXPECT_TRUE(
                ui_.errors[0].contains(QStringLiteral("エラー番号%1］").arg(c.expectedError)))
                << c.what;
        }
        // A refusal quotes the statement, so the user can see what was blocked.
        if (c.expectedError == 99) {
            EXPECT_TRUE(ui_.errors[0].contains(program)) << c.what;
        }
        ASSERT_EQ(ui_.messages.size(), c.asked ? 1 : 0) << c.what;
        if (c.asked) {
            EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("次の命令を実行しますか？")))
                << c.what;
        }
    }
}

// A policy chosen by the host stands in for the stored setting, for runs and for single
// statements, and a statement's policy ends with it.
TEST_F(EngineTest, TheHostsSecurityPolicyStandsInForTheStoredSetting) {
    const QString statement = QStringLiteral("vorn_no_such_library.dllのfで呼び出せ");
    // The stored value 2 lets everything through, so any refusal or question below can only come
    // from the policy.
    SetSettingReader([](const QString& key) -> std::optional<QString> {
        return key == kSecuritySettingKey ? std::optional<QString>(QStringLiteral("2"))
                                          : std::nullopt;
    });
    struct Case {
        const char* what;
        vornelia::SecurityPolicy policy;
        bool statementOnly;
        int expectedError;  // 0: none
        bool asked;
    };
    using vornelia::SecurityPolicy;
    const Case cases[] = {
        {"refuse", SecurityPolicy::Refuse, false, 99, false},
        {"ask, the answer is no", SecurityPolicy::Ask, false, 0, true},
        {"allow", SecurityPolicy::Allow, false, 601, false},
        {"the stored setting allows", SecurityPolicy::Stored, false, 601, false},
        {"refuse for a statement", SecurityPolicy::Refuse, true, 99, false},
        {"ask for a statement", SecurityPolicy::Ask, true, 0, true},
    };
    for (const Case& c : cases) {
        ui_.errors.clear();
        ui_.messages.clear();
        ui_.messageAnswer = kAnswerNo;
        engine_.SetSecurityPolicy(c.policy);
        if (c.statementOnly) {
            // The empty run sets up a fresh state first, because RunComnd works in whatever state
            // the last run left.
            Run(QString());
            const int32_t before = rt().SecurityEnabled;
            engine_.RunComnd(statement);
            // The policy applies while the statement runs, and afterwards the runtime's own value
            // has to be back.
            EXPECT_EQ(rt().SecurityEnabled, before) << c.what;
        } else {
            Run(statement);
        }
        ASSERT_EQ(ui_.errors.size(), c.expectedError ? 1 : 0) << c.what;
        if (c.expectedError) {
            EXPECT_TRUE(
                ui_.errors[0].contains(QStringLiteral("エラー番号%1］").arg(c.expectedError)))
                << c.what;
        }
        EXPECT_EQ(ui_.messages.size(), c.asked ? 1 : 0) << c.what;
    }
    engine_.SetSecurityPolicy(SecurityPolicy::Stored);
}

// A host's bound on the statements of a run stops it as DoStop does, even in a loop
// that never waits.
TEST_F(EngineTest, AStatementBudgetStopsARunThatNeverEnds) {
    rt().StatementBudget = 50;
    Run(QStringLiteral("Ｎ＝０") + kCrLf + QStringLiteral("永遠に繰り返") + kCrLf +
        QStringLiteral("　　Ｎ＝Ｎ＋１") + kCrLf + QStringLiteral("繰り返し終わり") + kCrLf +
        QStringLiteral("「after」を表示"));
    // The budget is counted down to zero and stays there after the run.
    EXPECT_EQ(rt().StatementBudget, 0);
    EXPECT_TRUE(ui_.messages.isEmpty());
    // The loop's own lines use up the budget as well as the addition, so N stays below 50. The
    // lower bound shows that the loop really ran before the stop.
    const int count = engine_.GetSetInfo(QStringLiteral("変数"), QStringLiteral("Ｎ")).toInt();
    EXPECT_GT(count, 10);
    EXPECT_LT(count, 50);
}

// Error reports the user saw are counted (the console's exit status); those an error
// procedure takes and those after エラーは　続ける are not.
TEST_F(EngineTest, ShownErrorReportsAreCounted) {
    struct Case {
        const char* what;
        QString program;
        int counted;
    };
    const Case cases[] = {
        {"shown", QStringLiteral("ほげ") + kCrLf + QStringLiteral("ふが"), 2},
        {"after 続ける", QStringLiteral("エラーは　続ける") + kCrLf + QStringLiteral("ほげ"), 0},
        {"taken by a procedure",
         QStringLiteral("エラーは　処理") + kCrLf + QStringLiteral("ほげ") + kCrLf +
             QStringLiteral("手順は　処理") + kCrLf + QStringLiteral("終わり"),
         0},
        {"ignored", QStringLiteral("エラーは　無視") + kCrLf + QStringLiteral("ほげ"), 0},
    };
    for (const Case& c : cases) {
        // The counter keeps growing from run to run, so each case is measured against its value
        // just before.
        const int32_t before = rt().FailingErrorReports;
        Run(c.program);
        EXPECT_EQ(rt().FailingErrorReports - before, c.counted) << c.what;
    }
}

TEST_F(EngineTest, RunFileReadsTheFileAndAMissingOneRunsNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("program.vorn"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lines end in LF alone, so both texts appearing also shows that a file's line ends are
    // understood.
    file.write(QStringLiteral("「一」を表示\n「二」を表示\n").toUtf8());
    file.close();

    engine_.RunFile(path, WrongKey(), false);
    EXPECT_EQ(ui_.messages, QStringList({QStringLiteral("一"), QStringLiteral("二")}));
    EXPECT_EQ(rt().ProgramPath, path);

    ui_.messages.clear();
    // A missing file is passed over quietly: no box appears and the status is 0.
    engine_.RunFile(folder.filePath(QStringLiteral("missing.vorn")), WrongKey(), false);
    EXPECT_TRUE(ui_.messages.isEmpty());
    EXPECT_TRUE(ui_.errors.isEmpty());
    EXPECT_EQ(engine_.GetStatus(), 0);
}

TEST_F(EngineTest, KeepStateKeepsTheVariablesOfThePreviousRun) {
    // The second run assigns nothing itself, so the 7 it shows can only come from the first.
    Run(QStringLiteral("Ａは、7"));
    Run(QStringLiteral("Ａを表示"), WrongKey(), true);
    EXPECT_EQ(ui_.messages, QStringList{QStringLiteral("7")});
}

// Every line of a run that keeps the state runs, whether the previous run ran to its
// last line or ended with 終了.
TEST_F(EngineTest, KeepStateRunsWalkEveryLine) {
    for (const QString& previous : {QStringLiteral("Ａは、1"), QStringLiteral("Ａは、1\r\n終了")}) {
        SCOPED_TRACE(previous.toStdString());
        ui_.messages.clear();
        Run(previous);
        // The second run has to start at its own first line. If the old position were kept, the
        // first 表示 would be skipped and "1" would be missing from the messages.
        Run(QStringLiteral("Ａを表示\r\nＡは、2\r\nＡを表示"), WrongKey(), true);
        EXPECT_EQ(ui_.messages, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        EXPECT_EQ(engine_.GetStatus(), 0);
    }
}

TEST_F(EngineTest, RunComndExecutesOneStatementInTheLiveState) {
    Run(QStringLiteral("Ａは、２"));
    // The statement sees the variable of the finished run: ２ + １ shows 3.
    engine_.RunComnd(QStringLiteral("Ａ＋１を表示"));
    EXPECT_EQ(ui_.messages, QStringList{QStringLiteral("3")});
}

// 報告 hands the evaluated text to the host as a command; without a host it does not
// even evaluate the text (no procedure it names runs).
TEST_F(EngineTest, ReportGoesToTheHostOnly) {
    Run(QStringLiteral("Ａは、５\r\n「値は」＆Ａを報告\r\n「済み」を表示"));
    ASSERT_EQ(host_.commands.size(), 1);
    // The text joins the value as it was assigned, so the full-width ５ arrives unchanged.
    EXPECT_EQ(host_.commands[0], std::make_pair(QStringLiteral("報告"), QStringLiteral("値は５")));
    EXPECT_EQ(ui_.messages, QStringList{QStringLiteral("済み")});

    engine_.SetHost(nullptr);
    ui_.messages.clear();
    // Evaluating 印 would call the procedure and show its message, so that message staying away
    // proves the text was not evaluated.
    Run(QStringLiteral(
        "手順は　印\r\n「印が動いた」を表示\r\n終わり\r\n印を報告\r\n「済み」を表示"));
    EXPECT_EQ(ui_.messages, QStringList{QStringLiteral("済み")});
    // Still the one command from the first run: the detached host heard nothing of the second.
    EXPECT_EQ(host_.commands.size(), 1);
}

// 日本語処理 runs its text as a new run that is not trusted, even from a trusted run, and
// the trust does not come back for what the text leaves behind.
TEST_F(EngineTest, TextsRunByAProgramAreNotTrusted) {
    SetSettingReader([](const QString& key) -> std::optional<QString> {
        return key == kSecuritySettingKey ? std::optional<QString>(QStringLiteral("0"))
                                          : std::nullopt;
    });
    const QString guarded = QStringLiteral("vorn_no_such_library.dllのfで呼び出せ");
    // The outer run has the right key and would pass the guard itself, so error 99 can only come
    // from the inner text. The line after it does not run either: control does not return to the
    // outer program.
    Run(QStringLiteral("「%1」を日本語処理\r\n「戻った」を表示").arg(guarded), Vorn::CallerKey());
    ASSERT_EQ(ui_.errors.size(), 1);
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("エラー番号99］")))
        << ui_.errors[0].toStdString();
    EXPECT_TRUE(ui_.messages.isEmpty());
    EXPECT_EQ(rt().TrustedRun, 0);
}

// Flag 0 reads a value from the host, and the answer "True" comes back as "{no}". Flags 1 and 2
// hand something over and return "True" if the host dealt with it and "False" if it did not. An
// unknown flag such as 7 gives an empty text.
TEST_F(EngineTest, CallBackFlagsReachTheHost) {
    struct Case {
        int16_t flag;
        QString getAnswer;
        bool notFound;
        QString answer;
    };
    const Case cases[] = {
        {0, QStringLiteral("値"), false, QStringLiteral("値")},
        {0, QStringLiteral("True"), false, QStringLiteral("{no}")},
        {1, QString(), false, QStringLiteral("True")},
        {1, QString(), true, QStringLiteral("False")},
        {2, QString(), false, QStringLiteral("True")},
        {2, QString(), true, QStringLiteral("False")},
        {7, QString(), false, QString()},
    };
    for (const Case& c : cases) {
        host_.getAnswer = c.getAnswer;
        host_.answerNotFound = c.notFound;
        EXPECT_EQ(engine_.xCallBack(c.flag, QStringLiteral("項目"), QStringLiteral("１＋２")),
                  c.answer)
            << c.flag;
    }
    ASSERT_FALSE(host_.sets.isEmpty());
    // １＋２ reaches the host evaluated as text, evaluated as a number, and as it was written.
    EXPECT_EQ(host_.sets[0], std::make_pair(QStringLiteral("項目"), QStringLiteral("3|3|１＋２")));
}

TEST_F(EngineTest, ADebuggingHostShowsErrorsItselfInHostDialogMode) {
    QObject debugger;
    engine_.SetDebugObj(&debugger);
    EXPECT_EQ(rt().DebugHost, kTrue);
    engine_.GetSetInfo(QStringLiteral("高度エラーメッセージ"), QStringLiteral("1"));
    // With a debugging host and host dialogs switched on, the engine sends the error text as a
    // command named エラー and then reads the user's choice back under the same name. The 2 counts as
    // Cancel, so the run ends with status 3.
    host_.getAnswer = QStringLiteral("2");  // the host's Cancel
    Run(QStringLiteral("ほげ") + kCrLf + QStringLiteral("「後」を表示"));

    EXPECT_TRUE(ui_.errors.isEmpty());
    ASSERT_FALSE(host_.commands.isEmpty());
    EXPECT_EQ(host_.commands[0].first, QStringLiteral("エラー"));
    EXPECT_TRUE(host_.commands[0].second.startsWith(QStringLiteral("知らない命令です。")));
    EXPECT_EQ(host_.reads, QStringList{QStringLiteral("エラー")});
    EXPECT_EQ(engine_.GetStatus(), 3);
    EXPECT_TRUE(ui_.messages.isEmpty());

    // The debugger is a local object, so the engine has to let go of it before the test returns.
    engine_.SetDebugObj(nullptr);
    EXPECT_EQ(rt().DebugHost, kFalse);
}

TEST_F(EngineTest, HostFormModeFollowsSetObj) {
    QObject form;
    engine_.SetObj(&form);
    EXPECT_EQ(rt().HostFormMode, kTrue);
    // The form also becomes the current window. Passing null afterwards switches the mode off
    // again, before the local object is gone.
    EXPECT_EQ(rt().CurrentWindow.data(), &form);
    engine_.SetObj(nullptr);
    EXPECT_EQ(rt().HostFormMode, kFalse);
}

TEST_F(EngineTest, StopLinesAreKept) {
    engine_.SetStopLine({0, -1, 0});
    // Zero, a negative number and a repeated value all stay in their places; the list is neither
    // sorted nor reduced.
    EXPECT_EQ(rt().StopLines, QList<int16_t>({0, -1, 0}));
}

TEST_F(EngineTest, GetSetInfoAnswers) {
    Run(QStringLiteral("Ａは、２"));
    // These fields are filled by hand, as if the statement had just been parsed, because 引数２ reads
    // them from the live state.
    rt().ArgWo = QStringLiteral("呼び出し元の保存");
    rt().CommandWord = QStringLiteral("実行");
    struct Case {
        QString kind;
        QString content;
        QVariant expected;
    };
    // 分割 splits at の but not inside quotes, so 「Ｂの」 stays whole. Red is 255, with red in the
    // lowest byte. Object kinds give an invalid value because no objects exist, and so does a kind
    // the engine does not know.
    const Case cases[] = {
        {QStringLiteral("変数"), QStringLiteral("Ａ＋1"), QStringLiteral("3")},
        {QStringLiteral("引数２"), QString(), QStringLiteral("保存\t実行")},
        {QStringLiteral("分割"), QStringLiteral("Ａの「Ｂの」のＣ"),
         QStringLiteral("Ａ\t「Ｂの」\tＣ")},
        {QStringLiteral("色"), QStringLiteral("赤"), QVariant(qint32(255))},
        {QStringLiteral("チェック"), QString(), QVariant(true)},
        {QStringLiteral("オブジェクト"), QStringLiteral("ボタン1"), QVariant()},
        {QStringLiteral("オブジェクトの設定"), QStringLiteral("ボタン1の文字"), QVariant()},
        {QStringLiteral("イベント処理"), QStringLiteral("1"), QVariant()},
        {QStringLiteral("知らない種類"), QStringLiteral("x"), QVariant()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine_.GetSetInfo(c.kind, c.content), c.expected) << c.kind.toStdString();
    }

    const QString version = engine_.GetSetInfo(QStringLiteral("バージョン"), QString()).toString();
    EXPECT_TRUE(version.startsWith(QStringLiteral("0.88."))) << version.toStdString();
    // The prefix is five characters long; what follows it has to read as a positive whole number.
    EXPECT_GT(version.mid(5).toInt(), 0) << version.toStdString();

    // The parser marks に as へ.
    ParseSentence(rt(), QStringLiteral("ＡをＢに送れ"));
    EXPECT_EQ(engine_.GetSetInfo(QStringLiteral("引数"), QStringLiteral("を\tへ")),
              QVariant(QStringLiteral("Ａ\tＢ")));

    // Values keep their digits as written; the escaped comma of an element stays.
    EXPECT_EQ(engine_.GetSetInfo(QStringLiteral("カンマ"), QStringLiteral("１，「x,y」")),
              QVariant(QStringLiteral("１\u0001x,y")));
}

TEST_F(EngineTest, AProcedureRunsFromTheHostWhileTheProgramWaits) {
    // A valid starting value, so that an invalid answer at the end proves the call was made and
    // returned nothing.
    QVariant answer = QStringLiteral("unset");
    // Fires while the program stands by, so the procedure runs nested inside the waiting run. The
    // stop after it is needed because 待機 does not end by itself.
    QTimer::singleShot(50, [this, &answer] {
        answer = engine_.GetSetInfo(QStringLiteral("手順"), QStringLiteral("挨拶"));
        engine_.DoStop();
    });
    Run(QStringLiteral("手順は　挨拶") + kCrLf + QStringLiteral("「やあ」を表示") + kCrLf +
        QStringLiteral("終わり") + kCrLf + QStringLiteral("待機"));
    EXPECT_FALSE(answer.isValid());
    EXPECT_EQ(ui_.messages, QStringList{QStringLiteral("やあ")});
}

TEST_F(EngineTest, GetSetInfoChangesState) {
    struct Case {
        QString kind;
        QString content;
        // A pointer to a member lets one table check different flags of the same runtime.
        int16_t Runtime::*flag;
        int16_t expected;
    };
    const QString key = QString::number(Vorn::CallerKey());
    // "1", "-1" and "True" are all stored as kTrue. Each row that expects kFalse follows one that
    // set the same flag, so it shows a real change and not just the starting value.
    const Case cases[] = {
        {QStringLiteral("状態"), QStringLiteral("1"), &Runtime::StopRequested, kTrue},
        {QStringLiteral("状態"), QStringLiteral("0"), &Runtime::StopRequested, kFalse},
        {QStringLiteral("状態"), QStringLiteral("True"), &Runtime::StopRequested, kTrue},
        {QStringLiteral("高度エラーメッセージ"), QStringLiteral("-1"), &Runtime::HostErrorDialog,
         kTrue},
        {QStringLiteral("高度エラーメッセージ"), QStringLiteral("0"), &Runtime::HostErrorDialog,
         kFalse},
        {QStringLiteral("チェック番号"), key, &Runtime::TrustedRun, kTrue},
        {QStringLiteral("チェック番号"), QStringLiteral("12"), &Runtime::TrustedRun, kFalse},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(engine_.GetSetInfo(c.kind, c.content).isValid());
        EXPECT_EQ(rt().*c.flag, c.expected)
            << c.kind.toStdString() << " " << c.content.toStdString();
    }

    // Quotes around the whole text are removed; a text without them is kept as it is, spaces
    // included.
    const std::pair<QString, QString> commandLines[] = {
        {QStringLiteral("\"/tmp/a b.vorn\""), QStringLiteral("/tmp/a b.vorn")},
        {QStringLiteral("-x 1"), QStringLiteral("-x 1")},
    };
    for (const auto& [given, stored] : commandLines) {
        engine_.GetSetInfo(QStringLiteral("コマンドライン"), given);
        EXPECT_EQ(rt().CommandLineText, stored);
    }

    // The text is brought into standard form before it is stored: the tab disappears, おわり becomes
    // 終わり, the quote mark in the string becomes ’, and a final line break is added. That break is
    // why the list of lines ends with an empty entry.
    engine_.GetSetInfo(QStringLiteral("プログラム"), QStringLiteral("あ\tい\r\nおわり\r\n「x'y」"));
    EXPECT_EQ(rt().ProgramText, QStringLiteral("あい\r\n終わり\r\n「x’y」\r\n"));
    EXPECT_EQ(rt().ProgramLines, QStringList({QStringLiteral("あい"), QStringLiteral("終わり"),
                                              QStringLiteral("「x’y」"), QString()}));
}

TEST_F(EngineTest, ErrorKindShowsAMessage) {
    struct Case {
        QString content;
        QString starts;
    };
    // A number picks the built-in message with that number; any other text is shown itself,
    // followed by the position in brackets on the next line.
    const Case cases[] = {
        {QStringLiteral("1"), QStringLiteral("知らない命令です。")},
        {QStringLiteral("ご注意ください"), QStringLiteral("ご注意ください\r\n［")},
    };
    for (const Case& c : cases) {
        ui_.errors.clear();
        ui_.errorStyles.clear();
        engine_.GetSetInfo(QStringLiteral("エラー"), c.content);
        ASSERT_EQ(ui_.errors.size(), 1) << c.content.toStdString();
        EXPECT_TRUE(ui_.errors[0].startsWith(c.starts)) << ui_.errors[0].toStdString();
        // The exclamation icon, with OK and Cancel in display mode.
        EXPECT_EQ(ui_.errorStyles[0], 48 + 1);
    }
}

TEST_F(EngineTest, GetForEditorListsVariables) {
    // An empty run leaves no variables behind, so both lists start out empty.
    Run(QString());
    EXPECT_EQ(engine_.GetForEditor(1), QString());
    EXPECT_EQ(engine_.GetForEditor(3), QString());

    Run(QStringLiteral("Ａ＝1") + kCrLf + QStringLiteral("Ｂは、「x,y」"));
    // Flag 1 gives each name after ◆ with its value on the next line, and flag 3 gives the names
    // alone. The value of Ｂ is shown without its quotes and with a plain comma.
    const std::pair<int16_t, QString> cases[] = {
        {1, QStringLiteral("◆Ａ\r\n1\r\n◆Ｂ\r\nx,y\r\n")},
        {2, QString()},
        {3, QStringLiteral("Ａ\r\nＢ\r\n")},
        {0, QString()},
    };
    for (const auto& [flag, expected] : cases)
        EXPECT_EQ(engine_.GetForEditor(flag), expected) << flag;
}

TEST_F(EngineTest, ErrorLineCountsFromOne) {
    rt().LineCounter[0] = 4;
    rt().LineCounter[1] = 0;
    EXPECT_EQ(engine_.GetErrLine(), 5);
    rt().LineCounter[1] = 9;
    EXPECT_EQ(engine_.GetErrLine(), 10);
    // The counters belong to the process's runtime, so the one that takes precedence is cleared
    // for the tests that follow.
    rt().LineCounter[1] = 0;
}

TEST_F(EngineTest, ObjectNamesAreEmptyWithoutObjects) {
    QObject object;
    EXPECT_EQ(engine_.GetObjName(&object), QString());
}

TEST(CallerKeyTest, ChangesWithTheDateAndIsNeverZero) {
    const CallerKeySettings defaults;
    QDate day(2024, 1, 1);
    int32_t previous = CallerKeyFor(day.addDays(-1), defaults);
    // 800 days from 1 January 2024 take in a leap day and two turns of the year. Only neighbouring
    // days are compared, so a key may come back later.
    for (int i = 0; i < 800; ++i, day = day.addDays(1)) {
        const int32_t key = CallerKeyFor(day, defaults);
        EXPECT_GT(key, 0) << day.toString(Qt::ISODate).toStdString();
        EXPECT_NE(key, previous) << day.toString(Qt::ISODate).toStdString();
        previous = key;
    }
}

// Without a reader the default settings apply. Every other case has to give the key that
// CallerKeyFor computes from the settings then active.
TEST(CallerKeyTest, TheConstantsAreASettingWithDefaults) {
    SetSettingReader({});
    const QDate today = QDate::currentDate();
    EXPECT_EQ(Vorn::CallerKey(), CallerKeyFor(today, CallerKeySettings{}));
    EXPECT_TRUE(IsTodaysCallerKey(Vorn::CallerKey()));
    EXPECT_FALSE(IsTodaysCallerKey(Vorn::CallerKey() + 1.0));

    struct Case {
        const char* seed;
        const char* factor;
        uint32_t expectedSeed;
        uint32_t expectedFactor;
    };
    const CallerKeySettings defaults;
    // Each value is checked on its own, so a refused seed does not discard a good factor: the last
    // row keeps 7 next to the default seed. A 0x prefix is read as hexadecimal.
    const Case cases[] = {
        {"12345", "0x1003", 12345, 0x1003},
        {"not a number", "4", defaults.Seed, defaults.Factor},  // an even factor is refused
        {"99999999999", "7", defaults.Seed, 7},                 // beyond 32 bits
    };
    for (const Case& c : cases) {
        // The texts are made here and copied into the reader, which stays installed beyond this
        // round.
        const QString seed = QString::fromLatin1(c.seed);
        const QString factor = QString::fromLatin1(c.factor);
        SetSettingReader([seed, factor](const QString& key) -> std::optional<QString> {
            if (key == QStringLiteral("Vornel\\KeySeed")) return seed;
            if (key == QStringLiteral("Vornel\\KeyFactor")) return factor;
            return std::nullopt;
        });
        const CallerKeySettings active = ActiveCallerKeySettings();
        EXPECT_EQ(active.Seed, c.expectedSeed) << c.seed;
        EXPECT_EQ(active.Factor, c.expectedFactor) << c.factor;
        EXPECT_EQ(Vorn::CallerKey(), CallerKeyFor(today, active)) << c.seed;
    }
    SetSettingReader({});
}

TEST(EngineSettingsTest, SecuritySettingValues) {
    // Only 0 and 1, and the word False as 0, keep a meaning of their own. A missing setting, other
    // numbers and unreadable text all become kTrue, the value under which guarded commands run
    // without a question.
    const std::pair<std::optional<QString>, int32_t> cases[] = {
        {std::nullopt, kTrue},           {QStringLiteral("0"), 0},
        {QStringLiteral("1"), 1},        {QStringLiteral("-1"), kTrue},
        {QStringLiteral("5"), kTrue},    {QStringLiteral("False"), 0},
        {QStringLiteral("True"), kTrue}, {QStringLiteral("何か"), kTrue},
    };
    for (const auto& [stored, expected] : cases) {
        SetSettingReader([stored](const QString&) { return stored; });
        EXPECT_EQ(ReadSecuritySetting(), expected)
            << stored.value_or(QStringLiteral("missing")).toStdString();
    }
    // An exception from the reader must not reach the caller; it counts as a missing setting.
    SetSettingReader([](const QString&) -> std::optional<QString> { throw 1; });
    EXPECT_EQ(ReadSecuritySetting(), kTrue);
    SetSettingReader({});
}

}  // namespace
}  // namespace vorn
