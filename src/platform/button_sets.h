#pragma once
// The buttons of the message-box button sets, shared by the console and Qt backends.

#include <QString>
#include <span>

namespace vorn {

// The answers of a button set (0 … 5) in the order the box shows them; an unknown set
// is a lone OK button, as the platform's message box treats it.
std::span<const int> ButtonsOf(int buttonSet);
// The caption of a button on a Japanese desktop: はい, いいえ, OK, キャンセル …
QString ButtonName(int answer);

}  // namespace vorn
