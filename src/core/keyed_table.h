#pragma once
// A table keyed by names that compare without regard to letter case, the way every
// name table of the language behaves (variables, caches, parameters).

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/text_pool.h"

namespace vorn {

// A name as a hash key that compares without regard to letter case. Hashing and
// comparing fold character by character, so a look-up allocates nothing: full-width
// capitals (Ａ, Ｉ …) are the most common names of all and would otherwise be folded
// into a new string on every access.
// The case folding of a UTF-16 unit where it is known without QChar's table: ASCII,
// the CJK and kana blocks (no case) and the full-width capitals; -1 elsewhere (and for
// surrogates, which fold as pairs).
inline int32_t QuickFold(char16_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0x3000 && c <= 0x9FFF) return c;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
    if (c >= 0xFF00 && c <= 0xFFEF) return c;  // the other full-width and half-width forms
    return -1;
}

struct FoldedKey {
    QString name;
    bool operator==(const FoldedKey& other) const {
        const qsizetype n = name.size();
        if (n != other.name.size()) return false;
        const QChar* a = name.constData();
        const QChar* b = other.name.constData();
        for (qsizetype i = 0; i < n; ++i) {
            if (a[i] == b[i]) continue;
            const int32_t fa = QuickFold(a[i].unicode());
            const int32_t fb = QuickFold(b[i].unicode());
            if (fa < 0 || fb < 0) return name.compare(other.name, Qt::CaseInsensitive) == 0;
            if (fa != fb) return false;
        }
        return true;
    }
};
size_t qHash(const FoldedKey& key, size_t seed = 0) noexcept;

// A key for a look-up only: it refers to the caller's characters instead of sharing
// them, so finding a name costs no atomic reference count. Never stored in a table.
inline FoldedKey LookupKey(const QString& name) {
    return FoldedKey{QString::fromRawData(name.constData(), name.size())};
}

// A text kept in another form until something reads it (the argument list of a
// procedure call, read element by element by the procedure).
class DeferredText {
  public:
    // Which kind of deferred text it is, so the owner of a kind can recognise its own
    // without a dynamic cast.
    const int kind;
    // True when the other form still describes the text after it was written, so that
    // both are kept until the text changes (an array read whole between element writes);
    // it is dropped then, with the memory it holds.
    const bool keptWhenWritten;

    explicit DeferredText(int kindOfText, bool kept = false)
        : kind(kindOfText), keptWhenWritten(kept) {}
    virtual ~DeferredText() = default;
    DeferredText(const DeferredText&) = delete;
    DeferredText& operator=(const DeferredText&) = delete;
    // The text.
    virtual QString Write() const = 0;
};

// What a text entry may keep beside its text: the number the text reads as, or, for a
// whole number that was stored as a number, only the number, the text being written
// when something first reads it; or a deferred text. A counter then costs neither a
// parse nor a format per step, and every reader still gets exactly the text the number
// would have been written as.
struct TextEntryNumber {
    enum class State : uint8_t {
        TextOnly,    // the number has not been read yet
        Both,        // `number` is what the text reads as
        NumberOnly,  // the text is owed: the decimal form of the whole number `number`
        Deferred,    // the text is owed: what `deferred` writes
        Written,     // the text is what `deferred` writes, and both are kept
    };
    mutable double number = 0;
    mutable State state = State::TextOnly;
    // Kept after it was written, to be filled again (a procedure's result variable).
    std::unique_ptr<DeferredText> deferred;

    TextEntryNumber() = default;
    // Copies are made of entries whose text is written (KeyedTable::CopyFrom); the other
    // form stays with the original.
    TextEntryNumber(const TextEntryNumber& other)
        : number(other.number),
          state(other.state == State::Written || other.state == State::Deferred ? State::TextOnly
                                                                                : other.state) {}
    TextEntryNumber& operator=(const TextEntryNumber&) = delete;
};
struct NoExtra {};

