// Script network sessions on loopback: three programs in one process (slots 0, 1 and 2), each
// variable kind sent and received by name and kind in order, large strings in chunks, the
// events of a server leaving, and the bounds of names, sizes and copies.
#include <gtest/gtest.h>

#include "net/netsettings.h"
#include "net/tcp.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_netsession.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool WaitUntil(const std::function<bool()>& cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A TCP port free on 127.0.0.1 to 127.0.0.3, below the ephemeral range.
int FreePort() {
    std::mt19937 rng(std::random_device{}() ^ (unsigned)getpid());
    for (int attempt = 0; attempt < 500; attempt++) {
        const int port = 20000 + (int)(rng() % 12000);
        bool ok = true;
        for (int n = 1; n <= 3 && ok; n++) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons((uint16_t)port);
            inet_pton(AF_INET, ("127.0.0." + std::to_string(n)).c_str(), &a.sin_addr);
            ok = bind(s, (sockaddr*)&a, sizeof a) == 0;
            close(s);
        }
        if (ok) return port;
    }
    return 0;
}

Variable Named(const char* name, uint32_t type) {
    Variable v;
    v.name = (char*)name;
    v.type = type;
    return v;
}

Variable Text(const char* text) {
    Variable v;
    v.type = VAR_STRING;
    v.text = (char*)text;
    v.length = 0;
    return v;
}

Variable Int(int n) {
    Variable v;
    v.type = VAR_INT;
    v.intValue = n;
    return v;
}

// The script variables every program sees (one function for the test's thread).
struct Vars {
    std::vector<Variable> v;
    std::vector<int32_t> ints = std::vector<int32_t>(4);
    std::vector<float> floats = std::vector<float>(4), block = std::vector<float>(6);
    std::vector<char> s = std::vector<char>(8), big = std::vector<char>(5000);
    Fonction f;
    Vars() {
        v.push_back(Named("i", VAR_INT));
        v.push_back(Named("f", VAR_FLOAT));
        v.push_back(Named("ia", VAR_INT_ARRAY));
        v.back().intData = ints.data();
        v.back().length = 4;
        v.back().dim2 = 1;
        v.push_back(Named("fa", VAR_FLOAT_ARRAY));
        v.back().floatData = floats.data();
        v.back().length = 4;
        v.back().dim2 = 1;
        v.push_back(Named("s", VAR_STRING));
        v.back().text = s.data();
        v.back().length = 8;
        v.push_back(Named("big", VAR_STRING));
        v.back().text = big.data();
        v.back().length = (int)big.size();
        v.push_back(Named("blk", VAR_BLOCK));  // two structures of 12 bytes
        v.back().floatData = block.data();
        v.back().count = 2;
        v.back().length = 24;
        for (Variable& x : v) x.ownsData = 0;
        f.globals = v.data();
        f.nbGlobals = (int)v.size();
        function_in_execution = &f;
    }
    ~Vars() {
        function_in_execution = nullptr;
        f.globals = nullptr;
        for (Variable& x : v) {
            x.name = nullptr;
            x.text = nullptr;
            x.intData = nullptr;
            x.floatData = nullptr;
            x.length = -1;
        }
    }
};

struct NetSessions : ::testing::Test {
    NetworkSettings saved = NETWORK_SETTINGS;
    Program p[3];
    int port = FreePort();
    void SetUp() override {
        for (int k = 0; k < 3; k++) p[k].tab = k;
        NETWORK_SETTINGS.enabled = 1;
        NETWORK_SETTINGS.connectTimeoutMs = 10000;
        NETWORK_SETTINGS.firstFrameTimeoutMs = 10000;
        NETWORK_SETTINGS.leaveTimeoutMs = 10000;
    }
    void TearDown() override {
        TCP_NET_close();
        NETWORK_SETTINGS = saved;
    }
    int Open(int k, bool server) {
        NetCopyText(NETWORK_SETTINGS.localAddress, sizeof NETWORK_SETTINGS.localAddress,
                    ("127.0.0." + std::to_string(k + 1)).c_str());
        Variable a[2] = {Int(port), Text("127.0.0.1")};
        return server ? script_netserver(a, &p[k]) : script_netconnect(a, &p[k]);
    }
    // netrecv into the variable as program k, waited for.
    bool Recv(int k, const char* name, const char* var, bool str = false) {
        Variable a[2] = {Text(name), Text(var)};
        return WaitUntil([&] { return (str ? script_netrecv_str(a, &p[k]) : script_netrecv(a, &p[k])) == 0; });
    }
    int Send(int k, const char* name, const char* var, int nb) {
        Variable a[3] = {Text(name), Text(var), Int(nb)};
        return script_netsend(a, &p[k]);
    }
};

}  // namespace

