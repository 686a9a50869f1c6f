#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <map>
#include <utility>

namespace quillon::test {

// How often each thread of Qt's pools went to sleep, by thread id: it grows
// by one for every task a sleeping thread was woken for.
inline std::map<QString, qint64> poolSleeps() {
    std::map<QString, qint64> sleeps;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + "/" + tid + "/comm"), status(tasks + "/" + tid + "/status");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "Thread (pooled)") continue;
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) sleeps[tid] = line.mid(24).trimmed().toLongLong();
    }
    return sleeps;
}

// The wake-ups of pool threads since `before`; a thread that went away
// meanwhile did no work since, and a new one woke at least once.
inline int poolWakeupsSince(const std::map<QString, qint64>& before) {
    int woken = 0;
    for (const auto& [tid, sleeps] : poolSleeps()) {
        const auto was = before.find(tid);
        woken += was == before.end() ? 1 : int(sleeps - was->second);
    }
    return woken;
}

// The pool threads' sleeps once they are back at rest: a thread that handed
// its last piece back may still run for a moment on a loaded machine. A test
// whose window hands work to the pool on its events runs them in `pause`.
inline std::map<QString, qint64> restingPool(const std::function<void()>& pause = [] { QThread::msleep(10); }) {
    QThreadPool::globalInstance()->waitForDone();
    auto last = poolSleeps();
    for (int i = 0; i < 200; ++i) {
        pause();
        auto now = poolSleeps();
        if (now == last) return now;
        last = std::move(now);
    }
    return last;
}

}  // namespace quillon::test
