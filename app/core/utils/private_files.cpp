#include "core/utils/private_files.hpp"

#include "core/model/failure.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quillon {

namespace {

constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kOwnerDirectory =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

[[noreturn]] void raise(const QString& message) {
    throw FailureException(PlainError{message});
}

QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace

void PrivateFiles::makeDirectory(const QString& path) {
    if (!QDir().mkpath(path)) raise(QStringLiteral("can't create the folder %1").arg(nameOf(path)));
    if (!QFile::setPermissions(path, kOwnerDirectory))
        raise(QStringLiteral("can't restrict the folder %1").arg(nameOf(path)));
}

void PrivateFiles::write(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // The new file is made private before any byte lands in it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerFile) ||
        file.write(content) != content.size() || !file.commit())
        raise(QStringLiteral("can't write %1: %2").arg(nameOf(path), file.errorString()));
}

bool PrivateFiles::restrict(const QString& path) {
    return QFile::setPermissions(path, kOwnerFile);
}

QByteArray PrivateFiles::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(QStringLiteral("can't read %1: %2").arg(nameOf(path), file.errorString()));
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise(QStringLiteral("can't read %1: %2").arg(nameOf(path), file.errorString()));
    return content;
}

void PrivateFiles::removeIfExists(const QString& path) {
    QFile file(path);
    if (!file.exists()) return;
    if (!file.remove())
        raise(QStringLiteral("can't delete %1: %2").arg(nameOf(path), file.errorString()));
}

}  // namespace quillon
