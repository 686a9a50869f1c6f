#pragma once

#include "core/model/failure.hpp"

#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

namespace quillon {

struct LoggerLevel {
    QString name;
    int priority;
    bool operator==(const LoggerLevel& o) const { return priority == o.priority; }

    static const LoggerLevel all;  // threshold only
    static const LoggerLevel debug;
    static const LoggerLevel info;
    static const LoggerLevel warning;
    static const LoggerLevel error;
    static const LoggerLevel off;  // threshold only
};

// Wall-clock time of a record, in microseconds.
using LogTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// The local time of day as printed in log lines: "HH:MM:SS.mmm", with three
// more digits when the microseconds are not a whole millisecond.
QString logTimeOfDay(LogTime time);

// The text with a line feed at its end, unless it has one already.
QString asLines(const QString& text);

// A type's name without namespaces, e.g. "ConnectionNotifier".
QString shortTypeName(const std::type_info& type);

// One accepted log call; never changed after creation.
struct LogRecord {
    LoggerLevel level;
    QString message;
    std::optional<QVariant> object;  // a message given as a non-text value
    QString loggerName;
    LogTime time;
    qint64 sequenceNumber = 0;
    std::optional<Failure> error;
    QString stackTrace;  // empty when none was given
};

class LogPrinter {
public:
    virtual ~LogPrinter() = default;
    // Gets every record synchronously, in the order of the log calls; must not throw.
    virtual void onLog(const LogRecord& record) = 0;
};

// What the UI framework hands over when it reports an error of its own.
struct UiErrorReport {
    Failure exception;
    QString stackTrace;
    bool silent = false;
    QString description;
};

// A named logger. Every record of every logger goes to the root's one printer
// when its level reaches the root's minimum.
class Logger {
public:
    // The logger of that name, created on first use and kept. Names never
    // start with ".".
    static Logger& named(const QString& name);
    // The logger named after a type, without its namespace.
    static Logger& forType(const std::type_info& type);

    static Logger& app() { return named(QStringLiteral("app")); }
    static Logger& bootstrap() { return named(QStringLiteral("bootstrap")); }

    // Replaces the root printer and minimum level; the previous printer gets
    // nothing more. A null printer drops every record.
    static void setRoot(std::shared_ptr<LogPrinter> printer, const LoggerLevel& minimum);
    static LoggerLevel rootLevel();

    // Error hooks: the UI framework's own error reports, and errors nobody caught.
    static void logUiError(const UiErrorReport& report);
    static bool logUncaughtError(const Failure& error, const QString& stackTrace);
    // Routes Qt's critical and fatal messages to logUiError and uncaught
    // exceptions to logUncaughtError. Other Qt messages keep their handler.
    static void installErrorHooks();

    const QString& name() const { return m_name; }
    bool isEnabled(const LoggerLevel& level) const;

    void debug(const QString& message) { log(LoggerLevel::debug, message); }
    void info(const QString& message) { log(LoggerLevel::info, message); }
    void warning(const QString& message, std::optional<Failure> error = {}, QString stackTrace = {}) {
        log(LoggerLevel::warning, message, std::move(error), std::move(stackTrace));
    }
    void error(const QString& message, std::optional<Failure> error = {}, QString stackTrace = {}) {
        log(LoggerLevel::error, message, std::move(error), std::move(stackTrace));
    }

    // The message is built only when the level passes.
    void debug(const std::function<QString()>& message) { logLazy(LoggerLevel::debug, message); }
    void info(const std::function<QString()>& message) { logLazy(LoggerLevel::info, message); }

    void log(const LoggerLevel& level, const QString& message, std::optional<Failure> error = {},
             QString stackTrace = {});
    void logLazy(const LoggerLevel& level, const std::function<QString()>& message);
    // A message that is not text: its text form is printed and the value kept.
    void logValue(const LoggerLevel& level, const QVariant& value, std::optional<Failure> error = {},
                  QString stackTrace = {});

private:
    explicit Logger(QString name) : m_name(std::move(name)) {}
    void emitRecord(LogRecord record);

    QString m_name;
};

// A file's logger by name, e.g. `constexpr NamedLogger log{u"AppRouter"};`,
// then `log().info(...)`. Looked up at each use, so it can be a constant
// made before any logger.
class NamedLogger {
public:
    constexpr explicit NamedLogger(const char16_t* name) : m_name(name) {}
    Logger& operator()() const { return Logger::named(QString::fromUtf16(m_name)); }

private:
    const char16_t* m_name;
};

// Mix-ins that give a class the logger named after its run-time type. They
// only mark the layer the class belongs to; nothing filters on them. Log from
// the class's own methods or constructor body, not from a base's constructor,
// where the run-time type is still the base.
namespace detail {
enum class LoggerLayer { app, infra, pres, ui };

template <LoggerLayer layer>
class TypeLogger {
public:
    virtual ~TypeLogger() = default;
    Logger& logger() const {
        if constexpr (layer == LoggerLayer::ui)
            return Logger::named(QStringLiteral("ui - ") + Logger::forType(typeid(*this)).name());
        else
            return Logger::forType(typeid(*this));
    }
};
}  // namespace detail

using AppLogger = detail::TypeLogger<detail::LoggerLayer::app>;      // state holders
using InfraLogger = detail::TypeLogger<detail::LoggerLayer::infra>;  // infrastructure
using PresLogger = detail::TypeLogger<detail::LoggerLayer::pres>;    // presentation
using UiLogger = detail::TypeLogger<detail::LoggerLayer::ui>;        // "ui - <type>"

}  // namespace quillon
