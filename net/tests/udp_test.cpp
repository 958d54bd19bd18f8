// Discovery on loopback: the announcer's target is 127.0.0.1 and the listener binds 127.0.0.1,
// both on a free port; raw datagrams from other 127.x addresses probe the listener's limits.
#include "nettest.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

class UdpTest : public ::testing::Test {
protected:
    int port = 0;

    void SetUp() override
    {
        port = FreePort();
        ASSERT_NE(port, 0);
        for (UDP* u : {&Broadcasting, &BroadcastClient}) {
            u->Reset();
            u->settings = PlayerSettings(1, port);
            NetCopyText(u->settings.announceTarget, (int)sizeof u->settings.announceTarget, "127.0.0.1");
            u->port = (int16_t)port;
        }
    }

    void TearDown() override
    {
        Broadcasting.Free();
        BroadcastClient.Free();
    }

    std::vector<std::string> Table(bool names)
    {
        char out[UDP_MAX_ANNOUNCERS * 16];
        const int n = names ? BroadcastClient.ListNames(out, UDP_MAX_ANNOUNCERS) : BroadcastClient.List(out, UDP_MAX_ANNOUNCERS);
        std::vector<std::string> v;
        for (int i = 0; i < n; i++) v.emplace_back(out + 16 * i, strnlen(out + 16 * i, 16));
        return v;
    }

    void SendRaw(const std::string& from, const std::vector<unsigned char>& datagram)
    {
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &a.sin_addr);
        ASSERT_EQ(bind(s, (sockaddr*)&a, sizeof a), 0) << from;
        a.sin_port = htons((uint16_t)port);
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        sendto(s, datagram.data(), datagram.size(), 0, (sockaddr*)&a, sizeof a);
        close(s);
    }
};

// An announcer heard many times is listed once, with the name first heard; Ok gives its address.
TEST_F(UdpTest, AnnouncerListedOnceWithItsFirstName)
{
    ASSERT_TRUE(BroadcastClient.Init("LISTEN"));
    Broadcasting.SetName("Alpha");
    ASSERT_TRUE(Broadcasting.Init("INIT"));
    EXPECT_EQ(Broadcasting.extraLength, 16);
    ASSERT_TRUE(WaitUntil([&] { return BroadcastClient.datagrams >= 3; }));
    Broadcasting.SetName("Beta");
    ASSERT_TRUE(Broadcasting.Init("INIT"));
    const int seen = BroadcastClient.datagrams;
    ASSERT_TRUE(WaitUntil([&] { return BroadcastClient.datagrams >= seen + 3; }));
    EXPECT_EQ(Table(false), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(Table(true), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(BroadcastClient.Ok(), "127.0.0.1");
    BroadcastClient.Free();
    EXPECT_FALSE(BroadcastClient.thread.joinable());
    EXPECT_FALSE(BroadcastClient.active);
}

// Kind 12 (the default name) records the listener's own name.
TEST_F(UdpTest, DefaultNameRecordsTheListenersName)
{
    BroadcastClient.SetName("Listener");
    ASSERT_TRUE(BroadcastClient.Init("LISTEN"));
    ASSERT_TRUE(Broadcasting.Init("INIT"));
    EXPECT_EQ(Broadcasting.extraLength, 0);
    ASSERT_TRUE(WaitUntil([&] { return BroadcastClient.nbList() == 1; }));
    EXPECT_EQ(Table(true), std::vector<std::string>{"Listener"});
}

TEST_F(UdpTest, DatagramLimits)
{
    BroadcastClient.settings.acceptedPeers[0] = 0;
    NetCopyText(BroadcastClient.settings.acceptedPeers, 256, "127.0.0.0/16");
    ASSERT_TRUE(BroadcastClient.Init("LISTEN"));
    SendRaw("127.0.0.2", {13, 'a'});                      // under 4 bytes: ignored
    SendRaw("127.0.0.3", {99, 'x', 'y', 0});              // unknown kind: ignored
    SendRaw("127.1.0.4", {13, 'o', 'u', 't', 0});         // not an accepted peer: ignored
    std::vector<unsigned char> longName(30, 'N');         // no terminator in 30 bytes
    longName[0] = 13;
    SendRaw("127.0.0.5", longName);
    SendRaw("127.0.0.6", {13, 'a', 'b', 'c'});            // four bytes: the name ends with them
    ASSERT_TRUE(WaitUntil([&] { return BroadcastClient.nbList() == 2; }));
    EXPECT_EQ(Table(false), (std::vector<std::string>{"127.0.0.5", "127.0.0.6"}));
    EXPECT_EQ(Table(true), (std::vector<std::string>{std::string(15, 'N'), "abc"}));
    // The first 256 announcers are kept. Sent in batches, each taken before the next, so the
    // socket's buffer never overflows.
    const int base = BroadcastClient.datagrams;
    for (int i = 0; i < 260; i++) {
        SendRaw("127.0." + std::to_string(1 + i / 200) + "." + std::to_string(1 + i % 200), {12, 0, 0, 0});
        if (i % 20 == 19 || i == 259) {
            ASSERT_TRUE(WaitUntil([&] { return BroadcastClient.datagrams >= base + i + 1; }));
        }
    }
    EXPECT_EQ(BroadcastClient.nbList(), UDP_MAX_ANNOUNCERS);
    const std::vector<std::string> t = Table(false);
    EXPECT_EQ(t[0], "127.0.0.5");
    EXPECT_EQ(t[255], "127.0.2.54");
}

TEST_F(UdpTest, StartsAndStops)
{
    ASSERT_TRUE(BroadcastClient.Init("LISTEN"));
    EXPECT_EQ(BroadcastClient.mode, 0);
    // Announcing on a started listener stops the listener first.
    ASSERT_TRUE(BroadcastClient.Init("INIT"));
    EXPECT_EQ(BroadcastClient.mode, 1);
    EXPECT_EQ(BroadcastClient.listenSocket, 0);
    BroadcastClient.Free();
    // Nobody announcing: nothing heard after 400 ms.
    ASSERT_TRUE(BroadcastClient.Init("LISTEN"));
    EXPECT_EQ(BroadcastClient.Ok(), "");
    BroadcastClient.Free();

    Broadcasting.settings.announceTarget[0] = 0;
    EXPECT_FALSE(Broadcasting.Init("INIT"));
    EXPECT_EQ(UDP_Error.load(), 8);
    Broadcasting.settings.enabled = 0;
    EXPECT_FALSE(Broadcasting.Init("LISTEN"));
    EXPECT_EQ(UDP_Error.load(), 8);
    EXPECT_FALSE(Broadcasting.active);
    // A port already bound: the listener reports 7 and stays stopped.
    ASSERT_TRUE(BroadcastClient.Init("LISTEN"));
    Broadcasting.settings.enabled = 1;
    EXPECT_FALSE(Broadcasting.Init("LISTEN"));
    EXPECT_EQ(UDP_Error.load(), 7);
    EXPECT_FALSE(Broadcasting.thread.joinable());
}

}  // namespace
