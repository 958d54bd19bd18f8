// Loopback sessions: a server and three clients, each on its own 127.0.0.N and all on one free
// port, in the normal and the client-to-client mode: the handshake, the data senders, a client
// leaving, the server leaving (Migration) or vanishing (its sockets close), the limits on who
// may connect, and hostile peers (greetings that claim numbers, renames, floods, random frames,
// closes) that must leave exactly the honest players behind.
#include "cmake/test_paths.h"
#include "nettest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

using namespace nettest;

namespace {

class SessionTest : public ::testing::Test {
protected:
    int port = 0;
    std::vector<std::unique_ptr<TCP>> p;  // p[i] plays on 127.0.0.(i + 1); p[0] opens as server
    int sendTimeoutMs = 10000;            // of the players made from now on

    void SetUp() override
    {
        port = FreePort();
        ASSERT_NE(port, 0) << "no free port";
        Collected().Clear();
    }

    void TearDown() override
    {
        for (auto& t : p)
            if (t) t->Free();
    }

    TCP* Make(int i, int mode)
    {
        if ((int)p.size() <= i) p.resize((size_t)i + 1);
        p[(size_t)i] = std::make_unique<TCP>();
        TCP* t = p[(size_t)i].get();
        t->settings = PlayerSettings(i + 1, port);
        t->settings.sendTimeoutMs = sendTimeoutMs;
        t->port = port;
        t->SetProtocol(mode);
        t->user = i;
        t->onMessageUser = Collect;
        return t;
    }

    static std::string Name(int i) { return "P" + std::to_string(i); }

    // Opens the server and n - 1 clients as a script does: each names itself as soon as it has
    // its number, then the handshake completes everywhere.
    void Open(int n, int mode)
    {
        TCP* server = Make(0, mode);
        ASSERT_TRUE(server->Init(nullptr)) << "TCP_Error " << TCP_Error.load();
        ASSERT_TRUE(server->SetName(Name(0).c_str()));
        for (int i = 1; i < n; i++) ASSERT_TRUE(Make(i, mode)->Init(Loopback(1).c_str())) << "client " << i;
        for (int i = 1; i < n; i++)
            ASSERT_TRUE(WaitUntil([&] { return p[(size_t)i]->SetName(Name(i).c_str()); })) << "client " << i;
        std::vector<int> all;
        for (int i = 0; i < n; i++) all.push_back(i);
        ExpectComplete(all);
    }

    std::vector<int> Numbers(const std::vector<int>& alive)
    {
        std::vector<int> numbers;
        for (int i : alive) numbers.push_back(p[(size_t)i]->GetConnectionNumber());
        return numbers;
    }

    // Every alive player knows every other by number, name and address, and the handshake is
    // complete on each.
    bool Complete(const std::vector<int>& alive)
    {
        const int n = (int)alive.size();
        std::map<int, int> byNumber;  // number -> player index
        for (int i : alive) {
            TCP* t = p[(size_t)i].get();
            const int num = t->GetConnectionNumber();
            if (!t->AllClientsConnected() || t->playerCount != n || num < 0 || num >= n) return false;
            byNumber[num] = i;
        }
        if ((int)byNumber.size() != n) return false;
        for (int i : alive) {
            TCP* t = p[(size_t)i].get();
            for (auto& [num, who] : byNumber) {
                if (t->GetPlayerName(num) != Name(who)) return false;
                if (t->GetIPString(num) != Loopback(who + 1)) return false;
            }
        }
        return true;
    }

    void ExpectComplete(const std::vector<int>& alive)
    {
        const bool ok = WaitUntil([&] { return Complete(alive); });
        ASSERT_TRUE(ok) << Describe(alive);
    }

    std::string Describe(const std::vector<int>& alive)
    {
        std::ostringstream o;
        for (int i : alive) {
            TCP* t = p[(size_t)i].get();
            o << "player " << i << ": number " << t->GetConnectionNumber() << " role " << t->role
              << " count " << t->playerCount << " links " << t->linkCount << " all " << (int)t->allConnected
              << " names";
            for (int k = 0; k < (int)alive.size(); k++)
                o << " " << t->GetPlayerName(k) << "@" << t->GetIPString(k);
            o << "\n";
        }
        return o.str();
    }

