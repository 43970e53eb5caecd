#pragma once
// The orders of 並び替え as permutations. Stored results may depend on where equal
// entries end up, so each order gives exactly the arrangement of the language's own
// method (a selection sort for numbers, a Shell sort for texts), ties included, only
// computed faster and for any number of entries.

#include <QStringView>
#include <optional>
#include <random>
#include <vector>

namespace vorn {

// A permutation: entry k of the result is the entry that stood at position order[k].
using SortPermutation = std::vector<qsizetype>;

// The number a numeric order compares, or none for a text that is not a number. Texts
// that are not numbers come first in both numeric orders, in the place the selection
// gives them among themselves.
using NumericKey = std::optional<double>;
NumericKey NumericKeyOf(QStringView entry);

// 小さい順 (descending = false) and 大きい順: the arrangement of a selection sort that
// takes, for each position from the front, the earliest of the smallest (or largest)
// entries behind it and swaps it there. O(n log n) with a tree of range winners.
SortPermutation SelectionOrder(const std::vector<NumericKey>& keys, bool descending);

// 名前順 and 漢字順: the arrangement of a Shell sort with the gaps 1, 4, 13, 40 …,
// comparing texts by their UTF-16 code units. The comparisons are made on the ranks of
// the keys, so each costs an integer comparison.
SortPermutation ShellOrder(const std::vector<QStringView>& keys);

// 逆, 降順: the present order reversed.
SortPermutation ReversedOrder(qsizetype count);

// ランダム, 適当: for n from the last index down to 1, entry n is swapped with entry k,
// k the random fraction times n rounded to the nearest whole number (ties to even).
SortPermutation RandomOrder(qsizetype count, std::mt19937& random);

}  // namespace vorn
