/*
 * Wraps file operations of the platform layer and of Qt, and turns most of their error texts into
 * FailureException. Creating, writing and clearing leftovers go to the platform layer, while
 * reading, deleting and changing permissions use QFile directly.
 */
#include "core/utils/private_files.hpp"

#include "core/model/failure.hpp"
#include "key_value_store/owner_only_files.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillon {

namespace {

// Mode 0600: no bits for the group or others.
constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void raise(const QString& message) {
    throw FailureException(PlainError{message});
}

// Messages name the last part of the path, without the folders above it.
QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace

void PrivateFiles::makeDirectory(const QString& path) {
    // An empty text means success, here and in create(); any other text is the reason for the
    // failure.
    if (const QString why = platform::OwnerOnlyFiles::makeDirectory(path); !why.isEmpty())
        raise(QStringLiteral("can't create the folder %1: %2").arg(nameOf(path), why));
}

void PrivateFiles::create(const QString& path, bool truncate) {
    if (const QString why = platform::OwnerOnlyFiles::createFile(path, truncate); !why.isEmpty())
        raise(why);
}

void PrivateFiles::write(const QString& path, const QByteArray& content, Durability durability) {
    platform::OwnerOnlySaveFile file(path, durability);
    // Each step runs only if the one before it succeeded, and a short write counts as a failure,
    // so partial content never reaches commit(). The message falls back to the device's error when
    // the file itself has none.
    if (!file.open() || file.device().write(content) != content.size() || !file.commit())
        raise(QStringLiteral("can't write %1: %2")
                  .arg(nameOf(path), file.errorString().isEmpty() ? file.device().errorString()
                                                                  : file.errorString()));
}

bool PrivateFiles::restrict(const QString& path) {
    return QFile::setPermissions(path, kOwnerFile);
}

QByteArray PrivateFiles::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(QStringLiteral("can't read %1: %2").arg(nameOf(path), file.errorString()));
    QByteArray content = file.readAll();
    // readAll() returns what it got before an error, so only the error state tells a cut-off read
    // from a whole one.
    if (file.error() != QFileDevice::NoError)
        raise(QStringLiteral("can't read %1: %2").arg(nameOf(path), file.errorString()));
    return content;
}

void PrivateFiles::removeLeftovers(const QString& path) {
    platform::OwnerOnlyFiles::removeLeftovers(path);
}

void PrivateFiles::removeLeftovers(const QString& folder,
                                   const std::function<bool(QStringView name)>& isTarget) {
    platform::OwnerOnlyFiles::removeLeftovers(folder, isTarget);
}

// A missing file counts as success.
void PrivateFiles::removeIfExists(const QString& path) {
    QFile file(path);
    if (!file.exists()) return;
    if (!file.remove())
        raise(QStringLiteral("can't delete %1: %2").arg(nameOf(path), file.errorString()));
}

}  // namespace quillon