    // Every alive player sends to all, to each other player and to all but one, then an end
    // marker to all. Links keep their order, so once every marker has arrived everything sent
    // before it has too: then each packet must have reached exactly its receivers, once, with the
    // sender the protocol gives (a packet relayed by the server comes from the server).
    void ExpectDataFlows(const std::vector<int>& alive, int mode)
    {
        Collected().Clear();
        std::map<int, int> number;
        for (int i : alive) number[i] = p[(size_t)i]->GetConnectionNumber();
        std::map<std::string, std::set<int>> expected;
        for (size_t k = 0; k < alive.size(); k++) {
            const int s = alive[k];
            TCP* t = p[(size_t)s].get();
            const std::string tag = "T" + std::to_string(s);
            const std::string all = std::to_string(s) + ":all";
            ASSERT_EQ(t->SendToAll(all.data(), tag.c_str(), (int)all.size()), 1);
            for (int r : alive)
                if (r != s) expected[all].insert(r);
            for (int r : alive) {
                if (r == s) continue;
                const std::string to = std::to_string(s) + ":to:" + std::to_string(r);
                ASSERT_EQ(t->SendTo(number[r], to.data(), tag.c_str(), (int)to.size()), 1);
                expected[to].insert(r);
            }
            const int x = alive[(k + 1) % alive.size()];
            const std::string ex = std::to_string(s) + ":ex:" + std::to_string(x);
            ASSERT_EQ(t->SendToAllExcept(number[x], ex.data(), tag.c_str(), (int)ex.size()), 1);
            for (int r : alive)
                if (r != s && r != x) expected[ex].insert(r);
        }
        for (int s : alive) {
            const std::string end = std::to_string(s) + ":end";
            ASSERT_EQ(p[(size_t)s]->SendToAll(end.data(), ("T" + std::to_string(s)).c_str(), (int)end.size()), 1);
        }
        const size_t markers = alive.size() * (alive.size() - 1);
        ASSERT_TRUE(WaitUntil([&] {
            size_t n = 0;
            for (const Delivery& d : Collected().Copy()) n += d.data.find(":end") != std::string::npos;
            return n >= markers;
        })) << Describe(alive);
        std::map<std::string, std::multiset<int>> got;
        for (const Delivery& d : Collected().Copy()) {
            if (d.data.find(":end") != std::string::npos) continue;
            got[d.data].insert(d.receiver);
            const int sender = std::stoi(d.data);
            EXPECT_EQ(d.tag, "T" + std::to_string(sender)) << d.data;
            const int expectedFrom = mode == 1 || number[d.receiver] == 0 ? number[sender] : 0;
            EXPECT_EQ(d.from, expectedFrom) << d.data << " at player " << d.receiver;
        }
        for (auto& [data, receivers] : expected) {
            std::multiset<int> want(receivers.begin(), receivers.end());
            EXPECT_EQ(got[data], want) << data;
        }
        for (auto& [data, receivers] : got) EXPECT_TRUE(expected.count(data)) << "unexpected " << data;
    }

    // Complete, and the server has one link per other player and no more: what hostile links
    // leave behind must be gone.
    void ExpectHonest(const std::vector<int>& alive)
    {
        const bool ok = WaitUntil([&] { return Complete(alive) && p[0]->linkCount == (int)alive.size() - 1; });
        ASSERT_TRUE(ok) << Describe(alive) << "server links " << p[0]->linkCount;
    }

    int IndexOfNumber(const std::vector<int>& alive, int num)
    {
        for (int i : alive)
            if (p[(size_t)i]->GetConnectionNumber() == num) return i;
        return -1;
    }

