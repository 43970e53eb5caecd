#pragma once
// The values the setting attributes (色は、赤 …) keep for the subsystems that use them:
// turtle and drawing, note sequences, pictures, the network and the 設定 command (the
// default dictionary of 辞書 is Runtime::DefaultDictionary, beside 辞書保存's other
// state). Part of the Runtime; the run reset puts the turtle, the instrument and the
// FTP password back (ResetSettingValues).

#include <QString>
#include <cstdint>
#include <optional>

namespace vorn {

// A text that must never be shown or logged (a password). It has no conversion to
// QString: the one place that sends it reads it with Reveal(). Clear() overwrites the
// characters it holds before it lets them go.
class SecretText {
  public:
    SecretText() = default;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { Clear(); }

    void Set(QString text) {
        Clear();
        text_ = std::move(text);
    }
    const QString& Reveal() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    void Clear() {
        // Only a text no one else shares is ours to overwrite.
        if (!text_.isDetached()) {
            text_ = QString();
            return;
        }
        text_.fill(QChar(u'\0'));
        text_ = QString();
    }

  private:
    QString text_;
};

struct SettingValues {
    // ---- Turtle and drawing --------------------------------------------------------
    int32_t PenColor = 0;  // 色: black
    // 形: the picture as given; empty for the built-in turtle, which turns with the
    // heading (TurtleImageRotates -1).
    QString TurtlePicture;
    int16_t TurtleImageRotates = -1;
    QString TurtlePosition;    // 位置: "中央" or "x，y", as evaluated, until a turtle moves
    QString DrawingSurface;    // 場所: the name of the object to draw on
    float TurtleHeading = 90;  // degrees, 0 east, counter-clockwise
    std::optional<int16_t> LineWidth;  // 太さ; the surface's own when not set
    // ---- Note sequences --------------------------------------------------------------
    int16_t MidiInstrument = 1;  // 音色
    int16_t MidiTempo = 0;       // テンポ, beats per minute; 0 plays at 120
    // ---- Pictures ----------------------------------------------------------------------
    std::optional<int16_t> JpegQuality;      // JPEG圧縮率; 50 when not set
    std::optional<int16_t> JpegProgressive;  // JPEGプログレッシブ; off when not set
    // ---- Network -----------------------------------------------------------------------
    QString FtpServer;
    QString FtpUser;
    SecretText FtpPassword;
    // ---- The 設定 command --------------------------------------------------------------
    QString SettingsFileName;  // 設定ファイル: the INI file of 「設定ファイル」の…
};

// What the run reset puts back.
inline void ResetSettingValues(SettingValues& values) {
    values.TurtleHeading = 90;
    values.TurtleImageRotates = -1;
    values.TurtlePicture.clear();
    values.PenColor = 0;
    values.MidiInstrument = 1;
    values.FtpPassword.Clear();
}

}  // namespace vorn
