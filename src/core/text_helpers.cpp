/*
 * Finds and splits text while skipping what lies in brackets, turns colour values into numbers and
 * back, and takes paths and registry root names apart. The public searches differ only in the
 * bracket pairs they pass on and in whether NeedleFor may read "，" as any comma; FindFirst and
 * FindLast do the work, taking candidates from a Needle and asking a BracketTracker about each.
 * Colour values of every spelling are reduced step by step in ColorOfValue, and ColorText writes a
 * form it reads back. The functions keep no state between calls.
 */
#include "core/text_helpers.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringView>
#include <cmath>
#include <memory>
#include <optional>

#include "core/bracket_tracker.h"
#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/runtime.h"

namespace vorn {

namespace {

const QString kComma = QStringLiteral("，");

bool IsAnyComma(QChar c) {
    return c == u'、' || c == u'，' || c == u',';
}

// What a search looks for: the search text itself, or, for "，", any of the three
// separators "、", "，" and ",", which scripts use interchangeably.
struct Needle {
    // A view, not a copy: the search text must outlive the Needle.
    QStringView text;
    bool anyComma = false;

    // With anyComma a hit is one character long, whichever of the three it is.
    qsizetype Length() const { return anyComma ? 1 : text.size(); }

    qsizetype Next(QStringView haystack, qsizetype from) const {
        if (from < 0) from = 0;
        if (!anyComma) return haystack.indexOf(text, from);
        for (qsizetype i = from; i < haystack.size(); ++i) {
            if (IsAnyComma(haystack[i])) return i;
        }
        return -1;
    }

