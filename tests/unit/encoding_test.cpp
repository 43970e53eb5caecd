/*
 * Checks conversion between CP932 bytes and QString, the choice of encoding for text files, and
 * the unifying of line ends. Tables pair exact bytes with exact text, since the interesting cases
 * are single bytes: trail bytes that look like a backslash, invalid bytes, and characters CP932
 * cannot hold. A large text then has to give the same result as the small rules applied piece by
 * piece.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <vector>

namespace vorn {
namespace {

// Takes ints because values such as 0x82 do not fit a signed char without a cast. Appending byte
// by byte also keeps a zero byte, where a C string would end.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

struct DecodeCase {
    const char* what;
    QByteArray bytes;
    QString text;
};

// Each byte that cannot be decoded becomes one ・ and decoding goes on right after it. A lead byte
// followed by something that cannot trail uses up only itself, so 82 20 41 gives "・ A" and keeps
// the space. A well-formed but unassigned pair such as 85 40 is used up whole and gives a single
// ・.
TEST(EncodingTest, DecodeCp932) {
    const std::vector<DecodeCase> cases = {
        {"empty", {}, {}},
        {"ASCII with backslash and tilde", "C:\\a~b", QStringLiteral("C:\\a~b")},
        {"hiragana", Bytes({0x82, 0xA0}), QStringLiteral("あ")},
        {"kanji", Bytes({0x93, 0xFA, 0x96, 0x7B}), QStringLiteral("日本")},
        {"0x5C as a trail byte", Bytes({0x95, 0x5C, 0x5C}), QStringLiteral("表\\")},
        {"half-width katakana", Bytes({0xB1, 0xDD}), QStringLiteral("ｱﾝ")},
        {"NEC special row", Bytes({0x87, 0x40}), QStringLiteral("①")},
        {"NEC-selected IBM extension", Bytes({0xED, 0x40}), QStringLiteral("纊")},
        {"IBM extension", Bytes({0xFA, 0x40}), QStringLiteral("ⅰ")},
        {"user-defined area", Bytes({0xF0, 0x40}), QString(QChar(0xE000))},
        {"full-width tilde", Bytes({0x81, 0x60}), QStringLiteral("～")},
        {"NUL byte", Bytes({0x41, 0x00, 0x42}), QStringView(u"A\0B", 3).toString()},
        {"single invalid bytes", Bytes({0x80, 0xA0, 0xFD, 0xFE, 0xFF}),
         QStringLiteral("・・・・・")},
        {"invalid byte between characters", Bytes({0x41, 0x80, 0x82, 0xA0, 0x42}),
         QStringLiteral("A・あB")},
        {"lead byte before a byte that cannot trail", Bytes({0x82, 0x20, 0x41}),
         QStringLiteral("・ A")},
        {"lead byte before a line break", Bytes({0x82, 0x0D, 0x0A}), QStringLiteral("・\r\n")},
        {"lead byte at the end", Bytes({0x41, 0x82}), QStringLiteral("A・")},
        {"unassigned pair is one character", Bytes({0x85, 0x40, 0x82, 0xA0}),
         QStringLiteral("・あ")},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(DecodeCp932(c.bytes), c.text) << c.what;
    }
}

struct EncodeCase {
    const char* what;
    QString text;
    QByteArray bytes;
    // True only if the text comes back unchanged from its bytes. ¥ is encoded as 5C, but that byte
    // decodes to a backslash, so it does not fit.
    bool fits;
};

// Encoding always yields something: a close substitute where there is one, otherwise one question
// mark per character. A surrogate pair counts as one character, so 😀 gives one "?" and not two.
TEST(EncodingTest, EncodeCp932AndFits) {
    const std::vector<EncodeCase> cases = {
        {"empty", {}, {}, true},
        {"ASCII", QStringLiteral("C:\\a~b"), "C:\\a~b", true},
        {"hiragana", QStringLiteral("あ"), Bytes({0x82, 0xA0}), true},
        {"0x5C trail byte", QStringLiteral("表"), Bytes({0x95, 0x5C}), true},
        {"half-width katakana", QStringLiteral("ｱ"), Bytes({0xB1}), true},
        {"circled digit", QStringLiteral("①"), Bytes({0x87, 0x40}), true},
        {"full-width tilde", QStringLiteral("～"), Bytes({0x81, 0x60}), true},
        {"yen sign becomes a backslash", QStringLiteral("¥"), Bytes({0x5C}), false},
        {"wave dash becomes a full-width tilde", QStringLiteral("〜"), Bytes({0x81, 0x60}), false},
        {"hangul", QStringLiteral("a한b"), "a?b", false},
        {"surrogate pair is one character", QStringLiteral("a😀b"), "a?b", false},
        {"lone surrogate", QString(QChar(0xD83D)) + u'x', "?x", false},
        {"several unmappable", QStringLiteral("한あ한"), Bytes({'?', 0x82, 0xA0, '?'}), false},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(EncodeCp932(c.text), c.bytes) << c.what;
        EXPECT_EQ(FitsCp932(c.text), c.fits) << c.what;
    }
}

TEST(EncodingTest, LargeTextsConvertWholeAndResyncAfterEveryError) {
    // A few megabytes with an invalid byte every so often: the fast path must give the
    // same text as the character-by-character rules.
    const QByteArray piece = EncodeCp932(QStringLiteral("あいう ABC 日本語\\表示\r\n"));
    const QString pieceText = QStringLiteral("あいう ABC 日本語\\表示\r\n");
    QByteArray bytes;
    QString expected;
    for (int i = 0; i < 100000; ++i) {
        bytes += piece;
        expected += pieceText;
        // Starting with the first piece, every 97th is followed by a byte that is invalid on its
        // own, about a thousand in all. Each must turn into one ・ without disturbing the piece
        // after it.
        if (i % 97 == 0) {
            bytes += '\x80';
            expected += u'・';
        }
    }
    EXPECT_EQ(DecodeCp932(bytes), expected);

    // The second half has no errors at all, so its size must be an exact multiple and the text
    // must survive the round trip.
    QString valid;
    for (int i = 0; i < 100000; ++i)
        valid += pieceText;
    const QByteArray encoded = EncodeCp932(valid);
    EXPECT_EQ(encoded.size(), piece.size() * 100000);
    EXPECT_EQ(DecodeCp932(encoded), valid);
    EXPECT_TRUE(FitsCp932(valid));
}

// A byte order mark is removed and the rest is read as UTF-8. Without one, bytes that form
// strictly valid UTF-8 are taken as such, and all others are read as CP932. Overlong forms,
// encoded surrogates and cut-off sequences count as invalid: E3 81 is an unfinished UTF-8
// character but a complete CP932 pair, 縺.
TEST(EncodingTest, DecodeTextFileDetectsUtf8) {
    const std::vector<DecodeCase> cases = {
        {"empty", {}, {}},
        {"BOM alone", "\xEF\xBB\xBF", {}},
        {"BOM is removed", "\xEF\xBB\xBF\xE3\x81\x82", QStringLiteral("あ")},
        {"valid UTF-8 without BOM", "\xE6\x97\xA5\xE6\x9C\xAC", QStringLiteral("日本")},
        {"ASCII", "a\\b", QStringLiteral("a\\b")},
        {"CP932", Bytes({0x93, 0xFA, 0x96, 0x7B}), QStringLiteral("日本")},
        {"CP932 half-width katakana", Bytes({0xB1}), QStringLiteral("ｱ")},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80", QStringLiteral("😀")},
        {"overlong UTF-8 is not UTF-8", Bytes({0xC0, 0x80}), QStringLiteral("ﾀ・")},
        {"UTF-8 surrogate is not UTF-8", Bytes({0xED, 0xA0, 0x80}), QStringLiteral("恝・")},
        {"cut-off UTF-8 is not UTF-8", Bytes({0xE3, 0x81}), QStringLiteral("縺")},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(DecodeTextFile(c.bytes), c.text) << c.what;
    }
}

// Every kind of line end becomes CR LF, and an existing CR LF stays as it is. A pair counts as one
// break only in the order CR LF: "\n\r" is two breaks, and "\r\r\n" is a lone CR followed by a
// pair.
TEST(EncodingTest, NormalizeLineEnds) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QString()},
        {QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\r\nb\r\n")},
        {QStringLiteral("a\nb\n"), QStringLiteral("a\r\nb\r\n")},
        {QStringLiteral("a\rb\r"), QStringLiteral("a\r\nb\r\n")},
        {QStringLiteral("a\r\nb\nc\rd"), QStringLiteral("a\r\nb\r\nc\r\nd")},
        {QStringLiteral("a\n\rb"), QStringLiteral("a\r\n\r\nb")},
        {QStringLiteral("a\r\r\nb"), QStringLiteral("a\r\n\r\nb")},
        {QStringLiteral("\n\n"), QStringLiteral("\r\n\r\n")},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(NormalizeLineEnds(text), expected) << text.toStdString();
    }
}

}  // namespace
}  // namespace vorn
