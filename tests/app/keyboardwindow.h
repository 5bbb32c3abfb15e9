#pragma once

#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "xserver.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kepaprs::testing {

// The main window shown on the test's X server at a known place, with the keyboard in its monitor
// box. Without a window manager the keyboard follows the pointer's click, so a test clicks the box
// again whenever another window had the keyboard.
inline ::testing::AssertionResult ClickMonitorBox(frmMain &window, int settleMs)
{
    const QPoint box = window.Text2->mapToGlobal(window.Text2->rect().center());
    if (!xdotool({QStringLiteral("mousemove"), QString::number(box.x()), QString::number(box.y()),
                  QStringLiteral("click"), QStringLiteral("1")}))
        return ::testing::AssertionFailure() << "xdotool could not click the monitor box";
    if (!QTest::qWaitFor([&] { return window.Text2->hasFocus() && window.isActiveWindow(); }, settleMs))
        return ::testing::AssertionFailure() << "the monitor box did not take the keyboard";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ShowWithKeyboard(frmMain &window, int settleMs)
{
    // The start's status window would only cover the box clicked.
    if (frmSplash *splash = window.splash())
        splash->close();
    window.setGeometry(0, 0, 800, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return ::testing::AssertionFailure() << "the main window was not shown";
    return ClickMonitorBox(window, settleMs);
}

} // namespace kepaprs::testing
