// Frames over a socket pair, driven step by step without the connection thread: what a link
// reads from its stream (keep-alives, split frames, bad lengths, closed peers), what it writes,
// how the session treats packets that are short, out of range or from the wrong side, and how a
// thread waits for a queue another holds.
#include "nettest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace nettest;

namespace {

using Bytes = std::vector<unsigned char>;

unsigned char PayloadByte(int i, int len) { return (unsigned char)((i * 7 + len) & 255); }

Bytes Frame(int len, int type, const char* tag = "TAG", int payloadLen = -1)
{
    if (payloadLen < 0) payloadLen = len;
    Bytes payload((size_t)payloadLen);
    for (int i = 0; i < payloadLen; i++) payload[(size_t)i] = PayloadByte(i, len);
    return WireFrame(len, type, tag, payload.data(), payload.size());
}

Bytes KeepAlive() { return {0x66, 0xFD}; }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A session with link 0 on one end of a socket pair; the test holds the other end.
struct PairSession {
    std::unique_ptr<TCP> t = std::make_unique<TCP>();
    int peer = -1;

    explicit PairSession(int role = 1)
    {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        t->role = role;
        t->InitLink(0, sv[0], sockaddr_in{}, "pair", 64);
        t->links[0].peerNumber = role == 1 ? 1 : 0;
        t->links[0].ownNumber = role == 1 ? 0 : 1;
        t->linkCount = 1;
        t->playerCount = 2;
        t->connected = 1;
        peer = sv[1];
    }
    ~PairSession()
    {
        if (peer >= 0) close(peer);
    }

