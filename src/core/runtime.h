#pragma once
// The one interpreter state. Every module-wide value of the language lives here under
// the name the language's documentation gives it, so a reader can follow a register
// (ArgWo, LineCounter …) from the parser through the handlers.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <random>

#include "core/caches.h"
#include "core/keyed_table.h"
#include "core/setting_values.h"

namespace vorn {

class UserInterface;
class Clock;
class HostCallbacks;
struct Runtime;
struct StatementCache;
struct ArgumentPlan;
class Program;
class ObjectSystem;

// A statement, function or attribute handler: no parameters, reads the registers.
using Handler = void (*)(Runtime&);

using ParameterTable = KeyedTable<QString>;

// Flags of the language are 16-bit: -1 true, 0 false.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

// The marker of a failed lookup: no such variable, function, property or result.
inline const QString kNotFound = QStringLiteral("{no}");

enum class ErrorModeValue : int16_t {
    Display = 0,
    Procedure = 1,
    Continue = 2,
    InsideProcedure = 3
};

struct Runtime {
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // ---- Argument registers -------------------------------------------------------
    QString CommandWord;
    QString ArgWo;
    QString ArgHe;
    QString ArgDe;
    QString MarkedSentence;
    int16_t ArgCommaCount = 0;
    QString FunctionArg;
    QString FunctionResult;
    QString Response;  // それ

    // ---- Run state ----------------------------------------------------------------
    QString ProgramText;
    QStringList ProgramLines;
    QString ProgramPath;
    int32_t LineCounter[2] = {0, 0};  // [0] main level, [1] running procedure (0 = none)
    int16_t LineJumped = 0;
    int16_t StopRequested = 0;
    int16_t RunStatus = 0;  // 0 running, 1 ended, 2 paused, 3 ended from the error box
    QStringList IfDepth;
    QString TitleText = QStringLiteral("Vornelia");
    // The variable 辞書保存 stores into when the statement names none (the 辞書 setting).
    QString DefaultDictionary;
    // The command line handed to the program (コマンドライン, 起動時設定).
    QString CommandLineText;
    // Per-line flags a host supplied (SetStopLine); kept for the host, no effect on the
    // run. The declaration command extends it when it appends lines.
    QList<int16_t> StopLines;
    // The run's own temporary folder (テンポラリフォルダ): private to the user, made
    // on first use, removed when the process ends. Empty until then.
    QString PrivateTempFolder;
    // The files extracted there from the executable's tail, deleted after the run.
    QStringList ExtractedFiles;

    // Exit flags shared by loops, もし blocks and procedures.
    int16_t ExitProcedure = 0;
    int16_t ExitLoop = 0;
    int16_t ExitIf = 0;
    int16_t CancelClose = 0;

    // ---- Errors and confirmation --------------------------------------------------
    ErrorModeValue ErrorMode = ErrorModeValue::Display;
    QString ErrorProcedure;
    // Runs the error procedure: a user procedure, which the language above core runs.
    // The executor fills it in before its first statement.
    bool (*RunErrorProcedure)(Runtime& rt, const QString& name) = nullptr;
    int32_t LastErrorNumber = 0;
    QString LastErrorMessage;
    QString ErrorWord;
    int16_t DebugHost = 0;
    int16_t HostErrorDialog = 0;
    int32_t SecurityEnabled = -1;
    int16_t TrustedRun = 0;
    // The session-end setting (Vornel\SessionEnd), read at the start of every run like
    // SecurityEnabled: -1 lets 終了 with ウィンドウズ end the desktop session.
    int16_t SessionEndAllowed = 0;
    // The number of the failure a library call left behind (file not found 53 …),
    // cleared after every statement. Error reports with a message text add 10000.
    int32_t PendingFailure = 0;
    // Error reports shown to the user (not those an error procedure took, nor those
    // shown after エラーは　続ける) over the process: the console's exit status.
    int32_t FailingErrorReports = 0;

    // ---- Values of the setting attributes (色, 音色, ＦＴＰのパスワード …) ------------
    SettingValues Settings;

    // ---- Variables and procedure parameters ---------------------------------------
    KeyedTable<QString> Variables;
    OrderedNames VariableNames;
    std::shared_ptr<ParameterTable> Parameters;

    // ---- Caches of the run --------------------------------------------------------
    Caches KeyedCaches;
    // Per-text preparation of statements (comment removal, sentence split, particle
    // parse). Depends only on the text, so it outlives runs.
    std::unique_ptr<StatementCache> Statements;
    // The program of the run taken apart once: a node per line, depths, labels.
    std::unique_ptr<Program> Code;
    // What compiled statements and remembered look-ups resolved holds for one epoch. It
    // changes at every run reset and whenever a name can come to mean something else:
    // the program text is prepared or replaced (procedures, labels), and later words
    // are bound by declarations or objects are made or removed.
    uint64_t Epoch = 1;

    // ---- Host-form and object system (filled by the GUI objects) -------------------
    // The registry, windows and event state of this runtime; null without a widget
    // application (core/objects.h).
    std::unique_ptr<ObjectSystem> ObjectModel;
    int16_t HostFormMode = 0;
    QPointer<QObject> CurrentWindow;
    QPointer<QObject> EventObject;  // これ
    QPointer<QObject> LastObject;   // それ (as an object)

    // Where the built-in function running now may keep the plan of its argument text
    // (the slot of its call site), null for a call without one.
    std::shared_ptr<ArgumentPlan>* ArgumentPlanSlot = nullptr;

    // ---- Conditions ----------------------------------------------------------------
    int16_t IfResult = 0;

    // ---- Platform ----------------------------------------------------------------
    UserInterface* Ui = nullptr;    // never null while a run is active
    HostCallbacks* Host = nullptr;  // the embedder's event sink, when there is one
    Clock* TimeSource = nullptr;    // the clock waits read; the system clock when null
    std::mt19937 Random;

    // Depth of nested RunComnd calls and of nested evaluations, so runaway recursion
    // in a program ends in a message instead of a stack overflow.
    int NestingDepth = 0;
    int ProcedureDepth = 0;
    // NestingDepth when the innermost procedure call began: the bounds on statements and
    // evaluations hold within each call, procedure calls having their own bound.
    int CallNestingBase = 0;
    // Statements a host lets the run execute before it stops as DoStop stops it; 0 for
    // no bound. For hosts that run programs they cannot trust to end (the fuzz targets).
    int64_t StatementBudget = 0;
};

// The current line counter: the procedure's while one runs, else the main level's.
inline int32_t CurrentLine(const Runtime& rt) {
    return rt.LineCounter[1] != 0 ? rt.LineCounter[1] : rt.LineCounter[0];
}

}  // namespace vorn
