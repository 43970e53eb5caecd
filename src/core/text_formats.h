#pragma once
// The text forms of data files: CSV as scripts write and read it (a quoted field keeps
// its commas as the "{**}" escape) and the dictionary text (key=value lines).

#include <QString>

namespace vorn {

// The CSV file text of a script text: fields that are not plain numbers, and fields
// that hold separator escapes, are put in double quotes with their escapes kept.
QString CsvEncode(const QString& text);
// The script text of a CSV file text: a comma inside double quotes becomes "{**}", the
// quotes around a field go. The quoting carries on over a line break.
QString CsvDecode(const QString& text);
// True for the texts CSV writes without quotes: an optional sign, digits, and a
// decimal point with digits on at least one side.
bool IsCsvNumber(const QString& field);

// The dictionary text with `key` set to `value`: the first entry of the key is
// replaced in place, or a new entry goes at the end.
QString DictStore(const QString& dictionary, const QString& key, const QString& value);

}  // namespace vorn
