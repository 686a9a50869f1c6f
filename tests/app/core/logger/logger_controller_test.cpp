/*
 * Drives the logger's start-up phases and the controller's handling of printers against a real
 * file in a temporary directory and captured standard output. The phase test walks through
 * preInit, init and postInit in that order and checks which records reach the console and which
 * the file. The other tests cover adding and removing printers by name, and the order in which one
 * record is handed on. The logger root is set through static calls and shared by the tests, so the
 * fixture resets it after each one.
 */
#include "core/logger/file_log_printer.hpp"
#include "core/logger/logger_controller.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace quillon {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

struct Recording : LogPrinter {
    QStringList messages;
    void onLog(const LogRecord& r) override { messages << r.message; }
};

// A file that cannot be opened reads as "<missing>", so a failed check tells it apart from an
// empty one.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

class LoggerPhases : public ::testing::Test {
protected:
    // Without this reset a printer or a raised minimum level left by one test would still apply in
    // the next.
    void TearDown() override { Logger::setRoot(nullptr, LoggerLevel::all); }
    QTemporaryDir dir;
    QString appLog() const { return dir.filePath(QStringLiteral("app.log")); }
    // The reference is taken before any phase runs, so a logger obtained early has to follow later
    // changes of the root.
    Logger& log = Logger::named(QStringLiteral("phase"));
};

TEST_F(LoggerPhases, WhatReachesConsoleAndFile) {
    {
        // The old content has to be there before init, or the check that it is gone would prove
        // nothing.
        QFile old(appLog());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous run\n");
    }
    Logger::setRoot(nullptr, LoggerLevel::all);
    // One capture spans all the phases, so each message is worded differently to tell where it was
    // logged.
    CaptureStdout();
    log.info("before preInit");
    LoggerController::preInit();
    log.debug("after preInit");
    LoggerController::init(appLog());
    log.debug("after init");
    // Awaited because the next two records rely on the finished phase: from here debug is dropped
    // and info still passes.
    test::await(LoggerController::postInit());
    log.debug("debug after postInit");
    log.info("info after postInit");
    const QString console = QString::fromStdString(GetCapturedStdout());

    EXPECT_FALSE(console.contains("before preInit"));
    EXPECT_TRUE(console.contains("[DEBUG]    [phase] after preInit"));
    EXPECT_TRUE(console.contains("[DEBUG]    [phase] after init"));
    EXPECT_FALSE(console.contains("debug after postInit"));
    EXPECT_TRUE(console.contains("[INFO]     [phase] info after postInit"));

    const QString file = readAll(appLog());
    EXPECT_FALSE(file.contains("previous run")) << "the first record empties the file";
    EXPECT_FALSE(file.contains("after preInit"));
    EXPECT_TRUE(file.contains(" - [D] phase: after init\n"));
    EXPECT_FALSE(file.contains("debug after postInit"));
    EXPECT_TRUE(file.contains(" - [I] phase: info after postInit\n"));
    // Two line ends mean just "after init" and "info after postInit": the phases put no lines of
    // their own into the file.
    EXPECT_EQ(file.count('\n'), 2);
}

TEST_F(LoggerPhases, PrintersAreAddedOnceAndRemovedByName) {
    LoggerController::init(appLog());
    auto controller = LoggerController::instance();
    ASSERT_TRUE(controller);
    auto first = std::make_shared<Recording>();
    auto second = std::make_shared<Recording>();

    CaptureStdout();
    controller->addPrinter(first);
    controller->addPrinter(second);  // "analytics" is taken: the first stays
    log.info("to analytics");
    controller->removePrinter(QStringLiteral("analytics"));
    log.info("after removal");
    controller->removePrinter(QStringLiteral("nothing here"));
    controller->removePrinter(QStringLiteral("app"));
    log.info("console only");
    const QString console = QString::fromStdString(GetCapturedStdout());

    // The printer sees its own adding and removing, so it is attached before the first message and
    // detached after the last. The refused second printer causes no further "adding" line.
    EXPECT_EQ(first->messages, (QStringList{"adding [analytics] printer", "to analytics",
                                            "removing [analytics] printer"}));
    EXPECT_TRUE(second->messages.isEmpty());
    // The list is empty although "console only" still reaches the console, so the console printer
    // is not among the named ones.
    EXPECT_TRUE(controller->printers().empty());
    EXPECT_TRUE(console.contains("[LoggerController] adding [analytics] printer"));
    EXPECT_TRUE(console.contains("[LoggerController] removing [app] printer"));
    EXPECT_TRUE(console.contains("console only"));

    const QString file = readAll(appLog());
    EXPECT_TRUE(file.contains("removing [app] printer")) << "logged before the file closes";
    EXPECT_FALSE(file.contains("console only"));
}

TEST_F(LoggerPhases, ControllerFansOutConsoleFirstThenPrintersInOrder) {
    QStringList order;
    // The printers append to one shared list, which makes the order of calls across them
    // comparable.
    struct Named : LogPrinter {
        QStringList& order;
        QString name;
        Named(QStringList& o, QString n) : order(o), name(std::move(n)) {}
        void onLog(const LogRecord&) override { order << name; }
    };
    // The names are deliberately unsorted: a container ordered by key would give analytics, app,
    // zz and fail the check.
    LoggerController controller(std::make_shared<Named>(order, "console"),
                                {{"app", std::make_shared<Named>(order, "app")},
                                 {"zz", std::make_shared<Named>(order, "zz")},
                                 {"analytics", std::make_shared<Named>(order, "analytics")}});
    controller.onLog(LogRecord{LoggerLevel::info, "m", {}, "x", {}, 0, {}, {}});
    EXPECT_EQ(order, (QStringList{"console", "app", "zz", "analytics"}));
}

}  // namespace
}  // namespace quillon
