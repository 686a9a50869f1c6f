// The local account service as a program: prints the addresses to give the
// application, then serves until interrupted.
//   quillon-account-service [port [state-file]]
//   quillon-account-service --data FOLDER
// With a state file its sessions outlive it (see AccountService). With a data
// folder it is that folder's user's service (see LocalService): it keeps its
// state and the record of its port there, answers only that user, and leaves
// at once when the folder's service is already running.
#include "account_service.hpp"
#include "local_service.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using quillon::service::AccountService;
using quillon::service::LocalService;

namespace {

// The folder made owner only where it is missing, and private to this user:
// whoever else could write in it could write the record.
bool madePrivate(const LocalService& local) {
    std::string made;
    for (size_t at = 1; at != std::string::npos; at = local.folder().find('/', at + 1)) {
        made = local.folder().substr(0, at);
        ::mkdir(made.c_str(), 0700);
    }
    ::mkdir(local.folder().c_str(), 0700);
    const int folder = ::open(local.folder().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    const bool own = folder >= 0 && ::fstat(folder, &st) == 0 && st.st_uid == ::getuid() &&
                     ((st.st_mode & 077) == 0 || ::fchmod(folder, st.st_mode & 0700) == 0);
    if (folder >= 0) ::close(folder);
    if (!own) {
        std::fprintf(stderr, "the folder %s cannot be made private to this user\n", local.folder().c_str());
        return false;
    }
    return true;
}

enum class Claim { taken, servedElsewhere, stopped, failed };

// The folder locked for this service. A holder that answers is the folder's
// service, and this one leaves; one that does not is coming up or on its way
// out (its port closed, the lock not yet), and is waited for: a program that
// starts the service just then must find one serving. A stop ends the wait.
Claim claim(const LocalService& local, const sigset_t& stops) {
    // Kept open, and so locked, for the process's life.
    const int lock = ::open(local.path(LocalService::kLockFile).c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        std::fprintf(stderr, "the lock of %s cannot be opened\n", local.folder().c_str());
        return Claim::failed;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return Claim::taken;
    // Queued for the lock, so it is this service's the moment the holder
    // lets go; a leaving process ends the wait with it.
    static std::atomic<int> taken{-1};
    std::thread([lock] { taken = ::flock(lock, LOCK_EX) == 0 ? 1 : 0; }).detach();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (taken < 0) {
        if (local.answeringPort()) return Claim::servedElsewhere;
        if (std::chrono::steady_clock::now() >= until) {
            std::fprintf(stderr, "the account service of %s is held by a process that does not answer\n",
                         local.folder().c_str());
            return Claim::failed;
        }
        constexpr timespec tick{0, 10'000'000};
        if (sigtimedwait(&stops, nullptr, &tick) > 0) return Claim::stopped;
    }
    if (taken == 1) return Claim::taken;
    std::fprintf(stderr, "the lock of %s cannot be taken\n", local.folder().c_str());
    return Claim::failed;
}

// The recorded port while it is free, else the user's first choice, else
// any; the record then names the new one and keeps the old, which a desktop
// entry may still carry.
std::unique_ptr<AccountService> serveFor(const LocalService& local) {
    const auto before = local.record();
    std::unique_ptr<AccountService> service;
    for (int port : {before ? before->port : LocalService::firstChoice(),
                     LocalService::firstChoice(), 0}) {
        try {
            service = std::make_unique<AccountService>(port, local.path(LocalService::kStateFile),
                                                       AccountService::Callers::thisUser);
            break;
        } catch (const std::exception&) {
        }
    }
    if (!service) return nullptr;
    LocalService::Record now{service->port(), ::getpid(), before ? before->earlier : std::vector<int>{}};
    if (before && before->port != now.port) now.earlier.push_back(before->port);
    std::erase(now.earlier, now.port);
    if (!local.write(now)) return nullptr;
    return service;
}

}  // namespace

int main(int argc, char** argv) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server's threads start, so they inherit the mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<AccountService> service;
    if (argc == 3 && std::string(argv[1]) == "--data") {
        const LocalService local(argv[2]);
        if (!madePrivate(local)) return 1;
        switch (claim(local, signals)) {
        case Claim::taken:
            break;
        case Claim::servedElsewhere:
        case Claim::stopped:
            return 0;
        case Claim::failed:
            return 1;
        }
        service = serveFor(local);
        if (!service) {
            std::fprintf(stderr, "the account service of %s cannot listen or keep its record\n",
                         argv[2]);
            return 1;
        }
    } else {
        service = std::make_unique<AccountService>(argc > 1 ? std::atoi(argv[1]) : 0,
                                                   argc > 2 ? argv[2] : std::string());
    }
    std::printf("QUILLON_API_BASE=%s\nQUILLON_WEB_BASE=%s\nQUILLON_CONFIG_BASE=%s\n",
                service->apiBase().c_str(), service->origin().c_str(), service->origin().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
