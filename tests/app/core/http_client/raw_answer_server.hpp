#pragma once

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace quillon::test {

// A server on 127.0.0.1 at a free port that answers each request with bytes
// given as they are, not a line of them checked, then closes the connection
// or holds it open until the client leaves. One connection at a time.
class RawAnswerServer {
public:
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
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        {
            std::lock_guard lock(m_mutex);
            if (m_client >= 0) ::shutdown(m_client, SHUT_RDWR);
        }
        m_thread.join();
        ::close(m_listener);
    }
    RawAnswerServer(const RawAnswerServer&) = delete;
    RawAnswerServer& operator=(const RawAnswerServer&) = delete;

    // The answer to the requests from now on.
    void answer(std::string bytes, bool holdOpen = false) {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(bytes);
        m_hold = holdOpen;
    }
    QString url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    int requests() const { return m_requests; }

private:
    void serve() {
        for (;;) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;  // the listener was shut down
            std::string answer;
            bool hold = false;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) {
                    ::close(fd);
                    return;
                }
                m_client = fd;
                answer = m_answer;
                hold = m_hold;
            }
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<size_t>(n));
            }
            if (head.find("\r\n\r\n") != std::string::npos) {
                ++m_requests;
                for (size_t sent = 0; sent < answer.size();) {
                    const ssize_t n =
                        ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
                // Until the client leaves (or the server ends).
                while (hold && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
            }
            {
                std::lock_guard lock(m_mutex);
                m_client = -1;
            }
            ::close(fd);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    int m_client = -1;
    std::string m_answer;
    bool m_hold = false;
    std::thread m_thread;
};

}  // namespace quillon::test
