#pragma once
// The runtime's one CP932 codec, with the platform's rules: 0x5C is "\", a character
// CP932 cannot hold encodes as "?", an invalid byte decodes as "・".

#include <QByteArray>
#include <QString>

namespace vorn {

QString DecodeCp932(const QByteArray& bytes);
QByteArray EncodeCp932(const QString& text);
// True when the text survives a CP932 round trip unchanged.
bool FitsCp932(const QString& text);
// A program or data file: UTF-8 when it starts with a UTF-8 BOM or is valid UTF-8,
// otherwise CP932.
QString DecodeTextFile(const QByteArray& bytes);
// Every line end (CR LF, a bare LF or a bare CR) as CR LF, the form the run loop splits.
QString NormalizeLineEnds(const QString& text);

}  // namespace vorn
