// A bounded fuzz pass: random frames, some well formed with random numbers and texts, some not,
// stream into a server's and a client's link over a socket pair while the session's steps run.
// Nothing may crash or read out of bounds (the sanitizer builds watch), and the session's counts
// stay in their ranges. A link that fails is replaced and the pass goes on.
#include "cmake/test_paths.h"
#include "nettest.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace nettest;

namespace {

const int ROUNDS = KESTOMAR_SANITIZED ? 600 : 4000;

std::vector<unsigned char> RandomFrame(std::mt19937& rng)
{
    std::vector<unsigned char> f;
    const int shape = (int)(rng() % 16);
    if (shape == 0) {  // raw noise
        f.resize(rng() % 40);
        for (auto& b : f) b = (unsigned char)rng();
        return f;
    }
    if (shape == 1) return {0x66, 0xFD};
    int len;
    switch (rng() % 6) {
    case 0: len = (int)(rng() % 9); break;
    case 1: len = TCP_PEER_TABLE + (int)(rng() % 3) - 1; break;
    case 2: len = (int)(rng() % 300); break;
    case 3: len = shape == 2 ? -(int)(rng() % 1000) : 8192 + (int)(rng() % 3) - 1; break;
    default: len = (int)(rng() % 24); break;
    }
    const int type = rng() % 10 == 0 ? (int)(int16_t)rng() : 1 + (int)(rng() % 20);
    const int body = len < 0 ? (int)(rng() % 16) : std::min(len, 9000);
    f.resize(12 + (size_t)body);
    le16_put(f.data(), (int16_t)len);
    le16_put(f.data() + 2, (int16_t)type);
    for (int i = 4; i < 12; i++) f[(size_t)i] = (unsigned char)(rng() % 3 ? 'a' + rng() % 26 : rng());
    for (int i = 0; i < body; i++) {
        unsigned char b = (unsigned char)rng();
        // Small numbers in the int32 fields keep many packets past the range checks.
        const int k = i % 4;
        if ((i < 8 || (i >= 1028 && i < 1284)) && rng() % 4) b = k == 0 ? (unsigned char)(rng() % 70) : (k == 3 && rng() % 2 ? 0xff : 0);
        f[12 + (size_t)i] = b;
    }
    return f;
}

struct FuzzSession {
    std::unique_ptr<TCP> t;
    int peer = -1;

    FuzzSession(int role, int clientLinks, int port)
    {
        t = std::make_unique<TCP>();
        t->settings = PlayerSettings(2, port);
        t->settings.connectTimeoutMs = 20;
        t->settings.acceptedPeers[0] = 0;  // whatever a packet names, nothing is connected to
        t->port = port;
        t->clientLinks = clientLinks;
        t->role = role;
        t->playerCount = 3;
        t->connected = 1;
        t->ownNumber = role == 1 ? 0 : 1;
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        t->InitLink(0, sv[0], sockaddr_in{}, "pair", 64);
        t->links[0].peerNumber = role == 1 ? 1 : 0;
        t->links[0].ownNumber = t->ownNumber;
        t->linkCount = 1;
        peer = sv[1];
        for (int i = 0; i < 3; i++) snprintf(t->players[i].name, sizeof t->players[i].name, "P%d", i);
        t->user = 1;
        t->onMessageUser = Collect;
    }
    ~FuzzSession() { close(peer); }
};

TEST(FuzzTest, RandomFramesIntoALink)
{
    const int port = FreePort();
    ASSERT_NE(port, 0);
    std::mt19937 rng(20240611);
    for (int variant = 0; variant < 4; variant++) {
        const int role = variant & 1, clientLinks = variant >> 1;
        auto s = std::make_unique<FuzzSession>(role, clientLinks, port);
        for (int round = 0; round < ROUNDS; round++) {
            if (s->t->linkCount == 0 || s->t->links[0].socket == 0 || s->t->role != role) {
                s = std::make_unique<FuzzSession>(role, clientLinks, port);
                Collected().Clear();
            }
            const std::vector<unsigned char> f = RandomFrame(rng);
            if (!f.empty()) send(s->peer, f.data(), f.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            s->t->PollStep();
            s->t->ReceiveStep();
            s->t->GreetingStep();
            s->t->SendStep();
            unsigned char drain[65536];
            while (recv(s->peer, drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
            ASSERT_GE(s->t->playerCount, 0);
            ASSERT_LE(s->t->playerCount, TCP_MAX_LINKS);
            ASSERT_GE(s->t->linkCount, 0);
            ASSERT_LT(s->t->linkCount, TCP_MAX_LINKS);
            ASSERT_LE(s->t->eventCount, 64);
            for (const Delivery& d : Collected().Copy()) ASSERT_LE(d.data.size(), 8192u);
            Collected().Clear();
        }
    }
}

}  // namespace
