/*
 * Swaps the process-wide log root for a recording printer while the object lives, so a test can
 * check what was logged. Each record is kept twice, as a formatted line and as the raw record,
 * under one mutex, and the accessors copy out under that same mutex. Destruction sets the root to
 * null instead of bringing back an earlier printer, so two captures must not overlap.
 */
#pragma once

#include "core/logger/logger.hpp"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace quillon::test {

// Records every log line while it lives, as "<Level> <logger>: <message>".
class LogCapture {
public:
    LogCapture() : m_printer(std::make_shared<Printer>()) {
        Logger::setRoot(m_printer, LoggerLevel::all);
    }
    ~LogCapture() { Logger::setRoot(nullptr, LoggerLevel::all); }

    QStringList lines() const {
        std::lock_guard lock(m_printer->mutex);
        return m_printer->lines;
    }
    // The lines at `level` only.
    QStringList lines(const LoggerLevel& level) const {
        std::lock_guard lock(m_printer->mutex);
        QStringList out;
        for (const auto& r : m_printer->records)
            if (r.level == level) out << r.loggerName + ": " + r.message;
        return out;
    }
    std::vector<LogRecord> records() const {
        std::lock_guard lock(m_printer->mutex);
        return m_printer->records;
    }
    // Runs `hook` with every record from now on, as it is logged.
    void onRecord(std::function<void(const LogRecord&)> hook) {
        std::lock_guard lock(m_printer->mutex);
        m_printer->hook = std::move(hook);
    }
    // Forgets what was recorded but keeps the hook installed.
    void clear() {
        std::lock_guard lock(m_printer->mutex);
        m_printer->lines.clear();
        m_printer->records.clear();
    }

private:
    struct Printer : LogPrinter {
        void onLog(const LogRecord& record) override {
            // The hook is copied under the lock and run after its release: a hook that logs or
            // calls lines() would otherwise lock this non-recursive mutex a second time.
            std::function<void(const LogRecord&)> then;
            {
                std::lock_guard lock(mutex);
                lines << record.level.name + " " + record.loggerName + ": " + record.message;
                records.push_back(record);
                then = hook;
            }
            if (then) then(record);
        }
        mutable std::mutex mutex;
        QStringList lines;
        std::vector<LogRecord> records;
        std::function<void(const LogRecord&)> hook;
    };
    std::shared_ptr<Printer> m_printer;
};

}  // namespace quillon::test