    static std::vector<int> Events(TCP* t)
    {
        int32_t e[64];
        const int n = t->CopyEvents(e, 64);
        return std::vector<int>(e, e + n);
    }
};

using Bytes = std::vector<unsigned char>;

Bytes Ints(std::initializer_list<int32_t> v)
{
    Bytes b(4 * v.size());
    size_t k = 0;
    for (int32_t x : v) le32_put(b.data() + 4 * k++, x);
    return b;
}

Bytes Greeting(int32_t n, int32_t b)
{
    const Bytes p = Ints({n, b});
    return WireFrame(8, 6, nullptr, p.data(), p.size());
}

Bytes Rename(int32_t n, const char* name)
{
    const Bytes p = Ints({n});
    return WireFrame(4, 8, name, p.data(), p.size());
}

Bytes Join(const std::string& address)
{
    return WireFrame((int)address.size() + 1, 1, nullptr, (const unsigned char*)address.c_str(), address.size() + 1);
}

bool Refuse(RecvData*, int) { return false; }  // a script that never takes its packets

const int MODES[] = {0, 1};  // normal, client-to-client

TEST_F(SessionTest, FourPlayersHandshakeAndData)
{
    for (int mode : MODES) {
        SCOPED_TRACE(mode ? "client-to-client" : "normal");
        Open(4, mode);
        if (HasFatalFailure()) return;
        std::vector<int> numbers = Numbers({0, 1, 2, 3});
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(p[0]->linkCount, 3);
        for (int i = 1; i < 4; i++) {
            EXPECT_EQ(p[(size_t)i]->linkCount, mode ? 3 : 1);
            EXPECT_EQ(p[(size_t)i]->GetServerNumber(), 0);
            EXPECT_EQ(p[(size_t)i]->GetClientNumber(Name(0).c_str()), 0);
        }
        ExpectDataFlows({0, 1, 2, 3}, mode);
        for (auto& t : p) {
            t->Migration();
            t->Free();
        }
        p.clear();
    }
}

// The server leaves in good order (Migration then Free), or its sockets just close: player 1
// becomes server 0 (event 666), the others move to it one number lower (event 555), the
// handshake completes again and data flows. In the client-to-client mode a closed link raises
// no migration, so only the orderly leave applies there.
TEST_F(SessionTest, ServerLeavesAndPlayerOneTakesOver)
{
    struct Case {
        int mode;
        bool orderly;
    };
    const Case cases[] = {{0, true}, {0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? "client-to-client" : "normal") + (c.orderly ? ", Migration" : ", sockets close"));
        Open(4, c.mode);
        if (HasFatalFailure()) return;
        std::map<int, int> before;
        for (int i = 1; i < 4; i++) before[i] = p[(size_t)i]->GetConnectionNumber();
        if (c.orderly) p[0]->Migration();
        p[0]->Free();
        const std::vector<int> alive = {1, 2, 3};
        ExpectComplete(alive);
        if (HasFatalFailure()) return;
        for (int i : alive) {
            TCP* t = p[(size_t)i].get();
            EXPECT_EQ(t->GetConnectionNumber(), before[i] - 1) << "player " << i;
            const std::vector<int> ev = Events(t);
            if (before[i] == 1) {
                EXPECT_EQ(t->role, 1);
                EXPECT_EQ(ev, std::vector<int>{666});
            } else {
                EXPECT_EQ(t->role, 0);
                EXPECT_EQ(ev, std::vector<int>{555});
                EXPECT_EQ(t->GetServerAddress(), Loopback(IndexOfNumber(alive, 0) + 1));
            }
        }
        ExpectDataFlows(alive, c.mode);
        for (auto& t : p) {
            t->Migration();
            t->Free();
        }
        p.clear();
    }
}

// A client leaves: the server reports its number as an event, the players above it move down
// one number everywhere, and the rest go on.
TEST_F(SessionTest, ClientLeaves)
{
    for (int mode : MODES) {
        SCOPED_TRACE(mode ? "client-to-client" : "normal");
        Open(4, mode);
        if (HasFatalFailure()) return;
        const std::vector<int> all = {0, 1, 2, 3};
        const int leaving = IndexOfNumber(all, 2);
        const int last = IndexOfNumber(all, 3);
        // The leaving player's last data arrives before it is gone (leaving drops what is still
        // queued, so it waits until its packet is written).
        ASSERT_EQ(p[(size_t)leaving]->SendTo(0, "bye", "T", 3), 1);
        ASSERT_TRUE(WaitUntil([&] { return p[(size_t)leaving]->Status(); }));
        p[(size_t)leaving]->Migration();
        p[(size_t)leaving]->Free();
        std::vector<int> alive;
        for (int i : all)
            if (i != leaving) alive.push_back(i);
        ASSERT_TRUE(WaitUntil([&] { return Events(p[0].get()) == std::vector<int>{2}; }));
        ExpectComplete(alive);
        if (HasFatalFailure()) return;
        EXPECT_EQ(p[(size_t)last]->GetConnectionNumber(), 2);
        bool bye = false;
        for (const Delivery& d : Collected().Copy()) bye = bye || (d.data == "bye" && d.receiver == 0 && d.from == 2);
        EXPECT_TRUE(bye);
        ExpectDataFlows(alive, mode);
        for (auto& t : p) {
            t->Migration();
            t->Free();
        }
        p.clear();
    }
}

