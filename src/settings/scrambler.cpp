#include "settings/scrambler.h"

#include <QHash>
#include <QList>
#include <array>

#include "platform/encoding.h"

namespace vorn {

namespace {

// Each digit becomes its own control character.
constexpr std::array<char16_t, 10> kDigitCodes = {0x14, 0x03, 0x17, 0x05, 0x1C,
                                                  0x02, 0x19, 0x06, 0x12, 0x0F};
// One kana leaves the double-byte cycle for a control character of its own, so the
// scrambled text of a kana word does not look like a shifted kana word.
constexpr char16_t kKanaOut = u'ゐ';
constexpr char16_t kKanaCode = 0x1E;
// How many places a single-byte character moves down in the cycle of single-byte
// characters.
constexpr qsizetype kSingleByteOffset = 29;

bool IsReservedControl(char16_t c) {
    if (c == kKanaCode || c == 0 || c == u'\r' || c == u'\n') return true;
    for (char16_t code : kDigitCodes)
        if (code == c) return true;
    return false;
}

// The characters of one cycle in code order, with each one's place.
struct Cycle {
    QList<char16_t> characters;
    QHash<char16_t, qsizetype> places;

    void Add(char16_t c) {
        places.insert(c, characters.size());
        characters.append(c);
    }
    // The character `steps` places further along, the cycle closing on itself.
    char16_t Moved(qsizetype place, qsizetype steps) const {
        const qsizetype n = characters.size();
        return characters[((place + steps) % n + n) % n];
    }
};

// Single-byte characters: the ASCII range without digits, line breaks and the
// scrambler's own control characters, then the half-width katakana.
Cycle MakeSingleByteCycle() {
    Cycle cycle;
    for (char16_t c = 0x01; c <= 0x7F; ++c)
        if (!(c >= u'0' && c <= u'9') && !IsReservedControl(c)) cycle.Add(c);
    for (char16_t c = 0xFF61; c <= 0xFF9F; ++c)
        cycle.Add(c);
    return cycle;
}

// Every double-byte code of the code page that stands for a character and is that
// character's own code (of codes the code page maps to one character twice, only the
// one it writes).
Cycle MakeDoubleByteCycle() {
    Cycle cycle;
    const auto leads = {std::pair{0x81, 0x9F}, std::pair{0xE0, 0xFC}};
    for (const auto& [first, last] : leads) {
        for (int lead = first; lead <= last; ++lead) {
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F) continue;
                const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
                const QByteArray code(pair, 2);
                const QString decoded = DecodeCp932(code);
                if (decoded.size() != 1 || EncodeCp932(decoded) != code) continue;
                cycle.Add(decoded.at(0).unicode());
            }
        }
    }
    return cycle;
}

const Cycle& SingleBytes() {
    static const Cycle cycle = MakeSingleByteCycle();
    return cycle;
}

const Cycle& DoubleBytes() {
    static const Cycle cycle = MakeDoubleByteCycle();
    return cycle;
}

char16_t ScrambleCharacter(char16_t c) {
    if (c >= u'0' && c <= u'9') return kDigitCodes[c - u'0'];
    if (c == kKanaOut) return kKanaCode;
    if (auto it = SingleBytes().places.constFind(c); it != SingleBytes().places.constEnd())
        return SingleBytes().Moved(*it, -kSingleByteOffset);
    if (auto it = DoubleBytes().places.constFind(c); it != DoubleBytes().places.constEnd())
        return DoubleBytes().Moved(*it, 1);
    return c;
}

char16_t UnscrambleCharacter(char16_t c) {
    for (qsizetype digit = 0; digit < qsizetype(kDigitCodes.size()); ++digit)
        if (kDigitCodes[digit] == c) return static_cast<char16_t>(u'0' + digit);
    if (c == kKanaCode) return kKanaOut;
    if (auto it = SingleBytes().places.constFind(c); it != SingleBytes().places.constEnd())
        return SingleBytes().Moved(*it, kSingleByteOffset);
    if (auto it = DoubleBytes().places.constFind(c); it != DoubleBytes().places.constEnd())
        return DoubleBytes().Moved(*it, -1);
    return c;
}

template <typename Step>
QString Substitute(const QString& text, const QString& marker, Step step) {
    if (marker != kScramblerMarker) return QString();
    QString result = text;
    for (QChar& c : result)
        c = QChar(step(c.unicode()));
    return result;
}

}  // namespace

QString Scramble(const QString& text, const QString& marker) {
    return Substitute(text, marker, ScrambleCharacter);
}

QString Unscramble(const QString& text, const QString& marker) {
    return Substitute(text, marker, UnscrambleCharacter);
}

}  // namespace vorn
