#pragma once
// A table keyed by names that compare without regard to letter case, the way every
// name table of the language behaves (variables, caches, parameters).

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

// A name as a hash key that compares without regard to letter case. Hashing and
// comparing fold character by character, so a look-up allocates nothing: full-width
// capitals (Ａ, Ｉ …) are the most common names of all and would otherwise be folded
// into a new string on every access.
struct FoldedKey {
    QString name;
    bool operator==(const FoldedKey& other) const {
        if (name.size() != other.name.size()) return false;
        // The same spelling is the common case and needs no folding.
        if (QStringView(name) == QStringView(other.name)) return true;
        return name.compare(other.name, Qt::CaseInsensitive) == 0;
    }
};
size_t qHash(const FoldedKey& key, size_t seed = 0) noexcept;

// What a text entry may keep beside its text: the number the text reads as, or, for a
// whole number that was stored as a number, only the number, the text being written
// when something first reads it. A counter then costs neither a parse nor a format per
// step, and every reader still gets exactly the text the number would have been
// written as.
struct TextEntryNumber {
    enum class State : uint8_t {
        TextOnly,    // the number has not been read yet
        Both,        // `number` is what the text reads as
        NumberOnly,  // the text is owed: the decimal form of the whole number `number`
    };
    mutable double number = 0;
    mutable State state = State::TextOnly;
};
struct NoExtra {};

// Whole numbers below 10^15 are written as their plain decimal digits and read back as
// exactly the same number; only those are kept as numbers without their text.
inline bool IsExactWholeNumber(double value) {
    return std::fabs(value) < 1e15 && std::trunc(value) == value;
}

// Stamps tell the states of all tables apart: a table takes a new one from this count
// whenever it changes, so an equal stamp means the same table, unchanged.
inline uint64_t NextTableStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <class V>
class KeyedTable {
  public:
    // An entry lives at one address from its insertion until it is removed (or the
    // table cleared), and is then marked dead. Whoever keeps a reference to an entry
    // therefore knows, by looking at `live`, whether it still is the table's entry for
    // its name, without a look-up. A removed entry stays in the table, dead, while it is
    // `listed`: storing the name again brings the same entry back to life, and a
    // reference to a listed dead entry knows without a look-up that the name is missing.
    struct Entry : std::conditional_t<std::is_same_v<V, QString>, TextEntryNumber, NoExtra> {
        QString name;  // the first spelling since the entry last came to life
        mutable V value;
        bool live = true;
        bool listed = true;  // the table's entry for its key, alive or dead

        // The value, its text written first when only the number was kept.
        const V& Value() const {
            if constexpr (std::is_same_v<V, QString>) {
                if (this->state == TextEntryNumber::State::NumberOnly) {
                    value = QString::number(static_cast<qlonglong>(this->number));
                    this->state = TextEntryNumber::State::Both;
                }
            }
            return value;
        }
        // The value for writing: anything kept beside it is dropped.
        V& MutableValue() {
            Value();
            if constexpr (std::is_same_v<V, QString>)
                this->state = TextEntryNumber::State::TextOnly;
            return value;
        }
        void Set(V v) {
            value = std::move(v);
            if constexpr (std::is_same_v<V, QString>)
                this->state = TextEntryNumber::State::TextOnly;
        }
        // A text entry holding a whole number below 10^15: the text is written only when
        // it is read. The number must satisfy IsExactWholeNumber.
        void SetWholeNumber(double number) requires std::is_same_v<V, QString> {
            this->number = number == 0 ? 0.0 : number;  // -0 is written as 0 and reads as 0
            this->state = TextEntryNumber::State::NumberOnly;
            if (!value.isNull()) value = QString();
        }
    };
    using EntryRef = std::shared_ptr<Entry>;

    KeyedTable() = default;
    ~KeyedTable() { Clear(); }
    KeyedTable(const KeyedTable& other) { CopyFrom(other); }
    // A move hands over the contents but not the entries: references into the source
    // must see their entries die, not move to another table.
    KeyedTable(KeyedTable&& other) {
        CopyFrom(other);
        other.Clear();
    }
    KeyedTable& operator=(const KeyedTable& other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    KeyedTable& operator=(KeyedTable&& other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
            other.Clear();
        }
        return *this;
    }

