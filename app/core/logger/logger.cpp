/*
 * Turns log calls from several threads into records and hands them to a single printer. The log
 * methods first ask isEnabled, then build a record without time or number; emitRecord fills in
 * both and prints under the lock of the shared Root. Printer, minimum level and counter live in
 * Root, not in the loggers, so setRoot affects every logger at once. Until it sets a printer,
 * records are dropped. The error hooks at the end send Qt's critical messages and uncaught
 * exceptions down the same path through the "app" logger.
 */
#include "core/logger/logger.hpp"

#include <QDebug>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace quillon {

// Levels are compared by priority: a minimum of info (4) lets 4, 8 and 16 pass and stops debug
// (2), while off (100) lies above error.
const LoggerLevel LoggerLevel::all{QStringLiteral("All"), 0};
const LoggerLevel LoggerLevel::debug{QStringLiteral("Debug"), 2};
const LoggerLevel LoggerLevel::info{QStringLiteral("Info"), 4};
const LoggerLevel LoggerLevel::warning{QStringLiteral("Warning"), 8};
const LoggerLevel LoggerLevel::error{QStringLiteral("Error"), 16};
const LoggerLevel LoggerLevel::off{QStringLiteral("Off"), 100};

namespace {

// The mutex is recursive because forType calls named while holding it, and a printer may itself
// log from onLog.
struct Root {
    // Records come from worker threads too; held while printing so every
    // printer sees the records in the order of the log calls.
    std::recursive_mutex mutex;
    std::shared_ptr<LogPrinter> printer;
    int minimum = 0;
    qint64 sequence = 0;
    // Entries are not erased, so the references given out by named and the plain pointers in
    // byType stay valid.
    std::map<QString, std::unique_ptr<Logger>> loggers;
    std::map<std::type_index, Logger*> byType;
};

Root& root() {
    static Root* r = new Root;  // outlives every static that logs on exit
    return *r;
}

QString textForm(const QVariant& value) {
    // A string list counts as convertible to text, but Qt converts it only when it has exactly one
    // element, so lists take the QDebug way.
    if (value.canConvert<QString>() && value.typeId() != QMetaType::QStringList) return value.toString();
    QString out;
    QDebug(&out).noquote().nospace() << value;
    return out;
}

LogTime now() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

}  // namespace

QString logTimeOfDay(LogTime time) {
    using namespace std::chrono;
    const auto since = time.time_since_epoch();
    auto secs = duration_cast<seconds>(since);
    auto micros = (since - secs).count();
    if (micros < 0) {  // before the epoch: floor, not truncate
        // One microsecond before the epoch gives 0 s and -1 us, which becomes -1 s and 999999 us.
        secs -= seconds(1);
        micros += 1'000'000;
    }
    const std::time_t t = secs.count();
    std::tm local{};
    // localtime_r fills our own struct; localtime would share one between threads.
    localtime_r(&t, &local);
    char buf[32];
    // 120000 us prints as ".120", 120045 us as ".120045".
    const int ms = int(micros / 1000), us = int(micros % 1000);
    if (us == 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d%03d", local.tm_hour, local.tm_min, local.tm_sec, ms, us);
    return QString::fromLatin1(buf);
}

QString asLines(const QString& text) { return text.endsWith('\n') ? text : text + QLatin1Char('\n'); }

QString shortTypeName(const std::type_info& type) {
    // Asked for every line of the state log: each type is demangled once.
    static std::mutex mutex;
    static std::unordered_map<std::type_index, QString> known;
    std::lock_guard lock(mutex);
    // The new entry is empty until the name is stored below; the lock is held throughout, so no
    // other thread can read it half made.
    auto [it, added] = known.try_emplace(type);
    if (!added) return it->second;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    // The demangler allocates with malloc. On failure it gives null, which free accepts, and the
    // raw name is used.
    std::free(demangled);
    // Namespaces of template arguments stay; only the type's own goes.
    const auto lt = name.indexOf('<');
    // In "quillon::Box<quillon::Item>" the search runs backwards from the "<" at 12, finds the
    // "::" at 7 and leaves "Box<quillon::Item>".
    const auto ns = name.lastIndexOf(QStringLiteral("::"), lt < 0 ? -1 : lt);
    it->second = ns < 0 ? name : name.mid(ns + 2);
    return it->second;
}

Logger& Logger::named(const QString& name) {
    Q_ASSERT(!name.startsWith('.'));
    auto& r = root();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find(name);
    if (it == r.loggers.end()) it = r.loggers.emplace(name, std::unique_ptr<Logger>(new Logger(name))).first;
    return *it->second;
}

// Types with the same short name in different namespaces share one logger.
Logger& Logger::forType(const std::type_info& type) {
    auto& r = root();
    std::lock_guard lock(r.mutex);
    if (auto it = r.byType.find(type); it != r.byType.end()) return *it->second;
    Logger& logger = named(shortTypeName(type));
    r.byType.emplace(type, &logger);
    return logger;
}

// Printer and minimum change under one lock, so no record meets the new one of the pair with the
// old other.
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
    // A minimum that matches no constant, say 5, comes back as "Custom" with that number.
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
    emitRecord(LogRecord{level, message, std::nullopt, m_name, {}, 0, std::move(error), std::move(stackTrace)});
}

