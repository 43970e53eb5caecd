// ＨＴＴＰでダウンロード: the body of a web resource as text.

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "core/errors.h"
#include "core/runtime.h"
#include "functions/function_args.h"
#include "platform/encoding.h"
#include "platform/network.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

void DownloadText(Runtime& rt);

const HandlerEntry kDownloadFunctions[] = {
    {600, DownloadText},  // ＨＴＴＰでダウンロード
};

constexpr int kMessageCannotOpen = 204;
constexpr qsizetype kPieceSize = 1024;

// The executable's name without its extension, as the agent that asks.
QString AgentName() {
    if (QCoreApplication::instance()) {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!name.isEmpty()) return name;
    }
    return QStringLiteral("vornelia");
}

// A text holds no 0 byte: of every piece of 1024 bytes, the bytes before its first 0
// are kept.
QByteArray TextBytes(const QByteArray& body) {
    QByteArray kept;
    kept.reserve(body.size());
    for (qsizetype from = 0; from < body.size(); from += kPieceSize) {
        const qsizetype length = std::min(kPieceSize, body.size() - from);
        const char* piece = body.constData() + from;
        const char* zero = std::find(piece, piece + length, '\0');
        kept.append(piece, zero - piece);
    }
    return kept;
}

// The system code page, unless the server says the text is UTF-8 or it starts with the
// UTF-8 byte-order mark.
QString DecodeBody(const QByteArray& bytes, const QString& contentType) {
    const QString type = contentType.toLower().remove(u' ');
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (type.contains(QStringLiteral("charset=utf-8")) ||
        type.contains(QStringLiteral("charset=\"utf-8\"")))
        return QString::fromUtf8(bytes);
    return DecodeCp932(bytes);
}

// The report names the address alone, as programs that compare it expect; why the
// download failed goes to the diagnostic stream when VORNELIA_DOWNLOAD_LOG is set.
void LogFailure(const QString& url, const QString& failure) {
    if (qEnvironmentVariableIsEmpty("VORNELIA_DOWNLOAD_LOG")) return;
    const QString line =
        QStringLiteral("ＨＴＴＰでダウンロード: ") + url + QStringLiteral(": ") + failure + u'\n';
    std::fputs(line.toUtf8().constData(), stderr);
}

void DownloadText(Runtime& rt) {
    const QString url = SingleArgument(rt);
    const DownloadResult result = HttpDownload(url, AgentName(), DownloadLimitsFromEnvironment(),
                                               [&rt] { return rt.StopRequested != 0; });
    if (!result.ok) {
        LogFailure(url, result.failure);
        ReportError(rt, kMessageCannotOpen, kStyleStop, url);
        rt.FunctionResult.clear();
        return;
    }
    rt.FunctionResult = DecodeBody(TextBytes(result.body), result.contentType);
}

}  // namespace

std::span<const HandlerEntry> DownloadFunctions() {
    return kDownloadFunctions;
}

}  // namespace vorn