// A server holding 63 links closes the 64th connection at once; links that never greet are
// dropped at their deadline, and so is one whose first frame is not a greeting, and a peer outside
// the accepted range never gets a link.
TEST_F(SessionTest, WhoMayConnect)
{
    TCP* server = Make(0, 0);
    server->settings.firstFrameTimeoutMs = 60000;
    ASSERT_TRUE(server->Init(nullptr));
    std::vector<int> raw;
    // One at a time: the listening backlog is 5, and a connect beyond it waits for a SYN resend.
    for (int i = 0; i < 63; i++) {
        const int s = RawConnect(Loopback(2 + i % 6), port);
        ASSERT_GE(s, 0);
        raw.push_back(s);
        ASSERT_TRUE(WaitUntil([&] { return server->linkCount == i + 1; }));
    }
    const int extra = RawConnect(Loopback(8), port);
    ASSERT_GE(extra, 0);
    EXPECT_TRUE(ClosedByPeer(extra));
    close(extra);
    EXPECT_EQ(server->linkCount, 63);
    EXPECT_EQ(server->playerCount, 1);
    for (int s : raw) close(s);
    ASSERT_TRUE(WaitUntil([&] { return server->linkCount == 0; }));
    EXPECT_TRUE(server->AllClientsConnected());
    server->Free();

    // Short greeting deadline; only 127.0.0.1 to .3 accepted.
    server->Reset();
    server->settings = PlayerSettings(1, port);
    server->port = port;
    server->settings.firstFrameTimeoutMs = 300;
    NetCopyText(server->settings.acceptedPeers, (int)sizeof server->settings.acceptedPeers, "127.0.0.1/32, 127.0.0.2/31");
    ASSERT_TRUE(server->Init(nullptr));
    const int silent = RawConnect(Loopback(2), port);
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(ClosedByPeer(silent));
    close(silent);
    const int rude = RawConnect(Loopback(3), port);
    ASSERT_GE(rude, 0);
    unsigned char frame[12] = {};
    le16_put(frame, 0);
    le16_put(frame + 2, 10);
    ASSERT_EQ(send(rude, frame, sizeof frame, MSG_NOSIGNAL), (ssize_t)sizeof frame);
    EXPECT_TRUE(ClosedByPeer(rude));
    close(rude);
    const int stranger = RawConnect(Loopback(4), port);
    ASSERT_GE(stranger, 0);
    EXPECT_TRUE(ClosedByPeer(stranger));
    close(stranger);
    EXPECT_TRUE(WaitUntil([&] { return server->linkCount == 0; }));
    EXPECT_EQ(server->playerCount, 1);
    server->Free();
    std::ifstream log("TCP_LOG.TXT");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("not an accepted peer"), std::string::npos);
    EXPECT_NE(text.str().find("no greeting in time"), std::string::npos);
    EXPECT_NE(text.str().find("first frame is not a greeting"), std::string::npos);
}

// Switched off, or aimed outside the accepted peers, a session never opens a socket to anyone.
TEST_F(SessionTest, RefusedSessions)
{
    TCP* t = Make(1, 0);
    t->settings.enabled = 0;
    EXPECT_FALSE(t->Init(nullptr));
    EXPECT_EQ(TCP_Error.load(), 3);
    EXPECT_FALSE(t->active);
    t->settings.enabled = 1;
    EXPECT_FALSE(t->Init("10.1.2.3"));
    EXPECT_EQ(TCP_Error.load(), 2);
    EXPECT_FALSE(t->Init("192.168.1.1"));
    EXPECT_EQ(TCP_Error.load(), 2);
    EXPECT_EQ(t->linkCount, 0);
    std::ifstream log("TCP_LOG.TXT");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("switched off"), std::string::npos);
    EXPECT_NE(text.str().find("not an accepted peer"), std::string::npos);
    // Nothing listens: the connect is refused until its deadline.
    t->settings.connectTimeoutMs = 200;
    EXPECT_FALSE(t->Init(Loopback(1).c_str()));
    EXPECT_EQ(TCP_Error.load(), 2);
}

