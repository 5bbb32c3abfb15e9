// The address a listener's section names, as the hub and the HTTP position listener read it.
#include "base/settings.h"
#include "links/listenaddress.h"

#include <QHostAddress>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace kepaprs {
namespace {

// Missing, empty or blank values listen on Any. "localhost" in any letter case listens on
// LocalHost after trimming, and address literals are trimmed and parsed. Anything unparseable,
// host names included, falls back to LocalHost and adds one sentence.
TEST(ListenAddress, EmptyIsAnyLocalhostIsThisMachineAndNoAddressKeepsToThisMachineWithASentence)
{
    const struct {
        // nullopt means the key is never written, which differs from storing an empty string.
        std::optional<QString> stored; // nothing stored when empty
        QHostAddress expected;
        bool refused;
    } cases[] = {
        {std::nullopt, QHostAddress(QHostAddress::Any), false},
        {QString(), QHostAddress(QHostAddress::Any), false},
        {QStringLiteral("   "), QHostAddress(QHostAddress::Any), false},
        {QStringLiteral("localhost"), QHostAddress(QHostAddress::LocalHost), false},
        {QStringLiteral(" LocalHost "), QHostAddress(QHostAddress::LocalHost), false},
        {QStringLiteral("192.168.1.20"), QHostAddress(QStringLiteral("192.168.1.20")), false},
        {QStringLiteral(" 10.0.0.1 "), QHostAddress(QStringLiteral("10.0.0.1")), false},
        {QStringLiteral("::1"), QHostAddress(QHostAddress::LocalHostIPv6), false},
        {QStringLiteral("192.168.1.300"), QHostAddress(QHostAddress::LocalHost), true},
        {QStringLiteral("my.host.example"), QHostAddress(QHostAddress::LocalHost), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->toStdString() : "(missing)");
        // A fresh directory per case keeps one case's stored value out of the next.
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        if (c.stored)
            store.setValue(QStringLiteral("hub/address"), *c.stored);
        const Settings settings(store);
        // Starting with one sentence shows ReadListenAddress appends to the list rather than
        // replacing it.
        QStringList refused{QStringLiteral("said before")};
        EXPECT_EQ(ReadListenAddress(settings, QStringLiteral("hub"), refused), c.expected);
        // What was said before stays; a refused address adds one sentence after it.
        ASSERT_EQ(refused.size(), c.refused ? 2 : 1);
        EXPECT_EQ(refused.front(), QStringLiteral("said before"));
        if (c.refused) {
            EXPECT_EQ(refused.back(),
                      QStringLiteral("The address \"%1\" in the section \"hub\" is no address; "
                                     "listening on 127.0.0.1 only.")
                          .arg(c.stored->trimmed()));
        }
    }
}

// One list is shared across the calls, so each call's sentences add up. A valid section adds none,
// and a section with no stored address listens on Any without a sentence.
TEST(ListenAddress, EachSectionIsReadOnItsOwn)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    store.setValue(QStringLiteral("hub/address"), QStringLiteral("127.0.0.1"));
    store.setValue(QStringLiteral("zerero/address"), QStringLiteral("nowhere"));
    const Settings settings(store);
    QStringList refused;
    EXPECT_EQ(ReadListenAddress(settings, QStringLiteral("hub"), refused),
              QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(ReadListenAddress(settings, QStringLiteral("zerero"), refused),
              QHostAddress(QHostAddress::LocalHost));
    // Only the bad section added to the list; the earlier valid one left it empty.
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("\"nowhere\" in the section \"zerero\"")))
        << refused[0].toStdString();
    EXPECT_EQ(ReadListenAddress(settings, QStringLiteral("agwpe"), refused), QHostAddress(QHostAddress::Any));
    EXPECT_EQ(refused.size(), 1);
}

} // namespace
} // namespace kepaprs