    void Write(const Bytes& b) { ASSERT_EQ(send(peer, b.data(), b.size(), MSG_NOSIGNAL), (ssize_t)b.size()); }
    void Poll(int n = 3)
    {
        for (int i = 0; i < n; i++) t->GetPaquet(0);
    }
    std::vector<PAQUET*> Received()
    {
        std::vector<PAQUET*> v;
        for (PAQUET* p = t->recvQueue.first; p; p = p->next) v.push_back(p);
        return v;
    }
    // Reads what the session wrote, without the keep-alives between frames.
    Bytes Written()
    {
        Bytes all;
        unsigned char b[4096];
        ssize_t r;
        while ((r = recv(peer, b, sizeof b, MSG_DONTWAIT)) > 0) all.insert(all.end(), b, b + r);
        Bytes out;
        size_t i = 0;
        while (i < all.size()) {
            if (i + 1 < all.size() && all[i] == 0x66 && all[i + 1] == 0xFD) {
                i += 2;
                continue;
            }
            const int len = le16_get(&all[i]);
            out.insert(out.end(), all.begin() + (long)i, all.begin() + (long)(i + 12 + (size_t)len));
            i += 12 + (size_t)len;
        }
        return out;
    }
};

TEST(FrameTest, ReadingFromTheStream)
{
    struct Expect {
        int type, len;
    };
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;  // written one by one, the link polled after each
        std::vector<Expect> packets;
        bool fails;      // the link fails once: a local type 4 follows, the socket is closed
        bool peerCloses;
    };
    const Bytes f100 = Frame(100, 19);
    const Bytes f8192 = Frame(8192, 2);
    const Case cases[] = {
        {"empty payload", {Frame(0, 14)}, {{14, 0}}, false, false},
        {"keep-alives between frames", {Cat({KeepAlive(), Frame(3, 19), KeepAlive(), KeepAlive(), Frame(5, 13)})},
         {{19, 3}, {13, 5}}, false, false},
        {"frame in pieces", {Bytes(f100.begin(), f100.begin() + 1), Bytes(f100.begin() + 1, f100.begin() + 7),
                             Bytes(f100.begin() + 7, f100.begin() + 40), Bytes(f100.begin() + 40, f100.end())},
         {{19, 100}}, false, false},
        {"largest payload", {Bytes(f8192.begin(), f8192.begin() + 5000), Bytes(f8192.begin() + 5000, f8192.end())},
         {{2, 8192}}, false, false},
        {"length -1", {Frame(-1, 19, "T", 20)}, {}, true, false},
        {"length 8193", {Frame(8193, 19, "T", 100)}, {}, true, false},
        {"length 32767", {Cat({Frame(4, 13), Frame(32767, 19, "T", 30)})}, {{13, 4}}, true, false},
        {"types outside 1 to 20 are read and dropped",
         {Cat({Frame(4, 0), Frame(4, 21), Frame(2, -5), Frame(0, 32767), Frame(1, 19)})}, {{19, 1}}, false, false},
        {"peer closes after a frame", {Frame(6, 19)}, {{19, 6}}, true, true},
        {"peer closes inside a frame", {Bytes(f100.begin(), f100.begin() + 50)}, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairSession s;
        for (const Bytes& chunk : c.chunks) {
            s.Write(chunk);
            s.Poll();
        }
        if (c.peerCloses) {
            close(s.peer);
            s.peer = -1;
        }
        s.Poll(20);
        std::vector<PAQUET*> got = s.Received();
        const size_t n = c.packets.size();
        ASSERT_EQ(got.size(), n + (c.fails ? 1 : 0));
        for (size_t i = 0; i < n; i++) {
            EXPECT_EQ(got[i]->type, c.packets[i].type);
            ASSERT_EQ(got[i]->length, c.packets[i].len);
            EXPECT_EQ(got[i]->link, 0);
            EXPECT_EQ(std::string(got[i]->tag, strnlen(got[i]->tag, 8)), "TAG");
            for (int k = 0; k < got[i]->length; k++)
                ASSERT_EQ((unsigned char)got[i]->data[k], PayloadByte(k, got[i]->length)) << "byte " << k;
        }
        if (c.fails) {
            EXPECT_EQ(got[n]->type, 4);
            EXPECT_EQ(got[n]->length, 0);
            EXPECT_EQ(s.t->links[0].socket, 0);
            EXPECT_EQ(s.t->links[0].failures, 1);
        } else {
            EXPECT_NE(s.t->links[0].socket, 0);
            EXPECT_EQ(s.t->links[0].filled, 0);
        }
    }
}

TEST(FrameTest, WritingFrames)
{
    PairSession s;
    ASSERT_EQ(s.t->AddDatas(0, 19, "xyz", "ABCDEFGHIJ", 3), 0);
    s.t->AddDatas(0, 14, nullptr, nullptr, 0);
    s.t->AddDatas(3, 19, "lost", nullptr, 4);  // no such link: dropped, the step still ends
    EXPECT_EQ(s.t->AddDatas(0, 19, "x", nullptr, 8193), -1);
    s.t->SendStep();
    EXPECT_TRUE(s.t->Status());
    const Bytes want = {3, 0, 19, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'x', 'y', 'z',
                        0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(s.Written(), want);

    // A link without a socket writes nothing and drops its packets.
    const int fd = s.t->links[0].socket;
    s.t->links[0].socket = 0;
    s.t->AddDatas(0, 19, "xyz", nullptr, 3);
    s.t->SendStep();
    EXPECT_TRUE(s.t->Status());
    s.t->links[0].socket = fd;
    EXPECT_TRUE(s.Written().empty());

    // A write to a closed peer fails the link once.
    close(s.peer);
    s.peer = -1;
    for (int i = 0; i < 3; i++) {
        s.t->AddDatas(0, 19, "xyz", nullptr, 3);
        s.t->SendStep();
    }
    std::vector<PAQUET*> got = s.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->type, 4);
    EXPECT_EQ(s.t->links[0].socket, 0);
}

// A client's lost server becomes a local type 3 on player 1 and a type 5 with player 1's address
// on the others; a client without a number yet loses its session instead.
TEST(FrameTest, LostServerOnAClient)
{
    for (int own : {1, 2, 0}) {
        SCOPED_TRACE(own);
        PairSession s(0);
        s.t->links[0].ownNumber = own;
        s.t->connected = own > 0;
        NetCopyText(s.t->addresses[1], 128, "127.0.0.2");
        close(s.peer);
        s.peer = -1;
        s.Poll();
        std::vector<PAQUET*> got = s.Received();
        if (own == 0) {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(s.t->sessionLost, 1);
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]->type, own == 1 ? 3 : 5);
        EXPECT_STREQ(got[0]->data, "127.0.0.2");
    }
}

