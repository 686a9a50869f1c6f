// The exchange runs its transfer on the HTTP thread: what the caller may
// rely on when it waits, cancels or goes.
#include "core/http_client/http_exchange.hpp"
#include "http_test_server.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QIODevice>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;

// Counts what it is given, and on which thread.
class CountingSink : public QIODevice {
public:
    CountingSink() { open(QIODevice::WriteOnly); }
    std::atomic<qint64> written{0};
    std::atomic<Qt::HANDLE> writer{nullptr};

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        writer = QThread::currentThreadId();
        written += size;
        return size;
    }
};

// The body goes into the sink off the caller's thread while the caller
// waits; a closing cancel ends the exchange before it returns, and not a
// byte reaches the sink after that although the server goes on sending.
TEST(HttpExchangeThread, AClosingCancelLeavesNoWriteToTheSinkAfterItReturns) {
    std::atomic<bool> over{false};
    HttpTestServer server(test::trickling(over, 2ms));
    CountingSink sink;
    CancelToken closing;
    auto task = HttpExchange::run(QNetworkProxy(QNetworkProxy::NoProxy),
                                  {.url = QUrl(server.url()), .sink = &sink, .closing = closing});
    ASSERT_TRUE(test::spinUntil([&] { return sink.written >= 3; }));
    EXPECT_NE(sink.writer, QThread::currentThreadId());

    closing.cancel();
    ASSERT_TRUE(task.isReady());
    const qint64 written = sink.written;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sink.written, written);
    over = true;
    EXPECT_EQ(test::await(std::move(task)).abort, HttpExchange::Abort::cancelled);
}

}  // namespace
}  // namespace quillon
