#include "core/utils/shared_library.hpp"

#include "core/model/failure.hpp"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

namespace quillon {

namespace {

// The file of the library this code is in.
QString ownFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFile), &info) == 0 || !info.dli_fname) return {};
    return QString::fromUtf8(info.dli_fname);
}

// The folder of the library this code is in. Sanitisers intercept dlopen,
// which hides our run path from the loader; our libraries sit beside us.
QString ownFolder() {
    const QString file = ownFile();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

}  // namespace

QString SharedLibrary::lastError() {
    const char* error = dlerror();
    return error ? QString::fromUtf8(error) : QStringLiteral("unknown loader error");
}

void* SharedLibrary::open(const QString& fileName) {
    const QByteArray name = fileName.toUtf8();
    if (void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const QString error = lastError();
    if (const QString folder = ownFolder();
        !folder.isEmpty() && !fileName.contains(QLatin1Char('/'))) {
        const QByteArray beside = QDir(folder).filePath(fileName).toUtf8();
        if (void* handle = dlopen(beside.constData(), RTLD_NOW | RTLD_LOCAL)) return handle;
        dlerror();
    }
    throw FailureException(PlainError{error});
}

void SharedLibrary::shareOwnExports() {
    const QByteArray file = ownFile().toUtf8();
    // Already loaded, so this only widens its scope; the handle is kept, as
    // the library stays for the life of the process anyway.
    if (file.isEmpty() || !dlopen(file.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL))
        throw FailureException(PlainError{lastError()});
}

void* SharedLibrary::find(void* handle, const char* name) {
    dlerror();
    return dlsym(handle, name);
}

void* SharedLibrary::require(void* handle, const char* name) {
    if (void* address = find(handle, name)) return address;
    throw FailureException(
        PlainError{QStringLiteral("cannot find %1: %2").arg(QLatin1String(name), lastError())});
}

}  // namespace quillon
