// What `quillon` costs while nobody looks, against a bare Qt Widgets window
// that serves gRPC on loopback, both running side by side on one Xvfb (with
// a tray) over the same span. Two runs, each with a fresh program and anchor:
// - IdleAgainstBareWindow: the first-run intro, shown (nothing animates),
//   then minimised;
// - SignedInHomeAgainstBareWindow: signed in against the local account
//   service, the home screen shown disconnected (the window scene's rain
//   animates), then connected (the host's 1 s statistics poll runs too),
//   then both windows minimised: connected, then disconnected again; once at
//   a device pixel ratio of 1 and once at 2 (QT_SCALE_FACTOR, on a screen
//   of twice the pixels each way, as a high-density one), where the
//   pictures' cached layers are four times the pixels and Qt's raster
//   engine hands large spans to its pool.
// Minimised means as a window manager does it: WM_STATE Iconic, then
// unmapped. The CPU share of one core is summed over the threads from
// /proc/PID/task/*/schedstat (ns; /proc/PID/stat's ticks are reported
// beside it); the wake-ups are the voluntary context switches of every
// thread, and those of the threads named "Thread (pooled)" (Qt's pools)
// apart.
//
// QUILLON_IDLE_SECONDS sets each span (default 60), QUILLON_IDLE_SETTLE the
// rest before each span (default 8: the device usage refresh 5 s after a
// connect falls in it); QUILLON_IDLE_THREADS=1 lists each thread's share on
// stderr.
//
// The engine core listens on its fixed port, so run it where no other copy
// of the program runs, with a session bus and keyring of its own, pinned to
// two cores:
//   unshare -rn sh -c 'ip link set lo up &&
//     exec taskset -c 2,3 scripts/with-keyring build/bin/idle_bench'
// (--benchmark_filter=SignedIn for the home screen alone, SignedIn.*ratio_2
// for it at ratio 2; about 15 minutes for all three at the default spans.)
#include "account_service_process.hpp"
#include "support/support.hpp"
#include "virtual_display.hpp"

#include "credential_store/secret_service_credential_store.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "key_value_store/json_file_key_value_store.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
    double cpuSeconds = 0;  // from the scheduler, in ns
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

// The time on a CPU of a /proc schedstat line (ns), in seconds: the ticks of
// stat come in 10 ms steps, 0.017 % of a core over a minute, too coarse
// beside a goal of 0.1 %.
double runSecondsOf(const QByteArray& schedstat) {
    return schedstat.split(' ').value(0).toDouble() / 1e9;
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
        cpuOf(readFile(base + "/task/" + tid + "/stat"), &t.name);
        t.cpuSeconds = runSecondsOf(readFile(base + "/task/" + tid + "/schedstat"));
        t.wakeups = voluntarySwitches(readFile(base + "/task/" + tid + "/status"));
        s.threads[tid.toInt()] = t;
    }
    return s;
}

struct Share {
    double cpuPercent = 0;      // summed over the threads, from the scheduler
    double tickCpuPercent = 0;  // of the process, in ticks
    double wakeupsPerSecond = 0;
    // Of the threads of Qt's pools, which large image work and drawing use.
    double poolWakeupsPerSecond = 0;
};