TEST_F(SessionTest, SmallContracts)
{
    TCP* t = Make(0, 0);
    t->SetProtocol(1);
    EXPECT_EQ(t->clientLinks, 1);
    t->SetProtocol(2);
    EXPECT_EQ(t->clientLinks, 1);
    t->SetProtocol(0);
    EXPECT_EQ(t->clientLinks, 0);
    EXPECT_EQ(t->GetConnectionNumber(), -1);
    EXPECT_EQ(t->SendToAll("x", nullptr, 1), 0);
    ASSERT_TRUE(t->Init(nullptr));
    ASSERT_TRUE(t->SetName("P0"));
    EXPECT_EQ(t->GetConnectionNumber(), 0);
    EXPECT_EQ(t->GetIPString(0), Loopback(1));
    EXPECT_EQ(t->GetIPString(1), "127.0.0.1");
    EXPECT_EQ(t->GetIPString(-3), "127.0.0.1");
    EXPECT_EQ(t->GetServerAddress(), Loopback(1));
    EXPECT_EQ(t->SendToAll("x", nullptr, 1), 0);  // no link yet: the link count
    EXPECT_EQ(t->SendToAll("x", nullptr, 8193), 0);

    TCP* c = Make(1, 0);
    ASSERT_TRUE(c->Init(Loopback(1).c_str()));
    EXPECT_EQ(c->GetClientNumber("P0"), -2);
    EXPECT_TRUE(WaitUntil([&] { return c->SetName("P1"); }));
    EXPECT_TRUE(WaitUntil([&] { return c->AllClientsConnected(); }));
    EXPECT_EQ(c->GetClientNumber("P1"), 1);
    EXPECT_EQ(c->GetClientNumber("nobody"), -1);
    std::vector<char> big(8192, 'b');
    EXPECT_EQ(c->SendTo(1, big.data(), nullptr, 8189), 0);  // relayed: 4 bytes of it name the player
    EXPECT_EQ(c->SendTo(0, big.data(), nullptr, 8192), 1);
}

