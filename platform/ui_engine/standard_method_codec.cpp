/*
 * Encodes channel values, calls and envelopes as tagged little-endian binary, and decodes them
 * again. writeValue emits a tag byte followed by the payload and recurses into lists and maps;
 * Reader walks the same layout with a cursor and checks the bounds before it reads. A call is two
 * values in a row, while an envelope starts with a byte that selects success or error. Decoders
 * call finish last, so leftover bytes are refused. Writer and reader have to change together.
 */
#include "ui_engine/standard_method_codec.hpp"

#include "ui_engine/channel_value.hpp"

#include <QtEndian>

#include <cstring>

namespace quillon::platform {
namespace {

// These values are the bytes on the wire, from 0 for tagNull to 7 for tagMap, so reordering or
// inserting an entry changes the format for both sides.
enum Tag : quint8 { tagNull, tagTrue, tagFalse, tagInteger, tagDouble, tagText, tagList, tagMap };
enum Envelope : quint8 { envelopeSuccess, envelopeError };

// Deeper nesting than any real message; stops a hostile message from
// exhausting the stack.
constexpr int maxDepth = 64;

// Writes four bytes, low byte first: 5 becomes 05 00 00 00. The limit is the largest signed 32-bit
// number.
void writeSize(QByteArray& out, qsizetype size) {
    if (size > 0x7fffffff) throw CodecError("channel value too large");
    quint32 le = qToLittleEndian(static_cast<quint32>(size));
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// The size counts UTF-8 bytes, not QString characters: "é" has length 1 but is written as 02 00 00
// 00 C3 A9. No tag is written here, which is why map keys have none.
void writeText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    writeSize(out, utf8.size());
    out.append(utf8);
}

// A list holding just true becomes 06 01 00 00 00 01: list tag, count, then the element's own tag.
// The top value has depth 0, so depth 64 is still accepted and 65 is refused.
void writeValue(QByteArray& out, const QVariant& value, int depth) {
    if (depth > maxDepth) throw CodecError("channel value nested too deeply");
    switch (channelValueKind(value)) {
        case ChannelValueKind::null:
            out.append(char(tagNull));
            break;
        case ChannelValueKind::boolean:
            out.append(char(value.toBool() ? tagTrue : tagFalse));
            break;
        case ChannelValueKind::integer: {
            out.append(char(tagInteger));
            qint64 le = qToLittleEndian(channelInteger(value));
            out.append(reinterpret_cast<const char*>(&le), sizeof le);
            break;
        }
        case ChannelValueKind::real: {
            out.append(char(tagDouble));
            const double d = value.toDouble();
            quint64 bits;
            // Copying the bits keeps the exact double, including NaN and infinities, which the
            // JSON codec refuses.
            std::memcpy(&bits, &d, sizeof bits);
            bits = qToLittleEndian(bits);
            out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
            break;
        }
        case ChannelValueKind::text:
            out.append(char(tagText));
            writeText(out, value.toString());
            break;
        case ChannelValueKind::list: {
            const QVariantList list = channelList(value);
            out.append(char(tagList));
            writeSize(out, list.size());
            for (const auto& item : list) writeValue(out, item, depth + 1);
            break;
        }
        case ChannelValueKind::map: {
            const QVariantMap map = channelMap(value);
            out.append(char(tagMap));
            writeSize(out, map.size());
            // Each entry is an untagged key followed by a tagged value, so {"a": null} is 07 01 00
            // 00 00 01 00 00 00 61 00.
            for (auto it = map.begin(); it != map.end(); ++it) {
                writeText(out, it.key());
                writeValue(out, it.value(), depth + 1);
            }
            break;
        }
    }
}

// A cursor over a message that it refers to without copying, so the bytes must outlive the reader.
// m_pos stays between 0 and the message size because reads check what is left before they advance.
class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    bool atEnd() const { return m_pos == m_data.size(); }

    quint8 byte() {
        need(1);
        return static_cast<quint8>(m_data[m_pos++]);
    }

    template <class T>
    T fixed() {
        need(sizeof(T));
        T v;
        // Values follow one another without padding, so the address may be unaligned for T; memcpy
        // copes with that where a pointer cast would not.
        std::memcpy(&v, m_data.constData() + m_pos, sizeof v);
        m_pos += sizeof v;
        return qFromLittleEndian(v);
    }

