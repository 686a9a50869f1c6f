#pragma once

#include "key_value_store/owner_only_files.hpp"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

namespace quillon {

// Files that may hold server credentials or tokens, and the application's
// folders: for the owner only.
struct PrivateFiles {
    // Creates the directory with its missing parents and gives it mode 0700.
    // Throws FailureException when it cannot.
    static void makeDirectory(const QString& path);
    // Creates the file with mode 0600 unless it exists, and gives it that
    // mode; empties it when `truncate`. Throws FailureException when it cannot.
    static void create(const QString& path, bool truncate = false);
    // Replaces the file's content at once (written beside it, then renamed)
    // with mode 0600 from its creation on; a cache is not waited for on
    // disk. Throws FailureException when it cannot.
    using Durability = platform::OwnerOnlySaveFile::Durability;
    static void write(const QString& path, const QByteArray& content,
                      Durability durability = Durability::synced);
    // Gives an existing file mode 0600; false when it cannot.
    static bool restrict(const QString& path);
    // The whole file; throws FailureException when it cannot be read.
    static QByteArray read(const QString& path);
    // Deletes what writes to `path` left beside it when their process died
    // midway; for a writer's first use of its file.
    static void removeLeftovers(const QString& path);
    // The same for every file in `folder` whose name `isTarget` accepts; for
    // a writer's first use of its folder.
    static void removeLeftovers(const QString& folder,
                                const std::function<bool(QStringView name)>& isTarget);
    // Deletes the file when it exists; throws FailureException when it
    // exists and cannot be deleted.
    static void removeIfExists(const QString& path);
};

}  // namespace quillon
