/*
 * Downloads one http or https address into memory through libcurl, within limits on size, time and
 * redirects. HttpDownload sets up a handle for a single transfer and blocks until it ends, while
 * libcurl calls Receive for arriving data and Progress to ask about cancelling. Both callbacks
 * record in a shared Transfer why they stopped, and FailureText reads that before the curl code to
 * choose the message for the user.
 */
#include "platform/network.h"

#include <curl/curl.h>
#include <QFile>
#include <algorithm>
#include <memory>
#include <mutex>

namespace vorn {

namespace {

void InitialiseOnce() {
    // Downloads may start on several threads; call_once makes the others wait until the global
    // set-up has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks of one transfer share.
struct Transfer {
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    // Points at the caller's function, which has to outlive the transfer.
    const std::function<bool()>* cancelled = nullptr;
    bool wasCancelled = false;
};

size_t Receive(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const qint64 length = static_cast<qint64>(size * count);
    // Checked before appending, so the body never grows past the limit, even when the server
    // announces no length. With a limit of 10 and 8 bytes held, a block of 2 is kept and a block
    // of 3 ends the transfer.
    if (transfer->body.size() + length > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer->body.append(data, length);
    return size * count;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    // The function itself may be empty, and calling an empty std::function throws, so that is
    // tested first.
    if (*transfer->cancelled && (*transfer->cancelled)()) {
        transfer->wasCancelled = true;
        // Any value but 0 makes libcurl abort the transfer.
        return 1;
    }
    return 0;
}

qint64 PositiveVariable(const char* name, qint64 otherwise) {
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).trimmed().toLongLong(&ok);
    // An unset variable, text that is not a number, zero and negative values all give the
    // fallback.
    return ok && value > 0 ? value : otherwise;
}

// The system's certificates with the extra ones after them, so that trusting a local
// authority does not stop trusting the public ones. Empty when there are no extra ones;
// nothing when the file named cannot be read.
std::optional<QByteArray> TrustedCertificates(CURL* curl, QString& failure) {
    const QString extraPath = qEnvironmentVariable(kExtraCertificatesVariable);
    if (extraPath.isEmpty()) return QByteArray();
    QFile extra(extraPath);
    if (!extra.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("%1 の証明書のファイル %2 を読めません")
                      .arg(QString::fromLatin1(kExtraCertificatesVariable), extraPath);
        return std::nullopt;
    }
    QByteArray bundle;
    // The path belongs to libcurl and must not be freed here.
    char* systemPath = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemPath) == CURLE_OK && systemPath) {
        QFile system(QString::fromLocal8Bit(systemPath));
        // The added line feed keeps the last line of the system's file from running into the first
        // line of the extra one.
        if (system.open(QIODevice::ReadOnly)) bundle = system.readAll() + '\n';
    }
    return bundle + extra.readAll();
}

QString FailureText(CURLcode code, const Transfer& transfer, const DownloadLimits& limits,
                    const char* detail) {
    // The flags go first because a transfer stopped by a callback ends with a general write or
    // abort code, which would otherwise fall through to the default message.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return QStringLiteral("大きさの上限 %1 バイトを超えました").arg(limits.maxBytes);
    if (transfer.wasCancelled) return QStringLiteral("中止しました");
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return QStringLiteral("時間の上限 %1 秒を過ぎました").arg(limits.timeoutSeconds);
        case CURLE_TOO_MANY_REDIRECTS:
            return QStringLiteral("転送先への移動が上限の %1 回を超えました")
                .arg(limits.maxRedirects);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return QStringLiteral("サーバーの証明書を確かめられません: %1")
                .arg(QString::fromUtf8(detail));
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return QStringLiteral("http: か https: で始まるアドレスではありません");
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return QStringLiteral("サーバーの名前が見つかりません");
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral("サーバーにつながりません");
        default:
            break;
    }
    // libcurl does not fill the error buffer for every failure; the code's general description
    // stands in when it is empty.
    const QString why = QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    return QStringLiteral("転送できません: %1").arg(why);
}

void Configure(CURL* curl, const QByteArray& url, const QByteArray& agent,
               const DownloadLimits& limits, Transfer& transfer, curl_slist* headers,
               char* errors) {
    // libcurl copies string options, so the URL and agent may be temporaries. The header list, the
    // error buffer and the Transfer are kept as pointers and must live until curl_easy_perform
    // returns.
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same protocols, so a server cannot send the transfer on to a file:
    // address.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate be issued for the host name asked for, besides the check of
    // its chain above.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Covers the whole transfer, connecting and redirects included, not just one wait for data.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.timeoutSeconds));
    // Refuses a body whose announced length is over the limit before it is read; Receive covers
    // the lengths that are not announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress is called only while this option is off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
}

}  // namespace

DownloadLimits DownloadLimitsFromEnvironment() {
    DownloadLimits limits;
    limits.maxBytes = PositiveVariable("VORNELIA_DOWNLOAD_MAX_BYTES", limits.maxBytes);
    // The cap is applied in 64 bits before narrowing to int, so 5000000000 becomes 86400 instead
    // of a wrapped value.
    limits.timeoutSeconds = static_cast<int>(std::min<qint64>(
        PositiveVariable("VORNELIA_DOWNLOAD_TIMEOUT", limits.timeoutSeconds), 86400));
    return limits;
}

DownloadResult HttpDownload(const QString& url, const QString& agent, const DownloadLimits& limits,
                            const std::function<bool()>& cancelled) {
    InitialiseOnce();
    DownloadResult result;
    const std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        result.failure = QStringLiteral("転送の準備ができません");
        return result;
    }
    const std::optional<QByteArray> certificates = TrustedCertificates(curl.get(), result.failure);
    // TrustedCertificates has already written the reason into result.failure.
    if (!certificates) return result;
    if (!certificates->isEmpty()) {
        curl_blob blob{const_cast<char*>(certificates->constData()),
                       static_cast<size_t>(certificates->size()), CURL_BLOB_COPY};
        // The blob takes the place of the default certificate file, which is why it has to contain
        // the system's certificates too. An empty bundle leaves the default in force.
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO_BLOB, &blob);
    }
    // Every call asks the server itself, past any cache between.
    curl_slist* list = curl_slist_append(nullptr, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
    // libcurl does not copy the list, so it is freed only when this function returns, after the
    // transfer.
    const std::unique_ptr<curl_slist, ListDeleter> headers(list);

    Transfer transfer;
    transfer.maxBytes = limits.maxBytes;
    transfer.cancelled = &cancelled;
    char errors[CURL_ERROR_SIZE] = {};
    Configure(curl.get(), url.toUtf8(), agent.toUtf8(), limits, transfer, headers.get(), errors);
    const CURLcode code = curl_easy_perform(curl.get());
    // Status and content type are read before the result code is checked, so a failed download
    // still reports what the server had sent of them.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    char* contentType = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
        contentType)
        result.contentType = QString::fromLatin1(contentType);
    if (code != CURLE_OK) {
        result.failure = FailureText(code, transfer, limits, errors);
        return result;
    }
    // libcurl counts an error page such as a 404 as a successful transfer, so the status needs its
    // own check; the page's body is not handed on.
    if (result.status >= 400) {
        result.failure = QStringLiteral("サーバーの答えは %1 でした").arg(result.status);
        return result;
    }
    result.ok = true;
    result.body = std::move(transfer.body);
    return result;
}

}  // namespace vorn
