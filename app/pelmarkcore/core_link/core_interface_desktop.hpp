#pragma once

#include "core/logger/logger.hpp"
#include "gen/pelmark_core_native_library.hpp"
#include "pelmarkcore/core_interface/core_interface.hpp"

#include <grpcpp/channel.h>

#include <functional>

namespace quillon {

// The engine link of the desktop: the engine runs inside this process and
// serves its API on the loopback interface. Liveness is asked on
// "127.0.0.1", the API is called on "localhost"; one client serves as both
// the foreground and the background client.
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
    std::shared_ptr<grpc::Channel> channel(const QString& host) const;

    int m_port;
    NativeLibrary m_native;
};

}  // namespace quillon
