/*
 * Lets tests drive the connection flag and the proxy reports by hand. Setting the flag refreshes
 * its holder, which builds again with the new value. The repository keeps its listener's sink in a
 * shared slot that push() writes to, so someone must be listening first; URL tests are only
 * recorded and answered.
 */
#pragma once

#include "features/connection/notifier/service_running.hpp"
#include "features/proxy/data/proxy_repository.hpp"
#include "features/proxy/model/proxy_failure.hpp"

#include <gtest/gtest.h>

namespace quillon::test {

// The connection's "up" flag, set by the test.
class FakeServiceRunning : public ServiceRunning {
public:
    FakeServiceRunning(Container& c, bool running) : ServiceRunning(c), m_running(running) {}
    void set(bool running) {
        m_running = running;
        refresh();
    }

protected:
    FallibleFlow<bool> build() override { co_return m_running; }

private:
    bool m_running;
};

// Reports what the test pushes and counts URL tests.
class FakeProxyRepository : public ProxyRepository {
public:
    Stream<Result<Groups>> watchActiveProxies() override {
        // There is one slot, so a new listener takes the place of the previous one.
        return Stream<Result<Groups>>([this](StreamSink<Result<Groups>> sink) {
            *m_sink = std::move(sink);
            ++listens;
            // The container outlives the fake: the sink is shared.
            return Subscription([s = m_sink] { *s = {}; });
        });
    }
    Fallible<void> urlTest(QString groupTag) override {
        // Recorded before the failure is decided, so failed tests count too.
        tags << groupTag;
        if (failTests) co_return fail(ProxyFailure::unexpected(PlainError{"INTERNAL no route"}));
        co_return Result<void>();
    }
    void push(const Result<Groups>& event) {
        // A failed assertion returns from here, so the empty callback below is not called.
        ASSERT_TRUE(m_sink->data) << "nobody listens";
        m_sink->data(event);
    }
    bool listening() const { return static_cast<bool>(m_sink->data); }

    QStringList tags;
    bool failTests = false;
    int listens = 0;

private:
    std::shared_ptr<StreamSink<Result<Groups>>> m_sink =
        std::make_shared<StreamSink<Result<Groups>>>();
};

inline OutboundInfo proxy(const QString& tag, int delay) {
    OutboundInfo info;
    info.tag = tag;
    info.urlTestDelay = delay;
    return info;
}

inline OutboundGroup group(std::vector<OutboundInfo> members) {
    OutboundGroup g;
    g.tag = QStringLiteral("select");
    g.items = std::move(members);
    return g;
}

}  // namespace quillon::test
