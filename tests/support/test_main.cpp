#include "support/freed_memory.hpp"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    quillon::test::runWithFreedBlocksUncached(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
