/*
 * Makes files and folders with an owner-only mode and replaces a file's content through a
 * temporary beside it. A save runs open, writes to the device, then commit, which flushes, closes
 * and renames; if commit is not reached or fails, the destructor unlinks the temporary. A process
 * that dies midway leaves its temporary behind, and removeLeftovers finds it by the name pattern
 * that open uses.
 */
#include "key_value_store/owner_only_files.hpp"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillon::platform {

namespace {

// Beside the target: "<name>.tmp-XXXXXX".
const QString kTemporaryMark = QStringLiteral(".tmp-");

// Reads errno, so call it before anything else can change it.
QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace

QString OwnerOnlyFiles::makeDirectory(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Each missing folder on the way is made with the mode; existing parents
    // are left as they are.
    QString sofar;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        sofar += QLatin1Char('/') + part;
        if (::mkdir(native(sofar).constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("can't create the folder %1: %2").arg(sofar, lastError());
    }
    // EEXIST is also what mkdir gives when a plain file has the name, so the loop alone does not
    // prove that this is a folder.
    if (!QFileInfo(clean).isDir()) return QStringLiteral("%1 is not a folder").arg(clean);
    if (::chmod(native(clean).constData(), 0700) != 0)
        return QStringLiteral("can't restrict the folder %1: %2").arg(clean, lastError());
    return {};
}

QString OwnerOnlyFiles::createFile(const QString& path, bool truncate) {
    const int fd = ::open(native(path).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0600);
    if (fd < 0) return QStringLiteral("can't create %1: %2").arg(path, lastError());
    const bool restricted = ::fchmod(fd, 0600) == 0;
    // Taken before the close, which may overwrite errno.
    const QString why = restricted ? QString() : lastError();
    ::close(fd);
    return restricted ? QString() : QStringLiteral("can't restrict %1: %2").arg(path, why);
}

void OwnerOnlyFiles::removeLeftovers(const QString& path) {
    const QString target = QFileInfo(path).fileName();
    removeLeftovers(QFileInfo(path).absolutePath(), [&](QStringView name) { return name == target; });
}

void OwnerOnlyFiles::removeLeftovers(const QString& folder,
                                     const std::function<bool(QStringView name)>& isTarget) {
    // Exactly the names OwnerOnlySaveFile makes: the target's, the mark, then
    // the six letters or digits mkostemp puts in place of its X's.
    constexpr qsizetype kRandom = 6;
    const auto isLeftover = [&](QStringView name) {
        // For "a.json.tmp-Ab12Cd", 17 characters, markAt is 17 - 6 - 5 = 6, and first(6) gives
        // "a.json". Zero or less means that no target name precedes the mark, and the test also
        // keeps sliced from getting a negative position.
        const qsizetype markAt = name.size() - kRandom - kTemporaryMark.size();
        if (markAt <= 0 || name.sliced(markAt, kTemporaryMark.size()) != kTemporaryMark) return false;
        const QStringView random = name.last(kRandom);
        return std::all_of(random.begin(), random.end(),
                           [](QChar c) {
                               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
                                      (c >= u'A' && c <= u'Z');
                           }) &&
               isTarget(name.first(markAt));
    };
    QDir dir(folder);
    // Hidden is needed because a target whose name starts with a dot has a temporary that does
    // too.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isLeftover(entry)) dir.remove(entry);
}

OwnerOnlySaveFile::OwnerOnlySaveFile(QString path, Durability durability)
    : m_path(std::move(path)), m_durability(durability) {}

OwnerOnlySaveFile::~OwnerOnlySaveFile() {
    m_file.close();
    if (!m_committed && !m_temporary.isEmpty()) ::unlink(native(m_temporary).constData());
}

bool OwnerOnlySaveFile::open() {
    // Being in the target's own folder keeps the later rename within one file system. mkostemp
    // writes the chosen name into this buffer.
    QByteArray name = native(m_path + kTemporaryMark + QStringLiteral("XXXXXX"));
    // mkstemp creates the file with mode 0600, whatever the umask.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        m_error = QStringLiteral("can't create a file beside %1: %2").arg(m_path, lastError());
        return false;
    }
    // Set before the QFile opens, so the destructor still unlinks the temporary if that fails.
    m_temporary = QFile::decodeName(name);
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool OwnerOnlySaveFile::commit() {
    if (!m_file.isOpen()) {
        m_error = QStringLiteral("not open");
        return false;
    }
    // The flush must come first: fsync covers only what has left QFile's own buffer.
    const bool written =
        m_file.flush() && (m_durability == Durability::cache || ::fsync(m_file.handle()) == 0);
    // The reason is read before the close, which can reset it.
    if (!written)
        m_error = m_file.error() != QFileDevice::NoError ? m_file.errorString() : lastError();
    m_file.close();
    if (!written) return false;
    if (::rename(native(m_temporary).constData(), native(m_path).constData()) != 0) {
        m_error = QStringLiteral("can't replace %1: %2").arg(m_path, lastError());
        return false;
    }
    m_committed = true;
    return true;
}

}  // namespace quillon::platform
