/*
 * Turns error numbers or ready texts into a finished message and, depending on the error mode,
 * runs the user's error procedure or shows the message through the host or the user interface.
 * Both report functions set the error number first and then share one display routine, whose
 * Cancel answer asks the run to stop. The confirmation functions decide whether a guarded command
 * may go ahead, and a refusal by setting is itself reported as an error.
 */
#include "core/errors.h"

#include "core/dictionaries.h"
#include "core/host.h"
#include "core/runtime.h"
#include "platform/user_interface.h"

namespace vorn {

namespace {

const QString kMarker = QString(QChar(0x0003));

// The insert goes in before {ch} is replaced, so a {ch} inside the insert also becomes a line
// break.
int16_t Show(Runtime& rt, QString message, int style, const QString& insert, const QString& word) {
    message.replace(QStringLiteral("%1"), insert);
    message.replace(QStringLiteral("{ch}"), QStringLiteral("\r\n"));
    rt.LastErrorMessage = message;

    if (rt.ErrorMode == ErrorModeValue::Procedure) {
        // The changed mode keeps an error raised inside the procedure from starting it again; such
        // an error goes on to the display below.
        rt.ErrorMode = ErrorModeValue::InsideProcedure;
        if (rt.RunErrorProcedure) rt.RunErrorProcedure(rt, rt.ErrorProcedure);
        rt.ErrorMode = ErrorModeValue::Procedure;
        return 0;
    }
    if (rt.ErrorMode == ErrorModeValue::Display) {
        style += 1;  // OK and Cancel: Cancel ends the program
        rt.ErrorWord = word.isEmpty() ? insert : word;
    }

    const int32_t line = CurrentLine(rt) + 1;
    rt.FunctionResult.clear();
    // Both arg calls bind to the literal alone, so a percent marker in the message itself stays
    // untouched.
    const QString shown =
        message + QStringLiteral("\r\n［%1行目　エラー番号%2］").arg(line).arg(rt.LastErrorNumber);

    if (rt.ErrorMode != ErrorModeValue::Continue) ++rt.FailingErrorReports;
    // OK stands when neither a host dialog nor a user interface can answer, so the run goes on.
    int16_t answer = kAnswerOk;
    if (rt.DebugHost && rt.HostErrorDialog) {
        HostRunCommand(rt, QStringLiteral("エラー"), shown);
        bool ok = false;
        const int n = HostGetData(rt, QStringLiteral("エラー")).trimmed().toInt(&ok);
        answer = ok ? static_cast<int16_t>(n) : static_cast<int16_t>(kAnswerOk);
    } else if (rt.Ui) {
        answer = static_cast<int16_t>(rt.Ui->ShowError(shown, style, rt.TitleText));
    }

    if (answer == kAnswerCancel) {
        rt.StopRequested = kTrue;
        rt.RunStatus = 3;
    }
    return answer;
}

}  // namespace

int16_t ReportError(Runtime& rt, int number, int style, const QString& insert,
                    const QString& word) {
    rt.LastErrorNumber = number;
    return Show(rt, LookupText(kMessageTable, QString::number(number)), style, insert, word);
}

int16_t ReportErrorText(Runtime& rt, const QString& message, int style, const QString& insert,
                        const QString& word) {
    // A pending failure of 5 is shown as 10005; without one the number is 0.
    rt.LastErrorNumber = rt.PendingFailure != 0 ? rt.PendingFailure + 10000 : 0;
    return Show(rt, message, style, insert, word);
}

// Setting 0 refuses with message 99, 1 asks, and other values let the command pass.
bool ConfirmCommand(Runtime& rt, const QString& subject) {
    QString statement = subject;
    if (statement.isEmpty()) {
        statement = rt.MarkedSentence;
        statement.remove(kMarker);
    }
    if (rt.SecurityEnabled == 0) {
        ReportError(rt, 99, kStyleStop, statement);
        return false;
    }
    if (rt.SecurityEnabled == 1) {
        if (!rt.Ui) return false;
        const QString question =
            QStringLiteral("次の命令を実行しますか？\rこの命令を実行しますか？\r") + statement;
        // No is the default answer: a run without anyone to ask must not go ahead.
        constexpr int kDefaultSecondButton = 256;
        return rt.Ui->ShowMessage(question, kStyleExclamation + 4 + kDefaultSecondButton,
                                  rt.TitleText) == kAnswerYes;
    }
    return true;
}

bool GuardedCommandAllowed(Runtime& rt) {
    return rt.TrustedRun || ConfirmCommand(rt);
}

bool GuardedFunctionAllowed(Runtime& rt, const QString& words) {
    return rt.TrustedRun || ConfirmCommand(rt, words);
}

void SetErrorSetting(Runtime& rt, const QString& value) {
    if (value == QStringLiteral("表示")) {
        rt.ErrorMode = ErrorModeValue::Display;
    } else if (value == QStringLiteral("続ける")) {
        rt.ErrorMode = ErrorModeValue::Continue;
    } else if (value == QStringLiteral("無視")) {
        rt.ErrorMode = ErrorModeValue::Procedure;
    } else {
        // Text matching none of the words above is taken as a procedure name, unchecked here.
        rt.ErrorProcedure = value;
        rt.ErrorMode = ErrorModeValue::Procedure;
    }
}

}  // namespace vorn
