/*
 * Converts between CSV file text and the text scripts work with, and sets single entries in a
 * key=value text. Lines end in CR LF throughout. Encoding goes field by field and adds quotes;
 * decoding first settles which commas sit inside quotes, turns those into escapes, and only then
 * splits the line into fields and drops the quotes. Nothing is kept between calls.
 */
#include "core/text_formats.h"

#include <QStringList>

namespace vorn {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kCommaEscape = QStringLiteral("{**}");

QString Unescaped(QString text) {
    text.replace(QStringLiteral("{**}"), QStringLiteral(","));
    text.replace(QStringLiteral("{*/}"), QStringLiteral("，"));
    text.replace(QStringLiteral("{//}"), QStringLiteral("、"));
    return text;
}

// The pieces of a CSV line before its last comma take the escapes of the separators
// they hold; the comma itself is decided by the quoting.
QString EscapedPiece(QString piece) {
    piece.replace(QStringLiteral("，"), QStringLiteral("{*/}"));
    piece.replace(QStringLiteral("、"), QStringLiteral("{//}"));
    return piece;
}

// The length test keeps a lone quote from counting as both ends, and keeps front() and back() off
// an empty field.
QString WithoutQuotes(const QString& field) {
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
        return field.mid(1, field.size() - 2);
    return field;
}

}  // namespace

bool IsCsvNumber(const QString& field) {
    qsizetype i = 0;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A digit is required, so "", "-" and "." are not numbers, while "5." and "-.5" are.
    return digits > 0;
}

QString CsvEncode(const QString& text) {
    QStringList lines = text.split(kLineBreak);
    for (QString& line : lines) {
        QStringList fields = line.split(u',');
        for (QString& field : fields) {
            const bool escaped = Unescaped(field) != field;
            // An empty field is not a number either, so it is written as two quotes.
            if (escaped || !IsCsvNumber(field)) field = u'"' + field + u'"';
        }
        line = fields.join(u',');
    }
    return lines.join(kLineBreak);
}

QString CsvDecode(const QString& text) {
    QStringList lines = text.split(kLineBreak);
    bool insideQuotes = false;
    for (QString& line : lines) {
        const QStringList pieces = line.split(u',');
        QString joined;
        joined.reserve(line.size() + 8);
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            joined += EscapedPiece(pieces[i]);
            // For "x,y",3 the pieces are "x then y" then 3. The first piece holds one quote, so
            // its comma becomes {**}; the second closes the quotes, so its comma stays, and the
            // fields end as x{**}y and 3. A piece with two quotes leaves the state alone.
            if (pieces[i].count(u'"') == 1) insideQuotes = !insideQuotes;
            joined += insideQuotes ? kCommaEscape : QStringLiteral(",");
        }
        // split gives at least one piece even for an empty line, so back() is valid here.
        joined += pieces.back();
        QStringList fields = joined.split(u',');
        for (QString& field : fields)
            field = WithoutQuotes(field);
        line = fields.join(u',');
    }
    return lines.join(kLineBreak);
}

QString DictStore(const QString& dictionary, const QString& key, const QString& value) {
    const QString entry = key + u'=';
    if (dictionary.isEmpty()) return entry + value;
    // The padding gives the first and last entries a line break on both sides, so one search
    // serves them all and b= is not found inside ab=1.
    const QString padded = kLineBreak + dictionary + kLineBreak;
    const qsizetype found = padded.indexOf(kLineBreak + entry);
    if (found < 0) return dictionary + kLineBreak + entry + value;
    // `found` is where the entry starts in the dictionary itself (the padding's CR LF
    // shifts by two what the CR LF in front of the entry takes back).
    const qsizetype end = padded.indexOf(kLineBreak, found + 2 + entry.size()) - 2;
    // Setting a to 9 in a=1 CR LF b=2 gives found 0 and end 3: the new a=9 is followed by the old
    // text from index 3, which begins with the CR LF.
    QString result = dictionary.left(found) + entry + value;
    if (end < dictionary.size()) result += dictionary.mid(end);
    return result;
}

}  // namespace vorn
