#include "core/dictionaries.h"

#include <QFile>
#include <map>

#include "core/width.h"
#include "platform/encoding.h"

namespace vorn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A stored dictionary ends with up to three zero bytes of padding, which belong to no line.
QByteArray ReadDictionaryBytes(int id) {
    QFile file(QStringLiteral(":/dict/%1.txt").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

struct LoadedDictionary {
    QString raw;       // lines joined by CR LF
    QString enclosed;  // CR LF + raw + CR LF
};

// Dictionaries are constant, so each is converted once per process.
const LoadedDictionary& Loaded(int id) {
    static std::map<int, LoadedDictionary> texts;
    auto it = texts.find(id);
    if (it == texts.end()) {
        LoadedDictionary d;
        d.raw = DecodeCp932(ReadDictionaryBytes(id));
        d.enclosed = kCrLf + d.raw + kCrLf;
        it = texts.emplace(id, std::move(d)).first;
    }
    return it->second;
}

// Reads the number of a dictionary value: commas are counted and dropped, the carriage
// return that ends the line is ignored.
int32_t ReadValueNumber(Runtime& rt, QStringView value) {
    if (value.endsWith(u'\r')) value.chop(1);
    rt.ArgCommaCount = static_cast<int16_t>(value.count(u','));
    QString digits = value.toString();
    digits.remove(u',');
    bool ok = false;
    const int32_t n = digits.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The value after `key=` found by searching `prefix + key + "="`, up to the next `end`.
std::optional<QStringView> FindValue(const QString& text, QStringView prefix, const QString& key,
                                     QStringView end) {
    const QString needle = prefix.toString() + key + u'=';
    const qsizetype at = text.indexOf(needle);
    if (at < 0) return std::nullopt;
    const qsizetype start = at + needle.size();
    qsizetype stop = text.indexOf(end, start);
    if (stop < 0) stop = text.size();
    return QStringView(text).mid(start, stop - start);
}

}  // namespace

const QString& DictionaryText(int id) {
    return Loaded(id).enclosed;
}

QString RawDictionaryText(int id) {
    return Loaded(id).raw;
}

int32_t FindExact(Runtime& rt, const QString& word, const QString& dictionaryText) {
    // The dictionary texts are enclosed in CR LF, so every key follows a line feed.
    const auto value = FindValue(dictionaryText, u"\n", word, u"\n");
    if (!value) {
        rt.ArgCommaCount = 0;
        return -1;
    }
    return ReadValueNumber(rt, *value);
}

int32_t FindContained(Runtime& rt, const QString& word, const QString& dictionaryText) {
    const QString* recorded = rt.KeyedCaches.Text[kTextContainedWords].Find(word);
    if (recorded && !recorded->isEmpty()) return recorded->toInt();

    for (QStringView line : QStringView(dictionaryText).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QStringView key = line.left(eq);
        if (!word.contains(key)) continue;
        const int32_t n = static_cast<int16_t>(ReadValueNumber(rt, line.mid(eq + 1)));
        rt.KeyedCaches.Text[kTextContainedWords].Put(rt.CommandWord, QString::number(n));
        return n;
    }
    return -1;
}

QString LookupText(int id, const QString& key) {
    const auto value = FindValue(DictionaryText(id), kCrLf, key, kCrLf);
    return value ? value->toString() : QString();
}

int32_t LookupNumber(int id, const QString& key) {
    auto value = FindValue(DictionaryText(id), u"\n", key, u"\n");
    if (!value) return -1;
    QStringView v = *value;
    if (v.endsWith(u'\r')) v.chop(1);
    bool ok = false;
    const int32_t n = v.toString().remove(u',').trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString GetKeyedWide(const ParameterTable* table, const QString& key) {
    if (!table || key.isEmpty()) return kNotFound;
    const QString* value = table->Find(ToFullWidth(key));
    return value ? *value : kNotFound;
}

void ResetCaches(Runtime& rt) {
    rt.KeyedCaches.Reset();
    ++rt.Epoch;
}

}  // namespace vorn
