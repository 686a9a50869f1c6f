#include "host_log.hpp"

#include "key_value_store/owner_only_files.hpp"

#include <QFile>

#include <mutex>

#include <syslog.h>

namespace quillon {
namespace {

struct Sinks {
    std::mutex mutex;
    bool opened = false;
    std::unique_ptr<QFile> file;
    std::function<void(const QString&)> capture;
};

Sinks& sinks() {
    static Sinks s;
    return s;
}

}  // namespace

void HostLog::write(const QString& line) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    if (!s.opened) {
        openlog("quillon", LOG_PID, LOG_USER);
        s.opened = true;
    }
    const QByteArray utf8 = line.toUtf8();
    syslog(LOG_NOTICE, "%s", utf8.constData());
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
