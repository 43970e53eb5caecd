#pragma once
// The seventeen keyword dictionaries and the searches on them. The dictionaries are
// Shift_JIS texts built into the executable; each is converted to wide text once per
// process and searched as one text.

#include <QString>
#include <cstdint>

#include "core/runtime.h"

namespace vorn {

enum DictionaryId : int {
    kCommandTable = 101,
    kFunctionTable = 102,
    kAttributeTable = 103,
    kNoteTable = 104,
    kDrivePropertyTable = 105,
    kMessageTable = 106,
    kMessageBoxStyleTable = 201,
    kLhaOptionTable = 202,
    kAppAliasTable = 203,
    kFileAttributeTable = 204,
    kConstantTable = 205,
    kColorNameTable = 206,
    kCursorTable = 207,
    kColorDialogFlagTable = 208,
    kFontDialogFlagTable = 209,
    kFileDialogFlagTable = 210,
    kExtensionComponentTable = 211,
};

// DictionaryTexts: the dictionary as wide text with CR LF put before and after it.
// An id without a dictionary gives an empty dictionary (just the two line breaks).
const QString& DictionaryText(int id);
// The dictionary as stored: lines joined by CR LF, without the enclosing line breaks.
QString RawDictionaryText(int id);

// The number of the first line whose key equals the word, or -1. Sets ArgCommaCount.
int32_t FindExact(Runtime& rt, const QString& word, const QString& dictionaryText);
// The number of the first line whose key occurs inside the word, or -1. Sets
// ArgCommaCount and records the hit under CommandWord in TextCache category 0.
int32_t FindContained(Runtime& rt, const QString& word, const QString& dictionaryText);
// The value text of the key, or the empty text.
QString LookupText(int id, const QString& key);
// The value of the key as a number, -1 when missing, 0 when not a number.
int32_t LookupNumber(int id, const QString& key);

// Reads a keyed table under the full-width form of the key; "{no}" when the table is
// missing, the key empty or the entry absent.
QString GetKeyedWide(const ParameterTable* table, const QString& key);

void ResetCaches(Runtime& rt);

}  // namespace vorn
