#pragma once

#include "core/model/failure.hpp"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace quillon {

struct LoggerLevel {
    QString name;
    int priority;
    bool operator==(const LoggerLevel& o) const { return priority == o.priority; }

    static const LoggerLevel all;      // threshold only
    static const LoggerLevel debug;
    static const LoggerLevel info;
    static const LoggerLevel warning;
    static const LoggerLevel error;
    static const LoggerLevel off;      // threshold only
};

// One accepted log call; never changed after creation.
struct LogRecord {
    LoggerLevel level;
    QString message;
    std::optional<QVariant> object;  // a message given as a non-text value
    QString loggerName;
    QDateTime time;                  // local time, microseconds in `micros`
    qint64 micros = 0;               // microseconds since the epoch
    qint64 sequenceNumber = 0;
    std::optional<Failure> error;
    QString stackTrace;
};

class LogPrinter {
public:
    virtual ~LogPrinter() = default;
    virtual void onLog(const LogRecord& record) = 0;
};

// A named logger. Every record of every logger goes to the root's one printer
// when its level reaches the root's minimum.
class Logger {
public:
    // The logger of that name, created on first use and kept.
    static Logger& named(const QString& name);

    // Replaces the root printer and minimum level; the previous printer gets
    // nothing more. A null printer drops every record.
    static void setRoot(std::shared_ptr<LogPrinter> printer, const LoggerLevel& minimum);
    static LoggerLevel rootLevel();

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

}  // namespace quillon
