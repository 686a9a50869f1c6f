/*
 * Checks and converts single JSON members for the option records' fromJson functions. The typed
 * readers fetch a member through required, test its kind and pass a mismatch to refuse, which
 * throws, so decoding stops at the first bad member. hashOf serves the records' qHash functions.
 */
#include "singbox/model/json_fields.hpp"

#include "core/model/failure.hpp"

#include <QHashFunctions>

#include <cmath>
#include <limits>

namespace quillon::json_fields {

size_t hashOf(const Json& json, size_t seed) {
    // ordered_json keeps insertion order, so equal records written by the same toJson give the
    // same bytes.
    const std::string compact = json.dump();
    return qHashBits(compact.data(), compact.size(), seed);
}

void refuse(const char* key, const char* expected) {
    throw FailureException(
        PlainError{QStringLiteral("[%1] must be %2")
                       .arg(QString::fromLatin1(key), QString::fromLatin1(expected))});
}

const Json& required(const Json& object, const char* key) {
    const auto found = object.find(key);
    // A null member counts as present and is left to the reader's kind test. A value that is not
    // an object has no members, so it ends here too.
    if (found == object.end())
        throw FailureException(
            PlainError{QStringLiteral("[%1] is missing").arg(QString::fromLatin1(key))});
    return *found;
}

const Json& object(const Json& value, const char* key) {
    if (!value.is_object()) refuse(key, "an object");
    return value;
}

QString readText(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_string()) refuse(key, "a string");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> readOptionalText(const Json& object, const char* key) {
    const auto found = object.find(key);
    // Null must be caught here, since readText would refuse it; an empty string still counts as a
    // value.
    if (found == object.end() || found->is_null()) return std::nullopt;
    return readText(object, key);
}

bool readBool(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_boolean()) refuse(key, "a boolean");
    return value.get<bool>();
}

namespace {

double readWholeNumber(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_number()) refuse(key, "a number");
    // A uint64 above the int64 maximum would turn negative if read as signed.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? static_cast<double>(value.get<std::uint64_t>())
                                          : static_cast<double>(value.get<std::int64_t>());
    return std::trunc(value.get<double>());
}

}  // namespace

int readInt(const Json& object, const char* key) {
    const double number = readWholeNumber(object, key);
    // The fraction is already cut: 2147483647.9 arrives as 2147483647 and passes, 2147483648 is
    // refused. The test must precede the cast, which is undefined outside int.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        refuse(key, "a number within the integer range");
    return static_cast<int>(number);
}

std::chrono::microseconds readSeconds(const Json& object, const char* key) {
    return std::chrono::seconds(readInt(object, key));
}

OptionalRange readRange(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_string()) refuse(key, "a string");
    try {
        return OptionalRangeJsonConverter::fromJson(value);
    } catch (...) {
        // Replaces whatever the converter threw, so the error names the key and not the text.
        refuse(key, "a range text");
    }
}

}  // namespace quillon::json_fields
