#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace quillon::platform {

// Channel values are QVariants of these kinds only: null (invalid QVariant),
// bool, 64-bit integer, double, QString, QVariantList and QVariantMap. Other
// integer and floating kinds are widened; anything else is refused.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One method call: its name and its arguments.
struct MethodCall {
    QString method;
    QVariant arguments;
};

// The error answer of a call: a code, an optional message and details.
struct MethodError {
    QString code;
    std::optional<QString> message;
    QVariant details;

    bool operator==(const MethodError& o) const {
        return code == o.code && message == o.message && details == o.details;
    }
};

// The answer to a call: a value, an error, or "not implemented" (also what a
// channel without a handler answers).
class MethodResponse {
public:
    enum class Kind { success, error, notImplemented };

    MethodResponse() : MethodResponse(Kind::notImplemented, {}, {}) {}

    static MethodResponse success(QVariant value) { return {Kind::success, std::move(value), {}}; }
    static MethodResponse failure(MethodError error) { return {Kind::error, {}, std::move(error)}; }
    static MethodResponse notImplemented() { return {Kind::notImplemented, {}, {}}; }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::success; }
    bool isError() const { return m_kind == Kind::error; }
    bool isNotImplemented() const { return m_kind == Kind::notImplemented; }
    const QVariant& value() const { return m_value; }
    const MethodError& error() const { return m_error; }

private:
    MethodResponse(Kind kind, QVariant value, MethodError error)
        : m_kind(kind), m_value(std::move(value)), m_error(std::move(error)) {}

    Kind m_kind;
    QVariant m_value;
    MethodError m_error;
};

}  // namespace quillon::platform
