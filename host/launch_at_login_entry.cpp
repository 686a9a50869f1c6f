#include "launch_at_login_entry.hpp"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace quillon {
namespace {

HostError entryError(qint64 code, const QString& description) {
    return HostError{QStringLiteral("LaunchAtLogin"), code, description, {}};
}

// The program as one argument of an Exec key. Quoted only where the
// desktop-entry rules ask for it (a reserved character in the path): the
// launchers that split the line on blanks (xdg-open without a desktop) cannot
// start a quoted program at all. Inside quotes " ` $ \ are escaped, then
// every backslash once more for the string; % is always doubled.
QString execArgument(const QString& program) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool plain = std::none_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); });
    if (plain) return QString(program).replace(u'%', QStringLiteral("%%"));
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

// NAME=VALUE in words that need no quoting, escaping or doubling in Exec.
bool isPlainAssignment(const QString& assignment) {
    static const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_]*=[A-Za-z0-9:/._-]*$"));
    return plain.match(assignment).hasMatch();
}

}  // namespace

std::optional<QString> LaunchAtLoginEntry::standardFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) return std::nullopt;
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

std::optional<QString> LaunchAtLoginEntry::path() const {
    if (!m_folder) return std::nullopt;
    return QDir(*m_folder).filePath(fileName());
}

QStringList LaunchAtLoginEntry::serviceAddresses() {
    // The names the app reads its service addresses from.
    static const char* const names[] = {"QUILLON_API_BASE", "QUILLON_WEB_BASE",
                                        "QUILLON_CONFIG_BASE"};
    QStringList assignments;
    for (const char* name : names) {
        const QString assignment =
            QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name).trimmed();
        if (isPlainAssignment(assignment) && !assignment.endsWith(u'=')) assignments << assignment;
    }
    return assignments;
}

std::optional<QByteArray> LaunchAtLoginEntry::contents(const QString& program,
                                                       const QStringList& environment) {
    if (program.isEmpty() || program.contains(u'\n') || program.contains(u'\r') ||
        program.contains(QChar(0)) ||
        !std::ranges::all_of(environment, isPlainAssignment))
        return std::nullopt;
    // Set through env(1): a launcher that splits Exec on blanks still runs
    // it. env takes every word with "=" before the program for one more
    // assignment: a program whose folder has one is started from that folder
    // (env -C, which no launcher can ignore), by its bare name.
    QString command = execArgument(program);
    if (!environment.isEmpty()) {
        QString from;
        if (program.contains(u'=')) {
            const QFileInfo file(program);
            if (file.fileName().contains(u'=')) return std::nullopt;
            from = QStringLiteral("-C ") + execArgument(file.path()) + u' ';
            command = execArgument(QStringLiteral("./") + file.fileName());
        }
        command = QStringLiteral("env ") + from + environment.join(u' ') + u' ' + command;
    }
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Quillon\n"
               "Exec=%1\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(command)
        .toUtf8();
}

bool LaunchAtLoginEntry::isRegistered() const {
    const auto file = path();
    if (!file) return false;
    QFile entry(*file);
    if (!entry.open(QIODevice::ReadOnly)) return false;
    while (!entry.atEnd()) {
        if (entry.readLine().trimmed() == "Hidden=true") return false;
    }
    return true;
}

HostResult<> LaunchAtLoginEntry::setRegistered(bool registered) const {
    const auto file = path();
    if (!file) return std::unexpected(entryError(1, QStringLiteral("no autostart folder")));
    if (!registered) {
        if (QFile::exists(*file) && !QFile::remove(*file))
            return std::unexpected(
                entryError(2, QStringLiteral("cannot remove the autostart entry ") + *file));
        return {};
    }
    const auto text = contents(m_program, m_environment);
    if (!text)
        return std::unexpected(entryError(3, QStringLiteral("the program's path cannot start at login")));
    if (!QDir().mkpath(*m_folder))
        return std::unexpected(
            entryError(4, QStringLiteral("cannot make the autostart folder ") + *m_folder));
    QSaveFile entry(*file);
    if (!entry.open(QIODevice::WriteOnly) || entry.write(*text) != text->size() || !entry.commit())
        return std::unexpected(entryError(
            5, QStringLiteral("cannot write the autostart entry %1: %2").arg(*file, entry.errorString())));
    return {};
}

}  // namespace quillon
