#pragma once
// The network seam: HTTP and HTTPS transfers through libcurl. Certificates are always
// checked; the proxy variables of the environment (http_proxy, https_proxy, no_proxy,
// all_proxy) are honoured; every transfer has a size and a time limit and follows a
// bounded number of redirects.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace vorn {

struct DownloadLimits {
    qint64 maxBytes = 64ll * 1024 * 1024;
    int timeoutSeconds = 60;
    int maxRedirects = 10;
};

// The limits, with the environment's say: VORNELIA_DOWNLOAD_MAX_BYTES (bytes) and
// VORNELIA_DOWNLOAD_TIMEOUT (seconds), each a positive whole number.
DownloadLimits DownloadLimitsFromEnvironment();

// Extra certificates to trust beside the system's, in PEM: the file named by this
// environment variable.
inline constexpr const char* kExtraCertificatesVariable = "VORNELIA_CA_FILE";

struct DownloadResult {
    bool ok = false;
    QByteArray body;
    long status = 0;      // the HTTP status of the last response, 0 when none came
    QString contentType;  // of the last response, as the server wrote it
    QString failure;      // why it failed, in the user's words; empty when ok
};

// Fetches the resource with GET from the server (no cache between). `agent` is the
// User-Agent. `cancelled` is asked while the transfer runs; true ends it.
DownloadResult HttpDownload(const QString& url, const QString& agent, const DownloadLimits& limits,
                            const std::function<bool()>& cancelled = {});

}  // namespace vorn