    // The last occurrence starting at or before `from`.
    qsizetype Previous(QStringView haystack, qsizetype from) const {
        const qsizetype length = Length();
        // A hit must fit before the end: for a two-character search in four characters the last
        // start is 2. When the search text is longer than the haystack, from turns negative, the
        // loops do not run and the result is -1.
        if (from > haystack.size() - length) from = haystack.size() - length;
        if (anyComma) {
            for (qsizetype i = from; i >= 0; --i) {
                if (IsAnyComma(haystack[i])) return i;
            }
            return -1;
        }
        // Needs a non-empty search text, which FindLast checks before it calls. Comparing one
        // character first spares the full comparison at most positions.
        const QChar first = text[0];
        for (qsizetype i = from; i >= 0; --i) {
            if (haystack[i] == first && haystack.sliced(i, length) == text) return i;
        }
        return -1;
    }
};

qsizetype FindFirst(QStringView text, const Needle& needle, qsizetype from, QStringView openers,
                    QStringView closers) {
    if (needle.text.isEmpty()) return -1;
    if (from < 0) from = 0;
    qsizetype at = needle.Next(text, from);
    if (at < 0) return -1;
    // Texts without the search text are the common case; they never pay for the counts.
    BracketTracker tracker(text, openers, closers);
    if (!tracker.Active()) return at;
    // Candidates are tried from left to right, one position further each time, until one lies
    // outside the brackets; when they run out, at is -1 and that is the result.
    while (at >= 0 && tracker.InsideForward(at))
        at = needle.Next(text, at + 1);
    return at;
}

qsizetype FindLast(QStringView text, const Needle& needle, qsizetype from, QStringView openers,
                   QStringView closers) {
    if (needle.text.isEmpty()) return -1;
    if (from < -1) return -1;
    // -1 stands for the end of the text, so a caller that steps leftwards with "hit - 1" has to
    // stop by itself after a hit at 0, or the search starts over from the end.
    if (from == -1) from = text.size();
    qsizetype at = needle.Previous(text, from);
    if (at < 0) return -1;
    BracketTracker tracker(text, openers, closers);
    if (!tracker.Active()) return at;
    // This steps with Previous directly, where a start of -1 finds nothing, so a bracketed hit at
    // 0 ends the search instead of restarting it.
    while (at >= 0 && tracker.InsideBackward(at))
        at = needle.Previous(text, at - 1);
    return at;
}

// Only "，" itself gets the wide reading; a search for "、" or "," finds just that character. The
// result views into search, so it must not be kept longer than that text.
Needle NeedleFor(const QString& search, bool readCommas) {
    return Needle{search, readCommas && search == kComma};
}

// Leading hexadecimal digits of a text, as the platform's number parser reads "&h"
// numbers: the digits up to the first character that is not one.
uint32_t LeadingHex(QStringView digits) {
    uint32_t value = 0;
    for (QChar c : digits) {
        int digit;
        if (c >= u'0' && c <= u'9') {
            digit = c.unicode() - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c.unicode() - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c.unicode() - u'A' + 10;
        } else {
            break;
        }
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then 31. Beyond eight
        // digits the highest ones are shifted out. No leading digit gives 0.
        value = (value << 4) | uint32_t(digit);
    }
    return value;
}

// Red is the lowest byte, so Rgb(0, 0, 255) is 0xFF0000. The parts are not masked: each must be 0
// to 255 or it spills into the next.
constexpr int32_t Rgb(int red, int green, int blue) {
    return red | (green << 8) | (blue << 16);
}

// The 16-colour palette of the platform, in its classic order.
constexpr int32_t kPalette[16] = {
    Rgb(0, 0, 0),       Rgb(0, 0, 128),   Rgb(0, 128, 0),   Rgb(0, 128, 128),
    Rgb(128, 0, 0),     Rgb(128, 0, 128), Rgb(128, 128, 0), Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(0, 0, 255),   Rgb(0, 255, 0),   Rgb(0, 255, 255),
    Rgb(255, 0, 0),     Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(255, 255, 255),
};
// The system colours 16 … 22 as a default Windows desktop shows them: button face,
// window text, desktop, tool-tip background, active and inactive title bar, highlight.
constexpr int32_t kSystemColors[7] = {
    Rgb(240, 240, 240), Rgb(0, 0, 0),       Rgb(0, 0, 0),     Rgb(255, 255, 225),
    Rgb(153, 180, 209), Rgb(191, 205, 219), Rgb(0, 120, 215),
};

bool EndsWithSeparator(const QString& path) {
    return path.endsWith(u'\\') || path.endsWith(u'/');
}

// The later of the two separators wins, and -1 means there is none: FolderOf then gives an empty
// text and FileNameOf the whole path, because both add 1.
qsizetype LastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

}  // namespace

QString Trim(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTrimSpace(text[begin]))
        ++begin;
    while (end > begin && IsTrimSpace(text[end - 1]))
        --end;
    // With nothing to trim, the text comes back sharing its data, without an allocation.
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

bool InBrackets(const QString& text, qsizetype index, const QString& openers,
                const QString& closers) {
    if (index < 0) return false;
    BracketTracker tracker(text, openers, closers);
    return tracker.InsideForward(index);
}

qsizetype FindOutside(const QString& text, const QString& search, qsizetype from) {
    return FindFirst(text, NeedleFor(search, true), from, kQuoteOpeners, kQuoteClosers);
}

// Here "，" is matched literally, unlike in FindOutside and FindLastOutsideQuotes.
qsizetype FindLastOutside(const QString& text, const QString& search, qsizetype from) {
    return FindLast(text, NeedleFor(search, false), from, kAllOpeners, kAllClosers);
}

qsizetype FindLastOutsideQuotes(const QString& text, const QString& search) {
    return FindLast(text, NeedleFor(search, true), -1, kQuoteOpeners, kQuoteClosers);
}

qsizetype FindFirstOutsidePairs(const QString& text, const QString& search, qsizetype from,
                                const QString& openers, const QString& closers) {
    return FindFirst(text, NeedleFor(search, false), from, openers, closers);
}

qsizetype FindLastOutsidePairs(const QString& text, const QString& search, qsizetype from,
                               const QString& openers, const QString& closers) {
    return FindLast(text, NeedleFor(search, false), from, openers, closers);
}

QString SplitOutside(const QString& text, const QString& separator) {
    if (separator.isEmpty() || text.isEmpty()) return text;
    const Needle needle = NeedleFor(separator, true);
    // A separator in the first position does not split.
    qsizetype at = needle.Next(text, 1);
    if (at < 0) return text;
    BracketTracker tracker(text, kQuoteOpeners, kQuoteClosers);
    QString joined;
    joined.reserve(text.size());
    qsizetype pieceStart = 0;
    while (at >= 0) {
        // A hit inside brackets stays part of the current piece, and the search moves on by one
        // character only. With "，" as separator, "a,（b,c）,d" becomes a, （b,c） and d with tabs
        // between them.
        if (tracker.InsideForward(at)) {
            at = needle.Next(text, at + 1);
            continue;
        }
        joined += QStringView(text).sliced(pieceStart, at - pieceStart);
        joined += u'\t';
        // Skipping the whole separator keeps it out of the next piece; two in a row leave an empty
        // piece between two tabs.
        pieceStart = at + needle.Length();
        at = needle.Next(text, pieceStart);
    }
    joined += QStringView(text).sliced(pieceStart);
    return joined;
}

int CountOf(const QString& text, const QString& search) {
    // The check for an empty search text is needed for the loop to end: it would match everywhere
    // and at would never advance.
    if (text.isEmpty() || search.isEmpty()) return 0;
    // Occurrences do not overlap: "aaa" holds "aa" once.
    int count = 0;
    for (qsizetype at = text.indexOf(search); at >= 0;
         at = text.indexOf(search, at + search.size()))
        ++count;
    return count;
}

QString StripPair(const QString& text, QChar opening, QChar closing) {
    // Two characters are needed so that one character cannot serve as both ends when opening and
    // closing are the same.
    if (text.size() >= 2 && text.front() == opening && text.back() == closing)
        return text.mid(1, text.size() - 2);
    return text;
}

// A count of zero or less changes nothing, and one that reaches the length gives an empty text:
// "abc" less 1 is "ab", less 3 is "".
QString DropLast(const QString& text, qsizetype n) {
    if (n <= 0) return text;
    if (n >= text.size()) return QString();
    return text.left(text.size() - n);
}

QString CutAtZero(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

// The forms are tried in order: colour word, &h, #, plain number. A word is replaced by its table
// text, which then goes through the same steps as if it had been given directly. What fits no form
// is black, 0.
int32_t ColorOfValue(QString v) {
    if (!IsNumberText(v)) {
        QString hit = LookupText(kColorNameTable, v);
        if (hit.isEmpty()) {
            // The whole word is looked up first, so an entry that itself ends in 色 or いろ wins over
            // the shortened one.
            if (v.endsWith(u'色')) hit = LookupText(kColorNameTable, v.chopped(1));
            if (v.endsWith(u"いろ")) hit = LookupText(kColorNameTable, v.chopped(2));
        }
        if (!hit.isEmpty()) v = hit;
    }

    if (v.startsWith(u"&h", Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(v).sliced(2);
        // Ten characters are "&h" and eight digits, taken as the stored number itself: &h8000000F
        // gives a negative system colour. Other lengths are read as red, green, blue.
        if (v.size() == 10) return int32_t(LeadingHex(digits));
        // &hFF8000 gives red 255, green 128 and blue 0, which is 33023 as a number. Pairs missing
        // from a short text are empty views and count as 0.
        const int red = int(LeadingHex(digits.mid(0, 2)));
        const int green = int(LeadingHex(digits.mid(2, 2)));
        const int blue = int(LeadingHex(digits.mid(4, 2)));
        return Rgb(red, green, blue);
    }

    if (v.startsWith(u'#')) {
        const double number = std::round(ToNumber(v.mid(1)));
        // Anything a 32-bit colour can hold, read as its bit pattern; beyond that, black.
        if (!(number >= -2147483648.0 && number <= 4294967295.0)) return 0;
        // Going through int64_t keeps negative numbers defined, which a direct conversion from
        // double to uint32_t would not. #-1 and #4294967295 both give -1.
        return int32_t(uint32_t(int64_t(number)));
    }

    if (!IsNumberText(v)) return 0;
    const double number = ToNumber(v);
    // Fractions are black, not rounded, unlike after "#". The range tests that follow come before
    // the conversions to int, so huge numbers never reach them.
    if (number != std::floor(number)) return 0;
    if (number >= 16 && number <= 22) return SystemColor(int(number));
    if (number >= 0 && number <= 15) return PaletteColor(int(number));
    return 0;
}

QString ColorText(int32_t colour) {
    // A negative colour has its top bit set, so this writes eight digits, the length ColorOfValue
    // takes as the number itself.
    if (colour < 0) return QStringLiteral("&h") + QString::number(uint32_t(colour), 16).toUpper();
    const auto byte = [colour](int shift) {
        return QStringLiteral("%1").arg((colour >> shift) & 0xFF, 2, 16, QChar(u'0')).toUpper();
    };
    // The lowest byte is red and goes first: 33023 becomes &hFF8000, which ColorOfValue turns back
    // into 33023.
    return QStringLiteral("&h") + byte(0) + byte(8) + byte(16);
}

int32_t SystemColor(int code) {
    if (code < 16 || code > 22) return 0;
    // Code 16 is entry 0 and code 22 entry 6; codes outside that range have already returned 0.
    return kSystemColors[code - 16];
}

int32_t PaletteColor(int index) {
    if (index < 0 || index > 15) return 0;
    return kPalette[index];
}

QString FolderOf(const QString& path) {
    // Scripts write Windows paths, programs on this system write "/": both separate.
    return path.left(LastSeparator(path) + 1);
}

QString FileNameOf(const QString& path) {
    return path.mid(LastSeparator(path) + 1);
}

// Either separator at the end is accepted as it stands, so "a/" is unchanged and "a" becomes "a\".
// An empty folder becomes a lone backslash.
QString WithBackslash(const QString& folder) {
    if (EndsWithSeparator(folder)) return folder;
    return folder + u'\\';
}

QString TempFolder() {
    QString folder = CutAtZero(QDir::tempPath());
    // This is a real path on the running system, so it gets "/" where WithBackslash would add a
    // backslash. Callers can append a file name directly.
    if (!EndsWithSeparator(folder)) folder += u'/';
    return folder;
}

// There is no Windows folder here. WINDIR names one when the environment sets it (the
// start-up code synthesises it from this function when missing); otherwise it is a
// folder of the per-user data location, so what programs keep there stays writable.
QString WindowsFolder() {
    QString folder = qEnvironmentVariable("WINDIR");
    // A variable that is set but empty is treated like one that is missing.
    if (folder.isEmpty()) {
        QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
        folder = data + QStringLiteral("/vornelia/windows");
    }
    folder = CutAtZero(folder);
    // Trailing separators go, because SystemFolder adds its own; the size test leaves a root of
    // just "/" standing.
    while (folder.size() > 1 && EndsWithSeparator(folder))
        folder.chop(1);
    return folder;
}

// The system folder lies inside the Windows folder, as it does on Windows.
QString SystemFolder() {
    return WindowsFolder() + QStringLiteral("/system32");
}

// Names must match exactly, including case, and short forms are not known. On a miss the error is
// reported here, so a caller only has to stop when it gets no value.
std::optional<RegistryRootKey> RegistryRoot(Runtime& rt, const QString& name) {
    static const struct {
        const char16_t* name;
        RegistryRootKey key;
    } kRoots[] = {
        {u"HKEY_CLASSES_ROOT", RegistryRootKey::ClassesRoot},
        {u"HKEY_CURRENT_USER", RegistryRootKey::CurrentUser},
        {u"HKEY_LOCAL_MACHINE", RegistryRootKey::LocalMachine},
        {u"HKEY_USERS", RegistryRootKey::Users},
        {u"HKEY_PERFORMANCE_DATA", RegistryRootKey::PerformanceData},
        {u"HKEY_CURRENT_CONFIG", RegistryRootKey::CurrentConfig},
        {u"HKEY_DYN_DATA", RegistryRootKey::DynData},
    };
    for (const auto& root : kRoots) {
        if (name == QStringView(root.name)) return root.key;
    }
    ReportError(rt, 32, kStyleStop, name);
    return std::nullopt;
}

}  // namespace vorn
