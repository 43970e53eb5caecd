#pragma once
// The program of a run, taken apart once by its preparation: a node per line with what
// the runners ask of it (its trimmed text, its kind, its もし depth), and the labels and
// procedure heads as integer look-ups. A line's compiled statement hangs off its node,
// made on its first execution.
//
// The line texts stay the language's own data (ProgramLines, ProgramText): the editor
// may replace them between runs without the pre-passes, and the runners must then see
// the new lines with the old depths and procedure starts, as the language defines it. A
// node is therefore made again when its line is no longer the same text object, and the
// label table when ProgramText is no longer the text it was built from.

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/shared_text.h"
#include "core/statement_cache.h"

namespace vorn {

struct Runtime;

// What a runner needs to know of a line before it runs it.
enum class LineKind : uint8_t {
    Statement,
    ProcedureEnd,  // exactly "終わり": the end of a procedure body
    LoopClosing,   // holds both "繰り返" and "終わり"
};

// What a line means to the もし block around it.
enum class IfRole : uint8_t {
    None,
    End,          // "もし終わり"
    Otherwise,    // "他なら" or "でないなら"
    OtherwiseIf,  // begins with "他でもし"
};

struct ProgramNode {
    QString source;  // the line as ProgramLines held it when the node was made
    QString text;    // trimmed
    LineKind kind = LineKind::Statement;
    IfRole ifRole = IfRole::None;
    // What the walk of the main level reads from the line as it stands.
    bool opensProcedure = false;   // begins with "手順は"
    bool closesProcedure = false;  // begins with "終わり"
    bool label = false;            // ends with "："
    StatementSlot statement;
};

class Program {
  public:
    // The lines as the pre-passes left them, with the depth of each line. `rawLines`
    // are the lines of ProgramText (before the comment cut), where labels are found.
    void Prepare(const QString& programText, const QStringList& rawLines,
                 std::vector<int32_t> depths);

    // The node of line n (0 ≤ n < ProgramLines.size()). Nodes never move, so a runner
    // may keep a reference while the line's statement runs.
    ProgramNode& Node(StatementCache& statements, const QStringList& lines, qsizetype n) {
        ProgramNode& node = Slot(n);
        const QString& source = lines.at(n);
        if (!node.source.isSharedWith(source)) Renew(statements, node, source);
        return node;
    }

    // The もし depth the pre-pass gave line n; 0 beyond the lines it saw.
    int32_t Depth(qsizetype n) const {
        return n >= 0 && static_cast<size_t>(n) < depths_.size() ? depths_[static_cast<size_t>(n)]
                                                                 : 0;
    }

    // The first line of `programText` that is exactly `label`, or -1.
    int32_t LabelLine(const QString& programText, const QString& label);

    // The line the last jump with this very text (the same text object) went to, or -1;
    // valid while the label table is that of `programText`.
    int32_t RememberedJump(const QString& programText, const QString& target) const {
        return jumpLine_ >= 0 && !target.isEmpty() && SameText(target, jumpTarget_) &&
                       labelsOf_.isSharedWith(programText)
                   ? jumpLine_
                   : -1;
    }
    void RememberJump(const QString& target, int32_t line) {
        jumpTarget_ = target;
        jumpLine_ = line;
    }

  private:
    static constexpr int kBlockBits = 8;
    ProgramNode& Slot(qsizetype n);
    void Renew(StatementCache& statements, ProgramNode& node, const QString& source);
    void IndexLabels(const QString& programText, const QStringList& lines);

    std::vector<std::unique_ptr<ProgramNode[]>> blocks_;
    std::vector<int32_t> depths_;
    QString labelsOf_;  // the ProgramText the label table was built from
    bool labelsKnown_ = false;
    QHash<QString, int32_t> labels_;
    QString jumpTarget_;
    int32_t jumpLine_ = -1;
};

namespace detail {
extern const bool generalPath;
}

// The general path: every fast path off, so that the language's own text searches and
// parses answer. Read once from VORNELIA_GENERAL_PATH; the test suite runs both ways.
inline bool FastPaths() {
    return !detail::generalPath;
}

}  // namespace vorn
