#pragma once

#include "host_error.hpp"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillon {

// This user's XDG autostart entry for the program: "quillon.desktop" in the
// user's autostart folder. Its presence is what launch at login means; an
// entry the desktop marked hidden counts as switched off.
class LaunchAtLoginEntry {
public:
    // `folder` is none when the system names no configuration folder. Each
    // of `environment`'s NAME=VALUE is set for the program the entry starts.
    LaunchAtLoginEntry(std::optional<QString> folder, QString program,
                       QStringList environment = {})
        : m_folder(std::move(folder)),
          m_program(std::move(program)),
          m_environment(std::move(environment)) {}

    static QString fileName() { return QStringLiteral("quillon.desktop"); }

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart without it.
    static std::optional<QString> standardFolder();

    bool isRegistered() const;
    // Writes or removes the entry; fails when the folder or file cannot be
    // written or removed, or the program's path cannot stand in an entry.
    HostResult<> setRegistered(bool registered) const;

    std::optional<QString> path() const;
    // The entry's text for `program`; none for a path an entry cannot hold
    // (with an environment, a file name with "=").
    static std::optional<QByteArray> contents(const QString& program,
                                              const QStringList& environment = {});

    // The account service's addresses this process was started with, as
    // NAME=VALUE: a start at login reaches the same service as this one.
    // Only plain words, which every launcher passes on as they stand.
    static QStringList serviceAddresses();

private:
    std::optional<QString> m_folder;
    QString m_program;
    QStringList m_environment;
};

}  // namespace quillon
