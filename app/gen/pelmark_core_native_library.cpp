/*
 * Loads the engine library on demand and passes set-up calls to its C function. `instance` opens
 * one shared binding; `setup` then finds the function through `resolveSetup`, which remembers it,
 * and copies the text arguments into `m_arguments` before the call.
 */
#include "gen/pelmark_core_native_library.hpp"

#include "core/logger/logger.hpp"
#include "core/model/failure.hpp"
#include "core/utils/shared_library.hpp"

namespace quillon {

namespace {

Logger& ffiLogger() {
    return Logger::named(QStringLiteral("PelmarkCoreFFI"));
}

}  // namespace

PelmarkCoreNativeLibrary& PelmarkCoreNativeLibrary::instance() {
    static std::mutex mutex;
    static std::unique_ptr<PelmarkCoreNativeLibrary> library;
    // Held over the open as well, so two threads making the first call cannot create two bindings.
    std::lock_guard lock(mutex);
    if (!library) library = open(QString::fromLatin1(kFileName));
    return *library;
}

std::unique_ptr<PelmarkCoreNativeLibrary> PelmarkCoreNativeLibrary::open(const QString& fileName) {
    ffiLogger().debug(QStringLiteral("pelmark-core native libs path: \"%1\"").arg(fileName));
    return std::unique_ptr<PelmarkCoreNativeLibrary>(
        new PelmarkCoreNativeLibrary(SharedLibrary::open(fileName), fileName));
}

PelmarkCoreNativeLibrary::PelmarkCoreNativeLibrary(SetupFunction setup) : m_setup(setup) {}

PelmarkCoreNativeLibrary::PelmarkCoreNativeLibrary(void* handle, QString fileName)
    : m_handle(handle), m_fileName(std::move(fileName)) {}

PelmarkCoreNativeLibrary::SetupFunction PelmarkCoreNativeLibrary::resolveSetup() {
    // Already set for a binding made from a known function, which has no handle to search, and
    // after the first successful lookup.
    if (m_setup) return m_setup;
    void* address = SharedLibrary::find(m_handle, "setup");
    if (!address)
        throw FailureException(PlainError{
            QStringLiteral("no \"setup\" in %1: %2").arg(m_fileName, SharedLibrary::lastError())});
    m_setup = reinterpret_cast<SetupFunction>(address);
    return m_setup;
}

QString PelmarkCoreNativeLibrary::setup(const QString& baseDir, const QString& workingDir,
                                        const QString& tempDir, int mode, const QString& listen,
                                        const std::string& secret, bool debug) {
    // Held until the engine returns: it guards `m_setup` and `m_arguments` and makes set-ups on
    // this binding run one after another.
    std::lock_guard lock(m_mutex);
    const SetupFunction function = resolveSetup();
    // The pointer stays valid when the vector grows, as moving a QByteArray leaves its characters
    // where they are. Each call adds five entries, so two set-ups leave ten.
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
    // The text is copied, since the engine owns it; a null result comes out as empty, the same as
    // success.
    return result ? QString::fromUtf8(result) : QString();
}

}  // namespace quillon
