/*
 * Works out where the application's files go and creates the folders when they are needed. The
 * static resolvers only compute paths, from QUILLON_HOME or else the platform's data location.
 * build and getDatabaseDirectory call them and then create what they name, passing on the first
 * failure as a result. The home variable is read afresh at each resolution, so it must not change
 * while the program runs, or the paths would disagree.
 */
#include "core/directories/app_directories.hpp"

#include "core/logger/state_log_observer.hpp"
#include "key_value_store/owner_only_files.hpp"

#include <QDir>
#include <QStandardPaths>

namespace quillon {

namespace {

const char kHomeVariable[] = "QUILLON_HOME";
const QString kAppFolder = QStringLiteral("Quillon");

// An unset variable and an empty one both give an empty text, which means the platform's own
// locations.
QString home() {
    return qEnvironmentVariable(kHomeVariable);
}

Result<QString> supportDirectory() {
    if (const QString h = home(); !h.isEmpty()) return QDir(h).filePath(QStringLiteral("support"));
    // The generic location, so the folder does not depend on how the process
    // named itself.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return fail(PlainError{QStringLiteral("no application support directory")});
    return QDir(data).filePath(kAppFolder);
}

// mkpath also succeeds when the folder already exists, so repeated starts pass.
Result<QString> ensureDirectory(const QString& path) {
    if (QDir().mkpath(path)) return path;
    return fail(PlainError{QStringLiteral("could not create directory %1").arg(path)});
}

// The application's own folders hold credentials and logs: owner only.
Result<QString> ensurePrivateDirectory(const QString& path) {
    // An empty answer means success; any other text is the reason for the failure.
    if (const QString why = platform::OwnerOnlyFiles::makeDirectory(path); !why.isEmpty())
        return fail(PlainError{why});
    return path;
}

}  // namespace

QString Directories::toString() const {
    return QStringLiteral("Directories(baseDir: %1, tempDir: %2, workingDir: %3)")
        .arg(baseDir, tempDir, workingDir);
}

Result<Directories> AppDirectories::resolve() {
    auto support = supportDirectory();
    if (!support) return fail(support.error());
    const QString h = home();
    const QString temp = h.isEmpty() ? QDir::tempPath() : QDir(h).filePath(QStringLiteral("tmp"));
    if (temp.isEmpty()) return fail(PlainError{QStringLiteral("no temporary directory")});
    return Directories{*support, temp, *support};
}

Result<QString> AppDirectories::resolveDatabaseDirectory() {
    // The home case is handled apart because the library then lies beside support, not inside it:
    // a home of /srv/q gives /srv/q/library, whereas otherwise it is a subfolder of the support
    // directory.
    if (const QString h = home(); !h.isEmpty()) return QDir(h).filePath(QStringLiteral("library"));
    auto support = supportDirectory();
    if (!support) return support;
    return QDir(*support).filePath(QStringLiteral("library"));
}

// Creates the folder on every call, and does not depend on build having run.
FallibleFlow<QString> AppDirectories::getDatabaseDirectory() {
    auto dir = resolveDatabaseDirectory();
    if (!dir) co_return dir;
    co_return ensurePrivateDirectory(*dir);
}

QString AppDirectories::describeState() const {
    return describeAsyncValue(state(), [](const Directories& d) { return d.toString(); });
}

// The working folder is made first, and a failure there leaves the temporary one uncreated.
FallibleFlow<Directories> AppDirectories::build() {
    auto dirs = resolve();
    if (!dirs) co_return dirs;
    // The temporary folder may be the system's own, which stays as it is.
    if (auto made = ensurePrivateDirectory(dirs->workingDir); !made) co_return fail(made.error());
    if (auto made = ensureDirectory(dirs->tempDir); !made) co_return fail(made.error());
    co_return dirs;
}

}  // namespace quillon
