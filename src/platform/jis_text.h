#pragma once
// EUC-JP and JIS (ISO-2022-JP) text: the byte forms 保存 writes and the readers of
// ＥＵＣで開け and ＪＩＳで開け. Both go through CP932, the runtime's one codec, by the
// row and cell of JIS X 0208.

#include <QByteArray>
#include <QString>

namespace vorn {

enum class JisForm { Euc, Jis };

// The text's CP932 characters as EUC or JIS bytes, up to its first NUL. EUC drops CR
// (lines end in LF); JIS keeps it and switches with ESC $ B and ESC ( B.
QByteArray EncodeJisForm(const QString& text, JisForm form);

// The whole of an EUC-JP or JIS file up to its first NUL byte. A lone LF becomes CR LF
// and a CR LF stays as it is; EUC's single shifts (0x8E half-width katakana, 0x8F the
// supplementary set) are read as EUC-JP defines them.
QString DecodeEuc(const QByteArray& bytes);
QString DecodeJis(const QByteArray& bytes);

}  // namespace vorn
