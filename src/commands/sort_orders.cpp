#include "commands/sort_orders.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

#include "core/number_text.h"

namespace vorn {

namespace {

// A tree over the positions of a selection sort whose every node holds the winning
// position of its range: the earliest entry that no later entry beats. Each step of the
// selection reads the root, moves the entry it displaces and retires its position.
class WinnerTree {
  public:
    WinnerTree(const std::vector<NumericKey>& keys, std::vector<qsizetype>& at, bool descending)
        : keys_(keys), at_(at), descending_(descending) {
        const qsizetype count = static_cast<qsizetype>(at.size());
        while (leaves_ < count) leaves_ <<= 1;
        nodes_.assign(static_cast<size_t>(2 * leaves_), kEmpty);
        for (qsizetype p = 0; p < count; ++p) nodes_[static_cast<size_t>(leaves_ + p)] = p;
        for (qsizetype node = leaves_ - 1; node >= 1; --node) Recompute(node);
    }

    qsizetype Winner() const { return nodes_[1]; }
    // The entry at `position` changed (or, with `retire`, the position left the race).
    void Update(qsizetype position, bool retire) {
        qsizetype node = leaves_ + position;
        nodes_[static_cast<size_t>(node)] = retire ? kEmpty : position;
        for (node >>= 1; node >= 1; node >>= 1) Recompute(node);
    }

  private:
    static constexpr qsizetype kEmpty = -1;

    // True when the entry at `later` replaces the running choice at `earlier`.
    bool Beats(qsizetype later, qsizetype earlier) const {
        const NumericKey& candidate = keys_[static_cast<size_t>(at_[static_cast<size_t>(later)])];
        const NumericKey& running = keys_[static_cast<size_t>(at_[static_cast<size_t>(earlier)])];
        if (!candidate) return running.has_value();
        if (!running) return false;
        return descending_ ? *running < *candidate : *running > *candidate;
    }
    void Recompute(qsizetype node) {
        const qsizetype left = nodes_[static_cast<size_t>(2 * node)];
        const qsizetype right = nodes_[static_cast<size_t>(2 * node + 1)];
        qsizetype winner = left;
        if (left == kEmpty || (right != kEmpty && Beats(right, left))) winner = right;
        nodes_[static_cast<size_t>(node)] = winner;
    }

    const std::vector<NumericKey>& keys_;
    std::vector<qsizetype>& at_;  // position → entry now standing there
    bool descending_;
    qsizetype leaves_ = 1;
    std::vector<qsizetype> nodes_;
};

std::u16string_view CodeUnits(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// The rank of every key among the distinct keys, in code-unit order.
std::vector<uint32_t> Ranks(const std::vector<QStringView>& keys) {
    std::vector<qsizetype> sorted(keys.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](qsizetype a, qsizetype b) {
        return CodeUnits(keys[static_cast<size_t>(a)]) < CodeUnits(keys[static_cast<size_t>(b)]);
    });
    std::vector<uint32_t> ranks(keys.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && CodeUnits(keys[static_cast<size_t>(sorted[i])]) !=
                         CodeUnits(keys[static_cast<size_t>(sorted[i - 1])]))
            ++rank;
        ranks[static_cast<size_t>(sorted[i])] = rank;
    }
    return ranks;
}

}  // namespace

NumericKey NumericKeyOf(QStringView entry) {
    const QStringView trimmed = TrimmedView(entry);
    if (!IsNumberView(trimmed)) return std::nullopt;
    return ConvertNumber(trimmed);
}

SortPermutation SelectionOrder(const std::vector<NumericKey>& keys, bool descending) {
    const qsizetype count = static_cast<qsizetype>(keys.size());
    std::vector<qsizetype> at(keys.size());
    std::iota(at.begin(), at.end(), 0);
    SortPermutation order(keys.size());
    if (count == 0) return order;
    WinnerTree tree(keys, at, descending);
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype m = tree.Winner();
        order[static_cast<size_t>(n)] = at[static_cast<size_t>(m)];
        // The swap: the entry that stood at n now stands where the winner was.
        if (m != n) {
            at[static_cast<size_t>(m)] = at[static_cast<size_t>(n)];
            tree.Update(m, false);
        }
        tree.Update(n, true);
    }
    return order;
}

SortPermutation ShellOrder(const std::vector<QStringView>& keys) {
    const qsizetype count = static_cast<qsizetype>(keys.size());
    SortPermutation order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    const qsizetype last = count - 1;
    if (last < 1) return order;
    const std::vector<uint32_t> ranks = Ranks(keys);
    struct Slot {
        uint32_t rank;
        qsizetype entry;
    };
    std::vector<Slot> slots(keys.size());
    for (qsizetype i = 0; i < count; ++i)
        slots[static_cast<size_t>(i)] = {ranks[static_cast<size_t>(i)], i};
    qsizetype gap = 1;
    while (gap * 3 + 1 <= last) gap = gap * 3 + 1;
    for (; gap >= 1; gap /= 3) {
        for (qsizetype i = gap; i < count; ++i) {
            const Slot moving = slots[static_cast<size_t>(i)];
            qsizetype j = i;
            while (j >= gap && slots[static_cast<size_t>(j - gap)].rank > moving.rank) {
                slots[static_cast<size_t>(j)] = slots[static_cast<size_t>(j - gap)];
                j -= gap;
            }
            slots[static_cast<size_t>(j)] = moving;
        }
    }
    for (qsizetype i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = slots[static_cast<size_t>(i)].entry;
    return order;
}

SortPermutation ReversedOrder(qsizetype count) {
    SortPermutation order(static_cast<size_t>(std::max<qsizetype>(count, 0)));
    std::iota(order.rbegin(), order.rend(), 0);
    return order;
}

SortPermutation RandomOrder(qsizetype count, std::mt19937& random) {
    SortPermutation order(static_cast<size_t>(std::max<qsizetype>(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (qsizetype n = count - 1; n >= 1; --n) {
        const auto k = static_cast<qsizetype>(std::nearbyint(fraction(random) * static_cast<double>(n)));
        std::swap(order[static_cast<size_t>(n)], order[static_cast<size_t>(k)]);
    }
    return order;
}

}  // namespace vorn
