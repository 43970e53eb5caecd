#pragma once
// The Qt backend of the desktop seam. Every answer asks the GUI application of the
// moment, so the backend can be registered before one exists and outlive it; without
// one it answers like the empty desktop.

#include "platform/desktop.h"

namespace vorn {

class QtDesktop final : public Desktop {
  public:
    QString ClipboardText() override;
    QSize ScreenSize() override;
    QPoint CursorPosition() override;
    QStringList FontFamilies() override;
    QStringList TopLevelWindowTitles() override;
    QString ActiveWindowTitle() override;
};

// The process's one Qt desktop.
QtDesktop& TheQtDesktop();

}  // namespace vorn
