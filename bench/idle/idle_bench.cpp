// What `quillon` costs while nobody looks, against a bare Qt Widgets window
// that serves gRPC on loopback, both running side by side on one Xvfb (with
// a tray) over the same span: first shown with nothing animating (the
// first-run intro), then minimised as a window manager does it (WM_STATE
// Iconic, then unmapped). The CPU share of one core comes from
// /proc/PID/stat; the wake-ups from the voluntary context switches of every
// thread. QUILLON_IDLE_SECONDS sets each span (default 60), QUILLON_IDLE_SETTLE
// the rest after the window shows (default 5); QUILLON_IDLE_THREADS=1 lists
// each thread's share on stderr.
//
// The engine core listens on its fixed port, so run it where no other copy
// of the program runs (a network namespace of its own, say), and under
// scripts/with-keyring for a session bus.
#include "support/support.hpp"
#include "virtual_display.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using quillon::test::VirtualDisplay;

namespace {

struct ThreadCount {
    QString name;
    double cpuSeconds = 0;
    qint64 wakeups = 0;
};

struct Sample {
    double cpuSeconds = 0;
    std::map<int, ThreadCount> threads;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// utime + stime of a /proc stat line, in seconds; the name comes in brackets
// and may hold spaces, so fields are counted after its closing bracket.
std::optional<double> cpuOf(const QByteArray& stat, QString* name = nullptr) {
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    if (name) *name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state(0) ... utime(11) stime(12).
    if (fields.size() < 13) return std::nullopt;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / tick;
}

qint64 voluntarySwitches(const QByteArray& status) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLongLong();
    return 0;
}

Sample sample(qint64 pid) {
    Sample s;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    s.cpuSeconds = cpuOf(readFile(base + "/stat")).value_or(0);
    for (const QString& tid : QDir(base + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadCount t;
        t.cpuSeconds = cpuOf(readFile(base + "/task/" + tid + "/stat"), &t.name).value_or(0);
        t.wakeups = voluntarySwitches(readFile(base + "/task/" + tid + "/status"));
        s.threads[tid.toInt()] = t;
    }
    return s;
}

struct Share {
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

// Threads that started during the span count from zero; those that ended
// are lost to the wake-ups (not to the CPU, which the process line keeps).
Share shareOf(const Sample& before, const Sample& after, double seconds, const char* program,
              const char* phase) {
    Share share;
    share.cpuPercent = 100 * (after.cpuSeconds - before.cpuSeconds) / seconds;
    const bool list = qEnvironmentVariableIntValue("QUILLON_IDLE_THREADS") > 0;
    if (list) std::fprintf(stderr, "%s, %s: %.3f %% of a core\n", program, phase, share.cpuPercent);
    qint64 wakeups = 0;
    for (const auto& [tid, now] : after.threads) {
        const auto was = before.threads.find(tid);
        const ThreadCount zero;
        const ThreadCount& then = was == before.threads.end() ? zero : was->second;
        const qint64 woke = now.wakeups - then.wakeups;
        wakeups += woke;
        if (list && (woke > 0 || now.cpuSeconds > then.cpuSeconds))
            std::fprintf(stderr, "  %7d %-16s %8.2f wake-ups/s %8.1f ms CPU\n", tid,
                         qPrintable(now.name), double(woke) / seconds,
                         1000 * (now.cpuSeconds - then.cpuSeconds));
    }
    share.wakeupsPerSecond = double(wakeups) / seconds;
    return share;
}

class Program {
public:
    Program(const QString& file, const QProcessEnvironment& env) {
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(file, {});
        m_process.waitForStarted();
    }
    ~Program() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// Runs the bench's own loop (the tray is served there) for `span`, asleep
// between events so that the bench takes no core from the programs.
void rest(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits `span` and gives what each program took meanwhile.
std::pair<Share, Share> measure(const Program& app, const Program& anchor, std::chrono::seconds span,
                                const char* phase) {
    const Sample appBefore = sample(app.pid()), anchorBefore = sample(anchor.pid());
    const auto start = std::chrono::steady_clock::now();
    rest(span);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {shareOf(appBefore, sample(app.pid()), seconds, "quillon", phase),
            shareOf(anchorBefore, sample(anchor.pid()), seconds, "bare window with gRPC", phase)};
}

void report(benchmark::State& state, const std::string& phase, const Share& app,
            const Share& anchor) {
    state.counters[phase + "_cpu_pct"] = app.cpuPercent;
    state.counters[phase + "_anchor_cpu_pct"] = anchor.cpuPercent;
    state.counters[phase + "_cpu_ratio"] = anchor.cpuPercent > 0 ? app.cpuPercent / anchor.cpuPercent : 0;
    state.counters[phase + "_wakeups_per_s"] = app.wakeupsPerSecond;
    state.counters[phase + "_anchor_wakeups_per_s"] = anchor.wakeupsPerSecond;
}

void IdleAgainstBareWindow(benchmark::State& state) {
    const int asked = qEnvironmentVariableIntValue("QUILLON_IDLE_SECONDS");
    const std::chrono::seconds span(asked > 0 ? asked : 60);
    const int settleAsked = qEnvironmentVariableIntValue("QUILLON_IDLE_SETTLE");
    const std::chrono::seconds settle(settleAsked > 0 ? settleAsked : 5);

    VirtualDisplay display;
    if (!display.ready() || !display.ownTray()) {
        state.SkipWithError(("no virtual display: " + display.error()).toStdString().c_str());
        return;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display.name());
    env.remove("WAYLAND_DISPLAY");
    // Nothing of the user's is read or written.
    env.insert("QUILLON_HOME", home.path());
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("xdg-config"));
    env.insert("XDG_DATA_HOME", home.filePath("xdg-data"));
    env.insert("XDG_CACHE_HOME", home.filePath("xdg-cache"));

    const QString bin = QCoreApplication::applicationDirPath();
    for (auto _ : state) {
        Program app(bin + "/quillon", env), anchor(bin + "/bare_window_grpc", env);
        std::optional<VirtualDisplay::Window> appWindow, anchorWindow;
        quillon::test::spinUntil(
            [&] {
                if (!appWindow) appWindow = display.managedWindowOf(app.pid());
                if (!anchorWindow) anchorWindow = display.managedWindowOf(anchor.pid());
                return (appWindow && anchorWindow) || !app.running() || !anchor.running();
            },
            30s);
        if (!appWindow || !anchorWindow) {
            const QString windows = display.describe();
            state.SkipWithError(("a window never showed; windows:\n" + windows).toStdString().c_str());
            break;
        }
        rest(settle);
        const auto [shown, shownAnchor] = measure(app, anchor, span, "shown");
        display.minimise(*appWindow);
        display.minimise(*anchorWindow);
        rest(1s);
        const auto [minimised, minimisedAnchor] = measure(app, anchor, span, "minimised");
        if (!app.running() || !anchor.running()) {
            state.SkipWithError("a program ended while measured");
            break;
        }
        report(state, "shown", shown, shownAnchor);
        report(state, "minimised", minimised, minimisedAnchor);
    }
    state.SetLabel(QStringLiteral("%1 s a phase").arg(span.count()).toStdString());
}
BENCHMARK(IdleAgainstBareWindow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
