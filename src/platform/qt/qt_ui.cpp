#include "platform/qt/qt_ui.h"

#include <QApplication>
#include <QFont>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>
#include <algorithm>

#include "platform/button_sets.h"

namespace vorn {

namespace {

struct AnswerButton {
    int answer;
    QMessageBox::StandardButton button;
};

constexpr AnswerButton kAnswerButtons[] = {
    {kAnswerOk, QMessageBox::Ok},         {kAnswerCancel, QMessageBox::Cancel},
    {kAnswerAbort, QMessageBox::Abort},   {kAnswerRetry, QMessageBox::Retry},
    {kAnswerIgnore, QMessageBox::Ignore}, {kAnswerYes, QMessageBox::Yes},
    {kAnswerNo, QMessageBox::No},
};

QMessageBox::StandardButton StandardButtonOf(int answer) {
    for (const AnswerButton& entry : kAnswerButtons) {
        if (entry.answer == answer) return entry.button;
    }
    return QMessageBox::Ok;
}

int AnswerOf(QMessageBox::StandardButton button) {
    for (const AnswerButton& entry : kAnswerButtons) {
        if (entry.button == button) return entry.answer;
    }
    return 0;
}

QMessageBox::Icon IconFor(int style) {
    switch (IconOf(style)) {
        case 16:
            return QMessageBox::Critical;
        case 32:
            return QMessageBox::Question;
        case 48:
            return QMessageBox::Warning;
        case 64:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Values carry CR LF line breaks; widgets want "\n".
QString WidgetText(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

// Boxes need a widget application; without one (a test harness, a misuse) a box
// answers as if its first button had been pressed rather than crash.
bool CanShowWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// A box is a dialog without minimise or maximise buttons. QMessageBox itself widens
// the box to its title, so the frame does not cut the title off (the test pins it).
void MakeDialog(QMessageBox& box) {
    box.setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
}

// The answer when a box vanished without a button: what Escape would have chosen.
int EscapeAnswerOf(std::span<const int> buttons) {
    if (std::find(buttons.begin(), buttons.end(), kAnswerCancel) != buttons.end())
        return kAnswerCancel;
    return buttons.front();
}

}  // namespace

int QtUserInterface::ShowMessage(const QString& text, int style, const QString& title) {
    const std::span<const int> buttons = ButtonsOf(ButtonSetOf(style));
    if (!CanShowWidgets()) return buttons.front();

    // Event procedures run while the box is open and may delete the window it belongs
    // to, taking the box with it: hold it through a guard.
    QPointer<QMessageBox> box = new QMessageBox(QApplication::activeWindow());
    box->setWindowTitle(title);
    box->setIcon(IconFor(style));
    // Script texts are never markup, whatever they look like.
    box->setTextFormat(Qt::PlainText);
    box->setText(WidgetText(text));
    for (int answer : buttons) {
        QPushButton* button = box->addButton(StandardButtonOf(answer));
        button->setText(ButtonName(answer));
    }
    box->setDefaultButton(StandardButtonOf(DefaultButtonOf(style)));
    MakeDialog(*box);
    box->exec();
    if (box.isNull()) return EscapeAnswerOf(buttons);

    int answer = AnswerOf(box->standardButton(box->clickedButton()));
    if (answer == 0) answer = EscapeAnswerOf(buttons);
    delete box.data();
    return answer;
}

int QtUserInterface::ShowError(const QString& text, int style, const QString& title) {
    return ShowMessage(text, style, title);
}

std::optional<QString> QtUserInterface::AskText(const QString& prompt, const QString& title,
                                                const QString& initial) {
    if (!CanShowWidgets()) return std::nullopt;
    QPointer<QInputDialog> dialog = new QInputDialog(QApplication::activeWindow());
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(title);
    dialog->setLabelText(WidgetText(prompt));
    dialog->setTextValue(initial);
    dialog->setOkButtonText(ButtonName(kAnswerOk));
    dialog->setCancelButtonText(ButtonName(kAnswerCancel));
    const int result = dialog->exec();
    if (dialog.isNull()) return std::nullopt;
    std::optional<QString> typed;
    if (result == QDialog::Accepted) typed = dialog->textValue();
    delete dialog.data();
    return typed;
}

void QtUserInterface::ProcessEvents() {
    pump_.Pump();
}

void PreferJapaneseFonts() {
    static const QStringList kJapaneseFamilies = {QStringLiteral("IPAPGothic"),
                                                  QStringLiteral("IPAGothic")};
    QFont font = QGuiApplication::font();
    QStringList families = font.families();
    if (families.isEmpty()) families.append(font.family());
    for (const QString& family : kJapaneseFamilies) {
        if (!families.contains(family)) families.append(family);
    }
    font.setFamilies(families);
    QGuiApplication::setFont(font);
}

namespace {

struct FontSubstitute {
    const char16_t* classic;
    const char16_t* installed;
};

// Proportional names to the proportional IPA faces, fixed-pitch ones to the fixed.
constexpr FontSubstitute kFontSubstitutes[] = {
    {u"ＭＳ ゴシック", u"IPAGothic"},     {u"ＭＳ　ゴシック", u"IPAGothic"},
    {u"MS Gothic", u"IPAGothic"},         {u"ＭＳ Ｐゴシック", u"IPAPGothic"},
    {u"ＭＳ　Ｐゴシック", u"IPAPGothic"}, {u"MS PGothic", u"IPAPGothic"},
    {u"MS UI Gothic", u"IPAPGothic"},     {u"メイリオ", u"IPAPGothic"},
    {u"Meiryo", u"IPAPGothic"},           {u"ＭＳ 明朝", u"IPAMincho"},
    {u"ＭＳ　明朝", u"IPAMincho"},        {u"MS Mincho", u"IPAMincho"},
    {u"ＭＳ Ｐ明朝", u"IPAPMincho"},      {u"ＭＳ　Ｐ明朝", u"IPAPMincho"},
    {u"MS PMincho", u"IPAPMincho"},
};

}  // namespace

void SpeakJapanese() {
    static bool done = false;
    if (done || !QCoreApplication::instance()) return;
    done = true;
    for (const FontSubstitute& substitute : kFontSubstitutes)
        QFont::insertSubstitution(QString::fromUtf16(substitute.classic),
                                  QString::fromUtf16(substitute.installed));
    // Kept for the process, like the application that uses it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void QtUserInterface::SetApplicationTitle(const QString& title) {
    QGuiApplication::setApplicationDisplayName(title);
}

}  // namespace vorn
