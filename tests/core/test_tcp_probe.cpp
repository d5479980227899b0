// The connection test of the office server against sockets on the loopback interface.
#include "core/data/Profiles.h"
#include "core/platform/Errors.h"
#include "core/platform/TcpProbe.h"
#include "support/LoopbackPort.h"

#include <gtest/gtest.h>
#include <string>

using testing_support::LoopbackPort;

// TestConnection answers true or false, while probeTcp throws platform::Error on failure. An empty
// host fails even against a listening port, and "localhost" reaches the same listener as
// 127.0.0.1.
TEST(ConnectionTest, SucceedsOnlyWhereAServerListens)
{
    LoopbackPort open(true);
    LoopbackPort closed(false); // bound but not listening: the connection is refused
    EXPECT_TRUE(TestConnection("127.0.0.1", open.text()));
    EXPECT_TRUE(TestConnection("localhost", open.text()));
    EXPECT_FALSE(TestConnection("127.0.0.1", closed.text()));
    EXPECT_FALSE(TestConnection("", open.text()));
    EXPECT_NO_THROW(platform::probeTcp("127.0.0.1", open.port(), 100, 100));
    EXPECT_THROW(platform::probeTcp("127.0.0.1", closed.port(), 100, 100), platform::Error);
}

// portFromText accepts plain decimal digits from 1 to 65535, and leading zeros are allowed
// ("08096" gives 8096). Signs, spaces, hex, fractions and overflowing text throw ConversionError,
// and TestConnection reports false for the same text instead of throwing.
TEST(ConnectionTest, PortMustBeAWholeNumberFrom1To65535)
{
    EXPECT_EQ(platform::portFromText("1"), 1);
    EXPECT_EQ(platform::portFromText("08096"), 8096);
    EXPECT_EQ(platform::portFromText("65535"), 65535);
    LoopbackPort open(true);
    for (const std::string bad :
         {"", "0", "65536", "99999999999", "-1", "+80", " 80", "80 ", "8o", "0x50", "80.0"}) {
        SCOPED_TRACE("'" + bad + "'");
        EXPECT_THROW(platform::portFromText(bad), platform::ConversionError);
        EXPECT_FALSE(TestConnection("127.0.0.1", bad));
    }
    // probeTcp checks the numeric range itself, so 0 and 65536 fail with platform::Error.
    EXPECT_THROW(platform::probeTcp("127.0.0.1", 0, 100, 100), platform::Error);
    EXPECT_THROW(platform::probeTcp("127.0.0.1", 65536, 100, 100), platform::Error);
}

// With short timeouts the probe must end in Error for an address that never answers, instead of
// waiting for the system's own connect timeout.
TEST(ConnectionTest, UnreachableAddressFailsWithinTheConnectTimeout)
{
    // 192.0.2.0/24 is reserved for documentation and is not routed.
    EXPECT_THROW(platform::probeTcp("192.0.2.1", 8096, 50, 50), platform::Error);
}