// The state of a session that a dropped packet must leave as it was.
std::string Snapshot(TCP& t)
{
    std::string s;
    s += std::to_string(t.playerCount) + "/" + std::to_string(t.linkCount) + "/" + std::to_string(t.role) + "/" +
         std::to_string(t.ownNumber) + "/" + std::to_string(t.allConnected) + "/" + std::to_string(t.connected) + "/" +
         std::to_string(t.eventCount) + "/" + std::to_string(t.sendQueue.count) + "/" + std::to_string(t.sessionLost);
    for (int i = 0; i < 64; i++) s += std::string("|") + t.players[i].name + std::to_string(t.players[i].ready) + t.addresses[i];
    for (int l = 0; l < t.linkCount; l++)
        s += "#" + std::to_string(t.links[l].given) + "," + std::to_string(t.links[l].ownNumber) + "," +
             std::to_string(t.links[l].peerNumber) + "," + std::to_string(t.links[l].socket != 0);
    return s;
}

// Three players seen from the server (links to players 1 and 2) or from player 1 (link 0 to the
// server; in the client-to-client mode link 1 to player 2).
struct TableSession {
    std::unique_ptr<TCP> t = std::make_unique<TCP>();
    int fds[4] = {-1, -1, -1, -1};

    TableSession(int role, int clientLinks)
    {
        t->role = role;
        t->clientLinks = clientLinks;
        t->playerCount = 3;
        t->connected = 1;
        t->allConnected = 1;
        t->ownNumber = role == 1 ? 0 : 1;
        const int links = role == 1 || clientLinks ? 2 : 1;
        for (int l = 0; l < links; l++) {
            int sv[2];
            socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
            fds[2 * l] = sv[1];
            t->InitLink(l, sv[0], sockaddr_in{}, "pair", 64);
            t->links[l].ownNumber = t->ownNumber;
            t->links[l].peerNumber = role == 1 ? l + 1 : (l == 0 ? 0 : 2);
        }
        t->linkCount = links;
        for (int i = 0; i < 3; i++) {
            snprintf(t->players[i].name, sizeof t->players[i].name, "P%d", i);
            t->players[i].ready = 1;
            snprintf(t->addresses[i], sizeof t->addresses[i], "127.0.0.%d", i + 1);
        }
        t->user = 7;
        t->onMessageUser = Collect;
    }
    ~TableSession()
    {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }

    void Deliver(int link, int type, const Bytes& payload, const char* tag = "NAME")
    {
        PAQUET* p = t->recvQueue.InsertLast();
        p->link = (int16_t)link;
        p->type = (int16_t)type;
        p->length = (int16_t)payload.size();
        if (!payload.empty()) memcpy(p->data, payload.data(), payload.size());
        memcpy(p->tag, tag, strnlen(tag, 8));
        t->ReceiveStep();
    }
};

Bytes Ints(std::initializer_list<int32_t> v, size_t size = 0)
{
    Bytes b(std::max(size, v.size() * 4));
    size_t i = 0;
    for (int32_t x : v) le32_put(b.data() + 4 * i++, x);
    return b;
}

Bytes Short(Bytes b) { b.pop_back(); return b; }

