#pragma once
// The one way failures reach the user: numbered messages with the line number, shown,
// handed to the program's error procedure, suppressed, or passed to the host.

#include <QString>
#include <cstdint>

namespace vorn {

struct Runtime;

enum MessageStyle : int {
    kStyleStop = 16,
    kStyleQuestion = 32,
    kStyleExclamation = 48,
    kStyleInformation = 64
};

// Reports message `number` of the message dictionary. Answers the button pressed
// (1 OK, 2 Cancel), 0 when the error procedure took the error.
int16_t ReportError(Runtime& rt, int number, int style, const QString& insert = {},
                    const QString& word = {});
// Reports a message given as text (a library's own description).
int16_t ReportErrorText(Runtime& rt, const QString& message, int style, const QString& insert = {},
                        const QString& word = {});

// True when a guarded command may run: refuses, asks or allows by the security setting.
// The refusal and the question name `subject`, or the statement being executed when it
// is empty.
bool ConfirmCommand(Runtime& rt, const QString& subject = {});
// The check every guarded command makes: trusted runs are not asked.
bool GuardedCommandAllowed(Runtime& rt);
// The same check for a guarded function. A function runs inside an expression, often
// in an assignment, which leaves the registers of the last command statement behind:
// the question names `words`, the function as the program wrote it.
bool GuardedFunctionAllowed(Runtime& rt, const QString& words);
// The setting エラー: 表示, 続ける, 無視 or the name of an error procedure.
void SetErrorSetting(Runtime& rt, const QString& value);

}  // namespace vorn
