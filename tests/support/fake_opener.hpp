#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace quillon::test {

// Stands in for the desktop's opener program (xdg-open): a script that notes
// each link, prints kNoise on both its outputs, and exits once the test
// says with which code.
class FakeOpener {
public:
    static constexpr const char* kNoise = "opener-noise";

    FakeOpener() {
        QFile script(program());
        script.open(QIODevice::WriteOnly);
        const QByteArray dir = m_dir.path().toUtf8();
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir + "/links'\necho " + kNoise +
                     "\necho " + kNoise + " >&2\nwhile [ ! -e '" + dir +
                     "/exit' ]; do sleep 0.01; done\ncode=\"$(cat '" + dir + "/exit')\"\necho \"$code\" >> '" +
                     dir + "/ended'\nexit \"$code\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }

    QString program() const { return m_dir.filePath(QStringLiteral("opener")); }

    // The links it was started with, in order.
    QStringList links() const {
        QFile f(m_dir.filePath(QStringLiteral("links")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // How many runs are about to exit.
    qsizetype ended() const {
        QFile f(m_dir.filePath(QStringLiteral("ended")));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return f.readAll().count('\n');
    }

    // Every run, the one waiting and later ones, ends with `code`.
    void exitWith(int code) {
        QFile f(m_dir.filePath(QStringLiteral("exit.new")));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::number(code));
        f.close();
        QFile::remove(m_dir.filePath(QStringLiteral("exit")));
        f.rename(m_dir.filePath(QStringLiteral("exit")));
    }
    // Later runs wait again.
    void hold() { QFile::remove(m_dir.filePath(QStringLiteral("exit"))); }

private:
    QTemporaryDir m_dir;
};

}  // namespace quillon::test
