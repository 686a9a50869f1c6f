#pragma once

#include "pcore.pb.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::platform::pelmark {

void setTimestamp(google::protobuf::Timestamp* out, std::chrono::system_clock::time_point time);

struct LogEntry {
    pcore::LogLevel level;
    std::string message;
    std::chrono::system_clock::time_point time;
};

// What one log listener has not read yet: entries at or above its level.
class LogSubscription {
public:
    explicit LogSubscription(pcore::LogLevel minimum) : m_minimum(minimum) {}

    // Waits up to `wait` for entries and takes all that are queued.
    std::vector<LogEntry> take(std::chrono::milliseconds wait);
    bool closed() const;

private:
    friend class CoreLog;
    void push(const LogEntry& entry);
    void close();

    // A listener that stops reading loses its oldest entries, not memory.
    static constexpr std::size_t kLimit = 2000;

    const pcore::LogLevel m_minimum;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<LogEntry> m_entries;
    bool m_closed = false;
};

// The engine's own log: lines appended to box.log and handed to every
// listener. Safe to use from any thread.
class CoreLog {
public:
    ~CoreLog();

    // Appends to `file` from now on; entries below `threshold` are dropped.
    // Gives an error text, or an empty text.
    std::string open(const std::filesystem::path& file, pcore::LogLevel threshold);
    // Closes the file and ends every subscription.
    void close();

    void write(pcore::LogLevel level, std::string_view message);
    void debug(std::string_view message) { write(pcore::DEBUG, message); }
    void info(std::string_view message) { write(pcore::INFO, message); }
    void warning(std::string_view message) { write(pcore::WARNING, message); }
    void error(std::string_view message) { write(pcore::ERROR, message); }

    std::shared_ptr<LogSubscription> subscribe(pcore::LogLevel minimum);

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    pcore::LogLevel m_threshold = pcore::INFO;
    std::vector<std::weak_ptr<LogSubscription>> m_subscriptions;
};

}  // namespace quillon::platform::pelmark
