#pragma once
// A table keyed by names that compare without regard to letter case, the way every
// name table of the language behaves (variables, caches, parameters).

#include <QHash>
#include <QString>
#include <QStringList>

namespace vorn {

// The form under which a name is stored. Folding is the hot path of every lookup, so
// names that are pure ASCII without upper-case letters skip the Unicode fold.
QString FoldKey(const QString& key);

template <class V>
class KeyedTable {
public:
    const V* Find(const QString& key) const {
        auto it = items_.constFind(FoldKey(key));
        return it == items_.constEnd() ? nullptr : &it.value().value;
    }
    V* Find(const QString& key) {
        auto it = items_.find(FoldKey(key));
        return it == items_.end() ? nullptr : &it.value().value;
    }
    V Get(const QString& key, const V& empty = V()) const {
        const V* v = Find(key);
        return v ? *v : empty;
    }
    bool Contains(const QString& key) const { return Find(key) != nullptr; }
    // PutKeyed: storing a key replaces an existing entry but keeps its first spelling.
    void Put(const QString& key, V value) {
        auto& entry = items_[FoldKey(key)];
        if (entry.name.isEmpty()) entry.name = key;
        entry.value = std::move(value);
    }
    bool Remove(const QString& key) { return items_.remove(FoldKey(key)) > 0; }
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
    QHash<QString, Entry> items_;
};

// A set of names that remembers the order of first insertion (VariableNames).
class OrderedNames {
public:
    void Add(const QString& name) {
        if (index_.Contains(name)) return;
        index_.Put(name, order_.size());
        order_.append(name);
    }
    void Remove(const QString& name) {
        const qsizetype* at = index_.Find(name);
        if (!at) return;
        order_.removeAt(*at);
        index_.Clear();
        for (qsizetype i = 0; i < order_.size(); ++i) index_.Put(order_[i], i);
    }
    void Clear() {
        order_.clear();
        index_.Clear();
    }
    const QStringList& Names() const { return order_; }

private:
    QStringList order_;
    KeyedTable<qsizetype> index_;
};

}  // namespace vorn
