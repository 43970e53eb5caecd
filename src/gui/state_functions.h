#pragma once
// The functions that read what the model saw and holds: which keys are down (from the
// key events our windows received), the current window's handles and mouse pointer.

#include <span>

class QEvent;

namespace vorn {

struct EventData;
struct HandlerEntry;

// Keeps the keys down up to date from a key event (other events are ignored).
void NoteKeyEvent(EventData& events, const QEvent& event);
// キー状態, ハンドル, ＤＣハンドル, マウスカーソル.
std::span<const HandlerEntry> StateFunctions();

}  // namespace vorn
