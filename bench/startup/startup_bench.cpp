// Start-up of `quillon` against a bare Qt Widgets window, each started as a
// fresh process, in turns, so load on the machine weighs on both alike:
// the window's first painted frame, the library's root view's first painted
// frame, and the resident and proportional memory one second after the last
// of them (the memory anchor is the bare window serving gRPC on loopback).
// The programs mark their frames on stderr when QUILLON_FRAME_MARKS is set.
// The floor row (floor_*) is the served window that also does the least the
// app's start-up and first second ask of each library the app loads, against
// the same anchor: the part of the gap that the start-up steps alone cost.
//
// Runs under an Xvfb of its own when the machine has one; with
// QUILLON_STARTUP_PLATFORM=offscreen, or without Xvfb, on Qt's offscreen
// platform. QUILLON_STARTUP_ROUNDS sets the number of rounds (default 9).
// QUILLON_STARTUP_SMAPS=<folder> keeps each program's /proc/<pid>/smaps of the
// last round there, read at the moment of the memory figures.
#include "paired_samples.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace quillon::bench;

namespace {

using Clock = std::chrono::steady_clock;

// The display the programs run on: an Xvfb of ours, or offscreen.
class Display {
public:
    Display() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (qEnvironmentVariable("QUILLON_STARTUP_PLATFORM") == QLatin1String("offscreen") ||
            xvfb.isEmpty())
            return;
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // -displayfd picks a free display number and writes it to our pipe.
        // -noreset: by default the server starts over whenever its last
        // client leaves, and the next program's connection waits for that
        // (tens of ms, landing on whichever program starts next).
        m_server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                              "-noreset"});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (number.trimmed().isEmpty()) {
            stop();
            return;
        }
        m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~Display() { stop(); }

    bool isX() const { return !m_name.isEmpty(); }
    QString label() const { return isX() ? QStringLiteral("xvfb ") + m_name : "offscreen"; }

    void applyTo(QProcessEnvironment& env) const {
        if (isX()) {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", m_name);
        } else {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        }
    }

private:
    void stop() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) m_server.kill();
        m_server.waitForFinished(1000);
    }

    QProcess m_server;
    QString m_name;
};

struct Launch {
    std::optional<double> windowMs;
    std::optional<double> rootMs;
    double rssMb = 0;
    double pssMb = 0;
    QString error;
};

