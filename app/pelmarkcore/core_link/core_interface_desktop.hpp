#pragma once

#include "core/logger/logger.hpp"
#include "gen/pelmark_core_native_library.hpp"
#include "pelmarkcore/core_interface/core_interface.hpp"
#include "pelmarkcore/core_link/hello_client.hpp"

#include <grpcpp/channel.h>

#include <functional>

namespace quillon {

// The engine link of the desktop: the engine runs inside this process and
// serves its API on 127.0.0.1. Before the first API call the engine must
// answer a fresh challenge with proof that it holds the secret. One client
// serves as both the foreground and the background client.
class CoreInterfaceDesktop : public CoreInterface, public InfraLogger {
public:
    // Gives the engine library's binding; throws when it cannot be loaded.
    using NativeLibrary = std::function<PelmarkCoreNativeLibrary&()>;

    // `port` other than kPort is for tests; `native` defaults to the
    // process's binding.
    explicit CoreInterfaceDesktop(int port = kPort, NativeLibrary native = {});

    int port() const { return m_port; }

    QCoro::Task<QString> setup(Directories directories, bool debug) override;

private:
    // A hello answer, and whether it proved the engine holds our secret.
    struct Hello {
        hello::HelloResponse response;
        bool proven = false;
    };

    std::shared_ptr<grpc::Channel> channel(const QString& host) const;
    Fallible<Hello> hello(const HelloClient& client) const;
    QString impostorError() const;

    int m_port;
    NativeLibrary m_native;
};

}  // namespace quillon
