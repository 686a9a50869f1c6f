/*
 * Sorts a QVariant into the kinds of value a channel can carry and brings integers, lists and maps
 * to one Qt type each. channelValueKind() picks the kind, after which the matching converter gives
 * the value in a uniform form. Types outside the known kinds and integers too large for the signed
 * range raise CodecError.
 */
#include "ui_engine/channel_value.hpp"

#include "ui_engine/method_call.hpp"

#include <limits>

namespace quillon::platform {

ChannelValueKind channelValueKind(const QVariant& value) {
    // An invalid variant and one holding nullptr both count as null.
    if (!value.isValid()) return ChannelValueKind::null;
    switch (value.typeId()) {
        case QMetaType::Nullptr:
            return ChannelValueKind::null;
        case QMetaType::Bool:
            return ChannelValueKind::boolean;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return ChannelValueKind::integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return ChannelValueKind::real;
        case QMetaType::QString:
            return ChannelValueKind::text;
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return ChannelValueKind::list;
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            return ChannelValueKind::map;
        default:
            throw CodecError(std::string("unsupported channel value of type ") + value.typeName());
    }
}

qint64 channelInteger(const QVariant& value) {
    // These unsigned types can exceed qint64: 9223372036854775807 passes, while one more throws
    // instead of wrapping to a negative number.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        const auto u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            throw CodecError("integer channel value out of the 64-bit signed range");
        return static_cast<qint64>(u);
    }
    return value.toLongLong();
}

QVariantList channelList(const QVariant& value) {
    // A QStringList comes out as a list of string variants, so callers handle one list type.
    return value.toList();
}

QVariantMap channelMap(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const auto hash = value.toHash();
        // Inserting into a QVariantMap sorts the entries by key, whereas a hash has no fixed
        // order.
        for (auto it = hash.begin(); it != hash.end(); ++it) map.insert(it.key(), it.value());
        return map;
    }
    return value.toMap();
}

}  // namespace quillon::platform