// Threads that started during the span count from zero; those that ended
// are lost to the wake-ups and to the scheduler's sum (not to the ticks,
// which the process line keeps).
Share shareOf(const Sample& before, const Sample& after, double seconds, const char* program,
              const char* phase) {
    Share share;
    share.tickCpuPercent = 100 * (after.cpuSeconds - before.cpuSeconds) / seconds;
    const bool list = qEnvironmentVariableIntValue("QUILLON_IDLE_THREADS") > 0;
    qint64 wakeups = 0, poolWakeups = 0;
    double run = 0;
    QString lines;
    for (const auto& [tid, now] : after.threads) {
        const auto was = before.threads.find(tid);
        const ThreadCount zero;
        const ThreadCount& then = was == before.threads.end() ? zero : was->second;
        const qint64 woke = now.wakeups - then.wakeups;
        wakeups += woke;
        if (now.name == QLatin1String("Thread (pooled)")) poolWakeups += woke;
        run += now.cpuSeconds - then.cpuSeconds;
        if (list && (woke > 0 || now.cpuSeconds > then.cpuSeconds))
            lines += QString::asprintf("  %7d %-16s %8.2f wake-ups/s %8.1f ms CPU\n", tid,
                                       qPrintable(now.name), double(woke) / seconds,
                                       1000 * (now.cpuSeconds - then.cpuSeconds));
    }
    share.wakeupsPerSecond = double(wakeups) / seconds;
    share.poolWakeupsPerSecond = double(poolWakeups) / seconds;
    share.cpuPercent = 100 * run / seconds;
    if (list)
        std::fprintf(stderr, "%s, %s: %.3f %% of a core (ticks %.3f %%), %.2f wake-ups/s (%.2f in pools)\n%s",
                     program, phase, share.cpuPercent, share.tickCpuPercent, share.wakeupsPerSecond,
                     share.poolWakeupsPerSecond, qPrintable(lines));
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
std::pair<Share, Share> measure(const Program& app, const Program& anchor,
                                std::chrono::seconds span, const char* phase) {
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
    state.counters[phase + "_tick_cpu_pct"] = app.tickCpuPercent;
    state.counters[phase + "_anchor_tick_cpu_pct"] = anchor.tickCpuPercent;
    state.counters[phase + "_cpu_ratio"] =
        anchor.cpuPercent > 0 ? app.cpuPercent / anchor.cpuPercent : 0;
    state.counters[phase + "_wakeups_per_s"] = app.wakeupsPerSecond;
    state.counters[phase + "_anchor_wakeups_per_s"] = anchor.wakeupsPerSecond;
    state.counters[phase + "_pool_wakeups_per_s"] = app.poolWakeupsPerSecond;
}

struct Spans {
    std::chrono::seconds measured;
    std::chrono::seconds settle;
};

Spans spansAsked() {
    const int measured = qEnvironmentVariableIntValue("QUILLON_IDLE_SECONDS");
    const int settle = qEnvironmentVariableIntValue("QUILLON_IDLE_SETTLE");
    return {std::chrono::seconds(measured > 0 ? measured : 60),
            std::chrono::seconds(settle > 0 ? settle : 8)};
}

// Both programs see `display` and keep their files in `home`: nothing of the
// user's is read or written.
QProcessEnvironment environmentFor(const VirtualDisplay& display, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display.name());
    env.remove("WAYLAND_DISPLAY");
    env.insert("QUILLON_HOME", home);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/xdg-config");
    env.insert("XDG_DATA_HOME", home + "/xdg-data");
    env.insert("XDG_CACHE_HOME", home + "/xdg-cache");
    return env;
}

QString binary(const char* name) {
    return QCoreApplication::applicationDirPath() + "/" + name;
}

// The app and the anchor, each with its window on screen.
struct Pair {
    Program app, anchor;
    VirtualDisplay::Window appWindow = 0, anchorWindow = 0;

    explicit Pair(const QProcessEnvironment& env)
        : app(binary("quillon"), env), anchor(binary("bare_window_grpc"), env) {}

    // False, with the reason on `state`, when a window never showed.
    bool shown(VirtualDisplay& display, benchmark::State& state) {
        std::optional<VirtualDisplay::Window> a, b;
        quillon::test::spinUntil(
            [&] {
                if (!a) a = display.managedWindowOf(app.pid());
                if (!b) b = display.managedWindowOf(anchor.pid());
                return (a && b) || !app.running() || !anchor.running();
            },
            30s);
        if (!a || !b) {
            state.SkipWithError(
                ("a window never showed; windows:\n" + display.describe()).toStdString().c_str());
            return false;
        }
        appWindow = *a;
        anchorWindow = *b;
        return true;
    }
    void minimise(VirtualDisplay& display) {
        display.minimise(appWindow);
        display.minimise(anchorWindow);
        rest(1s);
    }
    bool running() const { return app.running() && anchor.running(); }
};

bool failed(benchmark::State& state, bool ok, const QString& what) {
    if (!ok) state.SkipWithError(what.toStdString().c_str());
    return !ok;
}

void IdleAgainstBareWindow(benchmark::State& state) {
    const Spans spans = spansAsked();
    VirtualDisplay display;
    if (failed(state, display.ready() && display.ownTray(),
               "no virtual display: " + display.error()))
        return;
    QTemporaryDir home;
    const QProcessEnvironment env = environmentFor(display, home.path());
    for (auto _ : state) {
        Pair pair(env);
        if (!pair.shown(display, state)) break;
        rest(spans.settle);
        const auto [shown, shownAnchor] = measure(pair.app, pair.anchor, spans.measured, "shown");
        pair.minimise(display);
        const auto [minimised, minimisedAnchor] =
            measure(pair.app, pair.anchor, spans.measured, "minimised");
        if (failed(state, pair.running(), "a program ended while measured")) break;
        report(state, "shown", shown, shownAnchor);
        report(state, "minimised", minimised, minimisedAnchor);
    }
    state.SetLabel(QStringLiteral("%1 s a phase").arg(spans.measured.count()).toStdString());
}
BENCHMARK(IdleAgainstBareWindow)->Iterations(1)->Unit(benchmark::kSecond);

