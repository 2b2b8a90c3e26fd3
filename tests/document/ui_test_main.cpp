#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "../support/xdg_sandbox.h"

int main(int argc, char** argv) {
    // Run directly, the tests still need no display, and the user's own folders stay untouched.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const XdgSandbox sandbox;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
