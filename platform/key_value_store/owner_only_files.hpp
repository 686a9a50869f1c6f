#pragma once

#include <QFile>
#include <QString>
#include <QStringView>

#include <functional>

namespace quillon::platform {

// Files and folders only their owner may open. Each gets its mode as it is
// created: a mode set afterwards would leave a moment in which the umask's
// wider mode lets others open it.
class OwnerOnlyFiles {
public:
    // Creates the folder and its missing parents with mode 0700 and gives an
    // existing one that mode. Empty on success, otherwise why not.
    static QString makeDirectory(const QString& path);
    // Creates the file with mode 0600 when missing and gives an existing one
    // that mode; empties it when `truncate`. Empty on success, otherwise why not.
    static QString createFile(const QString& path, bool truncate = false);
    // Removes the temporary files that writes to `path` left beside it when
    // their process died midway.
    static void removeLeftovers(const QString& path);
    // The same for every file in `folder` whose name `isTarget` accepts.
    static void removeLeftovers(const QString& folder,
                                const std::function<bool(QStringView name)>& isTarget);
};

// A new content for a file: written beside it into a file created with mode
// 0600, flushed to disk unless it is a cache, then renamed over it; dropped
// unless committed.
class OwnerOnlySaveFile {
public:
    enum class Durability {
        // On disk before it replaces the old content.
        synced,
        // Replaced whole all the same, but not waited for on disk: for copies
        // that can be fetched again, where a power cut may cost the content.
        cache,
    };
    explicit OwnerOnlySaveFile(QString path, Durability durability = Durability::synced);
    ~OwnerOnlySaveFile();
    OwnerOnlySaveFile(const OwnerOnlySaveFile&) = delete;
    OwnerOnlySaveFile& operator=(const OwnerOnlySaveFile&) = delete;

    bool open();
    // Where the content goes; valid after a successful open.
    QFile& device() { return m_file; }
    bool commit();
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_temporary;
    QFile m_file;
    QString m_error;
    Durability m_durability;
    bool m_committed = false;
};

}  // namespace quillon::platform
