// Run by subscription_refresh_bench: one refresh of a subscription of the
// given number of entries in a fresh process, after a small one so that
// everything set up on first use is already there. Prints how far the
// process's resident memory rose above where it stood before the refresh.
#include "bare_http_server.hpp"
#include "refresh_rig.hpp"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// A line "<key>: <n> kB" of /proc/self/status, in KiB.
long statusKib(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// Starts the peak over again at the present resident size.
bool resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 0;
    if (entries <= 0) {
        std::fprintf(stderr, "usage: %s <entries>\n", argv[0]);
        return 2;
    }
    quillon::bench::RefreshRig rig;
    const std::string headers = quillon::bench::subscriptionHeaders();
    {
        quillon::bench::BareHttpServer small(quillon::bench::subscriptionBody(100), headers);
        if (!rig.refresh(small.url())) return 1;
    }
    quillon::bench::BareHttpServer server(quillon::bench::subscriptionBody(entries), headers);
    if (!resetPeak()) return 3;
    const long before = statusKib("VmRSS");
    if (!rig.refresh(server.url())) return 1;
    const long peak = statusKib("VmHWM");
    std::printf("added_peak_kib %ld\ndownload_bytes %zu\n", peak - before, server.bodySize());
    return 0;
}
