#pragma once
// What the executor learns from a statement text the first time it sees it. All of it
// depends only on the text, so re-running a line costs hash look-ups, not scans.

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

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

// Everything a statement text of one plain sentence needs to run again: its prepared
// form, its registers, what its command word resolved to. The handler is valid only
// for the cache generation it was resolved in (a run reset or a new binding changes it).
struct StatementPlan {
    enum class Kind { Command, Assignment, If } kind = Kind::Command;
    QString statement;
    ParsedSentence parsed;
    bool hostSubject = false;  // addressed to 呼び出し元 or possibly an extension object
    int32_t attribute = -1;    // an assignment's setting number, -1 for a variable
    // Ｓ＝Ｓ＆… : the text after the first "＆", when the value starts with the variable
    // itself, so the value can grow in place instead of being copied every time.
    QString appendRight;
    Handler handler = nullptr;
    uint64_t handlerGeneration = ~uint64_t(0);
};

struct StatementCache {
    QHash<QString, std::shared_ptr<StatementPlan>> plans;
    QHash<QString, PreparedStatement> prepared;
    QHash<QString, SentenceSplit> splits;
    QHash<QString, ParsedSentence> parsed;

    // Programs that generate statement texts endlessly must not grow the cache without
    // bound; dropping it only costs the scans again.
    static constexpr qsizetype kMaxEntries = 200000;
    template <class Map>
    static void Bound(Map& map) {
        if (map.size() >= kMaxEntries) map.clear();
    }
};

}  // namespace vorn