// A new link that greets the server with type 6 outside a migration, or with a number that is the
// server's own or an honest client's, is closed at once: it renames no player, its data reaches
// nobody, and its closing removes no player.
TEST_F(SessionTest, GreetingsThatClaimNumbersAreRefused)
{
    Open(3, 0);
    if (HasFatalFailure()) return;
    Collected().Clear();
    struct Case {
        int32_t n, b;
    } cases[] = {{0, 0}, {-1, 0}, {-1, 1}, {-1, 2}, {0, 2}, {-1, 5}, {3, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("greeting " + std::to_string(c.n) + ", " + std::to_string(c.b));
        const int s = RawConnect(Loopback(5), port);
        ASSERT_GE(s, 0);
        Bytes all = Greeting(c.n, c.b);
        for (const Bytes& f : {Rename(c.b, "EVIL"), Rename(0, "EVIL"), WireFrame(4, 2, "EVIL", (const unsigned char*)"evil", 4)})
            all.insert(all.end(), f.begin(), f.end());
        ASSERT_EQ(send(s, all.data(), all.size(), MSG_NOSIGNAL), (ssize_t)all.size());
        EXPECT_TRUE(ClosedByPeer(s));
        close(s);
        ExpectHonest({0, 1, 2});
        if (HasFatalFailure()) return;
    }
    for (const Delivery& d : Collected().Copy()) EXPECT_NE(d.data, "evil");
    int32_t events[64];
    EXPECT_EQ(p[0]->CopyEvents(events, 64), 0);  // nobody left
}

// Many links at once: random frames, greetings with any number, joins that make real players,
// renames, floods of 8 KiB data frames while the script consumes nothing, then closes in any
// order. The session ends with exactly the honest players, and the receive queue never held more
// than its bound.
TEST_F(SessionTest, ManyHostileLinksLeaveOnlyTheHonest)
{
    sendTimeoutMs = 500;  // a hostile peer that stops reading costs a turn little
    Open(4, 0);
    if (HasFatalFailure()) return;
    p[0]->onMessageUser = Refuse;
    struct Peer {
        int s;
        Bytes out;     // what is still to send
        size_t sent;
        bool closing;
    };
    std::mt19937 rng(3517);
    const int peers = KESTOMAR_SANITIZED ? 10 : 24;
    std::vector<Peer> hostile;
    const Bytes big(8192, 0x5a);
    for (int k = 0; k < peers; k++) {
        const int s = RawConnect(Loopback(5 + k % 4), port);
        ASSERT_GE(s, 0);
        Bytes plan;
        auto add = [&plan](const Bytes& f) { plan.insert(plan.end(), f.begin(), f.end()); };
        // Half of them join as players first; the others greet with type 6 or say nothing.
        const int start = (int)(rng() % 3);
        if (start == 0) add(Join(Loopback(5 + k % 4)));
        else if (start == 1) add(Greeting((int32_t)(rng() % 6) - 1, (int32_t)(rng() % 7)));
        for (int f = 0, n = 5 + (int)(rng() % 40); f < n; f++) {
            switch (rng() % 10) {
            case 0: add(Greeting((int32_t)(rng() % 6) - 1, (int32_t)(rng() % 7))); break;
            case 1: add(Rename((int32_t)(rng() % 6), "EVIL")); break;
            case 2:
                for (int b = 0, m = 20 + (int)(rng() % 60); b < m; b++) add(WireFrame(8192, 2, "FLOOD", big.data(), big.size()));
                break;
            case 3: add(WireFrame(0, 10, nullptr, nullptr, 0)); break;
            case 4: add(WireFrame(0, 17, nullptr, nullptr, 0)); break;
            case 5: add(Bytes{0x66, 0xFD}); break;  // keep-alive
            case 6: {
                const Bytes q = Ints({(int32_t)(rng() % 6)});
                add(WireFrame(4, 15, nullptr, q.data(), q.size()));
                break;
            }
            case 7: {  // a data frame for one player, and one for all but one
                const Bytes q = Ints({(int32_t)(rng() % 6), 7});
                add(WireFrame(8, (rng() % 2) ? 11 : 18, "EVIL", q.data(), q.size()));
                break;
            }
            case 8: add(WireFrame(0, 4, nullptr, nullptr, 0)); break;
            default: {  // noise
                Bytes noise(rng() % 30);
                for (auto& b : noise) b = (unsigned char)rng();
                add(noise);
            }
            }
        }
        hostile.push_back({s, plan, 0, false});
    }
    // Every peer writes a slice of its plan per round and reads what the server sends it; a peer
    // whose plan is written closes. The bound holds at every round.
    const int bound = TCP_RECV_TOTAL_PACKETS + TCP_MAX_LINKS;
    int maxQueued = 0;
    for (bool busy = true; busy;) {
        busy = false;
        for (Peer& h : hostile) {
            if (h.s < 0) continue;
            busy = true;
            unsigned char drain[65536];
            while (recv(h.s, drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
            if (h.sent < h.out.size()) {
                const size_t n = std::min(h.out.size() - h.sent, (size_t)(1 + rng() % 40000));
                const ssize_t w = send(h.s, h.out.data() + h.sent, n, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (w > 0) h.sent += (size_t)w;
                else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) h.sent = h.out.size();  // closed on it
            } else if (rng() % 4 == 0) {
                close(h.s);
                h.s = -1;
            }
        }
        maxQueued = std::max(maxQueued, p[0]->recvQueue.count.load());
        // Honest traffic goes on meanwhile.
        for (size_t i = 1; i < p.size(); i++) p[i]->SendToAll("hello", "H", 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LE(maxQueued, bound);
    ExpectHonest({0, 1, 2, 3});
    if (HasFatalFailure()) return;
    EXPECT_LE(p[0]->recvQueue.count.load(), bound);
    for (size_t i = 0; i < p.size(); i++)
        for (int k = 0; k < TCP_MAX_LINKS; k++) EXPECT_NE(p[i]->GetPlayerName(k), "EVIL") << "player " << i;
}

}  // namespace