    const V* Find(const QString& key) const {
        const Entry* e = FindEntry(key);
        return e ? &e->Value() : nullptr;
    }
    V* Find(const QString& key) {
        Entry* e = FindEntry(key);
        return e ? &e->MutableValue() : nullptr;
    }
    Entry* FindEntry(const QString& key) const {
        auto it = items_.constFind(FoldedKey{key});
        return it == items_.constEnd() || !it.value()->live ? nullptr : it.value().get();
    }
    // The table's entry for the key, alive or dead; a missing key is given a dead entry,
    // so that a reference to it answers "missing" from then on without a look-up.
    EntryRef Probe(const QString& key) {
        if (dead_ > 64 && dead_ > Size()) Purge();
        EntryRef& slot = items_[FoldedKey{key}];
        if (!slot) {
            slot = std::make_shared<Entry>();
            slot->name = key;
            slot->live = false;
            ++dead_;
        }
        return slot;
    }
    V Get(const QString& key, const V& empty = V()) const {
        const V* v = Find(key);
        return v ? *v : empty;
    }
    bool Contains(const QString& key) const { return FindEntry(key) != nullptr; }
    // PutKeyed: storing a key replaces an existing entry but keeps its first spelling.
    Entry& Put(const QString& key, V value) {
        Entry& entry = Add(key);
        if (!(entry.Value() == value)) stamp_ = NextTableStamp();
        entry.Set(std::move(value));
        return entry;
    }
    // The live entry of the key, brought to life (with the value it had) when the key
    // is missing.
    Entry& Add(const QString& key) {
        EntryRef& slot = items_[FoldedKey{key}];
        if (!slot) {
            slot = std::make_shared<Entry>();
            slot->name = key;
            stamp_ = NextTableStamp();
        } else if (!slot->live) {
            Revive(*slot, key);
        }
        return *slot;
    }
    // Brings a listed dead entry of this table back to life under the spelling.
    void Revive(Entry& entry, const QString& key) {
        entry.live = true;
        entry.name = key;
        --dead_;
        stamp_ = NextTableStamp();
    }
    bool Remove(const QString& key) {
        Entry* entry = FindEntry(key);
        if (!entry) return false;
        RemoveEntry(*entry);
        return true;
    }
    // Removes a live entry of this table.
    void RemoveEntry(Entry& entry) {
        entry.live = false;
        ++dead_;
        stamp_ = NextTableStamp();
        // Dead entries are dropped once they are many: names that come and go stay cheap,
        // names that only go do not pile up.
        if (dead_ > 64 && dead_ > Size()) Purge();
    }
    void Clear() {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            it.value()->live = false;
            it.value()->listed = false;
        }
        items_.clear();
        dead_ = 0;
        stamp_ = NextTableStamp();
    }
    qsizetype Size() const { return items_.size() - dead_; }
    // Changes with every Put that changes the table, every removal and every Clear (not
    // with writes through the pointers Find gives).
    uint64_t Stamp() const { return stamp_; }

    template <class F>
    void ForEach(F&& f) const {
        for (auto it = items_.constBegin(); it != items_.constEnd(); ++it)
            if (it.value()->live) f(it.value()->name, it.value()->Value());
    }

  private:
    void CopyFrom(const KeyedTable& other) {
        for (auto it = other.items_.constBegin(); it != other.items_.constEnd(); ++it) {
            if (!it.value()->live) continue;
            auto copy = std::make_shared<Entry>(*it.value());
            items_.insert(it.key(), std::move(copy));
        }
    }
    void Purge() {
        for (auto it = items_.begin(); it != items_.end();) {
            if (it.value()->live) {
                ++it;
            } else {
                it.value()->listed = false;
                it = items_.erase(it);
            }
        }
        dead_ = 0;
    }
    QHash<FoldedKey, EntryRef> items_;
    qsizetype dead_ = 0;
    uint64_t stamp_ = NextTableStamp();
};

// A set of names that remembers the order of first insertion (VariableNames). Removal
// leaves a gap that later compaction closes, so removing is not a walk over all names
// (every procedure called from an expression removes its result variable).
class OrderedNames {
  public:
    void Add(const QString& name) {
        const qsizetype before = index_.size();
        size_t& at = index_[FoldedKey{name}];
        if (index_.size() == before) return;  // listed already
        at = order_.size();
        order_.push_back(name);
    }
    void Remove(const QString& name) {
        auto it = index_.find(FoldedKey{name});
        if (it == index_.end()) return;
        const size_t at = it.value();
        index_.erase(it);
        if (at + 1 == order_.size()) {
            // The name added last (a procedure's result variable): no gap is left.
            order_.pop_back();
            return;
        }
        order_[at].clear();
        if (++gaps_ > 64 && gaps_ > order_.size() / 2) Compact();
    }
    void Clear() {
        order_.clear();
        index_.clear();
        gaps_ = 0;
    }
    QStringList Names() const {
        QStringList names;
        for (const QString& name : order_)
            if (!name.isEmpty()) names.append(name);
        return names;
    }

  private:
    void Compact() {
        std::vector<QString> kept;
        index_.clear();
        for (QString& name : order_) {
            if (name.isEmpty()) continue;
            index_.insert(FoldedKey{name}, kept.size());
            kept.push_back(std::move(name));
        }
        order_ = std::move(kept);
        gaps_ = 0;
    }
    std::vector<QString> order_;
    QHash<FoldedKey, size_t> index_;
    size_t gaps_ = 0;
};

}  // namespace vorn
