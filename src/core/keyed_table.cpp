#include "core/keyed_table.h"

namespace vorn {

QString FoldKey(const QString& key) {
    for (QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= 'A' && u <= 'Z')) return key.toCaseFolded();
    }
    return key;
}

}  // namespace vorn