    qsizetype size() {
        const auto s = fixed<quint32>();
        // The size is compared with the bytes left after the size field itself. This also suits
        // lists and maps, whose elements take at least one byte each: a count of 1000 with 3 bytes
        // left is refused before any element is read.
        if (s > static_cast<quint32>(m_data.size() - m_pos))
            throw CodecError("truncated channel message");
        return static_cast<qsizetype>(s);
    }

    QString text() {
        const qsizetype s = size();
        QString t = QString::fromUtf8(m_data.constData() + m_pos, s);
        m_pos += s;
        return t;
    }

    QVariant value(int depth) {
        if (depth > maxDepth) throw CodecError("channel message nested too deeply");
        switch (byte()) {
            case tagNull:
                return {};
            case tagTrue:
                return true;
            case tagFalse:
                return false;
            case tagInteger:
                return QVariant::fromValue(fixed<qint64>());
            case tagDouble: {
                const auto bits = fixed<quint64>();
                double d;
                std::memcpy(&d, &bits, sizeof d);
                return d;
            }
            case tagText:
                return text();
            case tagList: {
                const qsizetype n = size();
                QVariantList list;
                for (qsizetype i = 0; i < n; ++i) list.append(value(depth + 1));
                return list;
            }
            case tagMap: {
                const qsizetype n = size();
                QVariantMap map;
                for (qsizetype i = 0; i < n; ++i) {
                    // The key is read in its own statement because C++ does not fix the order in
                    // which arguments are evaluated, and the key comes before the value on the
                    // wire. If a key repeats, the later value replaces the earlier one.
                    QString key = text();
                    map.insert(key, value(depth + 1));
                }
                return map;
            }
            default:
                throw CodecError("unknown channel value tag");
        }
    }

    void finish() const {
        if (!atEnd()) throw CodecError("trailing bytes in channel message");
    }

private:
    void need(qsizetype n) const {
        // Comparing n with the remaining length avoids a sum of position and n that could
        // overflow.
        if (m_data.size() - m_pos < n) throw CodecError("truncated channel message");
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

// Checks the stored type instead of relying on toString, which would quietly turn a number such as
// 5 into "5".
QString requireText(const QVariant& v, const char* what) {
    if (v.typeId() != QMetaType::QString)
        throw CodecError(std::string("channel message: ") + what + " is not text");
    return v.toString();
}

}  // namespace

const StandardMethodCodec& StandardMethodCodec::instance() {
    static const StandardMethodCodec codec;
    return codec;
}

QByteArray StandardMethodCodec::encodeValue(const QVariant& value) {
    QByteArray out;
    writeValue(out, value, 0);
    return out;
}

QVariant StandardMethodCodec::decodeValue(const QByteArray& message) {
    Reader r(message);
    QVariant v = r.value(0);
    r.finish();
    return v;
}

// The method name goes out as an ordinary tagged value. Calling "a" with null arguments gives 05
// 01 00 00 00 61 00.
QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) const {
    QByteArray out;
    writeValue(out, call.method, 0);
    writeValue(out, call.arguments, 0);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& message) const {
    Reader r(message);
    MethodCall call;
    call.method = requireText(r.value(0), "method name");
    call.arguments = r.value(0);
    r.finish();
    return call;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const QVariant& result) const {
    QByteArray out(1, char(envelopeSuccess));
    writeValue(out, result, 0);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const MethodError& error) const {
    QByteArray out(1, char(envelopeError));
    writeValue(out, error.code, 0);
    // A missing message still takes its place as a null value, so the details that follow are
    // found in the right position.
    writeValue(out, error.message ? QVariant(*error.message) : QVariant(), 0);
    writeValue(out, error.details, 0);
    return out;
}

// The bytes 00 01 decode to success with the value true. An empty envelope fails on the first
// read; it is not taken as "not implemented", which the channel handles before it gets here.
MethodResponse StandardMethodCodec::decodeEnvelope(const QByteArray& envelope) const {
    Reader r(envelope);
    const quint8 kind = r.byte();
    if (kind == envelopeSuccess) {
        QVariant v = r.value(0);
        r.finish();
        return MethodResponse::success(std::move(v));
    }
    if (kind != envelopeError) throw CodecError("unknown envelope");
    MethodError error;
    error.code = requireText(r.value(0), "error code");
    const QVariant message = r.value(0);
    // A null leaves the message unset; any other value must be text.
    if (message.isValid()) error.message = requireText(message, "error message");
    error.details = r.value(0);
    r.finish();
    return MethodResponse::failure(std::move(error));
}

}  // namespace quillon::platform
