#pragma once
// What a program editor asks of the engine besides run and stop: values, procedures,
// splits the way the interpreter makes them, the command line, the program text, the
// error display mode (GetSetInfo), and the list of variables (GetForEditor).

#include <QString>
#include <QVariant>
#include <cstdint>

namespace vorn {

struct Runtime;

// Queries or changes interpreter state by a kind word ("変数", "手順", "分割" …). An
// unknown kind does nothing; kinds that give nothing back answer an invalid QVariant.
QVariant GetSetInfo(Runtime& rt, const QString& kind, const QString& content);
// 1: every variable as "◆name", its value; 3: the names; anything else: "".
QString GetForEditor(Runtime& rt, int16_t flag);

// A text as a flag: a number is true unless 0, "True"/"False" as written in any case;
// any other text is false.
int16_t TruthValue(const QString& text);

}  // namespace vorn