QString appLogIn(const QString& home) {
    QDirIterator it(home, {"app.log"}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? QString::fromUtf8(readFile(it.next())) : QString();
}

// A later start with `link`, which it hands to the running program.
bool handOver(const QProcessEnvironment& env, const QString& link) {
    QProcess later;
    later.setProcessEnvironment(env);
    later.setStandardOutputFile(QProcess::nullDevice());
    later.setStandardErrorFile(QProcess::nullDevice());
    later.start(binary("quillon"), {link});
    return later.waitForFinished(30000) && later.exitCode() == 0;
}

// The connection item of the tray menu, picked as a user does.
bool toggleFromTray(VirtualDisplay& display, qint64 pid) {
    return display.openTrayMenu(pid) && display.input({"key", "Down", "Return"});
}

void SignedInHomeAgainstBareWindow(benchmark::State& state, const char* scale) {
    const Spans spans = spansAsked();
    // A screen as dense as the ratio: at 1280 by 800 the scaled window
    // would cover the tray, and the connect from its menu never came.
    VirtualDisplay display(QSize(1280, 800) * QByteArray(scale).toDouble());
    if (failed(state, display.ready() && display.ownTray(),
               "no virtual display: " + display.error()))
        return;
    quillon::test::AccountServiceProcess service;
    if (failed(state, !service.addresses.isEmpty(), "the local account service did not start"))
        return;
    QTemporaryDir home;
    QProcessEnvironment env = environmentFor(display, home.path());
    for (const auto& key : service.addresses.keys()) env.insert(key, service.addresses.value(key));
    // Both programs at the same ratio.
    env.insert("QT_SCALE_FACTOR", scale);
    // The sign-in the program began: its state waits in the keyring, and the
    // intro is done, so the sign-in screen comes up first.
    quillon::platform::SecretServiceCredentialStore keyring;
    const auto pending = quillon::test::await(
        keyring.write(quillon::AuthStorage::pendingStateKey, QStringLiteral("state-1")));
    if (failed(state, pending.has_value(),
               "no keyring (run under scripts/with-keyring): " +
                   (pending ? QString() : pending.error())))
        return;
    QDir().mkpath(home.filePath("support"));
    quillon::platform::JsonFileKeyValueStore settings(home.filePath("support/preferences.json"));
    if (failed(state, quillon::test::await(settings.set("intro_completed", true)),
               "the settings could not be written"))
        return;
    // The window's badge shows the delay while connected, "-ms" otherwise.
    const QRegularExpression connectedBadge(QStringLiteral(" \\d+ms$"));

    for (auto _ : state) {
        Pair pair(env);
        if (!pair.shown(display, state)) break;
        const auto connected = [&] {
            return connectedBadge.match(display.title(pair.appWindow)).hasMatch();
        };
        if (failed(state, handOver(env, service.callbackFor("state-1")),
                   "the sign-in link was refused"))
            break;
        if (failed(
                state,
                quillon::test::spinUntil(
                    [&] { return appLogIn(home.path()).contains("Pelmark-core setup done"); }, 30s),
                "never signed in; app log:\n" + appLogIn(home.path())))
            break;
        rest(spans.settle);
        const auto [homeShown, homeAnchor] =
            measure(pair.app, pair.anchor, spans.measured, "home shown");

        if (failed(
                state,
                toggleFromTray(display, pair.app.pid()) && quillon::test::spinUntil(connected, 30s),
                "never connected; title: " + display.title(pair.appWindow)))
            break;
        rest(spans.settle);
        const auto [on, onAnchor] =
            measure(pair.app, pair.anchor, spans.measured, "connected shown");

        pair.minimise(display);
        const auto [onMinimised, onMinimisedAnchor] =
            measure(pair.app, pair.anchor, spans.measured, "connected minimised");

        if (failed(state,
                   toggleFromTray(display, pair.app.pid()) &&
                       quillon::test::spinUntil([&] { return !connected(); }, 30s),
                   "never disconnected; title: " + display.title(pair.appWindow)))
            break;
        rest(spans.settle);
        const auto [homeMinimised, homeMinimisedAnchor] =
            measure(pair.app, pair.anchor, spans.measured, "home minimised");
        if (failed(state, pair.running(), "a program ended while measured")) break;
        report(state, "home_shown", homeShown, homeAnchor);
        report(state, "connected_shown", on, onAnchor);
        report(state, "connected_minimised", onMinimised, onMinimisedAnchor);
        report(state, "home_minimised", homeMinimised, homeMinimisedAnchor);
    }
    state.SetLabel(QStringLiteral("%1 s a phase").arg(spans.measured.count()).toStdString());
}
BENCHMARK_CAPTURE(SignedInHomeAgainstBareWindow, ratio_1, "1")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SignedInHomeAgainstBareWindow, ratio_2, "2")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
