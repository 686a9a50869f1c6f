#pragma once

#include <QString>

#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace quillon {

class Translations;

// The pair of texts a screen shows for an error: a short kind and an optional detail.
struct FailurePresentation {
    QString type;
    std::optional<QString> message;
    bool operator==(const FailurePresentation&) const = default;
};

// What the crash reporter may do with a failure.
enum class FailureMarker {
    none,
    unexpected,        // wraps an unexpected error; the reporter looks through it
    expected,          // a known condition, never reported
    expectedMeasured,  // a known condition, kept in the reporter's trail only
};

class Failure;

namespace detail {

template <class E>
concept Presentable = requires(const E& e, const Translations& t) {
    { e.present(t) } -> std::convertible_to<FailurePresentation>;
};
template <class E>
concept Marked = requires(const E& e) {
    { e.marker() } -> std::convertible_to<FailureMarker>;
};
template <class E>
concept Wrapping = requires(const E& e) {
    { e.wrappedError() } -> std::convertible_to<std::optional<Failure>>;
};

struct FailureConcept {
    virtual ~FailureConcept() = default;
    virtual QString toString() const = 0;
    virtual FailureMarker marker() const = 0;
    virtual bool presentable() const = 0;
    virtual FailurePresentation present(const Translations& t) const = 0;
    virtual std::optional<Failure> wrappedError() const = 0;
    virtual std::type_index type() const = 0;
    virtual const void* address() const = 0;
    virtual bool equals(const FailureConcept& other) const = 0;
    virtual std::size_t hash() const = 0;
};

}  // namespace detail

// Any error value that crosses a component boundary: a record of one of the
// failure families, an error of the HTTP client or the engine link, or a plain
// error. Immutable, cheap to copy, compared by value.
//
// A held type E needs `QString toString() const` and `operator==`. It may add
// `present(const Translations&)` (then it is a failure the screens can show by
// itself), `marker()` and, for unexpected kinds, `wrappedError()`.
class Failure {
public:
    template <class E>
    requires(!std::same_as<std::decay_t<E>, Failure>)
        Failure(E value)  // NOLINT: implicit on purpose, any error value converts
        : m_impl(std::make_shared<Model<std::decay_t<E>>>(std::move(value))) {}

    QString toString() const { return m_impl->toString(); }
    FailureMarker marker() const { return m_impl->marker(); }
    // True for the failure families, which present themselves.
    bool presentable() const { return m_impl->presentable(); }
    FailurePresentation present(const Translations& t) const { return m_impl->present(t); }
    // The error an unexpected failure wraps, if any.
    std::optional<Failure> wrappedError() const;

    template <class E>
    bool is() const {
        return m_impl->type() == typeid(E);
    }
    template <class E>
    const E* as() const {
        return is<E>() ? static_cast<const E*>(m_impl->address()) : nullptr;
    }

    bool operator==(const Failure& other) const {
        return m_impl == other.m_impl || m_impl->equals(*other.m_impl);
    }
    // Agrees with ==: the held type, and its value where that type has a hash.
    std::size_t hash() const { return m_impl->hash(); }

private:
    template <class E>
    struct Model final : detail::FailureConcept {
        explicit Model(E v) : value(std::move(v)) {}
        QString toString() const override { return value.toString(); }
        FailureMarker marker() const override {
            if constexpr (detail::Marked<E>)
                return value.marker();
            else
                return FailureMarker::none;
        }
        bool presentable() const override { return detail::Presentable<E>; }
        FailurePresentation present(const Translations& t) const override {
            if constexpr (detail::Presentable<E>)
                return value.present(t);
            else
                return {value.toString(), std::nullopt};
        }
        std::optional<Failure> wrappedError() const override;
        std::type_index type() const override { return typeid(E); }
        const void* address() const override { return &value; }
        bool equals(const detail::FailureConcept& other) const override {
            return other.type() == type() && value == *static_cast<const E*>(other.address());
        }
        std::size_t hash() const override {
            const std::size_t kind = type().hash_code();
            if constexpr (requires { std::hash<E>{}(value); })
                return kind ^ (std::hash<E>{}(value) + 0x9e3779b97f4a7c15ULL + (kind << 6));
            else
                return kind;
        }
        E value;
    };

    std::shared_ptr<const detail::FailureConcept> m_impl;
};

template <class E>
std::optional<Failure> Failure::Model<E>::wrappedError() const {
    if constexpr (detail::Wrapping<E>)
        return value.wrappedError();
    else
        return std::nullopt;
}

inline std::optional<Failure> Failure::wrappedError() const {
    return m_impl->wrappedError();
}

// A plain error: an exception or condition known only by its text.
struct PlainError {
    QString message;
    QString toString() const { return message; }
    bool operator==(const PlainError&) const = default;
};

// Carries any error value through a component as an exception; turned back
// into a value at the component's boundary.
class FailureException : public std::exception {
public:
    explicit FailureException(Failure failure, QString stackTrace = {});
    const Failure& failure() const { return m_failure; }
    const QString& stackTrace() const { return m_stackTrace; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Failure m_failure;
    QString m_stackTrace;
    std::string m_what;
};

// Throws the error value as a FailureException.
[[noreturn]] inline void raise(Failure failure) { throw FailureException(std::move(failure)); }

// The error value and stack trace of the exception being handled. Call only
// inside a catch block.
std::pair<Failure, QString> currentFailure();

}  // namespace quillon

template <>
struct std::hash<quillon::Failure> {
    std::size_t operator()(const quillon::Failure& f) const noexcept { return f.hash(); }
};
