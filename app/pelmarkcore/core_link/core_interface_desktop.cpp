#include "pelmarkcore/core_link/core_interface_desktop.hpp"

#include "core/model/grpc_error.hpp"
#include "core/utils/hmac_sha256.hpp"
#include "core/utils/secure_random.hpp"
#include "pelmarkcore/core_link/grpc_core_api.hpp"
#include "pelmarkcore/core_link/hello_client.hpp"
#include "pelmarkcore/core_secret.hpp"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

namespace quillon {

namespace {

// The API is called on the address whose engine proved itself: "localhost"
// may also mean ::1, where another program could listen on the same port.
const QString kEngineHost = QStringLiteral("127.0.0.1");
constexpr int kIdleTimeoutMs = 300 * 1000;

constexpr std::size_t kChallengeSize = 32;

hello::HelloRequest helloRequest() {
    hello::HelloRequest request;
    request.set_name("test");
    return request;
}

}  // namespace

CoreInterfaceDesktop::CoreInterfaceDesktop(int port, NativeLibrary native)
    : m_port(port),
      m_native(native ? std::move(native) : NativeLibrary(&PelmarkCoreNativeLibrary::instance)) {}

QString CoreInterfaceDesktop::impostorError() const {
    return QStringLiteral(
               "the program answering on 127.0.0.1:%1 is not the engine this app set up (it did "
               "not prove it holds the engine's secret); nothing was sent to it. Another program "
               "or user may hold the port: close it and start Quillon again.")
        .arg(m_port);
}

Fallible<CoreInterfaceDesktop::Hello> CoreInterfaceDesktop::hello(
    const HelloClient& client) const {
    hello::HelloRequest request = helloRequest();
    // Fresh for every hello, so an earlier answer cannot be replayed.
    const std::string challenge = SecureRandom::bytes(kChallengeSize);
    request.set_challenge(challenge);
    Result<hello::HelloResponse> answer = co_await client.sayHello(std::move(request));
    if (!answer) co_return fail(answer.error());
    const bool proven =
        HmacSha256::equal(answer->proof(), HmacSha256::digest(CoreSecret::value(), challenge));
    answer->clear_proof();
    co_return Hello{std::move(*answer), proven};
}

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
    // Only an engine that proves it was set up with this process's secret gets
    // the secret and the configurations: any local program could hold the port.
    const HelloClient probe(channel(kEngineHost));
    const Result<Hello> alive = co_await hello(probe);
    if (alive) {
        if (!alive->proven) co_return impostorError();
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
        const HelloClient started(channel(kEngineHost));
        const Result<Hello> answer = co_await hello(started);
        if (!answer) throw FailureException(answer.error());
        if (!answer->proven) co_return impostorError();
        logger().info(QString::fromStdString(answer->response.ShortDebugString()));
    }
    auto client = std::make_shared<GrpcCoreApi>(channel(kEngineHost), CoreSecret::value());
    setClients(client, client);
    co_return QString();
}

}  // namespace quillon
