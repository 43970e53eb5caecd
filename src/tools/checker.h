#pragma once
// The checker: reads a program without running it and finds what is likely a mistake —
// blocks without their end, jumps to labels that are not there, brackets left open on
// their line, calls of procedures that do not exist, setting words used as variables,
// names that are read but get a value nowhere, comparisons outside もし.
//
// It reads the program through the core's Program (the same preparation as a run: tabs
// removed, おわり read as 終わり, comments cut) and the keyword dictionaries, and parses
// sentences with the language's own parser on a private set of registers. Nothing is
// evaluated: a name gets a value when some line could give it one.

#include <QHash>
#include <QString>
#include <vector>

namespace vorn {

struct CheckWarning {
    int line = 0;  // from 0, as the program's lines are counted inside
    QString message;
};

// The warnings of a program text, in line order.
std::vector<CheckWarning> CheckProgram(const QString& text);

// Where a program defines what a reader may jump to: procedures (by their name as
// written in the head) and labels (by the label without its "："), each with its line.
struct ProgramDefinitions {
    QHash<QString, int> procedures;
    QHash<QString, QString> procedureHeads;  // name → the head line after "手順は　"
    QHash<QString, int> labels;
    QHash<QString, int> variables;  // first line that gives the name a value
};
ProgramDefinitions DefinitionsOf(const QString& text);

// The form of a program text the run loop reads: CR LF line ends, tabs removed, a line
// "おわり" read as "終わり", split into lines (the last one empty).
QStringList ProgramLinesOf(const QString& text);

// `vornelia --check FILE`: the warnings as "FILE:LINE: 警告: …" on `out`; answers 1
// when there are any, 0 when there are none, 2 when the file cannot be read.
int CheckMain(const QString& file, FILE* out, FILE* errors);

}  // namespace vorn
