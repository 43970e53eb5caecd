// Width and kana conversion tables.

#include "core/width.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct WidthPair {
    const char16_t* half;
    const char16_t* full;
};

// Pairs that convert both ways.
const WidthPair kRoundTrips[] = {
    {u"abcXYZ", u"ａｂｃＸＹＺ"},
    {u"0123456789", u"０１２３４５６７８９"},
    {u"!\"#$%&'()*+,-./", u"！＂＃＄％＆＇（）＊＋，－．／"},
    {u":;<=>?@[]^_`{|}", u"：；＜＝＞？＠［］＾＿｀｛｜｝"},
    {u"a b", u"ａ\u3000ｂ"},
    {u"\\", u"￥"},
    {u"~", u"～"},
    {u"ｱｲｳｴｵﾝｦ", u"アイウエオンヲ"},
    {u"ｧｨｩｪｫｬｭｮｯ", u"ァィゥェォャュョッ"},
    {u"ｶﾞｷﾞｸﾞｹﾞｺﾞ", u"ガギグゲゴ"},
    {u"ｻﾞｼﾞｽﾞｾﾞｿﾞ", u"ザジズゼゾ"},
    {u"ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", u"ダヂヅデド"},
    {u"ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞ", u"バビブベボ"},
    {u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", u"パピプペポ"},
    {u"ｳﾞ", u"ヴ"},
    {u"ﾜﾞｦﾞ", u"ヷヺ"},
    {u"｡｢｣､･ｰ", u"。「」、・ー"},
    {u"ﾞﾟ", u"゛゜"},
    {u"ｺﾝﾋﾟｭｰﾀｰ", u"コンピューター"},
};

TEST(Width, RoundTrips) {
    for (const auto& pair : kRoundTrips) {
        const QString half = QString::fromUtf16(pair.half);
        const QString full = QString::fromUtf16(pair.full);
        EXPECT_EQ(ToFullWidth(half), full) << half.toStdString();
        EXPECT_EQ(ToHalfWidth(full), half) << full.toStdString();
    }
}

TEST(Width, OneWayConversions) {
    // Marks that follow a kana without a voiced form stay separate marks.
    EXPECT_EQ(ToFullWidth(u"ｱﾞﾅﾟ"_qs), u"ア゛ナ゜"_qs);
    // Both full-width backslash forms and the yen sign meet "\".
    EXPECT_EQ(ToHalfWidth(u"＼"_qs), u"\\"_qs);
    EXPECT_EQ(ToFullWidth(u"¥"_qs), u"￥"_qs);
    // Characters without another width are kept.
    EXPECT_EQ(ToFullWidth(u"あ漢ヵ"_qs), u"あ漢ヵ"_qs);
    EXPECT_EQ(ToHalfWidth(u"あ漢ヵヶヮ"_qs), u"あ漢ヵヶヮ"_qs);
    EXPECT_EQ(ToFullWidth(QString()), QString());
    // A lone mark at the end of the text.
    EXPECT_EQ(ToFullWidth(u"ﾞ"_qs), u"゛"_qs);
}

TEST(Width, Kana) {
    EXPECT_EQ(ToKatakana(u"あいうをんぁっゃゝゞ"_qs), u"アイウヲンァッャヽヾ"_qs);
    EXPECT_EQ(ToHiragana(u"アイウヲンァッャヽヾ"_qs), u"あいうをんぁっゃゝゞ"_qs);
    EXPECT_EQ(ToKatakana(u"がぱゔabc漢ー"_qs), u"ガパヴabc漢ー"_qs);
    // Kana without a hiragana in the system code page stay katakana.
    EXPECT_EQ(ToHiragana(u"ヴヵヶヷ"_qs), u"ヴヵヶヷ"_qs);
    // Half-width katakana are not kana of the other kind.
    EXPECT_EQ(ToHiragana(u"ｱｲ"_qs), u"ｱｲ"_qs);
    EXPECT_EQ(ToKatakana(u"ｱｲ"_qs), u"ｱｲ"_qs);
}

TEST(Width, LatinCase) {
    EXPECT_EQ(ToUpperLatin(u"abcｘｙｚ1あé"_qs), u"ABCＸＹＺ1あé"_qs);
    EXPECT_EQ(ToLowerLatin(u"ABCＸＹＺ1あÉ"_qs), u"abcｘｙｚ1あÉ"_qs);
    // The function dictionary is searched in this form: rgb finds ＲＧＢ.
    EXPECT_EQ(ToUpperLatin(ToFullWidth(u"rgb"_qs)), u"ＲＧＢ"_qs);
}

}  // namespace
}  // namespace vorn
