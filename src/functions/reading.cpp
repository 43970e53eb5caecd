#include "functions/reading.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>

#include "core/width.h"

#ifdef VORNELIA_HAVE_MECAB
#include <mecab.h>
#endif

namespace vorn {

#ifdef VORNELIA_HAVE_MECAB

namespace {

struct TaggerDeleter {
    void operator()(mecab_t* tagger) const { mecab_destroy(tagger); }
};
using Tagger = std::unique_ptr<mecab_t, TaggerDeleter>;

bool IsUtf8Dictionary(mecab_t* tagger) {
    const mecab_dictionary_info_t* info = mecab_dictionary_info(tagger);
    if (!info || !info->charset) return false;
    const QString charset = QString::fromLatin1(info->charset).toLower();
    return charset == u"utf8" || charset == u"utf-8";
}

// The tagger is costly to open (it maps the dictionary), so one serves the process.
// The configured dictionary is tried first, then the usual places of the UTF-8 IPA
// dictionary, because a system whose default is the EUC-JP build would give readings
// in the wrong encoding.
mecab_t* SharedTagger(QString* problem) {
    static QString failure;
    static const Tagger tagger = []() -> Tagger {
        const char* const arguments[] = {
            "",
            "-r /dev/null -d /var/lib/mecab/dic/ipadic-utf8",
            "-r /dev/null -d /usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8",
            "-r /dev/null -d /usr/share/mecab/dic/ipadic",
            "-r /dev/null -d /usr/local/lib/mecab/dic/ipadic",
        };
        for (const char* argument : arguments) {
            Tagger candidate(mecab_new2(argument));
            if (!candidate) {
                if (failure.isEmpty()) failure = QString::fromUtf8(mecab_strerror(nullptr));
                continue;
            }
            if (IsUtf8Dictionary(candidate.get())) return candidate;
            failure = QStringLiteral("MeCab の辞書が UTF-8 ではありません");
        }
        if (failure.isEmpty()) failure = QStringLiteral("MeCab の辞書が見つかりません");
        return nullptr;
    }();
    if (!tagger && problem) *problem = failure;
    return tagger.get();
}

// The reading field of an IPA dictionary entry: the eighth of its comma-separated
// features, "*" or missing for words it has no reading for.
QString ReadingFeature(const char* feature) {
    const QStringList fields = QString::fromUtf8(feature).split(u',');
    if (fields.size() < 8 || fields[7] == u"*" || fields[7].isEmpty()) return {};
    return fields[7];
}

QString ReadLine(mecab_t* tagger, const QString& line) {
    if (line.trimmed().isEmpty()) return line;
    const QByteArray bytes = line.toUtf8();
    const mecab_node_t* node = mecab_sparse_tonode2(tagger, bytes.constData(), bytes.size());
    if (!node) return line;
    QString result;
    const char* const begin = bytes.constData();
    qsizetype done = 0;  // bytes of the line already accounted for
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
        const qsizetype start = node->surface - begin;
        if (start < done || start + node->length > bytes.size()) continue;
        // Spaces the analyser skipped between words are kept as they were.
        result += QString::fromUtf8(begin + done, start - done);
        const QString surface = QString::fromUtf8(node->surface, node->length);
        const QString reading = ReadingFeature(node->feature);
        result += reading.isEmpty() ? surface : ToHiragana(reading);
        done = start + node->length;
    }
    result += QString::fromUtf8(begin + done, bytes.size() - done);
    return result;
}

}  // namespace

std::optional<QString> ReadingOf(const QString& text, QString* problem) {
    mecab_t* tagger = SharedTagger(problem);
    if (!tagger) return std::nullopt;
    // The analyser reads one line at a time; line breaks are kept as written.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    QString result;
    qsizetype from = 0;
    for (auto it = lineBreak.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        result += ReadLine(tagger, text.mid(from, match.capturedStart() - from));
        result += match.captured();
        from = match.capturedEnd();
    }
    result += ReadLine(tagger, text.mid(from));
    return result;
}

#else

std::optional<QString> ReadingOf(const QString&, QString* problem) {
    if (problem) *problem = QStringLiteral("MeCab なしで作られています");
    return std::nullopt;
}

#endif

}  // namespace vorn
