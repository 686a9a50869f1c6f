/*
 * Appends timestamped lines to one log file and passes the same entries on to listeners. An entry
 * must reach the file's threshold first and then a subscription's own minimum before it is queued
 * there; the listener empties its queue with take. The log holds weak references only, so a
 * subscription lives as long as its listener keeps it. Where both locks are held, the log's is
 * taken first and the subscription's second, and new code must keep that order.
 */
#include "core_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace quillon::platform::pelmark {

namespace {

std::string stamp(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::system_clock::to_time_t(time);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[40];
    const auto n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    // Goes on after the n characters strftime wrote, over its closing zero; the padding turns 7
    // milliseconds into ".007".
    std::snprintf(buffer + n, sizeof buffer - n, ".%03d", static_cast<int>(millis));
    return buffer;
}

}  // namespace

void setTimestamp(google::protobuf::Timestamp* out, std::chrono::system_clock::time_point time) {
    // 1700000000123456 microseconds become 1700000000 seconds and 123456000 nanoseconds.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    out->set_seconds(micros / 1000000);
    out->set_nanos(static_cast<int>(micros % 1000000) * 1000);
}

std::vector<LogEntry> LogSubscription::take(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    // Closing ends the wait too, so a closed subscription returns at once, with what is still
    // queued or with nothing.
    m_changed.wait_for(lock, wait, [this] { return m_closed || !m_entries.empty(); });
    std::vector<LogEntry> out(std::make_move_iterator(m_entries.begin()),
                              std::make_move_iterator(m_entries.end()));
    m_entries.clear();
    return out;
}

bool LogSubscription::closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void LogSubscription::push(const LogEntry& entry) {
    if (entry.level < m_minimum) return;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) return;
        // With 2000 entries unread, the next one pushes out the oldest.
        if (m_entries.size() == kLimit) m_entries.pop_front();
        m_entries.push_back(entry);
    }
    m_changed.notify_all();
}

void LogSubscription::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

CoreLog::~CoreLog() {
    close();
}

std::string CoreLog::open(const std::filesystem::path& file, pcore::LogLevel threshold) {
    std::lock_guard lock(m_mutex);
    if (m_file) std::fclose(m_file);
    // Appending keeps writing at the end when the app empties the file.
    // Created for its owner alone, as the app's own log is.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    m_file = fd < 0 ? nullptr : ::fdopen(fd, "a");
    if (!m_file) {
        // The reason is read before ::close, which could overwrite errno.
        const std::string why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return "cannot open " + file.string() + ": " + why;
    }
    m_threshold = threshold;
    return {};
}

void CoreLog::close() {
    std::vector<std::weak_ptr<LogSubscription>> subscriptions;
    {
        std::lock_guard lock(m_mutex);
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
        // The list is emptied under the lock and its subscriptions are closed after it is
        // released. A second close finds no file and no subscriptions, so the destructor may
        // follow an explicit close.
        subscriptions.swap(m_subscriptions);
    }
    for (const auto& weak : subscriptions)
        if (auto subscription = weak.lock()) subscription->close();
}

void CoreLog::write(pcore::LogLevel level, std::string_view message) {
    const LogEntry entry{level, std::string(message), std::chrono::system_clock::now()};
    std::lock_guard lock(m_mutex);
    if (!m_file || level < m_threshold) return;
    const auto prefix = stamp(entry.time) + " " + pcore::LogLevel_Name(level) + " ";
    std::string_view rest = message;
    // An empty message still gives one line. "a\nb\n" gives two lines with the same prefix and no
    // blank third.
    do {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        std::fprintf(m_file, "%s%.*s\n", prefix.c_str(), static_cast<int>(line.size()),
                     line.data());
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    } while (!rest.empty());
    std::fflush(m_file);
    // Subscriptions whose listener has gone are dropped during this pass.
    std::erase_if(m_subscriptions, [&](const std::weak_ptr<LogSubscription>& weak) {
        auto subscription = weak.lock();
        if (subscription) subscription->push(entry);
        return !subscription;
    });
}

std::shared_ptr<LogSubscription> CoreLog::subscribe(pcore::LogLevel minimum) {
    auto subscription = std::make_shared<LogSubscription>(minimum);
    std::lock_guard lock(m_mutex);
    // Without an open file the subscription starts out closed, so its reader ends instead of
    // waiting.
    if (m_file)
        m_subscriptions.push_back(subscription);
    else
        subscription->close();
    return subscription;
}

}  // namespace quillon::platform::pelmark