TEST_F(NetSessions, EveryKindRoundTripsByNameAndKindInOrder) {
    ASSERT_GT(port, 0);
    Vars vars;
    ASSERT_EQ(Open(0, true), 0);
    ASSERT_EQ(Open(1, false), 0);
    EXPECT_TRUE(WaitUntil([&] { return script_netnb(nullptr, &p[0]) == 2 && script_netnb(nullptr, &p[1]) == 2; }));
    Variable& i = vars.v[0];
    Variable& f = vars.v[1];
    // Order kept for one name and kind; an int is not taken by a float variable.
    i.intValue = 1;
    ASSERT_EQ(Send(1, "a", "i", 0), 0);
    i.intValue = 2;
    ASSERT_EQ(Send(1, "a", "i", 0), 0);
    f.floatValue = 2.5f;
    ASSERT_EQ(Send(1, "a", "f", 0), 0);
    ASSERT_TRUE(Recv(0, "a", "f"));
    EXPECT_FLOAT_EQ(f.floatValue, 2.5f);
    i.intValue = 0;
    ASSERT_TRUE(Recv(0, "a", "i"));
    EXPECT_EQ(i.intValue, 1);
    ASSERT_TRUE(Recv(0, "a", "i"));
    EXPECT_EQ(i.intValue, 2);
    // Arrays, strings (with their terminator) and structures; a name cut to 15 characters.
    vars.ints = {7, -8, 9, 10};
    vars.floats = {0.5f, 1.5f, 2.5f, 3.5f};
    vars.block = {1, 2, 3, 4, 5, 6};
    std::strcpy(vars.s.data(), "abc");
    ASSERT_EQ(Send(1, "ints", "ia", 3), 0);
    ASSERT_EQ(Send(1, "floats", "fa", 4), 0);
    ASSERT_EQ(Send(1, "a_name_longer_than_fifteen", "s", 0), 0);
    ASSERT_EQ(Send(1, "blk", "blk", 2), 0);
    vars.ints = {0, 0, 0, 0};
    vars.floats = {0, 0, 0, 0};
    vars.block = {0, 0, 0, 0, 0, 0};
    std::memset(vars.s.data(), 'x', 8);
    ASSERT_TRUE(Recv(0, "ints", "ia"));
    EXPECT_EQ(vars.ints, (std::vector<int32_t>{7, -8, 9, 0}));
    ASSERT_TRUE(Recv(0, "floats", "fa"));
    EXPECT_EQ(vars.floats, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
    ASSERT_TRUE(Recv(0, "a_name_longer_t", "s", true));
    EXPECT_STREQ(vars.s.data(), "abc");
    ASSERT_TRUE(Recv(0, "blk", "blk"));
    EXPECT_EQ(vars.block, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Nothing left of that name; sends past a variable refused.
    Variable none[2] = {Text("a"), Text("i")};
    EXPECT_EQ(script_netrecv(none, &p[0]), -1);
    EXPECT_EQ(Send(1, "ints", "ia", 5), -1);
    EXPECT_EQ(Send(1, "blk", "blk", 3), -1);
    EXPECT_EQ(Send(1, "x", "missing", 1), -1);
    Variable str[3] = {Text("s"), Text("s"), Int(9)};
    EXPECT_EQ(script_netsend_str(str, &p[1]), -1);  // past the 8-byte text

    // A large string of 4,096 bytes: complete after its third chunk.
    for (size_t k = 0; k < vars.big.size(); k++) vars.big[k] = (char)(k * 31 + 7);
    const std::vector<char> sent(vars.big.begin(), vars.big.begin() + 4096);
    Variable large[3] = {Int(-1), Text("big"), Int(4096)};
    ASSERT_EQ(script_netsendlarge(large, &p[1]), 0);
    ASSERT_TRUE(WaitUntil([&] { return script_netgetlargesize(nullptr, &p[0]) == 4096; }));
    EXPECT_EQ(script_netgetlargesize(nullptr, &p[0]), -1);  // read once
    std::fill(vars.big.begin(), vars.big.end(), 0);
    Variable into[2] = {Text("big"), Int(0)};
    ASSERT_EQ(script_netgetlargedata(into, &p[0]), 0);
    EXPECT_EQ(std::vector<char>(vars.big.begin(), vars.big.begin() + 4096), sent);
    Variable tooLarge[3] = {Int(-1), Text("big"), Int(6000)};
    EXPECT_EQ(script_netsendlarge(tooLarge, &p[1]), -1);
}

TEST_F(NetSessions, AServerLeavingGivesItsEvents) {
    ASSERT_GT(port, 0);
    Vars vars;
    ASSERT_EQ(Open(0, true), 0);
    ASSERT_EQ(Open(1, false), 0);
    ASSERT_EQ(Open(2, false), 0);
    ASSERT_TRUE(WaitUntil([&] { return script_netnb(nullptr, &p[2]) == 3 && script_netnb(nullptr, &p[1]) == 3; }));
    auto drain = [&](int k, int want) {
        return WaitUntil([&] {
            int e;
            while ((e = script_netcheck(nullptr, &p[k])) != -1)
                if (e == want) return true;
            return false;
        });
    };
    script_netclose(nullptr, &p[0]);
    EXPECT_TRUE(drain(1, 666));  // player 1 takes over as server
    EXPECT_TRUE(drain(2, 555));  // player 2 moves to it
    EXPECT_TRUE(WaitUntil([&] { return script_netnb(nullptr, &p[2]) == 2; }));
}

TEST_F(NetSessions, ConnectingToNoServerGivesUpInTime) {
    ASSERT_GT(port, 0);
    NETWORK_SETTINGS.connectTimeoutMs = 300;
    NETWORK_SETTINGS.firstFrameTimeoutMs = 300;
    EXPECT_EQ(Open(1, false), -1);
    EXPECT_EQ(script_netnb(nullptr, &p[1]), 0);
    EXPECT_EQ(script_netok(nullptr, &p[1]), 0);
    EXPECT_EQ(script_netcheck(nullptr, &p[1]), -1);
    EXPECT_EQ(Send(1, "a", "i", 0), -1);  // no such variable here
}

TEST_F(NetSessions, GamesFoundOnTheLocalNetwork) {
    ASSERT_GT(port, 0);
    Vars vars;
    NETWORK_SETTINGS.udpPort = port;
    NetCopyText(NETWORK_SETTINGS.localAddress, sizeof NETWORK_SETTINGS.localAddress, "127.0.0.1");
    NetCopyText(NETWORK_SETTINGS.announceTarget, sizeof NETWORK_SETTINGS.announceTarget, "127.0.0.1");
    script_netbroadcastclient(nullptr, &p[0]);
    Variable name[1] = {Text("Alpha")};
    script_netbroadcastsetname(name, &p[1]);
    script_netbroadcast(nullptr, &p[1]);
    Variable list[1] = {Text("big")};
    ASSERT_TRUE(WaitUntil([&] { return script_netbroadcastgetlist(list, &p[0]) == 1; }));
    EXPECT_STREQ(vars.big.data(), "127.0.0.1");
    EXPECT_EQ(script_netbroadcastgetlistnames(list, &p[0]), 1);
    EXPECT_STREQ(vars.big.data(), "Alpha");
    Variable small[1] = {Text("s")};  // 8 bytes: no whole entry fits
    EXPECT_EQ(script_netbroadcastgetlist(small, &p[0]), 0);
    Variable missing[1] = {Text("nothing")};
    EXPECT_EQ(script_netbroadcastgetlist(missing, &p[0]), -1);
    // Texts written into are cut to their buffers.
    char ip[6] = "xxxxx";
    Variable into[1];
    into[0].type = VAR_STRING;
    into[0].text = ip;
    into[0].length = 0;
    script_netbroadcastget(into, &p[0]);
    EXPECT_STREQ(ip, "127.0");
    script_netip(into, &p[0]);
    EXPECT_EQ(std::strlen(ip), 5u);
    into[0].text = nullptr;
    script_netbroadcastend(nullptr, &p[1]);
    script_netbroadcastclientend(nullptr, &p[0]);
}

GTEST_TEST(NetMessages, LargeChunksAndBounds) {
    // Messages as the session's callback sees them, for slot 5.
    auto deliver = [](int kind, int count, const char* name, const std::vector<char>& data, int size = -1) {
        RecvData d;
        NetMessage(kind, count, name, data.data(), (int)data.size(), d.data);
        d.size = size >= 0 ? size : NETMSG_HEADER + (int)data.size();
        SNET_NewMessageIncoming(&d, 5);
    };
    Program p5(1);
    p5.tab = 5;
    std::vector<char> chunk(2048, 'x');
    deliver(7, 4096, "LARGEINIT", {});
    deliver(6, 2048, "LARGE", chunk);
    EXPECT_EQ(script_netgetlargesize(nullptr, &p5), -1);
    deliver(6, 2048, "LARGE", chunk);
    EXPECT_EQ(script_netgetlargesize(nullptr, &p5), -1);
    deliver(6, 0, "LARGE", chunk);  // the empty last chunk completes it
    EXPECT_EQ(script_netgetlargesize(nullptr, &p5), 4096);
    // Chunks claiming more than they carry, or past the announced size, change nothing.
    deliver(7, 100, "LARGEINIT", {});
    deliver(6, 2048, "LARGE", std::vector<char>(100, 'y'));
    EXPECT_EQ(script_netgetlargesize(nullptr, &p5), -1);
    deliver(6, 100, "LARGE", std::vector<char>(100, 'y'));
    EXPECT_EQ(script_netgetlargesize(nullptr, &p5), 100);
    deliver(7, 100, "LARGEINIT", {});
    deliver(6, 2048, "LARGE", chunk);  // its first 100 bytes kept
    deliver(6, 2048, "LARGE", chunk);
    deliver(6, 5, "LARGE", chunk);
    EXPECT_EQ(script_netgetlargesize(nullptr, &p5), -1);
    deliver(7, NET_LARGE_MAX + 1, "LARGEINIT", {});
    deliver(6, 5, "LARGE", chunk);
    EXPECT_EQ(script_netgetlargesize(nullptr, &p5), -1);
    // Short packets are not messages; names keep 15 characters; data over 8,168 bytes refused.
    deliver(0, 1, "x", {}, 10);
    char out[NETMSG_HEADER + NETMSG_DATA + 1];
    EXPECT_FALSE(NetMessage(4, 1, "n", nullptr, NETMSG_DATA + 1, out));
    ASSERT_TRUE(NetMessage(4, 1, "0123456789abcdefghij", nullptr, 0, out));
    EXPECT_EQ(std::string(out + 8), "0123456789abcde");
}

// Messages the script never reads stay within their bounds: one sender's bytes (its oldest go
// first) and the slot's count (the oldest of all go), each drop logged by thousands; another
// sender's message is still kept. A large transfer holds only what came: an announcement of the
// largest size followed by a short chunk ends with the bytes that came.
TEST_F(NetSessions, UnreadMessagesAndLargeTransfersAreBounded) {
    ASSERT_GT(port, 0);
    Vars vars;
    ASSERT_EQ(Open(0, true), 0);
    std::remove("TCP_LOG.TXT");  // this test's folder keeps it from an earlier run
    std::unique_ptr<RecvData> d(new RecvData);
    auto deliver = [&](int from, int kind, int count, const char* name, const std::string& data) {
        NetMessage(kind, count, name, data.data(), (int)data.size(), d->data);
        d->size = NETMSG_HEADER + (int32_t)data.size();
        d->from = from;
        SNET_NewMessageIncoming(d.get(), 0);
    };
    const int flood = 40000;
    for (int k = 0; k < flood; k++) {
        char head[16];
        std::snprintf(head, sizeof head, "%07d", k);
        deliver(1, 4, 2000, "m", std::string(head) + std::string(2000 - 7, 'x'));
    }
    deliver(2, 0, 1, "n", std::string("\x07\0\0\0", 4));
    const int kept = NET_PLAYER_BYTES / (NETMSG_HEADER + 2000);
    Variable m[2] = {Text("m"), Text("s")};
    int read = 0;
    std::string first;
    while (script_netrecv_str(m, &p[0]) == 0) {
        if (read++ == 0) first = vars.s.data();
    }
    EXPECT_EQ(read, kept);
    char want[16];
    std::snprintf(want, sizeof want, "%07d", flood - kept);
    EXPECT_EQ(first, std::string(want, 7));  // the 8-byte variable holds 7 and its terminator
    Variable n[2] = {Text("n"), Text("i")};
    ASSERT_EQ(script_netrecv(n, &p[0]), 0);
    EXPECT_EQ(vars.v[0].intValue, 7);

    // Many senders of small messages: the slot keeps its count, the newest.
    for (int k = 0; k < NET_SLOT_MESSAGES + 100; k++) deliver(k % 64, 0, 1, "c", std::string((const char*)&k, 4));
    Variable c[2] = {Text("c"), Text("i")};
    ASSERT_EQ(script_netrecv(c, &p[0]), 0);
    EXPECT_EQ(vars.v[0].intValue, 100);
    int left = 1;
    while (script_netrecv(c, &p[0]) == 0) left++;
    EXPECT_EQ(left, NET_SLOT_MESSAGES);
    std::ifstream log("TCP_LOG.TXT");
    std::string line;
    int said = 0;
    while (std::getline(log, line)) said += line.find("unread messages past their bound") != std::string::npos;
    EXPECT_EQ(said, 1 + (flood - kept) / 1000 + 63);  // player 1 by thousands, then each other sender's first

    // A 64 MB announcement, then one chunk of 10 bytes: 10 bytes came.
    deliver(1, 7, NET_LARGE_MAX, "LARGEINIT", "");
    deliver(1, 6, 10, "LARGE", std::string(10, 'q') + std::string(NET_LARGE_CHUNK - 10, 0));
    EXPECT_EQ(script_netgetlargesize(nullptr, &p[0]), 10);
    std::fill(vars.big.begin(), vars.big.end(), 0);
    Variable into[2] = {Text("big"), Int(0)};
    ASSERT_EQ(script_netgetlargedata(into, &p[0]), 0);
    EXPECT_EQ(std::string(vars.big.data(), 11), std::string(10, 'q') + '\0');
}
