/*
 * Lets a test wait while Qt's events keep running, read permission bits, and swap QUILLON_HOME for
 * a temporary folder.
 */
#include "support/support.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

namespace quillon::test {

int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    // Drops the file type: 0100600 gives 0600.
    return int(info.st_mode & 07777);
}

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents alone can leave deleteLater() objects alive when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void spin(std::chrono::milliseconds time) {
    QDeadlineTimer deadline(time);
    // One pass runs even for a time of 0.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (!deadline.hasExpired());
}

TempHome::TempHome()
    : m_previous(qgetenv("QUILLON_HOME")),
      m_hadPrevious(qEnvironmentVariableIsSet("QUILLON_HOME")) {
    qputenv("QUILLON_HOME", m_dir.path().toUtf8());
}

TempHome::~TempHome() {
    // qgetenv gives an empty array for both an unset and an empty variable; the flag tells them
    // apart.
    if (m_hadPrevious)
        qputenv("QUILLON_HOME", m_previous);
    else
        qunsetenv("QUILLON_HOME");
}

}  // namespace quillon::test