TEST(FrameTest, DroppedPackets)
{
    struct Case {
        const char* name;
        int role, clientLinks, link, type;
        Bytes payload;
    };
    const int S = 1, C = 0;
    const Case cases[] = {
        // Payloads shorter than their type reads.
        {"7 short", C, 0, 0, 7, Short(Ints({1, 0}))},
        {"8 short", S, 0, 0, 8, Short(Ints({1}))},
        {"9 short", C, 0, 0, 9, Short(Ints({4}))},
        {"11 short", S, 0, 0, 11, Short(Ints({2}))},
        {"12 short", C, 1, 0, 12, Short(Ints({2}, TCP_PEER_TABLE))},
        {"15 short", S, 0, 0, 15, Short(Ints({1}))},
        {"16 short", C, 0, 0, 16, Short(Ints({2}))},
        {"18 short", S, 0, 0, 18, Short(Ints({2}))},
        {"20 short", C, 0, 0, 20, Short(Ints({2}))},
        // Numbers and counts out of range.
        {"7 number 64", C, 0, 0, 7, Ints({64, 0})},
        {"8 number 64", S, 0, 0, 8, Ints({64})},
        {"9 count 0", C, 0, 0, 9, Ints({0})},
        {"9 count 65", C, 0, 0, 9, Ints({65})},
        {"11 number -2", S, 0, 0, 11, Ints({-2, 1})},
        {"11 for a player no link carries", S, 0, 0, 11, Ints({5, 1})},
        {"12 count 0", C, 1, 0, 12, Ints({0}, TCP_PEER_TABLE)},
        {"12 count 65", C, 1, 0, 12, Ints({65}, TCP_PEER_TABLE)},
        {"15 number -1", S, 0, 0, 15, Ints({-1})},
        {"16 number 70", C, 0, 0, 16, Ints({70})},
        {"18 number 99", S, 0, 0, 18, Ints({99, 1})},
        {"20 number 64", C, 0, 0, 20, Ints({64, 0x41})},
        // A client speaking for another player.
        {"8 for another", S, 0, 0, 8, Ints({2})},
        {"15 for another", S, 0, 1, 15, Ints({1})},
        {"8 from a peer client for another", C, 1, 1, 8, Ints({0})},
        // Server packets from a peer link, or on a server.
        {"3 from a peer", C, 1, 1, 3, Bytes{'1', '2', '7', '.', '0', '.', '0', '.', '3', 0}},
        {"5 from a peer", C, 1, 1, 5, Bytes{'1', '2', '7', '.', '0', '.', '0', '.', '3', 0}},
        {"9 from a peer", C, 1, 1, 9, Ints({5})},
        {"14 from a peer", C, 1, 1, 14, Bytes{}},
        {"16 from a peer", C, 1, 1, 16, Ints({0})},
        {"20 from a peer", C, 1, 1, 20, Ints({1, 0x41})},
        {"19 from a peer", C, 1, 1, 19, Bytes{1, 2, 3}},
        {"3 on a server", S, 0, 0, 3, Bytes{'x', 0}},
        {"5 on a server", S, 0, 0, 5, Bytes{'x', 0}},
        {"9 on a server", S, 0, 0, 9, Ints({9})},
        {"12 on a server", S, 1, 0, 12, Ints({2}, TCP_PEER_TABLE)},
        {"14 on a server", S, 0, 0, 14, Bytes{}},
        {"16 on a server", S, 0, 0, 16, Ints({1})},
        {"20 on a server", S, 0, 0, 20, Ints({1, 0x41})},
        {"7 on a server", S, 0, 0, 7, Ints({5, 1})},
        // Client requests on a client.
        {"1 on a client", C, 0, 0, 1, Bytes{'x', 0}},
        {"10 on a client", C, 0, 0, 10, Bytes{}},
        {"11 on a client", C, 0, 0, 11, Ints({0, 1})},
        {"17 on a client", C, 0, 0, 17, Bytes{}},
        {"18 on a client", C, 0, 0, 18, Ints({0, 1})},
        // Greetings on links that greeted already.
        {"1 again", S, 0, 0, 1, Bytes{'x', 0}},
        {"6 on a made link", C, 0, 0, 6, Ints({-1, 2})},
        // Data without a payload never reaches the callbacks.
        {"13 of size 0", C, 0, 0, 13, Bytes{}},
        {"18 with nothing after the number", S, 0, 0, 18, Ints({2})},
        // A peer table only means something in the client-to-client mode.
        {"12 in the normal mode", C, 0, 0, 12, Ints({2}, TCP_PEER_TABLE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collected().Clear();
        TableSession s(c.role, c.clientLinks);
        const std::string before = Snapshot(*s.t);
        s.Deliver(c.link, c.type, c.payload);
        EXPECT_EQ(Snapshot(*s.t), before);
        EXPECT_EQ(Collected().Size(), 0u);
        EXPECT_TRUE(s.t->StatusRecv());
    }
}

TEST(FrameTest, AppliedPackets)
{
    {
        TableSession s(1, 0);
        s.Deliver(0, 8, Ints({1}), "NEWNAME12");  // a name in the tag is cut to its 8 bytes
        EXPECT_EQ(s.t->GetPlayerName(1), "NEWNAME1");
        EXPECT_EQ(s.t->sendQueue.count, 1);  // relayed to player 2
    }
    {
        TableSession s(0, 0);
        Bytes b = Ints({2});
        for (int i = 0; i < 200; i++) b.push_back('a');
        b.push_back(0);
        s.Deliver(0, 20, b);
        EXPECT_EQ(s.t->GetIPString(2), std::string(127, 'a'));  // texts are bounded
        s.Deliver(0, 9, Ints({3}));
        EXPECT_TRUE(s.t->allConnected);  // no newcomer: still complete
        s.Deliver(0, 9, Ints({4}));
        EXPECT_EQ(s.t->playerCount, 4);
        EXPECT_FALSE(s.t->allConnected);
        s.Deliver(0, 20, Ints({3}));  // an address without its text: empty
        EXPECT_EQ(s.t->GetIPString(3), "");
    }
    {
        // A client numbered 2 learns that player 1 left: the entries above it move down and so
        // does its own number.
        TableSession s(0, 0);
        s.t->links[0].ownNumber = s.t->links[0].given = 2;
        s.t->ownNumber = 2;
        s.Deliver(0, 16, Ints({1}));
        EXPECT_EQ(s.t->GetNumber(), 1);
        EXPECT_EQ(s.t->GetPlayerName(1), "P2");
    }
}

// The addresses that packets 5 and 12 name are connected to only when they are accepted peers: a
// server cannot send its clients elsewhere. A short link greeting leaves the link ungreeted.
TEST(FrameTest, PacketsNameOnlyAcceptedPeers)
{
    const int port = FreePort();
    ASSERT_NE(port, 0);
    {
        TableSession s(0, 0);
        s.t->settings = PlayerSettings(2, port);
        s.t->port = port;
        const std::string away = "10.9.8.7";
        s.Deliver(0, 5, Bytes(away.c_str(), away.c_str() + away.size() + 1));
        EXPECT_EQ(s.t->linkCount, 0);
        EXPECT_EQ(s.t->sessionLost, 1);
        EXPECT_EQ(TCP_Error.load(), 2);
    }
    {
        TableSession s(0, 1);
        s.t->settings = PlayerSettings(2, port);
        s.t->port = port;
        Bytes table = Ints({3}, TCP_PEER_TABLE);
        memcpy(table.data() + 4, "10.9.8.7", 9);
        memcpy(table.data() + 20, "8.8.8.8", 8);
        le32_put(table.data() + 1028, 1);
        le32_put(table.data() + 1032, 2);
        const int before = s.t->linkCount;
        s.Deliver(0, 12, table);
        EXPECT_EQ(s.t->linkCount, before);
        EXPECT_EQ(s.t->sendQueue.count, 0);
    }
    {
        // A server after a migration waits for player 2: its moved client greets it.
        TableSession s(1, 0);
        s.t->links[1].greeted = false;
        s.t->links[1].peerNumber = -1;
        s.t->links[1].greetDeadline = NetNowMs() + 60000;
        s.t->movedNumbers = 1ull << 2;
        s.t->migrationDeadline = NetNowMs() + 60000;
        s.Deliver(1, 6, Short(Ints({-1, 2})));
        EXPECT_FALSE(s.t->links[1].greeted);
        EXPECT_EQ(s.t->sendQueue.count, 0);
        s.Deliver(1, 6, Ints({-1, 2}));
        EXPECT_TRUE(s.t->links[1].greeted);
        EXPECT_EQ(s.t->links[1].peerNumber, 2);
        EXPECT_EQ(s.t->movedNumbers, 0u);
        ASSERT_EQ(s.t->sendQueue.count, 1);  // the number assignment answers
        EXPECT_EQ(s.t->sendQueue.first->type, 7);
    }
}

// Who may greet with type 6 (n: the number the sender gives this player, -1 its own; b the
// sender's): a server only a moved client it waits for, during the migration, that gives it its
// own number; nobody a greeting that claims its own number or the number of another link. A
// refused greeting closes its link and changes no player.
TEST(FrameTest, LinkGreetingsThatAreRefused)
{
    struct Case {
        int role, clientLinks;
        uint64_t moved;
        int64_t window;
        int32_t n, b;
        bool taken;
    } cases[] = {
        {1, 0, 0, 0, -1, 2, false},                  // a server outside a migration
        {1, 0, 0, 0, 0, 0, false},                   // ... and the server's own number
        {1, 0, 1ull << 2, 60000, -1, 2, true},       // the moved player 2, expected
        {1, 0, 1ull << 2, 60000, -1, 1, false},      // player 1 is another link's
        {1, 0, 1ull << 2, 60000, -1, 0, false},      // the server's own number
        {1, 0, 1ull << 2, 60000, -1, 3, false},      // a number it does not wait for
        {1, 0, 1ull << 2, -1, -1, 2, false},         // after the migration's deadline
        {1, 0, 1ull << 2, 60000, 1, 2, false},       // it gives the server another number
        {1, 1, 0, 0, -1, 3, false},                  // client-to-client server: never
        {0, 1, 0, 0, 1, 3, true},                    // a new client greets a client by its number
        {0, 1, 0, 0, -1, 3, true},
        {0, 1, 0, 0, 2, 3, true},                    // the client may not know its number yet
        {0, 1, 0, 0, 1, 1, false},                   // claiming the client's own number
        {0, 1, 0, 0, 1, 0, false},                   // the server's, which link 0 carries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("role " + std::to_string(c.role) + " mode " + std::to_string(c.clientLinks) + " greeting " +
                     std::to_string(c.n) + ", " + std::to_string(c.b));
        TableSession s(c.role, c.clientLinks);
        if (c.role == 1) {  // player 2 has no link: the server waits for it, or nobody has it
            close(s.t->links[1].socket);
            s.t->linkCount = 1;
        }
        const int L = s.t->linkCount;
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        s.t->InitLink(L, sv[0], sockaddr_in{}, "new", 64);
        s.t->links[L].greeted = false;
        s.t->links[L].greetDeadline = NetNowMs() + 60000;
        s.t->linkCount = L + 1;
        s.t->movedNumbers = c.moved;
        s.t->migrationDeadline = NetNowMs() + c.window;
        s.Deliver(L, 6, Ints({c.n, c.b}));
        if (c.taken) {
            EXPECT_EQ(s.t->linkCount, L + 1);
            EXPECT_TRUE(s.t->links[L].greeted);
            EXPECT_EQ(s.t->links[L].peerNumber, c.b);
        } else {
            EXPECT_EQ(s.t->linkCount, L);
            EXPECT_EQ(s.t->sendQueue.count, 0);
        }
        EXPECT_EQ(s.t->playerCount, 3);
        for (int i = 0; i < 3; i++) EXPECT_EQ(s.t->GetPlayerName(i), "P" + std::to_string(i));
        close(sv[1]);
    }
}

// Data on the server: a relay goes once to each other link, a type 18 that excludes the server
// is relayed but not delivered there, and packets no callback consumes wait, each turn moving the
// head to the tail.
bool Refuse(RecvData*, int) { return false; }

TEST(FrameTest, DataHandling)
{
    {
        TableSession s(1, 0);
        s.Deliver(0, 18, Ints({0, 0x55}));
        EXPECT_EQ(Collected().Size(), 0u);
        ASSERT_EQ(s.t->sendQueue.count, 1);
        EXPECT_EQ(s.t->sendQueue.first->link, 1);
        EXPECT_EQ(s.t->sendQueue.first->type, 19);
        EXPECT_EQ(s.t->sendQueue.first->length, 4);
        s.t->sendQueue.Free();
        s.Deliver(0, 18, Ints({2, 0x55}));  // excludes player 2: nothing relayed, delivered here
        EXPECT_EQ(s.t->sendQueue.count, 0);
        ASSERT_EQ(Collected().Size(), 1u);
        EXPECT_EQ(Collected().Copy()[0].from, 1);
        EXPECT_EQ(Collected().Copy()[0].data.size(), 4u);
    }
    {
        Collected().Clear();
        TableSession s(1, 0);
        s.t->onMessageUser = Refuse;
        PAQUET* a = s.t->recvQueue.InsertLast();
        a->type = 2;
        a->length = 1;
        a->data[0] = 'a';
        PAQUET* b = s.t->recvQueue.InsertLast();
        b->type = 2;
        b->length = 1;
        b->data[0] = 'b';
        b->link = 1;
        s.t->ReceiveStep();
        EXPECT_EQ(s.t->recvQueue.first, b);
        EXPECT_EQ(s.t->recvQueue.last, a);
        s.t->ReceiveStep();
        EXPECT_EQ(s.t->recvQueue.first, a);
        EXPECT_EQ(s.t->sendQueue.count, 2);  // each relayed once, however often it comes round
        s.t->onMessageUser = Collect;
        s.t->ReceiveStep();
        EXPECT_TRUE(s.t->StatusRecv());
        EXPECT_EQ(s.t->sendQueue.count, 2);
        EXPECT_EQ(Collected().Size(), 2u);
    }
}

TEST(FrameTest, EventsPastSixtyFourAreDropped)
{
    TableSession s(1, 0);
    for (int i = 0; i < 70; i++) {
        // Each lost player's link comes back for the next round.
        s.t->links[0].peerNumber = 1;
        s.t->playerCount = 3;
        s.Deliver(0, 4, Bytes{});
        int fd[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd);
        s.t->InitLink(s.t->linkCount, fd[0], sockaddr_in{}, "pair", 64);
        s.t->linkCount = s.t->linkCount + 1;
        close(fd[1]);
        s.t->links[0].peerNumber = 1;
        s.t->links[1].peerNumber = 2;
    }
    EXPECT_EQ(s.t->eventCount, 64);
    EXPECT_EQ(s.t->TakeEvent(), 1);
    EXPECT_EQ(s.t->eventCount, 63);
}

}  // namespace

