#pragma once

#include <httplib.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test {

// An HTTP server on 127.0.0.1 at a free port, run on its own thread, that
// records every request it gets.
class HttpTestServer {
public:
    struct Seen {
        std::string method;
        std::string target;        // as on the request line
        httplib::Headers headers;  // names compared without case
        std::string header(const std::string& name) const {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
        bool has(const std::string& name) const { return headers.contains(name); }
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // `handler` answers every GET, whatever its target.
    explicit HttpTestServer(Handler handler) {
        m_server.Get(".*", [this, handler](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_mutex);
                m_seen.push_back(Seen{req.method, req.target, req.headers});
            }
            handler(req, res);
            sendUncompressed(res);
        });
        // One request per connection: an idle kept-alive connection would hold
        // the server's end for seconds.
        m_server.set_keep_alive_max_count(1);
        // Nor may a connection that never sends a request (an aborted one).
        m_server.set_keep_alive_timeout(1);
        // The server sends the head and the body of an answer apart; with
        // Nagle's algorithm the body's last part waits for the client's
        // delayed acknowledgement of the head, some 40 ms an answer.
        m_server.set_tcp_nodelay(true);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HttpTestServer() {
        release();
        m_server.stop();
        m_thread.join();
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // httplib compresses a text answer for a client that accepts Brotli at
    // Brotli's slowest setting (a tenth of a second for 700 kB, the client
    // then unpacks it); answers of known length go as they are.
    static void sendUncompressed(httplib::Response& res) {
        if (res.body.empty()) return;
        auto body = std::make_shared<const std::string>(std::move(res.body));
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        res.headers.erase("Content-Type");
        res.set_content_provider(
            body->size(), type,
            [body](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(body->data() + offset, length);
            });
    }

    int port() const { return m_port; }
    QString url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    std::vector<Seen> seen() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    size_t hits() const { return seen().size(); }

    // For handlers that hold their answer back: waits until `release` (or
    // the server's end), at most `limit`.
    void hold(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        m_released.wait_for(lock, limit, [this] { return m_open; });
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    std::vector<Seen> m_seen;
};

// Answers with a body of one byte every `pause`, without end until `over`.
inline HttpTestServer::Handler trickling(const std::atomic<bool>& over,
                                         std::chrono::milliseconds pause) {
    return [&over, pause](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain",
                                         [&over, pause](size_t, httplib::DataSink& sink) {
                                             if (over) return false;
                                             std::this_thread::sleep_for(pause);
                                             return sink.write("x", 1);
                                         });
    };
}

}  // namespace quillon::test
