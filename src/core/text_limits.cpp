#include "core/text_limits.h"

#include "core/errors.h"
#include "core/runtime.h"

#include <stdexcept>

namespace vorn {

namespace {

// Message 499 carries its whole text in the insert.
constexpr int kMessageFree = 499;

QString TooLongMessage() {
    return QStringLiteral("文字列が長すぎます。{ch}文字列の長さは最大%1文字です。")
        .arg(kMaxTextLength);
}

const QString kOutOfMemoryMessage =
    QStringLiteral("メモリが足りません。{ch}この文を実行するためのメモリを確保できませんでした。");

}  // namespace

void ThrowTextTooLong() {
    throw TextTooLong();
}

void ReportEscapedFailure(Runtime& rt) {
    try {
        try {
            throw;
        } catch (const TextTooLong&) {
            ReportError(rt, kMessageFree, kStyleExclamation, TooLongMessage());
        } catch (const std::bad_alloc&) {
            ReportErrorText(rt, kOutOfMemoryMessage, kStyleStop);
        } catch (const std::length_error&) {
            ReportErrorText(rt, kOutOfMemoryMessage, kStyleStop);
        } catch (...) {
            // A library that throws anything else ends only its own statement.
        }
    } catch (...) {
        // Not even the message could be made: the run cannot go on sensibly.
        rt.StopRequested = kTrue;
        rt.RunStatus = 1;
    }
}

}  // namespace vorn
