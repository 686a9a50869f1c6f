/*
 * Starts and stops the engine's gRPC server together with its log and its two services. A start
 * checks the arguments, prepares the directories and opens the log before the server is built, and
 * the members are set only once the port is bound. Whether m_server is set tells if the engine
 * runs; one mutex keeps start, stop and failNext apart.
 */
#include "core_runtime.hpp"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <arpa/inet.h>

#include <charconv>
#include <filesystem>

namespace quillon::platform::pelmark {

namespace {

namespace fs = std::filesystem;

// The API has no transport security, so it is served on loopback only.
std::string checkListenAddress(const std::string& listen) {
    // The last colon is the one that counts, so "[::1]:9000" splits into "[::1]" and "9000".
    const auto colon = listen.rfind(':');
    const std::string host = colon == std::string::npos ? listen : listen.substr(0, colon);
    int port = 0;
    // Without a colon, npos + 1 wraps to 0 and the pointer stays in range; the missing port is
    // reported below.
    const auto* first = listen.data() + colon + 1;
    const auto* last = listen.data() + listen.size();
    const auto [end, error] = colon == std::string::npos
                                  ? std::from_chars_result{first, std::errc::invalid_argument}
                                  : std::from_chars(first, last, port);
    // Comparing end with last refuses trailing text such as "9000x", which from_chars alone would
    // accept as 9000.
    if (error != std::errc() || end != last || port < 1 || port > 65535)
        return "the listen address \"" + listen + "\" needs a port from 1 to 65535";
    in_addr ipv4{};
    const bool loopback =
        host == "localhost" || host == "[::1]" ||
        (inet_pton(AF_INET, host.c_str(), &ipv4) == 1 && (ntohl(ipv4.s_addr) >> 24) == 127);
    if (!loopback) return "the listen address \"" + listen + "\" is not on the loopback interface";
    return {};
}

std::string prepareDirectory(const std::string& path, const char* what, fs::path& out) {
    if (path.empty() || !fs::path(path).is_absolute())
        return std::string("the ") + what + " directory must be an absolute path";
    std::error_code error;
    fs::create_directories(path, error);
    // The directory has to exist before canonical can resolve it. The resolved form, free of
    // symbolic links, is what the path guard is given.
    if (!error) out = fs::canonical(path, error);
    if (error)
        return std::string("cannot use the ") + what + " directory " + path + ": " +
               error.message();
    return {};
}

}  // namespace

CoreRuntime::~CoreRuntime() {
    stop(std::chrono::seconds(2));
}

std::string CoreRuntime::start(const SetupArguments& arguments) {
    std::lock_guard lock(m_mutex);
    if (m_server) return "the engine already runs in this process, on " + m_listen;
    if (arguments.secret.empty()) return "the engine needs a secret";
    if (auto error = checkListenAddress(arguments.listen); !error.empty()) return error;
    fs::path working, temp;
    if (auto error = prepareDirectory(arguments.workingDir, "working", working); !error.empty())
        return error;
    if (auto error = prepareDirectory(arguments.tempDir, "temporary", temp); !error.empty())
        return error;
    if (auto error = m_log.open(working / "box.log", arguments.debug ? pcore::DEBUG : pcore::INFO);
        !error.empty())
        return error;

    // The server keeps plain pointers to both services, so they must outlive it. On a failed start
    // the locals go in reverse order, the server first.
    auto hello = std::make_unique<HelloService>(arguments.secret, m_log);
    auto core = std::make_unique<CoreService>(arguments.secret, PathGuard({working, temp}), m_log);
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort(arguments.listen, grpc::InsecureServerCredentials(), &port);
    // Without this a second server could share the port unnoticed.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.RegisterService(hello.get());
    builder.RegisterService(core.get());
    auto server = builder.BuildAndStart();
    // BuildAndStart fills in port, which stays 0 when the address could not be bound.
    if (!server || port == 0) {
        const auto error =
            "cannot listen on " + arguments.listen + ": the port is in use or not available";
        m_log.error(error);
        m_log.close();
        if (server) server->Shutdown();
        return error;
    }
    m_listen = arguments.listen;
    m_hello = std::move(hello);
    m_core = std::move(core);
    m_server = std::move(server);
    m_log.info("engine started on " + m_listen + " (mode " + std::to_string(arguments.mode) +
               ", debug " + (arguments.debug ? "on" : "off") + ")");
    return {};
}

void CoreRuntime::stop(std::chrono::milliseconds grace) {
    std::lock_guard lock(m_mutex);
    if (!m_server) return;
    // Closing the board and the log first lets waiting streams end early; the log's last line must
    // come before its close, since write drops lines without a file.
    m_core->stop();
    m_log.info("engine stopping");
    m_log.close();
    m_server->Shutdown(std::chrono::system_clock::now() + grace);
    m_server->Wait();
    // Wait has returned, so no call still uses the services and they can go after the server.
    m_server.reset();
    m_core.reset();
    m_hello.reset();
}

int CoreRuntime::failNext(const std::string& method, std::string message) {
    std::lock_guard lock(m_mutex);
    // -2 means no engine runs, -1 that the method cannot be made to fail, 0 that the failure is
    // set.
    if (!m_core) return -2;
    return m_core->failNext(method, std::move(message)) ? 0 : -1;
}

}  // namespace quillon::platform::pelmark
