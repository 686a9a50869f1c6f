#pragma once

#include <QVariant>

namespace quillon::platform {

// The kinds a channel carries; see method_call.hpp.
enum class ChannelValueKind { null, boolean, integer, real, text, list, map };

// The kind of a value; throws CodecError for any other kind of QVariant.
ChannelValueKind channelValueKind(const QVariant& value);
// An integer value widened to 64 bits; throws CodecError when it does not fit.
qint64 channelInteger(const QVariant& value);
// The items of a list value (a QStringList included).
QVariantList channelList(const QVariant& value);
// The members of a map value (a QVariantHash included).
QVariantMap channelMap(const QVariant& value);

}  // namespace quillon::platform