// Whole numbers below 10^15 are written as their plain decimal digits and read back as
// exactly the same number; only those are kept as numbers without their text.
inline bool IsExactWholeNumber(double value) {
    // Below 10^15 the conversion to a 64-bit whole number is exact for whole numbers
    // and cheaper than std::trunc on the baseline instruction set.
    return std::fabs(value) < 1e15 && static_cast<double>(static_cast<int64_t>(value)) == value;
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
        bool listed = true;     // the table's entry for its key, alive or dead
        uint64_t sequence = 0;  // when it last came to life: the order of insertion

        // The value, its text written first when only the number or a deferred text
        // was kept.
        const V& Value() const {
            if constexpr (std::is_same_v<V, QString>) {
                if (this->state == TextEntryNumber::State::NumberOnly) {
                    value = QString::number(static_cast<qlonglong>(this->number));
                    this->state = TextEntryNumber::State::Both;
                } else if (this->state == TextEntryNumber::State::Deferred) {
                    value = this->deferred->Write();
                    this->state = this->deferred->keptWhenWritten
                                      ? TextEntryNumber::State::Written
                                      : TextEntryNumber::State::TextOnly;
                }
            }
            return value;
        }
        // The value for writing: anything kept beside it is dropped.
        V& MutableValue() {
            Value();
            if constexpr (std::is_same_v<V, QString>) {
                this->state = TextEntryNumber::State::TextOnly;
                DropKeptForm();
            }
            return value;
        }
        void Set(V v) {
            value = std::move(v);
            if constexpr (std::is_same_v<V, QString>) {
                this->state = TextEntryNumber::State::TextOnly;
                DropKeptForm();
            }
        }
        // A text entry holding a whole number below 10^15: the text is written only when
        // it is read. The number must satisfy IsExactWholeNumber.
        void SetWholeNumber(double number) requires std::is_same_v<V, QString> {
            this->number = number == 0 ? 0.0 : number;  // -0 is written as 0 and reads as 0
            this->state = TextEntryNumber::State::NumberOnly;
            if (!value.isNull()) value = QString();
            DropKeptForm();
        }
        // A form kept beside the text no longer describes it once the text changes.
        // (Other deferred texts stay, to be filled again.)
        void DropKeptForm() requires std::is_same_v<V, QString> {
            if (this->deferred && this->deferred->keptWhenWritten) this->deferred.reset();
        }
        // A text entry whose text is what `deferred` (filled by the caller) writes.
        void SetDeferred() requires std::is_same_v<V, QString> {
            this->state = TextEntryNumber::State::Deferred;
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
        if (items_.isEmpty()) return nullptr;  // the parameters outside any call
        if (Entry* recent = Recent(key)) return recent->live ? recent : nullptr;
        auto it = items_.constFind(LookupKey(key));
        if (it == items_.constEnd()) return nullptr;
        Remember(key, it.value());
        return it.value()->live ? it.value().get() : nullptr;
    }
    // The table's entry for the key, alive or dead; a missing key is given a dead entry,
    // so that a reference to it answers "missing" from then on without a look-up.
    EntryRef Probe(const QString& key) {
        if (dead_ > 64 && dead_ > Size()) Purge();
        auto it = items_.find(LookupKey(key));
        if (it != items_.end()) return it.value();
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
        entry.Set(std::move(value));
        return entry;
    }
    // Put of the text of a whole number (IsExactWholeNumber), the text being written
    // only when something reads it.
    Entry& PutWholeNumber(const QString& key, double number) requires std::is_same_v<V, QString> {
        Entry& entry = Add(key);
        entry.SetWholeNumber(number);
        return entry;
    }
    // The live entry of the key, brought to life (with the value it had) when the key
    // is missing.
    Entry& Add(const QString& key) {
        if (Entry* recent = Recent(key)) {
            if (!recent->live) Revive(*recent, key);
            return *recent;
        }
        auto it = items_.find(LookupKey(key));
        if (it != items_.end()) {
            Remember(key, it.value());
            if (!it.value()->live) Revive(*it.value(), key);
            return *it.value();
        }
        EntryRef& slot = items_[FoldedKey{key}];
        if (!slot) {
            slot = std::make_shared<Entry>();
            slot->name = key;
            slot->sequence = ++sequence_;
        } else if (!slot->live) {
            Revive(*slot, key);
        }
        return *slot;
    }
    // Brings a listed dead entry of this table back to life under the spelling.
    void Revive(Entry& entry, const QString& key) {
        entry.live = true;
        entry.sequence = ++sequence_;
        // The same spelling needs no copy.
        if (QStringView(entry.name) != QStringView(key)) entry.name = key;
        --dead_;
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
    }
    qsizetype Size() const { return items_.size() - dead_; }

    template <class F>
    void ForEach(F&& f) const {
        for (auto it = items_.constBegin(); it != items_.constEnd(); ++it)
            if (it.value()->live) f(it.value()->name, it.value()->Value());
    }
    // The names of the entries in the order they came to life.
    QStringList NamesInOrder() const {
        std::vector<std::pair<uint64_t, const QString*>> order;
        order.reserve(static_cast<size_t>(Size()));
        for (auto it = items_.constBegin(); it != items_.constEnd(); ++it)
            if (it.value()->live) order.emplace_back(it.value()->sequence, &it.value()->name);
        std::sort(order.begin(), order.end());
        QStringList names;
        for (const auto& entry : order)
            names.append(*entry.second);
        return names;
    }

  private:
    void CopyFrom(const KeyedTable& other) {
        sequence_ = other.sequence_;
        for (auto it = other.items_.constBegin(); it != other.items_.constEnd(); ++it) {
            if (!it.value()->live) continue;
            it.value()->Value();  // a copy holds the text itself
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
    // A small table (the parameters of a call) is asked for the same few names over and
    // over, by callers that keep their name texts: the entry found last is known by the
    // characters of its key without hashing. The key is held, so no other text can
    // come to have those characters at that address; an entry that left the table is
    // no longer listed.
    static constexpr qsizetype kMostRecentTable = 8;
    Entry* Recent(const QString& key) const {
        if (!recentEntry_ || !recentEntry_->listed) return nullptr;
        if (key.constData() != recentKey_.constData() || key.size() != recentKey_.size())
            return nullptr;
        return recentEntry_.get();
    }
    [[gnu::noinline]] void Remember(const QString& key, const EntryRef& entry) const {
        // A text over characters it does not own (fromRawData) may be held only when
        // they are the pool's, which live on unchanged.
        if (items_.size() > kMostRecentTable) return;
        if (!key.data_ptr().isMutable() && !IsPooledText(key)) return;
        recentKey_ = key;
        recentEntry_ = entry;
    }

    QHash<FoldedKey, EntryRef> items_;
    mutable QString recentKey_;
    mutable EntryRef recentEntry_;
    qsizetype dead_ = 0;
    uint64_t sequence_ = 0;
};

// A set of names that remembers the order of first insertion (VariableNames). Removal
// leaves a gap that later compaction closes, so removing is not a walk over all names.
// The names added last are kept outside the index, in a short tail that is searched
// from its end.
//
// A set that follows a table (Follow) holds exactly the names of the table's entries,
// in the order they came to life, and keeps no list of its own: the variables module,
// which writes both, has the names of the variables follow the variable table, so that
// a procedure's result variable, added and removed on every call, costs nothing here.
class OrderedNames {
  public:
    void Follow(const KeyedTable<QString>& table) { following_ = &table; }
    void Add(const QString& name) {
        if (following_) return;
        if (InTail(name) >= 0 || (!index_.isEmpty() && index_.contains(LookupKey(name)))) return;
        order_.push_back(Name{name, true});
        if (order_.size() - indexed_ > kTail) IndexTail();
    }
    void Remove(const QString& name) {
        if (following_) return;
        const qsizetype inTail = InTail(name);
        if (inTail >= 0) {
            const size_t at = static_cast<size_t>(inTail);
            if (at + 1 == order_.size()) {
                order_.pop_back();  // the name added last leaves no gap
                return;
            }
            order_[at] = Name{};
            ++gaps_;
            return;
        }
        auto it = index_.find(LookupKey(name));
        if (it == index_.end()) return;
        order_[it.value()] = Name{};
        index_.erase(it);
        if (++gaps_ > 64 && gaps_ > order_.size() / 2) Compact();
    }
    void Clear() {
        following_ = nullptr;
        order_.clear();
        index_.clear();
        indexed_ = 0;
        gaps_ = 0;
    }
    QStringList Names() const {
        QStringList names;
        if (following_) {
            for (const QString& name : following_->NamesInOrder())
                if (!name.isEmpty()) names.append(name);
            return names;
        }
        for (const Name& name : order_)
            if (name.listed && !name.text.isEmpty()) names.append(name.text);
        return names;
    }

  private:
    static constexpr size_t kTail = 8;
    struct Name {
        QString text;
        bool listed = false;  // false: a gap
    };
    // The position of the name in the tail, or -1.
    qsizetype InTail(const QString& name) const {
        const FoldedKey key = LookupKey(name);
        for (size_t i = order_.size(); i > indexed_; --i) {
            const Name& n = order_[i - 1];
            if (n.listed && LookupKey(n.text) == key) return static_cast<qsizetype>(i - 1);
        }
        return -1;
    }
    void IndexTail() {
        for (size_t i = indexed_; i < order_.size(); ++i)
            if (order_[i].listed) index_.insert(FoldedKey{order_[i].text}, i);
        indexed_ = order_.size();
    }
    void Compact() {
        std::vector<Name> kept;
        for (Name& name : order_)
            if (name.listed) kept.push_back(std::move(name));
        order_ = std::move(kept);
        index_.clear();
        indexed_ = 0;
        IndexTail();
        gaps_ = 0;
    }
    const KeyedTable<QString>* following_ = nullptr;
    std::vector<Name> order_;
    QHash<FoldedKey, size_t> index_;  // the positions of the listed names before the tail
    size_t indexed_ = 0;              // where the tail begins
    size_t gaps_ = 0;
};

}  // namespace vorn
