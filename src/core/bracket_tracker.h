#pragma once
// The bracket test as a running count, for scans that ask it at many positions of one
// text. The whole-text counts of each pair are taken once; after that, moving the
// position forward (or backward) only counts the characters passed, so a scan over all
// occurrences of a separator stays linear in the length of the text. A tracker walks
// in one direction only: forward from the start or backward from the end.

#include <QStringView>
#include <QVarLengthArray>
#include <algorithm>

namespace vorn {

class BracketTracker {
  public:
    // openers[i] and closers[i] form pair i. A pair takes part only when the text holds
    // its opener and as many openers as closers of it.
    BracketTracker(QStringView text, QStringView openers, QStringView closers) : text_(text) {
        const qsizetype pairs = std::min(openers.size(), closers.size());
        QVarLengthArray<qsizetype, 8> opens(pairs), closes(pairs);
        for (qsizetype i = 0; i < pairs; ++i)
            opens[i] = closes[i] = 0;
        for (QChar c : text) {
            for (qsizetype i = 0; i < pairs; ++i) {
                if (c == openers[i]) ++opens[i];
                if (c == closers[i]) ++closes[i];
            }
        }
        for (qsizetype i = 0; i < pairs; ++i) {
            if (opens[i] > 0 && opens[i] == closes[i]) pairs_.append({openers[i], closers[i], 0});
        }
        backward_ = text_.size();
    }

    // False for every position when no pair takes part: callers can skip the checks.
    bool Active() const { return !pairs_.isEmpty(); }

    // True when the text up to and including `index` holds a different number of
    // openers than closers of some pair. Calls must come with non-decreasing indices.
    bool InsideForward(qsizetype index) {
        if (pairs_.isEmpty() || index < 0) return false;
        if (index >= text_.size()) index = text_.size() - 1;
        while (forward_ < index) {
            ++forward_;
            Count(text_[forward_]);
        }
        return AnyUnbalanced();
    }

    // The same question for non-increasing indices. The pairs that take part are
    // balanced over the whole text, so the prefix up to `index` is unbalanced exactly
    // when the rest after it is; only that rest is counted.
    bool InsideBackward(qsizetype index) {
        if (pairs_.isEmpty() || index < 0) return false;
        while (backward_ > index + 1) {
            --backward_;
            Count(text_[backward_]);
        }
        return AnyUnbalanced();
    }

  private:
    struct Pair {
        QChar opener;
        QChar closer;
        qsizetype balance;
    };

    void Count(QChar c) {
        for (Pair& pair : pairs_) {
            if (c == pair.opener) ++pair.balance;
            if (c == pair.closer) --pair.balance;
        }
    }
    bool AnyUnbalanced() const {
        for (const Pair& pair : pairs_) {
            if (pair.balance != 0) return true;
        }
        return false;
    }

    QStringView text_;
    QVarLengthArray<Pair, 8> pairs_;
    qsizetype forward_ = -1;  // last index counted by InsideForward
    qsizetype backward_ = 0;  // first index counted by InsideBackward
};

}  // namespace vorn
