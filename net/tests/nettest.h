// Helpers of the network tests: loopback players on one free port and a collector of delivered
// packets; the waits on conditions and on sleeping threads are the core test helpers'.
#pragma once

#include "core/tests/wait.h"
#include "net/tcp.h"
#include "net/udp.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

inline std::string Loopback(int n) { return "127.0.0." + std::to_string(n); }

inline bool Bindable(int type, const std::string& address, int port)
{
    const int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    const bool ok = bind(s, (sockaddr*)&a, sizeof a) == 0;
    close(s);
    return ok;
}

// A port that TCP and UDP can bind on 127.0.0.1 to 127.0.0.8, chosen below the kernel's
// ephemeral range so that no outgoing connection of a player takes it meanwhile.
inline int FreePort()
{
    std::mt19937 rng(std::random_device{}() ^ (unsigned)getpid());
    for (int attempt = 0; attempt < 500; attempt++) {
        const int port = 20000 + (int)(rng() % 12000);
        bool ok = true;
        for (int n = 1; n <= 8 && ok; n++)
            ok = Bindable(SOCK_STREAM, Loopback(n), port) && Bindable(SOCK_DGRAM, Loopback(n), port);
        if (ok) return port;
    }
    return 0;
}

// Settings of test player n: networking on, its own loopback address, loopback peers.
inline NetworkSettings PlayerSettings(int n, int port)
{
    NetworkSettings s;
    s.enabled = 1;
    NetCopyText(s.localAddress, (int)sizeof s.localAddress, Loopback(n).c_str());
    s.tcpPort = port;
    s.udpPort = port;
    s.connectTimeoutMs = 10000;
    s.firstFrameTimeoutMs = 10000;
    s.leaveTimeoutMs = 10000;
    s.sendTimeoutMs = 10000;
    return s;
}

// A plain socket from the address `from` connected to the players' port on 127.0.0.1, or -1.
inline int RawConnect(const std::string& from, int port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    if (bind(s, (sockaddr*)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    a.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(s, (sockaddr*)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// True once the peer has closed the connection (reads what it sent, keep-alives, until then).
inline bool ClosedByPeer(int s)
{
    return WaitUntil([&] {
        char b[256];
        const ssize_t r = recv(s, b, sizeof b, MSG_DONTWAIT);
        return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    });
}

// A frame as it travels: length and type fields, the tag (up to 8 bytes), the payload bytes given
// (which may differ from the length field, for damaged frames).
inline std::vector<unsigned char> WireFrame(int length, int type, const char* tag, const unsigned char* payload,
                                            size_t payloadBytes)
{
    std::vector<unsigned char> b(12 + payloadBytes, 0);
    le16_put(b.data(), (int16_t)length);
    le16_put(b.data() + 2, (int16_t)type);
    if (tag) memcpy(b.data() + 4, tag, strnlen(tag, 8));
    if (payloadBytes) memcpy(b.data() + 12, payload, payloadBytes);
    return b;
}

struct Delivery {
    int receiver;  // the `user` of the receiving session
    int from;
    std::string tag;
    std::string data;
};

// Every packet delivered to a session whose `user` is set, gathered across the sessions' threads.
struct Collector {
    std::mutex lock;
    std::vector<Delivery> all;

    std::vector<Delivery> Copy()
    {
        std::lock_guard<std::mutex> g(lock);
        return all;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(lock);
        all.clear();
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> g(lock);
        return all.size();
    }
};

inline Collector& Collected()
{
    static Collector c;
    return c;
}

inline bool Collect(RecvData* r, int user)
{
    Delivery d;
    d.receiver = user;
    d.from = r->from;
    d.tag.assign(r->tag, strnlen(r->tag, 8));
    d.data.assign(r->data, (size_t)r->size);
    std::lock_guard<std::mutex> g(Collected().lock);
    Collected().all.push_back(d);
    return true;
}

}  // namespace nettest
