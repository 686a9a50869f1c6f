/*
 * Opens links in two ways: through QDesktopServices, whose immediate answer is wrapped in a task,
 * or by running a program and waiting for its exit through a promise that the process's signals
 * fulfil.
 */
#include "core/utils/url_opener.hpp"

#include <QDesktopServices>
#include <QFuture>
#include <QProcess>
#include <QPromise>

#include <QCoroFuture>

#include <memory>

namespace quillon {

namespace {

QCoro::Task<bool> runOpener(QString program, QUrl url) {
    const auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    // QProcess passes this as one argument, with no shell to split it.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // The browser's own messages stay out of the application's console.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Shared by both handlers; the process stays in this coroutine's frame until one of them
    // answers.
    const auto ended = std::make_shared<QPromise<bool>>();
    ended->start();
    QObject::connect(process.get(), &QProcess::finished,
                     [ended](int code, QProcess::ExitStatus status) {
                         ended->addResult(status == QProcess::NormalExit && code == 0);
                         ended->finish();
                     });
    QObject::connect(process.get(), &QProcess::errorOccurred,
                     [ended](QProcess::ProcessError error) {
                         // A program that never started emits no finished, so it is answered here;
                         // a crash emits both and is left to the other handler.
                         if (error != QProcess::FailedToStart) return;
                         ended->addResult(false);
                         ended->finish();
                     });
    process->start();
    co_return co_await ended->future();
}

}  // namespace

namespace {

QCoro::Task<bool> answered(bool taken) {
    co_return taken;
}

}  // namespace

QCoro::Task<bool> UrlOpener::open(QUrl url) {
    return answered(QDesktopServices::openUrl(url));
}

QCoro::Task<bool> ProcessUrlOpener::open(QUrl url) {
    // Not a coroutine itself: the holder is read before anything waits.
    return runOpener(m_program, std::move(url));
}

}  // namespace quillon
