#pragma once
// The version of Windows programs are told they run on. Programs written for Windows
// ask for it to choose between code paths; Linux has no such figure, so the runtime
// plays a configurable profile: VORNELIA_WINDOWS_VERSION names one ("xp", "98", "10" …)
// or spells one out ("nt 6.1.7601", "9x 4.10.2222", "other 3.10"). Without the variable,
// or with a value that is neither, the profile is Windows XP.

#include <QString>
#include <cstdint>
#include <optional>

namespace vorn {

enum class WindowsFamily { Windows9x, WindowsNT, Other };

struct WindowsProfile {
    WindowsFamily family = WindowsFamily::WindowsNT;
    int major = 5;
    int minor = 1;
    uint32_t build = 2600;
    friend bool operator==(const WindowsProfile&, const WindowsProfile&) = default;
};

inline constexpr char kWindowsVersionVariable[] = "VORNELIA_WINDOWS_VERSION";

// A profile's name or its spelt-out form, without regard to case; nothing when the text
// is neither.
std::optional<WindowsProfile> ParseWindowsProfile(const QString& text);

// The profile the environment chooses now.
WindowsProfile EmulatedWindows();

}  // namespace vorn
