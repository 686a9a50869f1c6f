#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace quillon {

// An optional integer range of the engine options, written as one number or
// as two joined by "-" ("10-30", "5"); the empty range is the empty text.
struct OptionalRange {
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;

    QString format() const;
    // Throws FailureException holding a FormatError. Negative numbers can't
    // be written: a leading "-" splits off an empty part.
    static OptionalRange parse(const QString& text, bool allowEmpty = false);

    QString toString() const {
        return QStringLiteral("OptionalRange(min: %1, max: %2)").arg(end(min), end(max));
    }
    bool operator==(const OptionalRange&) const = default;

private:
    static QString end(std::optional<std::int64_t> v) {
        return v ? QString::number(*v) : QStringLiteral("null");
    }
};

// In the engine options document a range is its text form, not an object.
struct OptionalRangeJsonConverter {
    static nlohmann::ordered_json toJson(const OptionalRange& range);
    // Throws FailureException holding a FormatError.
    static OptionalRange fromJson(const nlohmann::ordered_json& json);
};

}  // namespace quillon

template <>
struct std::hash<quillon::OptionalRange> {
    std::size_t operator()(const quillon::OptionalRange& r) const noexcept {
        const std::hash<std::optional<std::int64_t>> h;
        return h(r.min) * 31 + h(r.max);
    }
};
