/*
 * Maps a value to its kind's name by variant index, so the cases must keep the order of
 * StoredValue's alternatives.
 */
#include "key_value_store/key_value_store.hpp"

namespace quillon::platform {

QString storedKindName(const StoredValue& value) {
    switch (value.index()) {
        case 0: return QStringLiteral("String");
        case 1: return QStringLiteral("bool");
        case 2: return QStringLiteral("int");
        default: return QStringLiteral("double");
    }
}

}  // namespace quillon::platform
