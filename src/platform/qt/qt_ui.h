#pragma once
// The windowed backend of the user-interface seam: real message and input boxes.

#include "platform/event_pump.h"
#include "platform/user_interface.h"

namespace vorn {

class QtUserInterface : public UserInterface {
  public:
    // Modal boxes over the active window, with the icon and buttons of the style; the
    // answer is the pressed button's number (1 … 7).
    int ShowMessage(const QString& text, int style, const QString& title) override;
    // An error report is a message box too; its style already holds the button set.
    int ShowError(const QString& text, int style, const QString& title) override;
    std::optional<QString> AskText(const QString& prompt, const QString& title,
                                   const QString& initial) override;
    void ProcessEvents() override;
    // The application's name in window titles and the task bar.
    void SetApplicationTitle(const QString& title) override;

  private:
    EventPump pump_;
};

// Makes the application font fall back to a Japanese Gothic font (IPA P Gothic, then
// IPA Gothic) before anything fontconfig would pick: without a Japanese locale the
// generic fallback may be a Chinese font, whose glyph forms differ. Costs nothing at
// start-up: fonts are only looked up when text is first laid out.
void PreferJapaneseFonts();
// Qt's own texts (dialog buttons, context menus) in Japanese, from the translations the
// system installed; and the classic Japanese font names of Windows programs answered
// by the installed IPA fonts. Once per application.
void SpeakJapanese();

}  // namespace vorn
