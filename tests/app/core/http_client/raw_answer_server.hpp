#pragma once

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test {

// A server on 127.0.0.1 at a free port that answers each request with bytes
// given as they are, not a line of them checked. It counts the connections
// it accepted, the requests it read and the connections it closed.
class RawAnswerServer {
public:
    // What a connection does after an answer.
    enum class After {
        close,
        holdOpen,      // until the client leaves
        keep,          // reads the next request
        hangUpOnNext,  // reads the next request, then closes unanswered
    };

    RawAnswerServer() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listener, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawAnswerServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            for (const int fd : m_open) ::shutdown(fd, SHUT_RDWR);
        }
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        for (auto& connection : m_connections) connection.join();
        ::close(m_listener);
    }
    RawAnswerServer(const RawAnswerServer&) = delete;
    RawAnswerServer& operator=(const RawAnswerServer&) = delete;

    // The answer to the requests from now on.
    void answer(std::string bytes, After after = After::close) { answers({std::move(bytes)}, after); }
    // One answer per request from now on, the last one repeated.
    void answers(std::vector<std::string> list, After after = After::close) {
        std::lock_guard lock(m_mutex);
        m_answers = std::move(list);
        m_next = 0;
        m_after = after;
    }
    // Sends each answer a byte at a time, `pause` apart.
    void pace(std::chrono::milliseconds pause) { m_pause = pause; }

    QString url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    // Sends `bytes` on each open connection, unasked.
    void sendOnOpen(const std::string& bytes) {
        std::lock_guard lock(m_mutex);
        for (const int fd : m_open) send(fd, bytes);
    }
    // Resets each open connection (the client is told nothing more).
    void resetOpen() {
        std::lock_guard lock(m_mutex);
        const linger abrupt{1, 0};
        for (const int fd : m_open) {
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
            ::shutdown(fd, SHUT_RD);  // its reader closes it
        }
    }
    // Every client socket of this process connected here has something to
    // read (bytes, an end, an error) that nobody read yet: what the server
    // sent has arrived.
    bool clientsHaveInput() {
        std::vector<int> ports;
        {
            std::lock_guard lock(m_mutex);
            ports = m_clientPorts;
        }
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            const int fd = std::stoi(entry.path().filename().string());
            sockaddr_in local{};
            socklen_t size = sizeof local;
            // Found by its own end, which stays after a reset.
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
                local.sin_family != AF_INET || local.sin_addr.s_addr != htonl(INADDR_LOOPBACK) ||
                std::ranges::find(ports, ntohs(local.sin_port)) == ports.end())
                continue;
            ++found;
            pollfd polled{fd, POLLIN | POLLRDHUP, 0};
            if (::poll(&polled, 1, 0) == 0) return false;
        }
        return found > 0;
    }

    int connections() const { return m_accepted; }
    int requests() const { return m_requests; }
    // Every connection it accepted is closed.
    bool idle() const { return m_closed == m_accepted; }

private:
    void serve() {
        for (;;) {
            sockaddr_in client{};
            socklen_t size = sizeof client;
            const int fd = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&client), &size,
                                     SOCK_CLOEXEC);
            if (fd < 0) return;  // the listener was shut down
            std::lock_guard lock(m_mutex);
            m_clientPorts.push_back(ntohs(client.sin_port));
            if (m_stopping) {
                ::close(fd);
                return;
            }
            ++m_accepted;
            m_open.push_back(fd);
            m_connections.emplace_back([this, fd] { converse(fd); });
        }
    }

    bool readRequest(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            head.append(buffer, static_cast<size_t>(n));
        }
        ++m_requests;
        return true;
    }

    void send(int fd, const std::string& bytes) {
        const size_t step = m_pause.load().count() > 0 ? 1 : bytes.size();
        for (size_t sent = 0; sent < bytes.size();) {
            if (sent > 0 && step == 1) std::this_thread::sleep_for(m_pause.load());
            const ssize_t n = ::send(fd, bytes.data() + sent, std::min(step, bytes.size() - sent),
                                     MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    void converse(int fd) {
        for (int answered = 0; readRequest(fd); ++answered) {
            std::string answer;
            After after;
            {
                std::lock_guard lock(m_mutex);
                after = m_after;
                if (after == After::hangUpOnNext && answered > 0) break;
                if (!m_answers.empty())
                    answer = m_answers[std::min(m_next++, m_answers.size() - 1)];
            }
            if (after == After::close) {
                // The end of the answer and of the connection in one segment:
                // a client sees the connection closed as soon as it has read
                // the answer, so none ever sends on it again.
                const int on = 1;
                if (m_pause.load().count() == 0)
                    ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
                send(fd, answer);
                ::shutdown(fd, SHUT_WR);
                break;
            }
            send(fd, answer);
            if (after == After::holdOpen) {
                char buffer[4096];
                while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                break;
            }
        }
        {
            std::lock_guard lock(m_mutex);
            std::erase(m_open, fd);
            ::close(fd);
        }
        ++m_closed;
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_closed{0};
    std::atomic<std::chrono::milliseconds> m_pause{std::chrono::milliseconds(0)};
    std::mutex m_mutex;
    bool m_stopping = false;
    std::vector<int> m_open;
    std::vector<int> m_clientPorts;
    std::vector<std::thread> m_connections;
    std::vector<std::string> m_answers;
    size_t m_next = 0;
    After m_after = After::close;
    std::thread m_thread;
};

}  // namespace quillon::test
