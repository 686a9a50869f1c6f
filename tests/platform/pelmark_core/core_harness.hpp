#pragma once

#include "hello.grpc.pb.h"
#include "pcore.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quillon::test {

// Loads the engine core by file name, as the app does, and talks to it
// through the generated stubs. Each test process sets it up once.
class CoreHarness {
public:
    CoreHarness();

    // Calls the C `setup` with this harness's directories and secret; gives
    // its text. Port 0 picks a free port.
    std::string setup(int port = 0, std::string listenHost = "127.0.0.1");
    std::string setupWith(const char* workingDir, const char* tempDir, const std::string& listen,
                          const char* secret);
    int failNext(const char* method, const char* message);

    int port() const { return m_port; }
    const std::string& secret() const { return m_secret; }
    std::filesystem::path working() const { return m_working; }
    std::filesystem::path temp() const { return m_temp; }
    // A directory outside both engine directories.
    std::filesystem::path outside() const { return m_outside; }

    std::unique_ptr<hello::Hello::Stub> hello(const std::string& host = "127.0.0.1") const;
    std::unique_ptr<pcore::Core::Stub> core(const std::string& host = "127.0.0.1") const;
    // Adds the secret to a call.
    void authorize(grpc::ClientContext& context) const;

    // A loopback port nothing listens on at the moment.
    static int freePort();

private:
    void* m_library = nullptr;
    QTemporaryDir m_dir;
    std::filesystem::path m_working, m_temp, m_outside;
    std::string m_secret;
    int m_port = 0;
};

// A TCP socket on loopback: listening, or bound and closed again (dead).
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening);
    LoopbackSocket(const LoopbackSocket&) = delete;
    ~LoopbackSocket();
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Reads a server stream on a thread of its own; cancels the call when dropped.
template <class Message>
class StreamReader {
public:
    template <class Open>
    explicit StreamReader(Open open) {
        m_reader = open(&m_context);
        m_thread = std::thread([this] {
            Message message;
            while (m_reader->Read(&message)) {
                std::lock_guard lock(m_mutex);
                m_messages.push_back(message);
                m_changed.notify_all();
            }
            auto status = m_reader->Finish();
            std::lock_guard lock(m_mutex);
            m_status = status;
            m_changed.notify_all();
        });
    }
    StreamReader(const StreamReader&) = delete;
    ~StreamReader() {
        m_context.TryCancel();
        m_thread.join();
    }

    grpc::ClientContext& context() { return m_context; }

    // The next message, or nothing when none came in time or the call ended.
    std::optional<Message> next(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, wait, [&] { return !m_messages.empty() || m_status; });
        if (m_messages.empty()) return std::nullopt;
        auto message = std::move(m_messages.front());
        m_messages.pop_front();
        return message;
    }

    // The call's final status once it ended.
    std::optional<grpc::Status> finished(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, wait, [&] { return m_status.has_value(); });
        return m_status;
    }

private:
    grpc::ClientContext m_context;
    std::unique_ptr<grpc::ClientReader<Message>> m_reader;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Message> m_messages;
    std::optional<grpc::Status> m_status;
};

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

}  // namespace quillon::test