// Data that the script does not consume stays within the receive queue's bounds: past a link's
// bound its oldest data packets go (the drop is logged) and the newest stay; past the total bound
// the link holding the most loses its oldest; a leave that follows is never dropped, and once
// handled it takes the link's packets with it.
TEST(FrameTest, ReceiveQueueBounds)
{
    PairSession s(1);
    s.t->onMessageUser = [](RecvData*, int) { return false; };
    const int n = TCP_RECV_LINK_PACKETS + 100;
    Bytes payload(8192, 0x33);
    for (int k = 0; k < n; k++) {
        le32_put(payload.data(), k);
        s.Write(WireFrame(8192, 2, "D", payload.data(), payload.size()));
        s.Poll(1);
    }
    ASSERT_EQ(s.t->recvQueue.count.load(), TCP_RECV_LINK_PACKETS);
    int expect = n - TCP_RECV_LINK_PACKETS;
    for (PAQUET* p : s.Received()) EXPECT_EQ(le32_get((const unsigned char*)p->data), expect++);
    EXPECT_EQ(s.t->links[0].dropped, 100);
    s.Write(WireFrame(0, 4, nullptr, nullptr, 0));
    s.Poll(1);
    EXPECT_EQ(s.t->recvQueue.count.load(), TCP_RECV_LINK_PACKETS);
    EXPECT_EQ(s.Received().back()->type, 4);
    for (int turn = 0; turn < 2 * TCP_RECV_LINK_PACKETS && s.t->linkCount > 0; turn++) s.t->ReceiveStep();
    EXPECT_EQ(s.t->linkCount, 0);
    EXPECT_EQ(s.t->playerCount, 1);
    EXPECT_EQ(s.t->recvQueue.count.load(), 0);
    std::ifstream log("TCP_LOG.TXT");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("receive queue full"), std::string::npos);

    // Five links of 250 packets each: 1,250 packets, cut to the total bound.
    PairSession m(1);
    m.t->onMessageUser = [](RecvData*, int) { return false; };
    std::vector<int> peers = {m.peer};
    for (int l = 1; l < 5; l++) {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        m.t->InitLink(l, sv[0], sockaddr_in{}, "pair", 64);
        m.t->links[l].peerNumber = l + 1;
        peers.push_back(sv[1]);
    }
    m.t->linkCount = 5;
    m.t->playerCount = 6;
    for (int k = 0; k < 250; k++)
        for (int l = 0; l < 5; l++) {
            le32_put(payload.data(), k);
            const Bytes f = WireFrame(8192, 2, "D", payload.data(), payload.size());
            ASSERT_EQ(send(peers[(size_t)l], f.data(), f.size(), MSG_NOSIGNAL), (ssize_t)f.size());
            m.t->GetPaquet(l);
        }
    EXPECT_EQ(m.t->recvQueue.count.load(), TCP_RECV_TOTAL_PACKETS);
    int perLink[5] = {};
    for (PAQUET* p = m.t->recvQueue.first; p; p = p->next) perLink[p->link]++;
    for (int l = 0; l < 5; l++) EXPECT_GE(perLink[l], TCP_RECV_TOTAL_PACKETS / 5 - 1) << l;
    for (size_t l = 1; l < peers.size(); l++) close(peers[l]);
}

