#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"

namespace quillon {

// Where the library keeps its files. Every file that is not the database
// lives under workingDir.
struct Directories {
    QString baseDir;
    QString tempDir;
    QString workingDir;

    bool operator==(const Directories&) const = default;
    QString toString() const;
};

// The application's directories. On this platform:
//   base = working  $XDG_DATA_HOME/Quillon (the application-support folder)
//   database        $XDG_DATA_HOME/Quillon/library
//   temp            the system's temporary folder
// With QUILLON_HOME set, all of them move under it: support/, library/, tmp/.
class AppDirectories : public AsyncNotifier<Directories>, public InfraLogger {
public:
    explicit AppDirectories(Container& container) : AsyncNotifier(container) {}

    // Names the directories without creating anything; usable before any
    // container exists (the settings store lives in baseDir). Fails when the
    // platform cannot name a directory.
    static Result<Directories> resolve();
    static Result<QString> resolveDatabaseDirectory();

    // The folder of the database, created if missing.
    FallibleFlow<QString> getDatabaseDirectory();

    QString describeState() const override;

protected:
    // Resolves the directories and creates the working (and temporary) folder.
    FallibleFlow<Directories> build() override;
};

}  // namespace quillon
