#pragma once
// A user interface for tests: every box is answered as the test says, and what was shown
// is kept for the test to look at.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/user_interface.h"

namespace vorn {

class RecordingUi : public UserInterface {
  public:
    int ShowMessage(const QString& text, int, const QString& title) override {
        messages.append(text);
        messageTitles.append(title);
        return messageAnswer;
    }
    int ShowError(const QString& text, int style, const QString&) override {
        errors.append(text);
        errorStyles.push_back(style);
        return kAnswerOk;
    }
    std::optional<QString> AskText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    void ProcessEvents() override {}

    void Clear() {
        messages.clear();
        messageTitles.clear();
        errors.clear();
        errorStyles.clear();
    }

    int messageAnswer = kAnswerOk;
    QStringList messages;
    QStringList messageTitles;
    QStringList errors;
    std::vector<int> errorStyles;
};

}  // namespace vorn
