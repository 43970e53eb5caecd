#include "core/number_text.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vorn {

namespace {

// The plain decimal notation of results holds at most 28 digits after the point.
constexpr int kMaxFractionDigits = 28;

}  // namespace

QStringView TrimmedView(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsTrimChar(text[start]))
        ++start;
    while (end > start && IsTrimChar(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QString Trimmed(const QString& text) {
    const QStringView view = TrimmedView(text);
    return view.size() == text.size() ? text : view.toString();
}

// ---- Number texts ------------------------------------------------------------------

// The length of the longest leading number of the text: an optional sign, digits with
// at most one point (one digit at least), an optional exponent with digits.
qsizetype LeadingNumberLength(QStringView s) {
    const qsizetype n = s.size();
    auto at = [&](qsizetype k) -> char16_t { return k < n ? NumberChar(s[k]) : char16_t(0); };
    qsizetype i = 0;
    if (at(i) == u'+' || at(i) == u'-') ++i;
    qsizetype digits = 0;
    while (IsDigit(at(i))) {
        ++i;
        ++digits;
    }
    if (at(i) == u'.') {
        qsizetype j = i + 1;
        while (IsDigit(at(j))) {
            ++j;
            ++digits;
        }
        if (digits > 0) i = j;
    }
    if (digits == 0) return 0;
    if (at(i) == u'e' || at(i) == u'E') {
        qsizetype j = i + 1;
        if (at(j) == u'+' || at(j) == u'-') ++j;
        const qsizetype exponentStart = j;
        while (IsDigit(at(j)))
            ++j;
        if (j > exponentStart) i = j;
    }
    return i;
}

bool IsNumberView(QStringView trimmed) {
    return !trimmed.isEmpty() && LeadingNumberLength(trimmed) == trimmed.size();
}

// The value of a number of the grammar above (the caller has checked it). Numbers too
// large for a double are infinite, too small ones 0.
double ConvertNumber(QStringView number) {
    // Whole numbers of up to 15 digits are the common case: read them directly.
    if (number.size() <= 16) {
        qsizetype i = 0;
        const bool negative = !number.isEmpty() && NumberChar(number[0]) == u'-';
        if (negative || (!number.isEmpty() && NumberChar(number[0]) == u'+')) ++i;
        int64_t whole = 0;
        bool digitsOnly = i < number.size() && number.size() - i <= 15;
        for (qsizetype k = i; digitsOnly && k < number.size(); ++k) {
            const char16_t c = NumberChar(number[k]);
            if (!IsDigit(c)) digitsOnly = false;
            whole = whole * 10 + (c - u'0');
        }
        if (digitsOnly) return negative ? -static_cast<double>(whole) : static_cast<double>(whole);
    }
    QVarLengthArray<char, 64> ascii;
    ascii.reserve(number.size());
    for (QChar c : number)
        ascii.append(static_cast<char>(NumberChar(c)));
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    double value = 0;
    const auto [ptr, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Out of range either way: the decimal exponent of the first significant digit
        // tells overflow from underflow.
        long long scale = 0;
        bool seenPoint = false;
        bool significant = false;
        const char* p = begin;
        for (; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                seenPoint = true;
            } else if (!significant && *p == '0') {
                if (seenPoint) --scale;
            } else {
                significant = true;
                if (!seenPoint) ++scale;
            }
        }
        if (p < end) {
            ++p;
            const bool negativeExponent = p < end && *p == '-';
            if (p < end && (*p == '-' || *p == '+')) ++p;
            long long exponent = 0;
            for (; p < end; ++p)
                exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1 << 30);
            scale += negativeExponent ? -exponent : exponent;
        }
        value = scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || ptr != end) {
        value = 0;
    }
    return negative ? -value : value;
}

double ToNumber(const QString& text) {
    return ToNumber(QStringView(text));
}

double ToNumber(QStringView view) {
    const qsizetype n = view.size();
    qsizetype start = 0;
    while (start < n && (view[start] == u' ' || view[start] == u'\t' || view[start] == u'\u3000'))
        ++start;

    // A whole number of up to 15 digits that no point or exponent follows is read here
    // directly: the general reading gives the same number.
    qsizetype i = start;
    bool negative = false;
    if (i < n) {
        const char16_t sign = NumberChar(view[i]);
        if (sign == u'+' || sign == u'-') {
            negative = sign == u'-';
            ++i;
        }
    }
    int64_t whole = 0;
    qsizetype digits = 0;
    for (; i < n && digits <= 15; ++i, ++digits) {
        const char16_t c = NumberChar(view[i]);
        if (!IsDigit(c)) break;
        whole = whole * 10 + (c - u'0');
    }
    if (digits > 0 && digits <= 15) {
        const char16_t next = i < n ? NumberChar(view[i]) : char16_t(0);
        if (next != u'.' && next != u'e' && next != u'E' && !IsDigit(next))
            return negative ? -static_cast<double>(whole) : static_cast<double>(whole);
    }

    const QStringView rest = view.sliced(start);
    const qsizetype length = LeadingNumberLength(rest);

    // Full-width digits and signs read like half-width ones (LeadingNumberLength and
    // ConvertNumber map each character), so no converted copy of the text is needed.
    return length == 0 ? 0.0 : ConvertNumber(rest.first(length));
}

bool IsNumberText(const QString& text) {
    return IsNumberView(TrimmedView(text));
}

std::optional<double> ParseNumberText(const QString& text) {
    const QStringView trimmed = TrimmedView(text);
    if (!IsNumberView(trimmed)) return std::nullopt;
    return ConvertNumber(trimmed);
}

std::optional<QString> FormatNumber(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    if (value == 0) return QStringLiteral("0");
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
        // Whole numbers of up to 15 digits are written as they are (the common case).
        char whole[24];
        const auto [end, error] =
            std::to_chars(whole, whole + sizeof whole, static_cast<int64_t>(value));
        if (error == std::errc()) return QString::fromLatin1(whole, end - whole);
    }

    // 15 significant digits: d.dddddddddddddde±x
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (error != std::errc()) return std::nullopt;
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::string digits;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits.push_back(*p);
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

    // Within 2^96 - 1 = 79228162514264337593543950335.
    if (exponent > 28 || (exponent == 28 && digits > "792281625142643")) return std::nullopt;

    // At most 28 digits after the point: round the rest away, halves to even.
    const int kept = exponent + 1 + kMaxFractionDigits;  // digits that remain
    if (kept < static_cast<int>(digits.size())) {
        if (kept < 0) return QStringLiteral("0");
        const char next = digits[kept];
        const bool restNonZero = digits.find_first_not_of('0', kept + 1) != std::string::npos;
        const bool lastOdd = kept > 0 && (digits[kept - 1] - '0') % 2 == 1;
        const bool up = next > '5' || (next == '5' && (restNonZero || lastOdd));
        digits.resize(kept);
        if (up) {
            int i = kept - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) return QStringLiteral("0");

    std::string out;
    if (negative) out.push_back('-');
    const int integerDigits = exponent + 1;
    if (integerDigits <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-integerDigits), '0');
        out += digits;
    } else if (static_cast<int>(digits.size()) <= integerDigits) {
        out += digits;
        out.append(static_cast<size_t>(integerDigits - static_cast<int>(digits.size())), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(integerDigits));
        out.push_back('.');
        out.append(digits, static_cast<size_t>(integerDigits), std::string::npos);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace vorn
