#include "platform/jis_text.h"

#include <iconv.h>
#include <QtEndian>

#include "platform/encoding.h"

namespace vorn {

namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kSingleShift2 = 0x8E;
constexpr unsigned char kSingleShift3 = 0x8F;

bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The JIS X 0208 row and cell of a CP932 double-byte code, in 8-bit arithmetic.
std::pair<unsigned char, unsigned char> RowAndCell(unsigned char a, unsigned char b) {
    unsigned char row = static_cast<unsigned char>(a < 0xA0 ? 2 * (a - 0x70) : 2 * (a - 0xB0));
    if (b <= 0x9E) --row;
    const unsigned char cell =
        static_cast<unsigned char>(b > 0x9E ? b - 0x7E : (b >= 0x80 ? b - 0x20 : b - 0x1F));
    return {row, cell};
}

// The CP932 double-byte code of a row and cell.
void AppendCp932(QByteArray& out, unsigned row, unsigned cell) {
    const unsigned lead = (row + 1) / 2 + (row <= 0x5E ? 0x70 : 0xB0);
    const unsigned trail = (row & 1) ? (cell < 0x60 ? cell + 0x1F : cell + 0x20) : cell + 0x7E;
    out.append(static_cast<char>(lead & 0xFF));
    out.append(static_cast<char>(trail & 0xFF));
}

// Decoded text built from runs of CP932 bytes and characters decoded otherwise.
class TextBuilder {
  public:
    void Byte(unsigned char b) { pending_.append(static_cast<char>(b)); }
    void RowCell(unsigned row, unsigned cell) { AppendCp932(pending_, row, cell); }
    // A line feed: CR LF, unless the CR is there already.
    void LineFeed() {
        if (!pending_.endsWith('\r')) pending_.append('\r');
        pending_.append('\n');
    }
    void Text(const QString& text) {
        Flush();
        text_ += text;
    }
    QString Finish() {
        Flush();
        return std::move(text_);
    }

  private:
    void Flush() {
        if (pending_.isEmpty()) return;
        // A CR that ends a run may still meet its LF in the next run.
        text_ += DecodeCp932(pending_);
        pending_.clear();
    }
    QByteArray pending_;
    QString text_;
};

// A JIS X 0212 character in its three EUC-JP bytes; CP932 has no code for most of them.
QString DecodeSupplementary(const char* bytes) {
    iconv_t cd = iconv_open(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) return QStringLiteral("・");
    char input[3] = {bytes[0], bytes[1], bytes[2]};
    char16_t output[4] = {};
    char* in = input;
    size_t inLeft = 3;
    char* out = reinterpret_cast<char*>(output);
    size_t outLeft = sizeof(output);
    const size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0) return QStringLiteral("・");
    return QString::fromUtf16(output, (sizeof(output) - outLeft) / sizeof(char16_t));
}

}  // namespace

QByteArray EncodeJisForm(const QString& text, JisForm form) {
    const QByteArray cp932 = EncodeCp932(text);
    QByteArray out;
    out.reserve(cp932.size() + cp932.size() / 4 + 8);
    enum { None, Single, Double } last = None;
    for (qsizetype i = 0; i < cp932.size(); ++i) {
        const auto a = static_cast<unsigned char>(cp932[i]);
        if (a == 0) break;
        const bool doubleByte = IsCp932LeadByte(a) && i + 1 < cp932.size();
        if (form == JisForm::Euc) {
            if (doubleByte) {
                const auto [row, cell] = RowAndCell(a, static_cast<unsigned char>(cp932[++i]));
                out.append(static_cast<char>(row + 0x80));
                out.append(static_cast<char>(cell + 0x80));
            } else if (a >= 0xA1 && a <= 0xDF) {
                out.append(static_cast<char>(kSingleShift2));  // half-width katakana
                out.append(static_cast<char>(a));
            } else if (a != '\r') {
                out.append(static_cast<char>(a));
            }
            continue;
        }
        if (doubleByte) {
            if (last != Double) out.append("\x1B$B", 3);
            const auto [row, cell] = RowAndCell(a, static_cast<unsigned char>(cp932[++i]));
            out.append(static_cast<char>(row));
            out.append(static_cast<char>(cell));
            last = Double;
        } else {
            if (last != Single) out.append("\x1B(B", 3);
            out.append(static_cast<char>(a));
            last = Single;
        }
    }
    return out;
}

QString DecodeEuc(const QByteArray& bytes) {
    TextBuilder text;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size && p[i] != 0; ++i) {
        const unsigned char b = p[i];
        if (b == '\n') {
            text.LineFeed();
        } else if (b < 0x80) {
            text.Byte(b);
        } else if (b == kSingleShift2 && i + 1 < size) {
            text.Byte(p[++i]);  // CP932 keeps half-width katakana in one byte, as EUC does
        } else if (b == kSingleShift3 && i + 2 < size) {
            text.Text(DecodeSupplementary(bytes.constData() + i));
            i += 2;
        } else if (i + 1 < size) {
            text.RowCell(b - 0x80u, p[++i] - 0x80u);
        } else {
            text.Text(QStringLiteral("・"));
        }
    }
    return text.Finish();
}

QString DecodeJis(const QByteArray& bytes) {
    TextBuilder text;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    enum { Ascii, TwoByte, Katakana } mode = Ascii;
    for (qsizetype i = 0; i < size && p[i] != 0; ++i) {
        const unsigned char b = p[i];
        if (b == kEsc) {
            // ESC $ B (and ESC $ @) switch to two bytes, ESC ( I to half-width
            // katakana, every other three-byte escape back to one byte.
            const unsigned char second = i + 1 < size ? p[i + 1] : 0;
            const unsigned char third = i + 2 < size ? p[i + 2] : 0;
            mode = second == '$' ? TwoByte : (second == '(' && third == 'I' ? Katakana : Ascii);
            i += 2;
        } else if (b == '\n') {
            text.LineFeed();
        } else if (b < 0x21 || mode == Ascii) {
            text.Byte(b);
        } else if (mode == Katakana) {
            text.Byte(static_cast<unsigned char>(b | 0x80));
        } else if (i + 1 < size && p[i + 1] != 0) {
            text.RowCell(b, p[++i]);
        } else {
            text.Text(QStringLiteral("・"));
        }
    }
    return text.Finish();
}

}  // namespace vorn
