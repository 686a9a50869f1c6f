/*
 * Hosts the engine core inside the test process and gives tests gRPC clients for it. The
 * constructor loads the library and prepares paths and a random secret; setup() then picks the
 * port and starts the core, and hello() and core() dial that same port, so they are of use only
 * after it. authorize() adds the secret to a call. LoopbackSocket finds free ports or keeps one
 * occupied.
 */
#include "core_harness.hpp"

#include "pelmark_core.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quillon::test {

namespace {

using SetupFunction = decltype(&::setup);
using FailNextFunction = decltype(&::pelmark_stub_fail_next);

// Throws on a missing symbol, so callers never call through a null pointer. The function types
// come from the header through decltype, which needs no linking against the library.
template <class Function>
Function symbol(void* library, const char* name) {
    auto* address = dlsym(library, name);
    if (!address) throw std::runtime_error(std::string("missing symbol ") + name);
    return reinterpret_cast<Function>(address);
}

}  // namespace

CoreHarness::CoreHarness() {
    // RTLD_NOW makes unresolved functions fail here rather than in the middle of a test.
    m_library = dlopen("libpelmark-core.so", RTLD_NOW | RTLD_LOCAL);
    if (!m_library) throw std::runtime_error(dlerror());
    const std::filesystem::path root = m_dir.path().toStdString();
    // The working and temporary folders are only named here; just m_outside is created.
    m_working = root / "support";
    m_temp = root / "tmp";
    m_outside = root / "elsewhere";
    std::filesystem::create_directories(m_outside);
    std::random_device random;
    m_secret = "secret-" + std::to_string(random()) + std::to_string(random());
}

std::string CoreHarness::setup(int port, std::string listenHost) {
    // Port 0 asks for a free one. The choice is stored before the start, so that the clients use
    // the same number.
    m_port = port ? port : freePort();
    return setupWith(m_working.c_str(), m_temp.c_str(), listenHost + ":" + std::to_string(m_port),
                     m_secret.c_str());
}

// Passes the caller's values straight through and leaves m_port alone, so clients still dial the
// port from setup(). The working directory fills the first two parameters, and an empty result
// means success.
std::string CoreHarness::setupWith(const char* workingDir, const char* tempDir,
                                   const std::string& listen, const char* secret) {
    const auto setupFunction = symbol<SetupFunction>(m_library, "setup");
    const char* result = setupFunction(workingDir, workingDir, tempDir, 3, listen.c_str(), secret, 0, 1);
    return result;
}

int CoreHarness::failNext(const char* method, const char* message) {
    return symbol<FailNextFunction>(m_library, "pelmark_stub_fail_next")(method, message);
}

std::unique_ptr<hello::Hello::Stub> CoreHarness::hello(const std::string& host) const {
    // A gRPC channel connects on first use, so an unreachable host shows up in the call's status
    // and not here.
    return hello::Hello::NewStub(grpc::CreateChannel(host + ":" + std::to_string(m_port),
                                                     grpc::InsecureChannelCredentials()));
}

std::unique_ptr<pcore::Core::Stub> CoreHarness::core(const std::string& host) const {
    return pcore::Core::NewStub(grpc::CreateChannel(host + ":" + std::to_string(m_port),
                                                    grpc::InsecureChannelCredentials()));
}

// Call this before the RPC starts, on a fresh context for each call.
void CoreHarness::authorize(grpc::ClientContext& context) const {
    context.AddMetadata(PELMARK_CORE_SECRET_METADATA, m_secret);
}

// The temporary socket is already closed when its port is read, so the number is free but not
// reserved.
int CoreHarness::freePort() { return LoopbackSocket(false).port(); }

LoopbackSocket::LoopbackSocket(bool listening) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays 0, which lets the system choose one; getsockname then writes the chosen port
    // back into address.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot bind a loopback socket");
    m_port = ntohs(address.sin_port);
    if (listening) {
        // Connections can queue here although nothing accepts them, and the port stays taken for
        // the object's lifetime.
        listen(m_fd, 16);
    } else {
        close(m_fd);
        // Keeps the destructor from closing a descriptor number that may belong to something else
        // by then.
        m_fd = -1;
    }
}

LoopbackSocket::~LoopbackSocket() {
    if (m_fd >= 0) close(m_fd);
}

// Gives an empty string if the file cannot be opened.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the text is flushed before the
    // function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace quillon::test
