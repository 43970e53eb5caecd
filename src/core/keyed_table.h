#pragma once
// A table keyed by names that compare without regard to letter case, the way every
// name table of the language behaves (variables, caches, parameters).

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace vorn {

// A name as a hash key that compares without regard to letter case. Hashing and
// comparing fold character by character, so a look-up allocates nothing: full-width
// capitals (Ａ, Ｉ …) are the most common names of all and would otherwise be folded
// into a new string on every access.
struct FoldedKey {
    QString name;
    bool operator==(const FoldedKey& other) const {
        return name.size() == other.name.size() && name.compare(other.name, Qt::CaseInsensitive) == 0;
    }
};
size_t qHash(const FoldedKey& key, size_t seed = 0) noexcept;

template <class V>
class KeyedTable {
public:
    const V* Find(const QString& key) const {
        auto it = items_.constFind(FoldedKey{key});
        return it == items_.constEnd() ? nullptr : &it.value().value;
    }
    V* Find(const QString& key) {
        auto it = items_.find(FoldedKey{key});
        return it == items_.end() ? nullptr : &it.value().value;
    }
    V Get(const QString& key, const V& empty = V()) const {
        const V* v = Find(key);
        return v ? *v : empty;
    }
    bool Contains(const QString& key) const { return Find(key) != nullptr; }
    // PutKeyed: storing a key replaces an existing entry but keeps its first spelling.
    void Put(const QString& key, V value) {
        auto& entry = items_[FoldedKey{key}];
        if (entry.name.isEmpty()) entry.name = key;
        entry.value = std::move(value);
    }
    bool Remove(const QString& key) { return items_.remove(FoldedKey{key}) > 0; }
    void Clear() { items_.clear(); }
    qsizetype Size() const { return items_.size(); }

    template <class F>
    void ForEach(F&& f) const {
        for (auto it = items_.constBegin(); it != items_.constEnd(); ++it)
            f(it.value().name, it.value().value);
    }

private:
    struct Entry {
        QString name;
        V value;
    };
    QHash<FoldedKey, Entry> items_;
};

// A set of names that remembers the order of first insertion (VariableNames). Removal
// leaves a gap that later compaction closes, so removing is not a walk over all names
// (every procedure called from an expression removes its result variable).
class OrderedNames {
public:
    void Add(const QString& name) {
        if (index_.Contains(name)) return;
        index_.Put(name, order_.size());
        order_.push_back(name);
    }
    void Remove(const QString& name) {
        const size_t* at = index_.Find(name);
        if (!at) return;
        order_[*at].clear();
        index_.Remove(name);
        if (++gaps_ > 64 && gaps_ > order_.size() / 2) Compact();
    }
    void Clear() {
        order_.clear();
        index_.Clear();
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
        index_.Clear();
        for (QString& name : order_) {
            if (name.isEmpty()) continue;
            index_.Put(name, kept.size());
            kept.push_back(std::move(name));
        }
        order_ = std::move(kept);
        gaps_ = 0;
    }
    std::vector<QString> order_;
    KeyedTable<size_t> index_;
    size_t gaps_ = 0;
};

}  // namespace vorn
