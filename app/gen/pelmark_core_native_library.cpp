#include "gen/pelmark_core_native_library.hpp"

#include "core/logger/logger.hpp"
#include "core/model/failure.hpp"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

namespace quillon {

namespace {

Logger& ffiLogger() {
    return Logger::named(QStringLiteral("PelmarkCoreFFI"));
}

QString loaderError() {
    const char* error = dlerror();
    return error ? QString::fromUtf8(error) : QStringLiteral("unknown loader error");
}

// The folder of the library this code is in. Sanitisers intercept dlopen,
// which hides our run path from the loader; the core sits beside us.
QString ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromUtf8(info.dli_fname)).absolutePath();
}

}  // namespace

PelmarkCoreNativeLibrary& PelmarkCoreNativeLibrary::instance() {
    static std::mutex mutex;
    static std::unique_ptr<PelmarkCoreNativeLibrary> library;
    std::lock_guard lock(mutex);
    if (!library) library = open(QString::fromLatin1(kFileName));
    return *library;
}

std::unique_ptr<PelmarkCoreNativeLibrary> PelmarkCoreNativeLibrary::open(const QString& fileName) {
    ffiLogger().debug(QStringLiteral("pelmark-core native libs path: \"%1\"").arg(fileName));
    const QByteArray name = fileName.toUtf8();
    if (void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL))
        return std::unique_ptr<PelmarkCoreNativeLibrary>(
            new PelmarkCoreNativeLibrary(handle, fileName));
    const QString error = loaderError();
    if (const QString folder = ownFolder();
        !folder.isEmpty() && !fileName.contains(QLatin1Char('/'))) {
        const QByteArray beside = QDir(folder).filePath(fileName).toUtf8();
        if (void* handle = dlopen(beside.constData(), RTLD_NOW | RTLD_LOCAL))
            return std::unique_ptr<PelmarkCoreNativeLibrary>(
                new PelmarkCoreNativeLibrary(handle, fileName));
        dlerror();
    }
    throw FailureException(PlainError{error});
}

PelmarkCoreNativeLibrary::PelmarkCoreNativeLibrary(SetupFunction setup) : m_setup(setup) {}

PelmarkCoreNativeLibrary::PelmarkCoreNativeLibrary(void* handle, QString fileName)
    : m_handle(handle), m_fileName(std::move(fileName)) {}

PelmarkCoreNativeLibrary::SetupFunction PelmarkCoreNativeLibrary::resolveSetup() {
    if (m_setup) return m_setup;
    dlerror();
    void* address = dlsym(m_handle, "setup");
    if (!address)
        throw FailureException(
            PlainError{QStringLiteral("no \"setup\" in %1: %2").arg(m_fileName, loaderError())});
    m_setup = reinterpret_cast<SetupFunction>(address);
    return m_setup;
}

QString PelmarkCoreNativeLibrary::setup(const QString& baseDir, const QString& workingDir,
                                        const QString& tempDir, int mode, const QString& listen,
                                        const std::string& secret, bool debug) {
    std::lock_guard lock(m_mutex);
    const SetupFunction function = resolveSetup();
    auto keep = [this](QByteArray text) {
        m_arguments.push_back(std::move(text));
        return m_arguments.back().data();
    };
    // Copies made for the call, in the order the engine takes them.
    char* base = keep(baseDir.toUtf8());
    char* working = keep(workingDir.toUtf8());
    char* temp = keep(tempDir.toUtf8());
    char* address = keep(listen.toUtf8());
    char* key = keep(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
    const char* result = function(base, working, temp, mode, address, key, 0, debug ? 1 : 0);
    return result ? QString::fromUtf8(result) : QString();
}

}  // namespace quillon
