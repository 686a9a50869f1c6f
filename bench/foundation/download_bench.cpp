// A 703 kB download through the app's HTTP client from the HTTP server the
// tests use, against the same download from a bare loopback server that
// writes the whole answer at once; the two take turns. Times in ms.
#include "app/core/http_client/http_test_server.hpp"
#include "core/http_client/app_http_client.hpp"
#include "paired_samples.hpp"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <QCoroTask>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace quillon {
namespace {

// Answers every connection with `body` and closes it.
class BareServer {
public:
    explicit BareServer(std::string body) : m_body(std::move(body)) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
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
    ~BareServer() {
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/sub").arg(m_port); }

private:
    void serve() {
        while (!m_stopping) {
            const int peer = ::accept(m_socket, nullptr, nullptr);
            if (peer < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto n = ::read(peer, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, std::size_t(n));
            }
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                       "Content-Length: " +
                                       std::to_string(m_body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + m_body;
            for (std::size_t sent = 0; sent < answer.size();) {
                const auto n = ::send(peer, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += std::size_t(n);
            }
            ::close(peer);
        }
    }

    std::string m_body;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

void BM_DownloadFromTestServerVsBareServer(benchmark::State& state) {
    const std::string body(703 * 1024, 'x');
    test::HttpTestServer tested([&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "text/plain");
    });
    BareServer bare(body);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("download"));
    AppHttpClient client(QStringLiteral("PelmarkNext/1.0"));
    auto fetch = [&](const QString& url) {
        return bench::PairedSamples::time(
            [&] {
                try {
                    QCoro::waitFor(client.download(url, file));
                } catch (...) {
                    state.SkipWithError("download failed");
                }
            },
            1e3);
    };
    bench::PairedSamples samples;
    for (auto _ : state) {
        samples.subject(fetch(tested.url(QStringLiteral("/sub"))));
        samples.anchor(fetch(bare.url()));
    }
    samples.report(state, "test_server_ms");
}
BENCHMARK(BM_DownloadFromTestServerVsBareServer)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
