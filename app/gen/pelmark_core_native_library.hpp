#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillon {

// The binding to the engine core library, loaded at run time by file name.
// The library is never closed once opened.
class PelmarkCoreNativeLibrary {
public:
    // The C entry point: base, working and temporary directories, mode,
    // listen address, secret, a reserved 64-bit number and the debug flag.
    // Gives an empty text or the engine's error text, which the engine owns.
    using SetupFunction = char* (*)(char* baseDir, char* workingDir, char* tempDir, int mode,
                                    char* listen, char* secret, long long reserved,
                                    unsigned char debug);

    static constexpr char kFileName[] = "libpelmark-core.so";
    static constexpr int kMode = 3;

    // The process's binding, opening the library at the first call. A failed
    // open throws and leaves nothing open; the next call tries again.
    static PelmarkCoreNativeLibrary& instance();

    // Opens `fileName` by name through the loader's search rules, else from
    // the folder of the app library itself. Throws with the loader's message.
    static std::unique_ptr<PelmarkCoreNativeLibrary> open(const QString& fileName);

    // A binding to an entry point that is already known.
    explicit PelmarkCoreNativeLibrary(SetupFunction setup);

    // Calls the C `setup` with the reserved number fixed to 0 and gives the
    // returned text. Throws when the library has no `setup`.
    QString setup(const QString& baseDir, const QString& workingDir, const QString& tempDir,
                  int mode, const QString& listen, const std::string& secret, bool debug);

private:
    PelmarkCoreNativeLibrary(void* handle, QString fileName);
    SetupFunction resolveSetup();

    void* m_handle = nullptr;
    QString m_fileName;
    SetupFunction m_setup = nullptr;
    std::mutex m_mutex;
    // The engine may keep the texts it was given, so they live as long as the
    // process.
    std::vector<QByteArray> m_arguments;
};

}  // namespace quillon
