/*
 * Runs a script's pattern over a text to test it, replace matches or list them. Test, Replace and
 * Execute first go through Compile, which sets the error number and description; if the pattern is
 * rejected they return false, the unchanged text or an empty list. Global decides whether Replace
 * and Execute go on after the first match.
 */
#include "platform/regexp.h"

#include <QRegularExpression>

namespace vorn {

namespace {

QRegularExpression Build(const QString& pattern, bool ignoreCase) {
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (ignoreCase) options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, options);
}

// Replacement texts use $1 … $9 for groups and $& for the match, $$ for a dollar sign.
QString Expand(const QString& replacement, const QRegularExpressionMatch& m) {
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == u'$' && i + 1 < replacement.size()) {
            const QChar n = replacement[i + 1];
            if (n == u'$') {
                out += u'$';
                ++i;
                continue;
            }
            if (n == u'&') {
                out += m.captured(0);
                ++i;
                continue;
            }
            // Only one digit is read: "$12" is group 1 followed by "2". A group that does not
            // exist or took no part gives empty text.
            if (n.isDigit() && n != u'0') {
                out += m.captured(n.digitValue());
                ++i;
                continue;
            }
        }
        // A "$" that starts none of these forms is copied as it stands, as in "$0" or at the very
        // end.
        out += c;
    }
    return out;
}

}  // namespace

// Builds the expression afresh on each call, since Pattern and IgnoreCase are public and may
// change in between.
std::optional<QRegularExpression> RegExp::Compile(int& error) {
    QRegularExpression re = Build(Pattern, IgnoreCase);
    if (re.isValid()) {
        error = 0;
        description_.clear();
        return re;
    }
    error = kRegExpSyntaxError;
    description_ = re.errorString();
    return std::nullopt;
}

bool RegExp::Test(const QString& text, int& error) {
    const auto re = Compile(error);
    return re && re->match(text).hasMatch();
}

QString RegExp::Replace(const QString& text, const QString& replacement, int& error) {
    const auto compiled = Compile(error);
    if (!compiled) return text;
    const QRegularExpression& re = *compiled;
    QString out;
    // End of the previous match in the text. Replacing \d with "[$&]" in "a1b2" gives "a[1]b[2]"
    // with Global and "a[1]b2" without.
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += Expand(replacement, m);
        last = m.capturedEnd();
        if (!Global) break;
    }
    out += QStringView(text).mid(last);
    return out;
}

QVector<RegExpMatch> RegExp::Execute(const QString& text, int& error) {
    QVector<RegExpMatch> matches;
    const auto compiled = Compile(error);
    if (!compiled) return matches;
    const QRegularExpression& re = *compiled;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        RegExpMatch r;
        r.FirstIndex = static_cast<int>(m.capturedStart());
        r.Length = static_cast<int>(m.capturedLength());
        r.Value = m.captured(0);
        // Counting to captureCount gives each match the same number of entries: (a)|(b) on "b"
        // yields an empty string, then "b".
        for (int g = 1; g <= re.captureCount(); ++g)
            r.SubMatches.append(m.captured(g));
        matches.append(r);
        if (!Global) break;
    }
    return matches;
}

}  // namespace vorn
