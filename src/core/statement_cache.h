#pragma once
// What the executor learns from a statement text the first time it sees it. All of it
// depends only on the text, so re-running a line costs hash look-ups, not scans.

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

// The result of comment removal and trimming for a whole statement text.
struct PreparedStatement {
    bool empty = false;  // nothing left to run
    QString text;        // the statement after the ｝｛ rewrite, comment cut and trim
};

// One step of the sentence split: the text before the last "。" outside brackets and
// the text after it.
struct SentenceSplit {
    bool hasSeparator = false;
    bool wholeIsOne = false;  // the head holds "なら": a もし statement carries its branches
    QString head;
    QString rest;
};

// The argument registers ParseSentence filled for a sentence whose parse depends only
// on its text (command sentences and plain assignments).
struct ParsedSentence {
    int32_t code = 0;
    QString commandWord;
    QString argWo;
    QString argHe;
    QString markedSentence;
};

using Handler = void (*)(struct Runtime&);
struct AssignmentPlan;  // core/executor.cpp
struct IfPlanSlot;      // language/conditions.cpp

// Everything a statement text of one plain sentence needs to run again: its prepared
// form, its registers, what its command word resolved to. The handler is valid only
// for the epoch it was resolved in.
struct StatementPlan {
    enum class Kind { Command, Assignment, If } kind = Kind::Command;
    QString statement;
    ParsedSentence parsed;
    bool hostSubject = false;  // addressed to 呼び出し元
    int32_t attribute = -1;    // an assignment's setting number, -1 for a variable
    // Ｓ＝Ｓ＆… : the text after the first "＆", when the value starts with the variable
    // itself, so the value can grow in place instead of being copied every time.
    QString appendRight;
    Handler handler = nullptr;
    uint64_t handlerEpoch = ~uint64_t(0);
    // What an assignment to a variable and a もし statement take from the run's caches
    // (the value plan, the target taken apart, the もし plan), found again when the
    // caches are reset.
    std::shared_ptr<AssignmentPlan> assignment;
    std::shared_ptr<IfPlanSlot> ifPlan;
    // How many runs of the plan are in progress (a statement may run itself again).
    int running = 0;
    bool pooled = false;  // the register texts are from the text pool
};

// A statement text together with the plan it was given, for a caller that runs the
// same text again and again (a もし branch, a program line): it skips looking the text
// up. Holding the plan is safe: a plan depends only on its text.
struct SentencesPlan;  // run/executor.cpp
struct StatementSlot {
    std::shared_ptr<StatementPlan> plan;
    // A text of several sentences, taken apart into the statements it runs in turn.
    std::shared_ptr<SentencesPlan> sentences;
    bool looked = false;  // the plan was looked for after a first run
};

struct StatementCache {
    // The plans whose runs are in progress, innermost last. A plan here lives, and its
    // parsed texts with it, at least until its run ends: whoever must put a register
    // back later can rely on a text of such a plan instead of keeping a copy.
    std::vector<const StatementPlan*> running;

    QHash<QString, std::shared_ptr<StatementPlan>> plans;
    QHash<QString, PreparedStatement> prepared;
    QHash<QString, SentenceSplit> splits;
    QHash<QString, ParsedSentence> parsed;
    // One slot per program line, made on first use. Slots never move (they are made in
    // blocks that stay where they are), so a runner may keep a reference across the
    // statements it runs.
    // Plans replaced while a statement further up is still running them (a slot made
    // anew, a plan part found again after a reset, in a statement that runs itself
    // again) are kept here instead of being destroyed, so the runners can use plans
    // without holding a reference count each: the list is emptied when the executor is
    // entered at the outermost level, where no statement runs.
    std::vector<std::shared_ptr<const void>> retired;
    template <class T>
    void Retire(std::shared_ptr<T>& plan, bool running) {
        if (plan && running) retired.push_back(std::move(plan));
        plan.reset();
    }

    // Programs that generate statement texts endlessly must not grow the cache without
    // bound; dropping it only costs the scans again.
    static constexpr qsizetype kMaxEntries = 200000;
    template <class Map>
    static void Bound(Map& map) {
        if (map.size() >= kMaxEntries) map.clear();
    }
};

}  // namespace vorn
