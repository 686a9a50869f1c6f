/*
 * Serves one fixed reply over plain HTTP from a background thread, on a loopback port of its own.
 * The constructor binds, listens and reads back the port before it starts the thread, so url() can
 * be used as soon as the object exists. The thread takes one connection at a time, reads the
 * request head, sends the reply and closes. Body and headers stay unchanged after construction and
 * need no lock; the stop flag, written by the destructor and read by the thread, is atomic.
 */
#pragma once

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace quillon::bench {

// Answers every connection on loopback with `body` (and the given extra
// header lines, each ending in "\r\n") at once and closes it: the least a
// server can do, so a download from it measures the client.
class BareHttpServer {
public:
    explicit BareHttpServer(std::string body, std::string extraHeaders = {})
        : m_body(std::move(body)), m_headers(std::move(extraHeaders)) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the kernel picks a free one; servers can then run side by
        // side without agreeing on numbers.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~BareHttpServer() {
        // The flag goes first: when the shut socket makes accept fail, the loop tests it and ends,
        // which lets join return.
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    BareHttpServer(const BareHttpServer&) = delete;
    BareHttpServer& operator=(const BareHttpServer&) = delete;

    QString url(const QString& path = QStringLiteral("/sub")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    std::size_t bodySize() const { return m_body.size(); }

private:
    void serve() {
        while (!m_stopping) {
            const int peer = ::accept(m_socket, nullptr, nullptr);
            if (peer < 0) continue;
            std::string request;
            char buffer[4096];
            // The whole text so far is searched each time, because a read may end in the middle of
            // the blank line. A peer that closes early ends the loop too and is still sent the
            // reply.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto n = ::read(peer, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, std::size_t(n));
            }
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" +
                                     m_headers + "Content-Length: " +
                                     std::to_string(m_body.size()) +
                                     "\r\nConnection: close\r\n\r\n";
            if (sendAll(peer, head)) sendAll(peer, m_body);
            ::close(peer);
        }
    }

    static bool sendAll(int peer, const std::string& data) {
        for (std::size_t sent = 0; sent < data.size();) {
            // One send may take only part: of 10000 bytes, if 4096 go out, the next call starts at
            // offset 4096. MSG_NOSIGNAL turns a peer that hung up into an error return, where
            // SIGPIPE would end the process.
            const auto n = ::send(peer, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += std::size_t(n);
        }
        return true;
    }

    std::string m_body;
    std::string m_headers;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

}  // namespace quillon::bench
