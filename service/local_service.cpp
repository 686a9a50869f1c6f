#include "local_service.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::service {
namespace {

constexpr int kFirstPort = 17079;
// Room for this many users' first choices below the kernel's ephemeral
// range, where a client connection could hold a port for a while.
constexpr int kUserPorts = 10000;

std::optional<int> portNumber(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value <= 0 || value > 65535) return std::nullopt;
    return static_cast<int>(value);
}

struct TcpLine {
    unsigned localAddress;
    unsigned localPort;
    unsigned remoteAddress;
    unsigned remotePort;
    unsigned state;
    uid_t uid;
    unsigned long inode;
};

// Each line of /proc/net/tcp: "sl local rem st queues tr retrnsmt uid timeout
// inode ...", addresses as the kernel holds them, in hexadecimal.
template <typename Match>
std::optional<LoopbackSocket> findSocket(Match match) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        TcpLine t{};
        if (std::sscanf(line.c_str(), " %*d: %8X:%4X %8X:%4X %2X %*s %*s %*s %u %*d %lu",
                        &t.localAddress, &t.localPort, &t.remoteAddress, &t.remotePort, &t.state,
                        &t.uid, &t.inode) != 7)
            continue;
        if (match(t)) return LoopbackSocket{t.uid, t.inode};
    }
    return std::nullopt;
}

const unsigned kLoopback = htonl(INADDR_LOOPBACK);
constexpr unsigned kEstablished = 0x01;
constexpr unsigned kListening = 0x0A;

// Started in a session of its own, its input and errors on /dev/null and no
// descriptor of the caller's (a lock held open would outlive the caller), so
// it stays when the caller or its terminal goes. Its output is the pipe
// whose reading end this returns (-1 when it could not start): the pipe ends
// when the program does, or when it could not run at all.
int startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(output[0]);
        ::close(output[1]);
        return -1;
    }
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 2);
        }
        ::dup2(output[1], 1);
        ::close_range(3, ~0U, 0);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return output[0];
    ::close(output[0]);
    return -1;
}

// Whether the end of `pipe` came within `wait`: what comes before it is read
// and dropped.
bool endedWithin(int pipe, std::chrono::milliseconds wait) {
    pollfd ready{pipe, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
    char dropped[256];
    return ::read(pipe, dropped, sizeof dropped) == 0;
}

}  // namespace

std::optional<LoopbackSocket> listeningSocket(int port) {
    return findSocket([port](const TcpLine& t) {
        return t.state == kListening && t.localAddress == kLoopback &&
               t.localPort == static_cast<unsigned>(port);
    });
}

std::optional<LoopbackSocket> clientSocket(int from, int to) {
    return findSocket([from, to](const TcpLine& t) {
        return t.state == kEstablished && t.localAddress == kLoopback &&
               t.localPort == static_cast<unsigned>(from) && t.remoteAddress == kLoopback &&
               t.remotePort == static_cast<unsigned>(to);
    });
}

bool holdsSocket(pid_t pid, unsigned long inode) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    if (!fds) return false;
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    bool held = false;
    while (const dirent* entry = ::readdir(fds)) {
        char target[64];
        const std::string link = folder + '/' + entry->d_name;
        const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
        if (size > 0 && std::string(target, static_cast<size_t>(size)) == wanted) {
            held = true;
            break;
        }
    }
    ::closedir(fds);
    return held;
}

std::optional<LocalService::Record> LocalService::record() const {
    std::ifstream in(path(kRecordFile));
    Record r;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, value;
        words >> name;
        while (words >> value) {
            if (name == "pid") r.pid = static_cast<pid_t>(std::strtol(value.c_str(), nullptr, 10));
            const auto number = portNumber(value);
            if (number && name == "port") r.port = *number;
            if (number && name == "earlier") r.earlier.push_back(*number);
        }
    }
    if (r.port == 0) return std::nullopt;
    return r;
}

bool LocalService::write(const Record& r) const {
    std::string text = "port " + std::to_string(r.port) + "\npid " + std::to_string(r.pid) + "\n";
    if (!r.earlier.empty()) {
        text += "earlier";
        for (int p : r.earlier) text += ' ' + std::to_string(p);
        text += '\n';
    }
    // Put in place whole: a reader never meets half a record.
    const std::string next = path(kRecordFile) + ".new";
    const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written && ::rename(next.c_str(), path(kRecordFile).c_str()) == 0;
}

bool LocalService::isOwnPort(int port) const {
    const auto r = record();
    return r && (r->port == port || std::ranges::find(r->earlier, port) != r->earlier.end());
}

std::optional<int> LocalService::answeringPort() const {
    const auto r = record();
    if (!r || r->pid <= 0) return std::nullopt;
    const auto socket = listeningSocket(r->port);
    if (!socket || socket->owner != ::getuid() || !holdsSocket(r->pid, socket->inode))
        return std::nullopt;
    return r->port;
}

std::optional<int> LocalService::ensure(const std::string& program,
                                        std::chrono::milliseconds patience) const {
    if (auto port = answeringPort()) return port;
    const int output = startDetached(program, {"--data", m_folder});
    if (output < 0) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + patience;
    std::optional<int> port;
    while (!port && std::chrono::steady_clock::now() < until) {
        const bool ended = endedWithin(output, std::chrono::milliseconds(10));
        port = answeringPort();
        // The program it started left: it could not run or listen, or it
        // found the folder's service answering, as it did just now.
        if (ended) break;
    }
    ::close(output);
    return port;
}

int LocalService::firstChoice() {
    const char* chosen = std::getenv("QUILLON_ACCOUNT_PORT");
    if (const auto port = portNumber(chosen ? chosen : "")) return *port;
    return kFirstPort + static_cast<int>(::getuid() % kUserPorts);
}

}  // namespace quillon::service
