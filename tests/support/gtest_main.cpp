/*
 * Runs the linked GoogleTest tests in a temporary home.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    SetUpTestEnvironment();
    // Must outlive the tests: their event loops need it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
