// A small keyed table remembers the entry it found last by the characters of the key it
// was asked with: whatever happens to the table or to the key's characters in between,
// every look-up must answer as a fresh search would.

#include "core/keyed_table.h"

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <vector>

#include "core/text_pool.h"

namespace vorn {
namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

struct Case {
    const char* what;
    // Changes the table after the key was looked up once; returns what a look-up with
    // the same key must find then (nullptr: nothing).
    std::function<const char16_t*(KeyedTable<QString>&, const QString& key)> change;
    bool othersStay = true;  // the other name keeps its entry
};

TEST(KeyedTableTest, TheEntryFoundLastAnswersAsAFreshSearch) {
    const std::vector<Case> cases = {
        {"nothing changes", [](KeyedTable<QString>&, const QString&) { return u"1"; }},
        {"another spelling stores a value",
         [](KeyedTable<QString>& t, const QString&) {
             t.Put(U(u"ａ"), U(u"2"));
             return u"2";
         }},
        {"the name is removed",
         [](KeyedTable<QString>& t, const QString& key) {
             t.Remove(key);
             return nullptr;
         }},
        {"the name is removed and stored again",
         [](KeyedTable<QString>& t, const QString& key) {
             t.Remove(key);
             t.Put(key, U(u"3"));
             return u"3";
         }},
        {"the table is cleared",
         [](KeyedTable<QString>& t, const QString&) {
             t.Clear();
             return nullptr;
         },
         false},
        {"the table is cleared and the name stored again",
         [](KeyedTable<QString>& t, const QString&) {
             t.Clear();
             t.Put(U(u"Ａ"), U(u"4"));
             return u"4";
         },
         false},
        {"the table is replaced by a copy of another",
         [](KeyedTable<QString>& t, const QString&) {
             KeyedTable<QString> other;
             other.Put(U(u"Ａ"), U(u"5"));
             t = other;
             other.Put(U(u"Ａ"), U(u"6"));  // the copy has entries of its own
             return u"5";
         },
         false},
        {"a whole number is stored",
         [](KeyedTable<QString>& t, const QString& key) {
             t.PutWholeNumber(key, 7);
             return u"7";
         }},
    };
    const std::vector<std::pair<const char*, QString>> keys = {
        {"an owned text", U(u"Ａ")},
        {"a pooled text", PooledText(U(u"Ａ"))},
    };
    for (const auto& [keyKind, key] : keys) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + keyKind);
            KeyedTable<QString> table;
            table.Put(U(u"Ａ"), U(u"1"));
            table.Put(U(u"Ｂ"), U(u"other"));
            ASSERT_NE(table.FindEntry(key), nullptr);
            const char16_t* expected = c.change(table, key);
            const auto* found = table.FindEntry(key);
            if (!expected) {
                EXPECT_EQ(found, nullptr);
                EXPECT_FALSE(table.Contains(U(u"Ａ")));
            } else {
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->Value(), U(expected));
                EXPECT_EQ(table.Get(U(u"Ａ")), U(expected));
            }
            EXPECT_EQ(table.Contains(U(u"Ｂ")), c.othersStay);
            if (c.othersStay) {
                EXPECT_EQ(table.Get(U(u"Ｂ")), U(u"other"));
            }
        }
    }
}

TEST(KeyedTableTest, AKeyOverCharactersItDoesNotOwnIsSearchedEachTime) {
    KeyedTable<QString> table;
    table.Put(U(u"Ａ"), U(u"a"));
    table.Put(U(u"Ｂ"), U(u"b"));
    // A view of a buffer whose characters change between look-ups: the same address
    // and length, another name.
    char16_t buffer[] = u"Ａ";
    const QString view = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), 1);
    EXPECT_EQ(table.Get(view), U(u"a"));
    buffer[0] = u'Ｂ';
    EXPECT_EQ(table.Get(view), U(u"b"));
    table.Add(view).Set(U(u"B"));
    buffer[0] = u'Ａ';
    EXPECT_EQ(table.Add(view).Value(), U(u"a"));
    EXPECT_EQ(table.Get(U(u"Ｂ")), U(u"B"));
}

TEST(KeyedTableTest, AddBringsARemovedEntryBackThroughTheEntryFoundLast) {
    KeyedTable<QString> table;
    const QString key = PooledText(U(u"Ｎ"));
    table.Put(key, U(u"1"));
    ASSERT_NE(table.FindEntry(key), nullptr);
    table.Remove(key);
    EXPECT_EQ(table.Size(), 0);
    table.Add(key).Set(U(u"2"));
    EXPECT_EQ(table.Size(), 1);
    EXPECT_EQ(table.NamesInOrder(), QStringList{key});
    EXPECT_EQ(table.Get(U(u"ｎ")), U(u"2"));
}

}  // namespace
}  // namespace vorn
