// The menus' access keys on a real X server with real keys: Alt and a menu's letter open it, and
// an item's letter then runs that item at once, where another item of the menu once had it too.
#include "app/frmmain.h"
#include "appfixture.h"
#include "keyboardwindow.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::xdotool;

// Long enough for any machine to deliver a few events; only a fault waits it out.
constexpr int kSettleMs = 5000;

struct KeyCase {
    const char *key;  // the item's letter in the Options menu
    const char *item; // the switch it must turn
};

void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.key << " " << c.item;
}

class AccessKeyTest : public ::testing::TestWithParam<KeyCase> {
protected:
    AccessKeyTest()
    {
        fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
        window = std::make_unique<frmMain>(*fixture.core, fixture.prompts);
        fixture.core->Start(QString(), QStringLiteral("kepaprs"));
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs " << testing::XServer::missingTools().join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(testing::ShowWithKeyboard(*window, kSettleMs));
    }

    AppFixture fixture;
    std::unique_ptr<frmMain> window;
};

TEST_P(AccessKeyTest, AltOThenTheItemsLetterRunsIt)
{
    QAction *item = fixture.core->action(QString::fromLatin1(GetParam().item));
    ASSERT_NE(item, nullptr);
    const bool before = item->isChecked();
    auto *options = window->findChild<QMenu *>(QStringLiteral("mnuOptions"));
    ASSERT_NE(options, nullptr);

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+o")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return options->isVisible(); }, kSettleMs));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(GetParam().key)}));

    // The item ran and the menu closed: a letter two items shared would only have moved the
    // highlight and left the menu open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->isChecked() != before; }, kSettleMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !options->isVisible(); }, kSettleMs));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(window->Text2->toPlainText().isEmpty()) << window->Text2->toPlainText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Options, AccessKeyTest,
                         ::testing::Values(KeyCase{"d", "mnuHubHistory"}, KeyCase{"e", "mnuDecay"},
                                           KeyCase{"m", "mnuMonitorUpload"}),
                         [](const ::testing::TestParamInfo<KeyCase> &test) {
                             return std::string(test.param.item);
                         });

} // namespace
} // namespace kepaprs
