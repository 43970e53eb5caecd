#include "commands/sort_orders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>

#include "core/number_text.h"

namespace vorn {

namespace {

// The keys of a selection as unsigned numbers in the order of the selection: the one that
// beats another is the smaller. Texts that are not numbers are 0, below every number;
// numbers follow in the order of their values (or of their negated values, for the
// descending order), through the order-keeping map of doubles onto integers.
uint64_t SelectionKey(const NumericKey& key, bool descending) {
    if (!key) return 0;
    double value = *key == 0 ? 0.0 : *key;  // -0 and 0 are equal numbers
    if (descending) value = -value;
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    // Negative numbers: all bits flipped; others: the sign bit set. Never 0 for a number.
    return (bits & (uint64_t(1) << 63)) ? ~bits : bits | (uint64_t(1) << 63);
}

// A tree over the positions of a selection sort whose every node holds the winner of
// its range: the earliest entry that no later entry beats, with its key beside it so
// that a comparison reads one node. Each step of the selection reads the root, moves
// the entry it displaces and retires its position.
class WinnerTree {
  public:
    explicit WinnerTree(const std::vector<uint64_t>& keys) {
        const qsizetype count = static_cast<qsizetype>(keys.size());
        while (leaves_ < count)
            leaves_ <<= 1;
        nodes_.assign(static_cast<size_t>(2 * leaves_), Node{kRetired, 0});
        for (qsizetype p = 0; p < count; ++p)
            nodes_[static_cast<size_t>(leaves_ + p)] = Node{keys[static_cast<size_t>(p)], p};
        for (qsizetype node = leaves_ - 1; node >= 1; --node)
            Recompute(node);
    }

    qsizetype Winner() const { return nodes_[1].position; }
    // The position now holds an entry of the given key.
    void Set(qsizetype position, uint64_t key) {
        qsizetype node = leaves_ + position;
        nodes_[static_cast<size_t>(node)] = Node{key, position};
        for (node >>= 1; node >= 1; node >>= 1)
            Recompute(node);
    }
    void Retire(qsizetype position) { Set(position, kRetired); }

  private:
    // Above every key of an entry (a number's key never has all bits set).
    static constexpr uint64_t kRetired = ~uint64_t(0);
    struct Node {
        uint64_t key;
        qsizetype position;
    };
    void Recompute(qsizetype node) {
        const Node& left = nodes_[static_cast<size_t>(2 * node)];
        const Node& right = nodes_[static_cast<size_t>(2 * node + 1)];
        // Of equal keys the earlier (left) one stays the choice.
        nodes_[static_cast<size_t>(node)] = right.key < left.key ? right : left;
    }

    qsizetype leaves_ = 1;
    std::vector<Node> nodes_;
};

std::u16string_view CodeUnits(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// The rank of every key among the distinct keys, in code-unit order. The texts are
// sorted beside their indices, so a comparison reaches the characters at once.
std::vector<uint32_t> Ranks(const std::vector<QStringView>& keys) {
    struct Item {
        std::u16string_view text;
        size_t index;
    };
    std::vector<Item> items(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        items[i] = Item{CodeUnits(keys[i]), i};
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.text < b.text; });
    std::vector<uint32_t> ranks(keys.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && items[i].text != items[i - 1].text) ++rank;
        ranks[items[i].index] = rank;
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
    SortPermutation order(keys.size());
    if (count == 0) return order;
    std::vector<uint64_t> key(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        key[i] = SelectionKey(keys[i], descending);
    std::vector<qsizetype> at(keys.size());  // position → entry standing there now
    std::iota(at.begin(), at.end(), 0);
    WinnerTree tree(key);
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype m = tree.Winner();
        order[static_cast<size_t>(n)] = at[static_cast<size_t>(m)];
        // The swap: the entry that stood at n now stands where the winner was.
        if (m != n) {
            at[static_cast<size_t>(m)] = at[static_cast<size_t>(n)];
            tree.Set(m, key[static_cast<size_t>(at[static_cast<size_t>(m)])]);
        }
        tree.Retire(n);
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
    while (gap * 3 + 1 <= last)
        gap = gap * 3 + 1;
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
        const auto k =
            static_cast<qsizetype>(std::nearbyint(fraction(random) * static_cast<double>(n)));
        std::swap(order[static_cast<size_t>(n)], order[static_cast<size_t>(k)]);
    }
    return order;
}

}  // namespace vorn
