#include "pelmarkcore/core_link/core_interface_desktop.hpp"

#include "core/model/grpc_error.hpp"
#include "pelmarkcore/core_link/grpc_core_api.hpp"
#include "pelmarkcore/core_link/hello_client.hpp"
#include "pelmarkcore/core_secret.hpp"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

namespace quillon {

namespace {

const QString kHelloHost = QStringLiteral("127.0.0.1");
const QString kCoreHost = QStringLiteral("localhost");
constexpr int kIdleTimeoutMs = 300 * 1000;

hello::HelloRequest helloRequest() {
    hello::HelloRequest request;
    request.set_name("test");
    return request;
}

}  // namespace

CoreInterfaceDesktop::CoreInterfaceDesktop(int port, NativeLibrary native)
    : m_port(port),
      m_native(native ? std::move(native) : NativeLibrary(&PelmarkCoreNativeLibrary::instance)) {}

std::shared_ptr<grpc::Channel> CoreInterfaceDesktop::channel(const QString& host) const {
    // Plain TCP on loopback; the engine has no transport security. Each
    // channel keeps its own connections: one that failed while the engine was
    // down, and waits out its back-off, must not hold up a later channel.
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, kIdleTimeoutMs);
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    const std::string target = QStringLiteral("%1:%2").arg(host).arg(m_port).toStdString();
    return grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), arguments);
}

QCoro::Task<QString> CoreInterfaceDesktop::setup(Directories directories, bool debug) {
    const HelloClient hello(channel(kHelloHost));
    const hello::HelloRequest request = helloRequest();
    const Result<hello::HelloResponse> alive = co_await hello.sayHello(request);
    if (alive) {
        logger().info(QStringLiteral("core is already started!"));
    } else {
        // Any failure means the engine does not run here yet.
        const QString listen = QStringLiteral("127.0.0.1:%1").arg(m_port);
        const QString error =
            m_native().setup(directories.baseDir, directories.workingDir, directories.tempDir,
                             PelmarkCoreNativeLibrary::kMode, listen, CoreSecret::value(), debug);
        if (!error.isEmpty()) co_return error;
        // A fresh channel: the first one failed and would refuse calls until
        // its reconnection back-off ends.
        const HelloClient started(channel(kHelloHost));
        const Result<hello::HelloResponse> answer = co_await started.sayHello(request);
        if (!answer) throw FailureException(answer.error());
        logger().info(QString::fromStdString(answer->ShortDebugString()));
    }
    auto client = std::make_shared<GrpcCoreApi>(channel(kCoreHost), CoreSecret::value());
    setClients(client, client);
    co_return QString();
}

}  // namespace quillon
