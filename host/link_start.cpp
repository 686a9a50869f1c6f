#include "link_start.hpp"

#include "single_instance.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon {

namespace {

// The child's end of the pipe the started process waits on.
int g_report = -1;
// What a broken pipe did before the child took it over.
struct sigaction g_brokenPipe {};

void letGoOfTheCaller() {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
    ::close(null);
}

}  // namespace

std::optional<int> LinkStart::detach(int argc, char** argv) {
    // Found as the link is read later: an option's value is no link.
    const int link = SingleInstance::linkArgumentAt(argc, argv);
    if (link == 0) return std::nullopt;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(ends[0]);
        ::setsid();
        // The caller may end before the child has claimed (killed, its
        // terminal closed, an opener that gave up): a pipe or terminal of its
        // that nobody reads means only that nobody waits, never the child's
        // end.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &g_brokenPipe);
        g_report = ends[1];
        return std::nullopt;
    }
    ::close(ends[1]);
    // This process shows its command line until the child has claimed.
    std::memset(argv[link], 0, std::strlen(argv[link]));
    char claimed = 0;
    ssize_t got = 0;
    do {
        got = ::read(ends[0], &claimed, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ends[0]);
    if (got == 1) return 0;
    // The child ended without becoming the instance: handed over, refused
    // or failed; its code is the start's.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void LinkStart::becameInstance() {
    if (g_report < 0) return;
    const char claimed = 1;
    ssize_t sent = 0;
    do {
        sent = ::write(g_report, &claimed, 1);
    } while (sent < 0 && errno == EINTR);
    ::close(g_report);
    g_report = -1;
    letGoOfTheCaller();
    ::sigaction(SIGPIPE, &g_brokenPipe, nullptr);
}

}  // namespace quillon
