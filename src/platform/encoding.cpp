#include "platform/encoding.h"

#include <iconv.h>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <type_traits>

namespace vorn {

namespace {

// glibc's "CP932" is the Windows code page: 0x5C stays "\" and 0x7E stays "~", unlike
// its "SHIFT_JIS", which would turn every path separator into a yen sign.
constexpr const char* kCp932 = "CP932";
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

constexpr char16_t kInvalidByteMark = u'\u30FB';  // ・
constexpr char kUnmappableMark = '?';

// One conversion descriptor per direction and thread: opening one loads the gconv
// module and costs far more than converting a short text, and a descriptor must not be
// shared between threads (downloads convert on a worker thread).
class Converter {
  public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    // Converts as much as it can in one call; on return the pointers and counts have
    // moved past what was converted, and errno tells why it stopped.
    size_t convert(char** in, size_t* inLeft, char** out, size_t* outLeft) {
        return iconv(handle_, in, inLeft, out, outLeft);
    }
    void reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

  private:
    iconv_t handle_;
};

Converter& Decoder() {
    thread_local Converter converter(kUtf16, kCp932);
    return converter;
}

Converter& Encoder() {
    thread_local Converter converter(kCp932, kUtf16);
    return converter;
}

bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrailByte(unsigned char b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Makes room for at least `more` further bytes of output. Our size estimates already
// cover every CP932 character, so this only guards against a table that surprises us.
template <typename Buffer>
void GrowBuffer(Buffer& buffer, char*& out, size_t& outLeft, size_t more) {
    using Unit = std::remove_reference_t<decltype(*buffer.data())>;
    const qsizetype used = out - reinterpret_cast<char*>(buffer.data());
    const qsizetype units = static_cast<qsizetype>((more + sizeof(Unit) - 1) / sizeof(Unit));
    buffer.resize(buffer.size() + std::max<qsizetype>(units, buffer.size() / 2));
    out = reinterpret_cast<char*>(buffer.data()) + used;
    outLeft = static_cast<size_t>(buffer.size()) * sizeof(Unit) - static_cast<size_t>(used);
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). Stops at
// the first fault, which in a CP932 file comes within its first few characters.
bool IsValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

bool IsAscii(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

}  // namespace

QString DecodeCp932(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    Converter& decoder = Decoder();
    if (!decoder.valid()) return QString::fromLatin1(bytes);
    decoder.reset();

    // Every CP932 character, one byte or two, is one UTF-16 unit, and so is every mark
    // for an invalid byte: the text never needs more units than there are bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* out = reinterpret_cast<char*>(text.data());
    size_t outLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);

    // The whole buffer goes through iconv in one call; only an invalid byte stops it,
    // and then we mark that byte (or unassigned pair) and carry on after it.
    while (inLeft > 0) {
        if (decoder.convert(&in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            GrowBuffer(text, out, outLeft, inLeft + 1);
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL) break;
        if (outLeft < sizeof(char16_t)) GrowBuffer(text, out, outLeft, inLeft + 1);
        const auto lead = static_cast<unsigned char>(in[0]);
        // A lead byte with a proper trail byte that names no character is one unknown
        // character: skipping both keeps the following double-byte text in step.
        size_t skip = 1;
        if (errno == EILSEQ && inLeft >= 2 && IsLeadByte(lead) &&
            IsTrailByte(static_cast<unsigned char>(in[1])))
            skip = 2;
        *reinterpret_cast<char16_t*>(out) = kInvalidByteMark;
        out += sizeof(char16_t);
        outLeft -= sizeof(char16_t);
        in += skip;
        inLeft -= skip;
        decoder.reset();
    }
    text.truncate((out - reinterpret_cast<char*>(text.data())) / sizeof(char16_t));
    return text;
}

QByteArray EncodeCp932(const QString& text) {
    if (text.isEmpty()) return {};
    if (IsAscii(text)) return text.toLatin1();
    Converter& encoder = Encoder();
    if (!encoder.valid()) return text.toLatin1();
    encoder.reset();

    // A UTF-16 unit never needs more than two CP932 bytes.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    char* out = bytes.data();
    size_t outLeft = static_cast<size_t>(bytes.size());

    while (inLeft > 0) {
        if (encoder.convert(&in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            GrowBuffer(bytes, out, outLeft, inLeft + 1);
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL) break;
        if (outLeft < 1) GrowBuffer(bytes, out, outLeft, inLeft + 1);
        // One "?" per character: a surrogate pair is one character, a lone surrogate
        // one unit.
        size_t skip = sizeof(char16_t);
        const char16_t unit = qFromUnaligned<char16_t>(in);
        if (QChar::isHighSurrogate(unit) && inLeft >= 2 * sizeof(char16_t) &&
            QChar::isLowSurrogate(qFromUnaligned<char16_t>(in + sizeof(char16_t))))
            skip = 2 * sizeof(char16_t);
        *out++ = kUnmappableMark;
        --outLeft;
        in += skip;
        inLeft -= skip;
        encoder.reset();
    }
    bytes.truncate(out - bytes.data());
    return bytes;
}

bool FitsCp932(const QString& text) {
    if (IsAscii(text)) return true;
    // Decoding what was encoded catches both unmappable characters and the ones CP932
    // only approximates (¥ becomes "\", 〜 becomes ～).
    return DecodeCp932(EncodeCp932(text)) == text;
}

QString DecodeTextFile(const QByteArray& bytes) {
    static const QByteArray kUtf8Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(kUtf8Bom))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes);
    return DecodeCp932(bytes);
}

QString NormalizeLineEnds(const QString& text) {
    // Most files already end their lines one way; only copy when a line end differs.
    qsizetype first = 0;
    for (; first < text.size(); ++first) {
        const QChar c = text.at(first);
        if (c == u'\n') break;
        if (c == u'\r') {
            if (first + 1 < text.size() && text.at(first + 1) == u'\n') {
                ++first;
                continue;
            }
            break;
        }
    }
    if (first == text.size()) return text;

    QString result;
    result.reserve(text.size() + text.size() / 16 + 2);
    result.append(QStringView(text).left(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            result.append(u"\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else if (c == u'\n') {
            result.append(u"\r\n");
        } else {
            result.append(c);
        }
    }
    return result;
}

}  // namespace vorn
