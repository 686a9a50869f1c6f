/*
 * Sends values through the standard and JSON method codecs and checks that they come back as
 * expected, or that CodecError is thrown. One table of sent and expected values serves both
 * codecs, first as call arguments and then as a success reply. The refusal tests cover both
 * directions: values that cannot be encoded, and messages that are damaged or have the wrong
 * shape.
 */
#include "ui_engine/json_method_codec.hpp"
#include "ui_engine/standard_method_codec.hpp"

#include <gtest/gtest.h>

#include <QDate>

#include <limits>

namespace quillon::platform {
namespace {

// Values as they come back: integers widened to 64 bits, string lists as lists.
struct RoundTrip {
    // Shown by SCOPED_TRACE when a check fails, to tell which row it was.
    const char* name;
    QVariant sent;
    QVariant received;
};

std::vector<RoundTrip> roundTrips() {
    // The ends of the range reveal an integer that passes through a double on its way: a double
    // has 53 bits of precision, so 9223372036854775807 would become 9223372036854775808.
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    return {
        {"null", QVariant(), QVariant()},
        {"true", true, true},
        {"false", false, false},
        {"int widened", QVariant(int(-7)), QVariant::fromValue(qint64(-7))},
        {"uint widened", QVariant(uint(7)), QVariant::fromValue(qint64(7))},
        {"int64 max", QVariant::fromValue(max), QVariant::fromValue(max)},
        {"int64 min", QVariant::fromValue(min), QVariant::fromValue(min)},
        {"double", 2.5, 2.5},
        {"text", QStringLiteral("Привет, 世界"), QStringLiteral("Привет, 世界")},
        {"empty text", QString(), QString()},
        {"string list", QStringList{"a", "b"}, QVariantList{"a", "b"}},
        {"nested",
         QVariantMap{{"configContent", "{}"},
                     {"list", QVariantList{QVariant(), 1.5, QVariantMap{{"k", true}}}}},
         QVariantMap{{"configContent", "{}"},
                     {"list", QVariantList{QVariant(), 1.5, QVariantMap{{"k", true}}}}}},
    };
}

TEST(CodecTest, CallsAndEnvelopesKeepEveryKindOfValue) {
    // Both are used through the base interface, so the same checks hold for either format.
    const MethodCodec* codecs[] = {&StandardMethodCodec::instance(), &JsonMethodCodec::instance()};
    for (const MethodCodec* codec : codecs) {
        for (const auto& c : roundTrips()) {
            SCOPED_TRACE(c.name);
            const MethodCall call =
                codec->decodeMethodCall(codec->encodeMethodCall({"start", c.sent}));
            EXPECT_EQ(call.method, "start");
            EXPECT_EQ(call.arguments, c.received);
            const auto reply = codec->decodeEnvelope(codec->encodeSuccessEnvelope(c.sent));
            ASSERT_TRUE(reply.isSuccess());
            EXPECT_EQ(reply.value(), c.received);
        }
        // The message is left out here and must come back as nullopt, not as an empty text.
        const auto error =
            codec->decodeEnvelope(codec->encodeErrorEnvelope({"SETUP", std::nullopt, QVariant()}));
        ASSERT_TRUE(error.isError());
        EXPECT_EQ(error.error(), (MethodError{"SETUP", std::nullopt, QVariant()}));
        // Details follow the same widening as arguments: the int 1 inside the list returns as
        // qint64(1).
        const auto withMessage = codec->decodeEnvelope(
            codec->encodeErrorEnvelope({"RESET", QStringLiteral("gone"), QVariantList{1}}));
        EXPECT_EQ(withMessage.error(),
                  (MethodError{"RESET", QStringLiteral("gone"), QVariantList{qint64(1)}}));
    }
}

TEST(CodecTest, RefusesValuesItCannotCarry) {
    EXPECT_THROW(StandardMethodCodec::encodeValue(QDate(2024, 1, 1)), CodecError);
    EXPECT_THROW(StandardMethodCodec::encodeValue(QByteArray("raw")), CodecError);
    // The largest quint64, 18446744073709551615, does not fit the signed 64 bits that integers
    // come back as, so it is refused rather than wrapped to -1.
    EXPECT_THROW(
        StandardMethodCodec::encodeValue(QVariant::fromValue(std::numeric_limits<quint64>::max())),
        CodecError);
    // JSON has no way to write an infinite number.
    EXPECT_THROW(JsonMethodCodec::toJson(std::numeric_limits<double>::infinity()), CodecError);
}

TEST(CodecTest, RefusesMalformedMessages) {
    const QByteArray good =
        StandardMethodCodec::encodeValue(QVariantMap{{"a", QVariantList{1, 2}}});
    QByteArray deep;
    // The explicit length 4 is needed: without it the literal would end at its first zero byte.
    // The loop repeats the same five bytes 100 times, 500 in all.
    for (int i = 0; i < 100; ++i) deep.append(char(6)).append(QByteArray("\x01\x00\x00\x00", 4));
    const QByteArray cases[] = {
        good.left(good.size() - 1),          // truncated
        good + QByteArray(1, '\0'),          // trailing byte
        QByteArray(1, char(42)),             // unknown tag
        QByteArray("\x05\xff\xff\xff\x7f"),  // text longer than the message
        deep,                                // nested past the limit
        QByteArray(),                        // nothing at all
    };
    // The bytes are printed in hex on failure, since the cases have no names.
    for (const auto& bytes : cases)
        EXPECT_THROW(StandardMethodCodec::decodeValue(bytes), CodecError)
            << bytes.toHex().constData();
    // The bytes are a well-formed value, but a lone number is not a method call.
    EXPECT_THROW(
        StandardMethodCodec::instance().decodeMethodCall(StandardMethodCodec::encodeValue(5)),
        CodecError);
    // Both texts are valid JSON, so it is their shape that must be refused: a list of two items as
    // an envelope, and an object with only "args" as a call.
    EXPECT_THROW(JsonMethodCodec::instance().decodeEnvelope("[1, 2]"), CodecError);
    EXPECT_THROW(JsonMethodCodec::instance().decodeMethodCall("{\"args\": 1}"), CodecError);
}

}  // namespace
}  // namespace quillon::platform
