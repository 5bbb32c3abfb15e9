/*
 * Checks, case by case, that a stored server address is normalised, split into host and port, and
 * turned into the Connect caption. Each case feeds the normalised text, not the stored one, to
 * SetServerAddress and ServerConnectCaption, so splitting is only checked on normalised input.
 * Empty text or a lone ":" becomes "rotate.aprs2.net:10151", a trailing colon is dropped, and
 * "host:99999" keeps its port in the text while the split gives 10151.
 */
#include "links/serveraddress.h"

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

struct AddressCase {
    const char *stored;
    const char *applied; // after normalising
    const char *host;
    int port;
};

class ServerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressTest, NormalisesAndSplits)
{
    const AddressCase &c = GetParam();
    const QString applied = NormaliseServerAddress(QString::fromLatin1(c.stored));
    EXPECT_EQ(applied, QString::fromLatin1(c.applied));
    const ServerAddress address = SetServerAddress(applied);
    EXPECT_EQ(address.host, QString::fromLatin1(c.host));
    EXPECT_EQ(address.port, c.port);
    // The caption is the fixed prefix with its "&" accelerator, followed by the normalised address
    // exactly as applied.
    EXPECT_EQ(ServerConnectCaption(applied), QStringLiteral("&Connect to server : ") + applied);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAddressTest,
    ::testing::Values(AddressCase{"aprs.example.net", "aprs.example.net", "aprs.example.net", 10151},
                      AddressCase{"aprs.example.net:14580", "aprs.example.net:14580", "aprs.example.net",
                                  14580},
                      AddressCase{"aprs.example.net:", "aprs.example.net", "aprs.example.net", 10151},
                      AddressCase{"", "rotate.aprs2.net:10151", "rotate.aprs2.net", 10151},
                      AddressCase{":", "rotate.aprs2.net:10151", "rotate.aprs2.net", 10151},
                      // A port that is not a number falls back to the default instead of failing.
                      AddressCase{"host:abc", "host:abc", "host", 10151},
                      AddressCase{"host:99999", "host:99999", "host", 10151}));

} // namespace
} // namespace kepaprs
