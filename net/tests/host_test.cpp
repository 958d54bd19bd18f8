// Addresses: the settings' ranges, the choice of the local address among the machine's, the
// subnet mask, and resolution without the network.
#include "nettest.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

// A text that does not parse marks the test failed but does not stop it. Starting v at 0 keeps the
// returned value defined even then.
uint32_t A(const char* text)
{
    uint32_t v = 0;
    EXPECT_TRUE(NetParseAddress(text, &v)) << text;
    return v;
}

TEST(HostTest, ParseAndAcceptedRanges)
{
    uint32_t v;
    // Parsing is strict about form as well as value: a trailing blank fails, and so does 0001,
    // though it would be a valid 1.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", "a.b.c.d", "1..2.3", "0001.2.3.4"})
        EXPECT_FALSE(NetParseAddress(bad, &v)) << bad;
    struct Case {
        const char* ranges;
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.0/8", "127.0.0.1", true},      {"127.0.0.0/8", "127.255.3.4", true},
        {"127.0.0.0/8", "128.0.0.1", false},     {"127.0.0.0/8", "10.0.0.1", false},
        {"127.0.0.1/32", "127.0.0.2", false},    {"10.0.0.0/8, 127.0.0.2/31", "127.0.0.3", true},
        {"10.0.0.0/8 192.168.1.0/24", "192.168.1.77", true}, {"0.0.0.0/0", "8.8.8.8", true},
        {"", "127.0.0.1", false},                {"127.0.0.1/33", "127.0.0.1", false},
        {"127.0.0.1/x", "127.0.0.1", false},     {"junk, 127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", true},
    };
    for (const Case& c : cases) {
        NetworkSettings s;
        NetCopyText(s.acceptedPeers, (int)sizeof s.acceptedPeers, c.ranges);
        EXPECT_EQ(NetPeerAccepted(s, A(c.address)), c.accepted) << c.ranges << " " << c.address;
    }
    NetworkSettings defaults;
    EXPECT_EQ(defaults.enabled, 0);
    EXPECT_STREQ(defaults.localAddress, "127.0.0.1");
    EXPECT_STREQ(defaults.announceTarget, "");
    EXPECT_EQ(defaults.tcpPort, 1111);
    EXPECT_EQ(defaults.udpPort, 6666);
}

TEST(HostTest, ChoiceOfTheLocalAddressAndMask)
{
    struct Case {
        std::vector<const char*> addresses;
        const char* chosen;
        const char* mask;
    };
    const Case cases[] = {
        {{"10.0.0.1", "192.168.1.5", "192.168.2.6"}, "192.168.2.6", "255.255.255.0"},
        {{"172.16.0.1", "10.0.0.2"}, "172.16.0.1", "255.255.0.0"},
        {{"172.16.0.1", "223.1.1.1"}, "223.1.1.1", "255.255.255.0"},
        {{"10.0.0.1", "128.1.1.1"}, "", "255.255.255.255"},
        {{"1.1.1.1", "2.2.2.2", "3.3.3.3", "4.4.4.4", "192.168.0.1"}, "", "255.255.255.255"},  // first four only
        {{}, "", "255.255.255.255"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> v;
        for (const char* a : c.addresses) v.push_back(A(a));
        char out[64];
        // For the empty list the count is 0 and data() may be null.
        ChooseHostAddress(v.data(), (int)v.size(), out, sizeof out);
        EXPECT_STREQ(out, c.chosen);
        // GetSubNetMask takes no argument and works from this shared text, so it must be set
        // before each check.
        NetCopyText(str_hostipname, (int)sizeof str_hostipname, out);
        EXPECT_STREQ(GetSubNetMask(), c.mask);
    }
    // The table never yields a chosen 10.x address, so its mask is checked by setting the text
    // directly.
    NetCopyText(str_hostipname, (int)sizeof str_hostipname, "10.1.1.1");
    EXPECT_STREQ(GetSubNetMask(), "255.0.0.0");

    NetworkSettings s = PlayerSettings(3, 1111);
    EXPECT_STREQ(GetHostIP(s), "127.0.0.3");
    // This result stays behind as the text the localhost check below expects.
    EXPECT_STREQ(IP("127.0.0.9"), "127.0.0.9");
    // Names are not looked up while networking is off: the text stays as it was.
    EXPECT_STREQ(IP("localhost"), "127.0.0.9");
    sockaddr_in a;
    EXPECT_FALSE(ResolveHost2("localhost", 1, &a));
    Connexion c;
    // This address has the same bits as INADDR_NONE; ResolveHost refuses it, ResolveHost2 takes
    // it.
    EXPECT_FALSE(ResolveHost("255.255.255.255", 1, &c));
    EXPECT_TRUE(ResolveHost2("255.255.255.255", 1, &a));
}

}  // namespace