// A queue's busy flag held by one thread (the connection thread in a long send): another thread
// that claims it waits asleep, not spinning, and passes once it is released.
// The queues' flags are taken in one order, the receive queue's first, by every thread: a thread
// holding it (a callback on the connection thread) may queue a packet while the send step is
// running into a failed write, which it notices only once it has let go of the send queue.
TEST(FrameTest, AFailedWriteHoldsNoQueueWhileItIsNoticed)
{
    PairSession s;
    close(s.peer);
    s.peer = -1;
    s.t->AddDatas(0, 19, "xyz", nullptr, 3);
    s.t->recvBusy.claim();
    std::atomic<pid_t> sender{0};
    std::atomic<bool> stepDone{false}, queued{false};
    std::thread step([&] {
        sender.store(ThreadId());
        s.t->SendStep();
        stepDone.store(true);
    });
    ASSERT_TRUE(WaitUntil([&] { return sender.load() != 0; }));
    EXPECT_TRUE(WaitsAsleep(sender.load()));  // waiting for the receive queue, to notice the link
    std::thread other([&] {
        s.t->AddDatas(0, 19, "abc", nullptr, 3);
        queued.store(true);
    });
    const bool couldQueue = WaitUntil([&] { return queued.load(); });
    EXPECT_FALSE(stepDone.load());
    s.t->recvBusy.release();
    other.join();
    step.join();
    EXPECT_TRUE(couldQueue);
    std::vector<PAQUET*> got = s.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->type, 4);
    EXPECT_EQ(s.t->links[0].socket, 0);
    EXPECT_EQ(s.t->links[0].failures, 1);
}

