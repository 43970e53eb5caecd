// The limits of downloads as the environment sets them: positive whole numbers only,
// anything else leaves the default.

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdlib>

#include "platform/network.h"

namespace vorn {
namespace {

TEST(NetworkTest, LimitsFromTheEnvironment) {
    // The fallback values are read from a default-constructed object, so the table keeps holding
    // when the built-in limits change.
    const DownloadLimits defaults;
    // Each row pairs the raw text of both variables with the limits expected from it. For example,
    // " 2048 " is read as 2048 despite its spaces, and 99999999 seconds is cut to 86400 instead of
    // falling back to the default.
    const struct {
        const char* bytes;  // nullptr: not set
        const char* seconds;
        qint64 wantBytes;
        int wantSeconds;
    } cases[] = {
        {nullptr, nullptr, defaults.maxBytes, defaults.timeoutSeconds},
        {"1000", "5", 1000, 5},
        {" 2048 ", "1", 2048, 1},
        {"0", "0", defaults.maxBytes, defaults.timeoutSeconds},
        {"-5", "-1", defaults.maxBytes, defaults.timeoutSeconds},
        {"lots", "1.5", defaults.maxBytes, defaults.timeoutSeconds},
        {"1000", "99999999", 1000, 86400},  // a day at most
    };
    for (const auto& c : cases) {
        // Both variables are set or removed on every pass, so no row sees what the row before it
        // left behind.
        if (c.bytes)
            setenv("VORNELIA_DOWNLOAD_MAX_BYTES", c.bytes, 1);
        else
            unsetenv("VORNELIA_DOWNLOAD_MAX_BYTES");
        if (c.seconds)
            setenv("VORNELIA_DOWNLOAD_TIMEOUT", c.seconds, 1);
        else
            unsetenv("VORNELIA_DOWNLOAD_TIMEOUT");
        const DownloadLimits limits = DownloadLimitsFromEnvironment();
        EXPECT_EQ(limits.maxBytes, c.wantBytes) << (c.bytes ? c.bytes : "unset");
        EXPECT_EQ(limits.timeoutSeconds, c.wantSeconds) << (c.seconds ? c.seconds : "unset");
        EXPECT_EQ(limits.maxRedirects, defaults.maxRedirects);
    }
    // The environment belongs to the whole process, so later tests in the same run would inherit
    // the last row's values.
    unsetenv("VORNELIA_DOWNLOAD_MAX_BYTES");
    unsetenv("VORNELIA_DOWNLOAD_TIMEOUT");
}

}  // namespace
}  // namespace vorn
