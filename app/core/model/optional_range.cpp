/*
 * Converts a range between its two optional ends, its text and a JSON string. The JSON converter
 * passes through format and parse, and bad input leaves as a FailureException holding a
 * FormatError.
 */
#include "core/model/optional_range.hpp"

#include "core/model/failure.hpp"
#include "core/model/format_error.hpp"

#include <QStringList>

namespace quillon {

namespace {

[[noreturn]] void invalid(const QString& text) {
    throw FailureException(FormatError{QStringLiteral("Invalid range: ") + text});
}

// A part that is no number says so itself; "Invalid range" is kept for a
// text of too many parts.
std::int64_t decimal(const QString& part) {
    // Spaces around a number are accepted, so "10 - 30" reads as 10 and 30, while the error text
    // quotes the part untrimmed.
    const QString digits = part.trimmed();
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok, 10);
    // toLongLong also takes a sign; a "-" can't reach here, a "+" may.
    if (!ok || digits.isEmpty())
        throw FailureException(FormatError{QStringLiteral("Invalid number: \"%1\"").arg(part)});
    return value;
}

}  // namespace

QString OptionalRange::format() const {
    QStringList parts;
    if (min) parts << QString::number(*min);
    if (max) parts << QString::number(*max);
    return parts.join(QLatin1Char('-'));
}

OptionalRange OptionalRange::parse(const QString& text, bool allowEmpty) {
    const QStringList parts = text.split(QLatin1Char('-'));
    // "5" sets min alone, "10-30" sets both ends, and "1-2-3" is an invalid range. "10-" fails in
    // decimal, because its second part is empty.
    switch (parts.size()) {
        case 1:
            // Without allowEmpty an empty text goes on to decimal, which throws.
            if (parts[0].isEmpty() && allowEmpty) return {};
            return {decimal(parts[0]), std::nullopt};
        case 2:
            return {decimal(parts[0]), decimal(parts[1])};
        default:
            invalid(text);
    }
}

nlohmann::ordered_json OptionalRangeJsonConverter::toJson(const OptionalRange& range) {
    return range.format().toStdString();
}

OptionalRange OptionalRangeJsonConverter::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_string())
        throw FailureException(FormatError{QStringLiteral("a range must be text, not ") +
                                           QString::fromUtf8(json.type_name())});
    // Empty text is allowed here because toJson writes an empty range that way.
    return OptionalRange::parse(QString::fromStdString(json.get<std::string>()), true);
}

}  // namespace quillon