TEST(FrameTest, AClaimantOfABusyQueueSleeps)
{
    BusyFlag queue;
    std::atomic<pid_t> waiter{0};
    std::atomic<bool> passed{false};
    queue.claim();
    std::thread other([&] {
        waiter.store(ThreadId());
        queue.claim();
        passed.store(true);
        queue.release();
    });
    ASSERT_TRUE(WaitUntil([&] { return waiter.load() != 0; }));
    const bool asleep = WaitsAsleep(waiter.load());
    EXPECT_FALSE(passed.load());
    queue.release();
    other.join();
    EXPECT_TRUE(asleep);
    EXPECT_TRUE(passed.load());
}

// A peer repeating what the session never takes from it, or packets it drops, does not grow the
// log with what it sends: the first line of each kind on the link and every thousandth are
// written, with the count; another link's first line is still written.
TEST(FrameTest, RepeatedLinesAreLoggedByThousands)
{
    auto lines = [](const std::string& with) {
        std::ifstream log("TCP_LOG.TXT");
        std::string line;
        std::vector<std::string> found;
        while (std::getline(log, line))
            if (line.find(with) != std::string::npos) found.push_back(line);
        return found;
    };
    std::remove("TCP_LOG.TXT");  // this test's folder keeps it from an earlier run
    PairSession s(1);
    free(s.t->links[0].name);
    s.t->links[0].name = strdup("repeater");
    const Bytes count9 = WireFrame(4, 9, nullptr, Ints({2}).data(), 4);      // a server's packet, from a client
    const Bytes short15 = WireFrame(2, 15, nullptr, Ints({1}).data(), 2);    // shorter than it reads
    for (int k = 0; k < 2500; k++) {
        s.Write(count9);
        s.Write(short15);
        s.Poll(2);
        s.t->ReceiveStep();
    }
    const std::string kind = "packet dropped: not taken from this link in this role <repeater, ";
    EXPECT_EQ(lines(kind), (std::vector<std::string>{kind + "1 time>", kind + "1000 times>", kind + "2000 times>"}));
    const std::string other = "packet dropped: payload shorter than its type reads <15, repeater, ";
    EXPECT_EQ(lines(other), (std::vector<std::string>{other + "1 time>", other + "1000 times>", other + "2000 times>"}));
    PairSession second(1);
    free(second.t->links[0].name);
    second.t->links[0].name = strdup("second");
    second.Write(count9);
    second.Poll(1);
    second.t->ReceiveStep();
    EXPECT_EQ(lines("not taken from this link in this role <second, 1 time>").size(), 1u);
}
