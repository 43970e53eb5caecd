// The EUC and JIS forms against the system's own converter, over every two-byte code of
// JIS X 0208 that CP932 holds: the row and cell arithmetic must agree with it in both
// directions, for every row, not only those the fixtures show.

#include <gtest/gtest.h>

#include <iconv.h>

#include "platform/encoding.h"
#include "platform/jis_text.h"

namespace vorn {
namespace {

// The bytes of `from` in the encoding `to` by glibc's converter; empty when it refuses.
QByteArray Convert(const char* to, const char* from, const QByteArray& bytes) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray input = bytes;
    QByteArray output(64, '\0');
    char* in = input.data();
    size_t inLeft = static_cast<size_t>(input.size());
    char* out = output.data();
    size_t outLeft = static_cast<size_t>(output.size());
    const size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0) return {};
    output.truncate(output.size() - static_cast<qsizetype>(outLeft));
    return output;
}

TEST(JisTextTest, EveryTwoByteCodeAgreesWithTheSystemConverter) {
    int compared = 0;
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            QByteArray sjis;
            sjis.append(static_cast<char>(lead)).append(static_cast<char>(trail));
            const QString text = DecodeCp932(sjis);
            // Only codes CP932 and JIS X 0208 share (not the vendor rows).
            if (text.size() != 1 || EncodeCp932(text) != sjis) continue;
            const QByteArray euc = Convert("EUC-JP", "SHIFT_JIS", sjis);
            if (euc.size() != 2) continue;
            ++compared;
            const QString code = QString::number(lead * 256 + trail, 16);
            EXPECT_EQ(EncodeJisForm(text, JisForm::Euc), euc) << code.toStdString();
            EXPECT_EQ(DecodeEuc(euc), text) << code.toStdString();
            QByteArray jis = QByteArray("\x1B$B") + euc;
            jis[3] = static_cast<char>(jis[3] & 0x7F);
            jis[4] = static_cast<char>(jis[4] & 0x7F);
            EXPECT_EQ(EncodeJisForm(text, JisForm::Jis), jis) << code.toStdString();
            EXPECT_EQ(DecodeJis(jis), text) << code.toStdString();
        }
    }
    // Rows 1 to 84 of JIS X 0208 hold 6,879 characters; CP932 shares nearly all.
    EXPECT_GT(compared, 6800);
}

TEST(JisTextTest, LineBreaksAndEscapes) {
    struct Case {
        QByteArray bytes;
        JisForm form;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("a\r\nb\nc\r"), JisForm::Euc, QStringLiteral("a\r\nb\r\nc\r")},
        {QByteArray("a\r\nb\nc\r"), JisForm::Jis, QStringLiteral("a\r\nb\r\nc\r")},
        {QByteArray("ab\0cd", 5), JisForm::Euc, QStringLiteral("ab")},
        {QByteArray("ab\0cd", 5), JisForm::Jis, QStringLiteral("ab")},
        {QByteArray("\x1B$B$\"\x1B(Ba"), JisForm::Jis, QStringLiteral("あa")},
        {QByteArray("\x1B$B$\"\n\x1B(B"), JisForm::Jis, QStringLiteral("あ\r\n")},
        {QByteArray("\x1B(I12\x1B(Bx"), JisForm::Jis, QStringLiteral("ｱｲx")},
        {QByteArray("\x8E\xB1\x8F\xB0\xA1"), JisForm::Euc, QStringLiteral("ｱ丂")},
    };
    for (const Case& c : cases) {
        const QString text = c.form == JisForm::Euc ? DecodeEuc(c.bytes) : DecodeJis(c.bytes);
        EXPECT_EQ(text, c.text) << c.bytes.toHex().toStdString();
    }
    EXPECT_EQ(EncodeJisForm(QStringLiteral("a\r\nb"), JisForm::Euc), QByteArray("a\nb"));
    EXPECT_EQ(EncodeJisForm(QStringLiteral("ｱ"), JisForm::Euc), QByteArray("\x8E\xB1"));
    EXPECT_EQ(EncodeJisForm(QStringLiteral("a\u0000b"), JisForm::Jis), QByteArray("\x1B(Ba"));
}

}  // namespace
}  // namespace vorn
