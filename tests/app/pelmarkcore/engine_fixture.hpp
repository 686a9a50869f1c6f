#pragma once

#include "app/core/preferences/log_capture.hpp"
#include "core/directories/app_directories.hpp"
#include "core/model/grpc_error.hpp"
#include "core_harness.hpp"
#include "pelmarkcore/core_interface/lazy_core_interface.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace quillon::test {

// A home of its own, the app's directories in it, and the engine link on a
// free loopback port.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() : port(CoreHarness::freePort()), directories(*AppDirectories::resolve()) {
        QDir().mkpath(directories.workingDir);
        QDir().mkpath(directories.tempDir);
    }

    // Sets up the engine with the real library.
    void setUpEngine() {
        ASSERT_EQ(await(core.setup(directories, true)), QString());
        ASSERT_TRUE(core.isInitialized());
    }

    // True when no file under the home holds `text`.
    bool noFileHolds(const QByteArray& text) const {
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
                ADD_FAILURE() << file.fileName().toStdString() << " holds it";
                return false;
            }
        }
        return true;
    }

    LogCapture logs;
    TempHome home;
    int port;
    Directories directories;
    CoreInterfaceDesktop core{port};
};

// The error of a failed result as a GrpcError; fails the test otherwise.
template <class T>
GrpcError grpcErrorOf(const Result<T>& result) {
    if (result) {
        ADD_FAILURE() << "the call succeeded";
        return {};
    }
    if (const auto* error = result.error().template as<GrpcError>()) return *error;
    ADD_FAILURE() << "not a gRPC error: " << result.error().toString().toStdString();
    return {};
}

}  // namespace quillon::test
