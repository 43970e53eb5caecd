/*
 * Keeps a program as one node per line plus a table of label lines, each filled when it is first
 * needed or found out of date. Prepare stores the depths and builds the label table; after that,
 * Slot finds a line's storage and Renew fills it from the line's text. LabelLine answers from the
 * table and rebuilds it when it is handed a different text object. Staleness is judged by shared
 * string data, not by comparing characters.
 */
#include "core/program.h"

#include <cstdlib>
#include <string_view>

#include "core/text_helpers.h"

namespace vorn {

namespace detail {
const bool generalPath = [] {
    const char* general = std::getenv("VORNELIA_GENERAL_PATH");
    // Unset, empty or exactly "0" keeps the fast paths; any other value, "00" included, turns the
    // general path on.
    return general && *general && std::string_view(general) != "0";
}();
}  // namespace detail

void Program::Prepare(const QString& programText, const QStringList& rawLines,
                      std::vector<int32_t> depths) {
    // Nodes of an earlier program stay in place; Node renews each one when its line is no longer
    // the same text object.
    depths_ = std::move(depths);
    IndexLabels(programText, rawLines);
}

ProgramNode& Program::Slot(qsizetype n) {
    const size_t block = static_cast<size_t>(n) >> kBlockBits;
    if (block >= blocks_.size()) blocks_.resize(block + 1);
    std::unique_ptr<ProgramNode[]>& nodes = blocks_[block];
    if (!nodes) nodes = std::make_unique<ProgramNode[]>(size_t(1) << kBlockBits);
    return nodes[static_cast<size_t>(n) & ((size_t(1) << kBlockBits) - 1)];
}

void Program::Renew(StatementCache& statements, ProgramNode& node, const QString& source) {
    // The copy keeps the string data alive, so a later line cannot reuse its address and pass for
    // this one.
    node.source = source;
    node.text = Trim(source);
    node.opensProcedure = source.startsWith(QStringLiteral("手順は"));
    node.closesProcedure = source.startsWith(QStringLiteral("終わり"));
    node.label = source.endsWith(u'：');
    if (node.text == QStringLiteral("終わり"))
        node.kind = LineKind::ProcedureEnd;
    else if (node.text.contains(QStringLiteral("繰り返")) &&
             node.text.contains(QStringLiteral("終わり")))
        node.kind = LineKind::LoopClosing;
    else
        node.kind = LineKind::Statement;
    if (node.text == QStringLiteral("もし終わり"))
        node.ifRole = IfRole::End;
    else if (node.text == QStringLiteral("他なら") || node.text == QStringLiteral("でないなら"))
        node.ifRole = IfRole::Otherwise;
    else if (node.text.startsWith(QStringLiteral("他でもし")))
        node.ifRole = IfRole::OtherwiseIf;
    else
        node.ifRole = IfRole::None;
    // The old plan may be running further up (a line that changed under its own run):
    // retired, not destroyed.
    const bool running = node.statement.plan && node.statement.plan->running > 0;
    statements.Retire(node.statement.plan, running);
    node.statement.looked = false;
}

void Program::IndexLabels(const QString& programText, const QStringList& lines) {
    labels_.clear();
    // The remembered line number belongs to the old table, so it goes with it.
    jumpLine_ = -1;
    // From the end, so that of two equal label lines the first is kept.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i].endsWith(u'：')) labels_[lines[i]] = static_cast<int32_t>(i);
    labelsOf_ = programText;
    labelsKnown_ = true;
}

int32_t Program::LabelLine(const QString& programText, const QString& label) {
    // A label of several lines can only be found by the search of the text itself.
    if (label.contains(u'\r') || label.contains(u'\n')) {
        const QString text = QStringLiteral("\r\n") + programText;
        const qsizetype at = text.indexOf(QStringLiteral("\n") + label + QStringLiteral("\r"));
        if (at < 0) return -1;
        return static_cast<int32_t>(QStringView(text).left(at + 1).count(u'\n') - 1);
    }
    if (!labelsKnown_ || !labelsOf_.isSharedWith(programText))
        IndexLabels(programText, programText.split(QStringLiteral("\r\n")));
    return labels_.value(label, -1);
}

}  // namespace vorn
