/*
 * Makes a callable that loads the application library and runs its entry point, returning the
 * error text when loading or symbol lookup fails.
 */
#include "ui_engine/app_library.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace quillon::platform {

QString AppLibrary::defaultPath() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("libquillon-app.so"));
}

AppEntry AppLibrary::entry(QString path) {
    return [path = std::move(path)](const QuillonEngineApi* api) -> std::expected<int, QString> {
        // Destroying a QLibrary does not unload it, so the library's code stays valid after this
        // local is gone.
        QLibrary library(path);
        if (!library.load()) return std::unexpected(library.errorString());
        auto main = reinterpret_cast<QuillonAppMainFn>(library.resolve(QUILLON_APP_ENTRY_SYMBOL));
        if (!main) return std::unexpected(library.errorString());
        return main(api);
    };
}

}  // namespace quillon::platform
