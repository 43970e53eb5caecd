#pragma once
// Registers are assigned on every statement. Most assignments put back the text that
// is already there (a statement run again), and the rest copy a text another owner
// keeps: neither needs more than a reference count, and the first not even that.

#include <QString>

namespace vorn {

// The same text in the same memory.
inline bool SameText(const QString& a, const QString& b) {
    return a.data_ptr().data() == b.data_ptr().data() && a.size() == b.size();
}

// target = value, without the library call, and nothing when target holds it already.
inline void AssignText(QString& target, const QString& value) {
    if (!SameText(target, value)) target.data_ptr() = value.data_ptr();
}

}  // namespace vorn
