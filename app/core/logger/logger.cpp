#include "core/logger/logger.hpp"

#include <QDebug>

#include <atomic>
#include <map>
#include <mutex>

namespace quillon {

const LoggerLevel LoggerLevel::all{QStringLiteral("All"), 0};
const LoggerLevel LoggerLevel::debug{QStringLiteral("Debug"), 2};
const LoggerLevel LoggerLevel::info{QStringLiteral("Info"), 4};
const LoggerLevel LoggerLevel::warning{QStringLiteral("Warning"), 8};
const LoggerLevel LoggerLevel::error{QStringLiteral("Error"), 16};
const LoggerLevel LoggerLevel::off{QStringLiteral("Off"), 100};

namespace {

struct Root {
    std::recursive_mutex mutex;  // records come from worker threads too
    std::shared_ptr<LogPrinter> printer;
    int minimum = 0;
    qint64 sequence = 0;
    std::map<QString, std::unique_ptr<Logger>> loggers;
};

Root& root() {
    static Root* r = new Root;  // outlives every static that logs on exit
    return *r;
}

QString textForm(const QVariant& value) {
    QString out;
    QDebug(&out).noquote().nospace() << value;
    if (value.canConvert<QString>() && value.typeId() != QMetaType::QStringList) return value.toString();
    return out;
}

}  // namespace

Logger& Logger::named(const QString& name) {
    auto& r = root();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find(name);
    if (it == r.loggers.end()) it = r.loggers.emplace(name, std::unique_ptr<Logger>(new Logger(name))).first;
    return *it->second;
}

void Logger::setRoot(std::shared_ptr<LogPrinter> printer, const LoggerLevel& minimum) {
    auto& r = root();
    std::lock_guard lock(r.mutex);
    r.printer = std::move(printer);
    r.minimum = minimum.priority;
}

LoggerLevel Logger::rootLevel() {
    auto& r = root();
    std::lock_guard lock(r.mutex);
    for (const auto* l : {&LoggerLevel::all, &LoggerLevel::debug, &LoggerLevel::info, &LoggerLevel::warning,
                          &LoggerLevel::error, &LoggerLevel::off})
        if (l->priority == r.minimum) return *l;
    return LoggerLevel{QStringLiteral("Custom"), r.minimum};
}

bool Logger::isEnabled(const LoggerLevel& level) const {
    auto& r = root();
    std::lock_guard lock(r.mutex);
    return r.printer && level.priority >= r.minimum;
}

void Logger::log(const LoggerLevel& level, const QString& message, std::optional<Failure> error,
                 QString stackTrace) {
    if (!isEnabled(level)) return;
    emitRecord(LogRecord{level, message, std::nullopt, m_name, {}, 0, 0, std::move(error), std::move(stackTrace)});
}

void Logger::logLazy(const LoggerLevel& level, const std::function<QString()>& message) {
    if (!isEnabled(level)) return;
    emitRecord(LogRecord{level, message(), std::nullopt, m_name, {}, 0, 0, std::nullopt, {}});
}

void Logger::logValue(const LoggerLevel& level, const QVariant& value, std::optional<Failure> error,
                      QString stackTrace) {
    if (!isEnabled(level)) return;
    emitRecord(LogRecord{level, textForm(value), value, m_name, {}, 0, 0, std::move(error), std::move(stackTrace)});
}

void Logger::emitRecord(LogRecord record) {
    auto& r = root();
    std::lock_guard lock(r.mutex);
    if (!r.printer) return;
    const QDateTime now = QDateTime::currentDateTime();
    record.time = now;
    record.micros = now.toMSecsSinceEpoch() * 1000;
    record.sequenceNumber = r.sequence++;
    auto printer = r.printer;  // a printer may replace the root while printing
    printer->onLog(record);
}

}  // namespace quillon
