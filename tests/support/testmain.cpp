#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef KEPAPRS_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#ifdef KEPAPRS_TEST_XSERVER
#include "xserver.h"

#include <optional>
#endif

int main(int argc, char **argv)
{
#ifdef KEPAPRS_TEST_XSERVER
    // Windows on an X server of the program's own, driven by real input through it. Without Xvfb
    // or xdotool the program runs offscreen and its tests skip; listing the tests needs neither.
    // Declared before the application, so the server outlives it.
    std::optional<kepaprs::testing::XServer> server;
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing && kepaprs::testing::XServer::missingTools().isEmpty()) {
        server.emplace();
        if (!server->running()) {
            std::fprintf(stderr, "no X server: %s\n", qPrintable(server->error()));
            return 1;
        }
        setenv("DISPLAY", qPrintable(server->display()), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
#endif
    // Tests never need a display; the core runs headless like this in CI.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
