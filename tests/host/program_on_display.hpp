#pragma once

#include "virtual_display.hpp"

#include "key_value_store/json_file_key_value_store.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <memory>

namespace quillon::test {

inline QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The program on `display`, with its settings, logs and working files in a
// throw-away home.
struct Program {
    TempHome home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    explicit Program(const VirtualDisplay& display) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display.name());
        env.remove("WAYLAND_DISPLAY");
        env.insert("QUILLON_HOME", home.path());
        env.insert("QUILLON_HOST_LOG", home.file("host.log"));
    }
    // Settings in place before the program starts.
    bool preset(const QString& key, const platform::StoredValue& value) {
        QDir().mkpath(home.file("support"));
        platform::JsonFileKeyValueStore settings(home.file("support/preferences.json"));
        return await(settings.set(key, value));
    }
    std::unique_ptr<platform::JsonFileKeyValueStore> settings() const {
        return std::make_unique<platform::JsonFileKeyValueStore>(
            home.file("support/preferences.json"));
    }
    void start() {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLON_BIN_DIR "/quillon"), {});
    }
    // A later start with a link (none when empty), which it hands to the
    // running program.
    bool handOver(const QString& link) {
        QProcess later;
        auto e = env;
        e.insert("QUILLON_HOST_LOG", home.file("later.log"));
        later.setProcessEnvironment(e);
        later.start(QStringLiteral(QUILLON_BIN_DIR "/quillon"),
                    link.isEmpty() ? QStringList() : QStringList{link});
        return later.waitForFinished(30000) && later.exitCode() == 0;
    }
    QString hostLog() const { return readAll(home.file("host.log")); }
    QString appLog() const {
        QDirIterator it(home.path(), {"app.log"}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? readAll(it.next()) : QString();
    }
    QString output() { return QString::fromUtf8(process.readAllStandardError()); }
    // Once the root view is mounted, a close request goes by the close action.
    bool mounted() const { return appLog().contains("current app state"); }
    // Ends the program as the session does, and says whether it ended well.
    bool terminate() {
        process.terminate();
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    ~Program() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(10000);
    }
};

inline void saveScreen(VirtualDisplay& display, const QString& name) {
    QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
    EXPECT_TRUE(display.grab().save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/") + name));
}

// The program's main window once it is on screen and has drawn its content.
inline std::optional<VirtualDisplay::Window> shownWindow(VirtualDisplay& display,
                                                         const Program& program) {
    const auto window = display.managedWindowOf(program.process.processId());
    if (!window || !program.mounted() ||
        !display.drawn(display.geometry(*window).value_or(QRect(0, 0, 1, 1))))
        return std::nullopt;
    return window;
}

// Starts the program and gives its main window once it is on screen.
inline VirtualDisplay::Window startShown(VirtualDisplay& display, Program& program) {
    program.start();
    std::optional<VirtualDisplay::Window> window;
    EXPECT_TRUE(spinUntil([&] { return (window = shownWindow(display, program)).has_value(); },
                          std::chrono::seconds(30)))
        << display.describe().toStdString() << program.hostLog().toStdString()
        << program.output().toStdString();
    return window.value_or(0);
}

}  // namespace quillon::test
