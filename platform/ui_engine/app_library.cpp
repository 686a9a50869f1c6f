#include "ui_engine/app_library.hpp"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <future>
#include <map>
#include <mutex>

namespace quillon::platform {
namespace {

// Loads started by preload(), by path; each handle stays open for good.
struct Preloads {
    std::mutex mutex;
    std::map<QString, std::shared_future<void>> loads;
};

Preloads& preloads() {
    static Preloads instance;
    return instance;
}

void awaitPreload(const QString& path) {
    std::shared_future<void> load;
    {
        std::lock_guard lock(preloads().mutex);
        const auto found = preloads().loads.find(path);
        if (found == preloads().loads.end()) return;
        load = found->second;
    }
    load.wait();
}

}  // namespace

QString AppLibrary::defaultPath() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .dir()
        .filePath(QStringLiteral("libquillon-app.so"));
}

void AppLibrary::preload(QString path) {
    std::lock_guard lock(preloads().mutex);
    if (preloads().loads.contains(path)) return;
    // Binds every symbol now, on the worker, rather than at first call on the
    // UI thread. A failure is left for entry() to report: its own load fails
    // the same way and says why.
    preloads().loads.emplace(path, std::async(std::launch::async, [file = path.toLocal8Bit()] {
                                       dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
                                   }).share());
}

AppEntry AppLibrary::entry(QString path) {
    return [path = std::move(path)](const QuillonEngineApi* api) -> std::expected<int, QString> {
        awaitPreload(path);
        QLibrary library(path);
        if (!library.load()) return std::unexpected(library.errorString());
        auto main = reinterpret_cast<QuillonAppMainFn>(library.resolve(QUILLON_APP_ENTRY_SYMBOL));
        if (!main) return std::unexpected(library.errorString());
        return main(api);
    };
}

}  // namespace quillon::platform
