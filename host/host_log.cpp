#include "host_log.hpp"

#include "key_value_store/owner_only_files.hpp"

#include <QFile>

#include <mutex>

#include <paths.h>
#include <syslog.h>
#include <unistd.h>

namespace quillon {
namespace {

struct Sinks {
    std::mutex mutex;
    bool opened = false;
    std::unique_ptr<QFile> file;
    std::function<void(const QString&)> capture;
};

// Without a system-log socket the C library opens and tries to connect a
// socket for every line; looking for the socket is one cheap call, and a
// logging daemon that starts later is still found.
void toSystemLog(bool& opened, const QByteArray& line) {
    if (::access(_PATH_LOG, W_OK) != 0) return;
    if (!opened) {
        openlog("quillon", LOG_PID, LOG_USER);
        opened = true;
    }
    syslog(LOG_NOTICE, "%s", line.constData());
}

Sinks& sinks() {
    static Sinks s;
    return s;
}

}  // namespace

void HostLog::write(const QString& line) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    const QByteArray utf8 = line.toUtf8();
    toSystemLog(s.opened, utf8);
    if (s.file) {
        s.file->write(utf8 + '\n');
        s.file->flush();
    }
    if (s.capture) s.capture(line);
}

void HostLog::copyToFile(const QString& path) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    s.file.reset();
    if (path.isEmpty()) return;
    // Owner-only like the app's logs; an existing file is given that mode too.
    if (!platform::OwnerOnlyFiles::createFile(path).isEmpty()) return;
    auto file = std::make_unique<QFile>(path);
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        s.file = std::move(file);
}

void HostLog::setCapture(std::function<void(const QString&)> capture) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    s.capture = std::move(capture);
}

}  // namespace quillon