void Logger::logLazy(const LoggerLevel& level, const std::function<QString()>& message) {
    // Returning here spares the cost of building the message. When it is built, isEnabled has
    // already released its lock.
    if (!isEnabled(level)) return;
    emitRecord(LogRecord{level, message(), std::nullopt, m_name, {}, 0, std::nullopt, {}});
}

void Logger::logValue(const LoggerLevel& level, const QVariant& value, std::optional<Failure> error,
                      QString stackTrace) {
    if (!isEnabled(level)) return;
    emitRecord(LogRecord{level, textForm(value), value, m_name, {}, 0, std::move(error), std::move(stackTrace)});
}

void Logger::emitRecord(LogRecord record) {
    auto& r = root();
    std::lock_guard lock(r.mutex);
    // Asked again because the lock was free since isEnabled, and setRoot may have taken the
    // printer away. The level is not compared again.
    if (!r.printer) return;
    // Time and number are set under the same lock as the printing, so numbers rise in the order
    // the records are printed.
    record.time = now();
    record.sequenceNumber = r.sequence++;
    auto printer = r.printer;  // a printer may replace the root while printing
    printer->onLog(record);
}

void Logger::logUiError(const UiErrorReport& report) {
    if (report.silent) return;
    app().error(QStringLiteral("ui error: ") + report.description, report.exception, report.stackTrace);
}

// The result is true even when no printer took the record.
bool Logger::logUncaughtError(const Failure& error, const QString& stackTrace) {
    app().error(QStringLiteral("uncaught error: ") + error.toString(), error, stackTrace);
    return true;
}

namespace {

QtMessageHandler g_previousMessageHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        // The message serves as both exception and description, with no trace; silent must be
        // false or logUiError would drop it.
        Logger::logUiError({PlainError{message}, {}, false, message});
        return;
    }
    if (g_previousMessageHandler) {
        g_previousMessageHandler(type, context, message);
        return;
    }
    const QString line = qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void onTerminate() {
    // Null when terminate was called without an exception, for example by destroying a joinable
    // thread; then nothing is logged here.
    if (std::current_exception()) {
        try {
            // Thrown again so that currentFailure runs inside a catch block, where the exception
            // is the current one.
            std::rethrow_exception(std::current_exception());
        } catch (...) {
            auto [error, stackTrace] = currentFailure();
            Logger::logUncaughtError(error, stackTrace);
        }
    }
    if (g_previousTerminate) g_previousTerminate();
    // A terminate handler must not return, so this ends the process if the previous one does or
    // there was none.
    std::abort();
}

}  // namespace

void Logger::installErrorHooks() {
    static std::once_flag once;
    // A second installation would save our own handlers as the previous ones, and each would then
    // call itself without end.
    std::call_once(once, [] {
        g_previousMessageHandler = qInstallMessageHandler(onQtMessage);
        g_previousTerminate = std::set_terminate(onTerminate);
    });
}

}  // namespace quillon
