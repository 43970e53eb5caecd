// The orders of 並び替え against direct transcriptions of the selection sort and the
// Shell sort they stand for: on many random inputs full of ties, the fast forms must put
// every entry exactly where the plain loops put it.

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "commands/sort_orders.h"

namespace vorn {
namespace {

// The selection sort as written: for each position, the running choice is replaced by
// every later entry that beats it, then swapped into place.
SortPermutation DirectSelection(const std::vector<NumericKey>& keys, bool descending) {
    // Texts that are not numbers come first in both orders.
    auto beats = [descending](const NumericKey& candidate, const NumericKey& running) {
        if (!candidate.has_value()) return running.has_value();
        if (!running.has_value()) return false;
        return descending ? *running < *candidate : *running > *candidate;
    };
    SortPermutation entries(keys.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<qsizetype>(i);
    const qsizetype last = static_cast<qsizetype>(keys.size()) - 1;
    for (qsizetype n = 0; n <= last; ++n) {
        qsizetype running = n;
        for (qsizetype i = n + 1; i <= last; ++i)
            if (beats(keys[entries[i]], keys[entries[running]])) running = i;
        std::swap(entries[n], entries[running]);
    }
    return entries;
}

// The Shell sort as written, on the texts themselves, compared by UTF-16 code units.
SortPermutation DirectShell(const std::vector<QString>& keys) {
    auto units = [](const QString& text) {
        return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<size_t>(text.size()));
    };
    SortPermutation entries(keys.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<qsizetype>(i);
    const qsizetype last = static_cast<qsizetype>(keys.size()) - 1;
    qsizetype h = 1;
    while (h * 3 + 1 <= last)
        h = h * 3 + 1;
    if (last < 1) return entries;
    while (h >= 1) {
        for (qsizetype i = h; i <= last; ++i) {
            const qsizetype moving = entries[i];
            qsizetype j = i;
            while (j >= h && units(keys[entries[j - h]]) > units(keys[moving])) {
                entries[j] = entries[j - h];
                j -= h;
            }
            entries[j] = moving;
        }
        h = static_cast<qsizetype>(std::nearbyint(static_cast<double>(h) / 3.0));
    }
    return entries;
}

std::vector<QStringView> Views(const std::vector<QString>& texts) {
    return std::vector<QStringView>(texts.begin(), texts.end());
}

// Sizes that cross the powers of two of the tree and the gaps of the Shell sort.
const int kSizes[] = {0, 1, 2, 3, 4, 5, 13, 14, 40, 41, 64, 100, 121, 257, 1000};

TEST(SortOrdersTest, SelectionMatchesTheDirectLoopOnRandomInputsWithTies) {
    std::mt19937 random(20261220);
    for (int round = 0; round < 40; ++round) {
        for (int size : kSizes) {
            // Few distinct values, so most entries tie with others; some are no numbers.
            std::uniform_int_distribution<int> value(0, round % 2 ? 3 : 20);
            std::vector<NumericKey> keys;
            for (int i = 0; i < size; ++i) {
                const int v = value(random);
                if (v == 0)
                    keys.push_back(std::nullopt);
                else if (v == 1)
                    keys.push_back(-0.0);  // equal to the 0 that v == 6 gives
                else
                    keys.push_back(v * 0.5 - 3);
            }
            for (bool descending : {false, true})
                ASSERT_EQ(SelectionOrder(keys, descending), DirectSelection(keys, descending))
                    << "size " << size << ", round " << round << ", descending " << descending;
        }
    }
}

TEST(SortOrdersTest, ShellMatchesTheDirectLoopOnRandomInputsWithTies) {
    // Upper and lower case, a kana, a full-width sign and a character beyond the BMP,
    // whose surrogates sort below the full-width sign by code units.
    const QString alphabet = QStringLiteral("aBあ￥") + QString::fromUcs4(U"\U0001F600");
    std::mt19937 random(1220);
    for (int round = 0; round < 40; ++round) {
        for (int size : kSizes) {
            std::uniform_int_distribution<int> length(0, round % 3);
            std::uniform_int_distribution<int> letter(0, 4);
            std::vector<QString> keys;
            for (int i = 0; i < size; ++i) {
                QString key;
                for (int n = length(random); n > 0; --n) {
                    const int at = letter(random);
                    key += at < 4 ? alphabet.mid(at, 1) : alphabet.mid(4, 2);
                }
                keys.push_back(key);
            }
            ASSERT_EQ(ShellOrder(Views(keys)), DirectShell(keys))
                << "size " << size << ", round " << round;
        }
    }
}

// Equal keys of different rows: where each ends up is the Shell sort's, not a stable
// sort's.
TEST(SortOrdersTest, ShellKeepsTheTieArrangementOfItsGaps) {
    const std::vector<QString> keys = {
        QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a"),
        QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    const SortPermutation order = ShellOrder(Views(keys));
    EXPECT_EQ(order, DirectShell(keys));
    std::vector<QString> sorted;
    for (qsizetype i : order)
        sorted.push_back(keys[static_cast<size_t>(i)]);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

TEST(SortOrdersTest, NumericKeysOfTexts) {
    const struct {
        const char16_t* text;
        NumericKey key;
    } cases[] = {
        {u"12", 12.0},    {u" 1.5 ", 1.5},     {u"-3", -3.0},          {u"１２", 12.0},
        {u"1e3", 1000.0}, {u"", std::nullopt}, {u"abc", std::nullopt}, {u"12abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumericKeyOf(QStringView(c.text)), c.key)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(SortOrdersTest, ReversedAndRandomArePermutations) {
    EXPECT_EQ(ReversedOrder(4), (SortPermutation{3, 2, 1, 0}));
    EXPECT_TRUE(ReversedOrder(0).empty());
    std::mt19937 random(7);
    for (int size : kSizes) {
        SortPermutation order = RandomOrder(size, random);
        std::sort(order.begin(), order.end());
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(order[static_cast<size_t>(i)], i);
    }
    // Not the identity for a list long enough that staying put is all but impossible.
    SortPermutation shuffled = RandomOrder(50, random);
    SortPermutation same(50);
    for (int i = 0; i < 50; ++i)
        same[static_cast<size_t>(i)] = i;
    EXPECT_NE(shuffled, same);
}

}  // namespace
}  // namespace vorn
