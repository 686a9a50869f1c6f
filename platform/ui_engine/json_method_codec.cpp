/*
 * Converts method calls and their answers between Qt variants and compact JSON text. Encoding goes
 * through toJson and then dump; decoding goes through parse and then fromJson, both of which
 * recurse into lists and maps. The number of elements in an envelope tells the two outcomes apart:
 * one for success, three for an error. Malformed input comes out as CodecError, and the codec
 * holds no state, so one shared instance serves all channels.
 */
#include "ui_engine/json_method_codec.hpp"

#include "ui_engine/channel_value.hpp"

#include <cmath>

namespace quillon::platform {
namespace {

using nlohmann::json;

QByteArray dump(const json& j) {
    return QByteArray::fromStdString(j.dump());
}

// The library's own exceptions are rethrown as CodecError, so code such as MethodChannel's reply
// decoding has one type to catch. An empty message or text after the first JSON value fails here
// as well.
json parse(const QByteArray& bytes) {
    try {
        return json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const json::exception& e) {
        throw CodecError(std::string("malformed JSON channel message: ") + e.what());
    }
}

}  // namespace

// Channels keep a pointer to their codec, so the instance has to outlive them; a function-local
// static is built on first use and stays until the program ends.
const JsonMethodCodec& JsonMethodCodec::instance() {
    static const JsonMethodCodec codec;
    return codec;
}

json JsonMethodCodec::toJson(const QVariant& value) {
    switch (channelValueKind(value)) {
        case ChannelValueKind::null:
            return nullptr;
        case ChannelValueKind::boolean:
            return value.toBool();
        case ChannelValueKind::integer:
            return channelInteger(value);
        case ChannelValueKind::real: {
            const double d = value.toDouble();
            // The JSON library would write NaN or infinity as null, and the receiver would then
            // silently get no value.
            if (!std::isfinite(d)) throw CodecError("JSON cannot carry a non-finite number");
            return d;
        }
        case ChannelValueKind::text:
            return value.toString().toStdString();
        case ChannelValueKind::list: {
            // Starting from an explicit array makes an empty list come out as [] and not as null;
            // the map case does the same with {}.
            json array = json::array();
            for (const auto& item : channelList(value)) array.push_back(toJson(item));
            return array;
        }
        case ChannelValueKind::map: {
            json object = json::object();
            const QVariantMap map = channelMap(value);
            for (auto it = map.begin(); it != map.end(); ++it)
                object[it.key().toStdString()] = toJson(it.value());
            return object;
        }
    }
    // Reached only if the kind matches none of the cases above.
    return nullptr;
}

QVariant JsonMethodCodec::fromJson(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
        case json::value_t::discarded:
            return {};
        case json::value_t::boolean:
            return value.get<bool>();
        case json::value_t::number_integer:
            return QVariant::fromValue(value.get<qint64>());
        // The parser stores non-negative integers as unsigned, so an ordinary 5 arrives here and
        // still becomes a qint64. 9223372036854775807 is the largest value kept exact;
        // 9223372036854775808 no longer fits and turns into a double, which may lose low digits
        // for larger values.
        case json::value_t::number_unsigned: {
            const auto u = value.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                return QVariant::fromValue(static_cast<qint64>(u));
            return static_cast<double>(u);
        }
        case json::value_t::number_float:
            return value.get<double>();
        case json::value_t::string:
            return QString::fromStdString(value.get<std::string>());
        case json::value_t::array: {
            QVariantList list;
            for (const auto& item : value) list.append(fromJson(item));
            return list;
        }
        case json::value_t::object: {
            QVariantMap map;
            for (auto it = value.begin(); it != value.end(); ++it)
                map.insert(QString::fromStdString(it.key()), fromJson(it.value()));
            return map;
        }
        // Parsed text cannot produce this type, but a json value built in code can.
        case json::value_t::binary:
            throw CodecError("JSON channel message holds binary data");
    }
    return {};
}

QByteArray JsonMethodCodec::encodeMethodCall(const MethodCall& call) const {
    // The library reads a braced list of pairs that start with a string as an object, which gives
    // {"args": …, "method": …}. Null arguments are still written, as "args": null.
    return dump(json{{"method", call.method.toStdString()}, {"args", toJson(call.arguments)}});
}

MethodCall JsonMethodCodec::decodeMethodCall(const QByteArray& message) const {
    const json j = parse(message);
    // The key is checked before it is read because operator[] on a const json must not be given a
    // missing key. Absent "args" are accepted below and give the same invalid QVariant as an
    // explicit null.
    if (!j.is_object() || !j.contains("method") || !j["method"].is_string())
        throw CodecError("JSON method call without a method name");
    return {QString::fromStdString(j["method"].get<std::string>()),
            j.contains("args") ? fromJson(j["args"]) : QVariant()};
}

QByteArray JsonMethodCodec::encodeSuccessEnvelope(const QVariant& result) const {
    // The result is wrapped even when it is a list itself: [1, 2, 3] becomes [[1, 2, 3]], whose
    // outer size of 1 keeps it from being read as an error.
    return dump(json::array({toJson(result)}));
}

QByteArray JsonMethodCodec::encodeErrorEnvelope(const MethodError& error) const {
    // A missing message is written as null, not left out, since decodeEnvelope recognises an error
    // by its three elements.
    return dump(json::array({error.code.toStdString(),
                             error.message ? json(error.message->toStdString()) : json(nullptr),
                             toJson(error.details)}));
}

MethodResponse JsonMethodCodec::decodeEnvelope(const QByteArray& envelope) const {
    const json j = parse(envelope);
    if (j.is_array() && j.size() == 1) return MethodResponse::success(fromJson(j[0]));
    // For example, ["E", null, 5] gives code "E", no message and details 5. An empty string in the
    // middle would give a message that is present but empty.
    if (j.is_array() && j.size() == 3 && j[0].is_string() && (j[1].is_string() || j[1].is_null())) {
        MethodError error{QString::fromStdString(j[0].get<std::string>()), std::nullopt,
                          fromJson(j[2])};
        if (j[1].is_string()) error.message = QString::fromStdString(j[1].get<std::string>());
        return MethodResponse::failure(std::move(error));
    }
    throw CodecError("malformed JSON envelope");
}

}  // namespace quillon::platform