// A "<field>: <n> kB" line of a /proc file, in MB.
double megabytes(const QString& file, const QByteArray& field) {
    QFile status(file);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

double resident(qint64 pid) {
    return megabytes(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

// Shared pages count by the share of each program that maps them.
double proportional(qint64 pid) {
    return megabytes(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
}

// A copy of the program's memory map, for telling where its memory lies.
void keepMaps(qint64 pid, const QString& program) {
    const QString folder = qEnvironmentVariable("QUILLON_STARTUP_SMAPS");
    if (folder.isEmpty()) return;
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile copy(folder + QLatin1Char('/') + QFileInfo(program).fileName() + QStringLiteral(".smaps"));
    if (maps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(maps.readAll());
}

// Starts `program`, waits for its window's frame and (for up to `rootWait`
// after it) its root view's, then one second, reads its memory and ends it.
Launch launch(const QString& program, const QStringList& args, const QProcessEnvironment& env,
              std::chrono::milliseconds rootWait) {
    Launch result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    process.start(program, args);
    const auto sinceStart = [&](qint64 ns) {
        return std::chrono::duration<double, std::milli>(
                   Clock::time_point(std::chrono::nanoseconds(ns)) - start)
            .count();
    };

    const auto give = start + std::chrono::seconds(30);
    std::optional<Clock::time_point> rootDeadline;
    QByteArray pending;
    while (!result.rootMs) {
        const auto now = Clock::now();
        if (rootDeadline && now >= *rootDeadline) break;
        if (now >= give || process.state() == QProcess::NotRunning) {
            result.error =
                program + ": no first frame (" + process.errorString() +
                QStringLiteral(", exit %1) ").arg(process.exitCode()) +
                QString::fromLocal8Bit(pending + process.readAllStandardError()).trimmed();
            break;
        }
        process.waitForReadyRead(20);
        pending += process.readAllStandardError();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
            if (words.size() != 3 || words[0] != "quillon-frame") continue;
            const double at = sinceStart(words[2].toLongLong());
            if (words[1] == "window" && !result.windowMs) {
                result.windowMs = at;
                rootDeadline = Clock::now() + rootWait;
            } else if (words[1] == "root" && !result.rootMs) {
                result.rootMs = at;
            }
        }
    }

    if (result.windowMs) {
        const double last = result.rootMs.value_or(*result.windowMs);
        const auto settle =
            start + std::chrono::microseconds(qint64(last * 1000)) + std::chrono::seconds(1);
        std::this_thread::sleep_until(settle);
        result.rssMb = resident(process.processId());
        result.pssMb = proportional(process.processId());
        keepMaps(process.processId(), program);
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return result;
}

void StartUpAgainstBareWindow(benchmark::State& state) {
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir home;
    Display display;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    display.applyTo(env);
    // Nothing of the user's is read or written.
    env.insert("QUILLON_HOME", home.path());
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("xdg-config"));
    env.insert("XDG_DATA_HOME", home.filePath("xdg-data"));
    env.insert("XDG_CACHE_HOME", home.filePath("xdg-cache"));
    env.insert("QUILLON_FRAME_MARKS", "1");

    const int asked = qEnvironmentVariableIntValue("QUILLON_STARTUP_ROUNDS");
    const int rounds = asked > 0 ? asked : 9;
    const QString quillon = bin + "/quillon", bare = bin + "/bare_window",
                  bareServing = bin + "/bare_window_grpc", floorWindow = bin + "/bare_window_floor";
    using std::chrono::milliseconds;

    PairedSamples window, root, memory, proportionalMemory, floorMemory, floorProportional;
    std::vector<double> bareMemory;
    QString error;
    for (auto _ : state) {
        // One round first that counts for nothing: the first start of the app
        // makes its files, and both programs come in from the disk cache.
        for (int round = -1; round < rounds && error.isEmpty(); ++round) {
            const Launch anchor = launch(bare, {}, env, milliseconds(0));
            const Launch served = launch(bareServing, {}, env, milliseconds(0));
            const Launch app = launch(quillon, {}, env, milliseconds(3000));
            const Launch least = launch(floorWindow, {}, env, milliseconds(0));
            for (const Launch* l : {&anchor, &served, &app, &least})
                if (!l->error.isEmpty()) error = l->error;
            if (!error.isEmpty() || round < 0) continue;
            window.subject(*app.windowMs);
            window.anchor(*anchor.windowMs);
            if (app.rootMs) {
                root.subject(*app.rootMs);
                root.anchor(*anchor.windowMs);
            }
            memory.subject(app.rssMb);
            memory.anchor(served.rssMb);
            proportionalMemory.subject(app.pssMb);
            proportionalMemory.anchor(served.pssMb);
            floorMemory.subject(least.rssMb);
            floorMemory.anchor(served.rssMb);
            floorProportional.subject(least.pssMb);
            floorProportional.anchor(served.pssMb);
            bareMemory.push_back(anchor.rssMb);
        }
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        window.report(state, "window_ms", "window_");
        // The root view's frame is absent when the library shows nothing of its own.
        if (root.hasSamples()) root.report(state, "root_ms", "root_");
        memory.report(state, "rss_mb", "rss_");
        proportionalMemory.report(state, "pss_mb", "pss_");
        floorMemory.report(state, "floor_rss_mb", "floor_rss_");
        floorProportional.report(state, "floor_pss_mb", "floor_pss_");
        state.counters["bare_rss_mb_p50"] = PairedSamples::percentile(bareMemory, 0.5);
    }
    QString label = display.label() + QStringLiteral(", %1 rounds").arg(rounds);
    if (!root.hasSamples()) label += QStringLiteral(", no root view frame");
    state.SetLabel(label.toStdString());
}
BENCHMARK(StartUpAgainstBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
