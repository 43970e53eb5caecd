#pragma once
// The folders scripts ask for by name, mapped to their counterparts here. Every folder
// given ends in "/"; a folder this system has no counterpart for is the empty text.

#include <QString>

namespace vorn {

enum class SpecialFolder {
    Current,
    Windows,
    System,
    Temporary,
    Desktop,
    Documents,
    Favorites,
    StartMenu,
    Programs,
    Startup,
    SendTo,
};

QString SpecialFolderPath(SpecialFolder folder);
// A folder text with "/" at its end unless it ends in a separator already.
QString WithFolderEnd(const QString& folder);

}  // namespace vorn
