/*
 * Runs discovery as one worker thread per `UDP` object, either announcing or listening. `Init`
 * clears the previous run's results, prepares one socket and starts `ThreadMain`, which sends a
 * prepared datagram repeatedly or passes received ones through `Recv` to `Take`. Callers read the
 * resulting tables through `List`, `ListNames` and `Ok` under the `tables` mutex. `Free` stops and
 * joins the thread before closing its socket. `UDP_Error` is shared by all objects, so starting or
 * resetting one clears an error left by another.
 */
#include "net/udp.h"

#include "net/tcp.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int NetSocket(int type);

std::atomic<int32_t> UDP_Error{0};
UDP Broadcasting;
UDP BroadcastClient;

namespace {

const char DEFAULT_NAME[] = "Kestomar";

// A name of at most 15 characters from at most `available` bytes, always terminated.
void ShortName(char* dst, const char* src, int available)
{
    // Stops at a zero byte, at 15 characters or at the end of the source, so an unterminated name
    // is never read past its bytes. With 19 bytes of 'N', 15 are kept and `dst[15]` becomes the
    // terminator.
    int n = 0;
    while (n < available && n < 15 && src[n]) n++;
    memcpy(dst, src, (size_t)n);
    dst[n] = 0;
}

}  // namespace

UDP::UDP()
{
    memset(addresses, 0, sizeof addresses);
    memset(names, 0, sizeof names);
    Reset();
}

UDP::~UDP() { Free(); }

void UDP::Reset()
{
    // The thread reads `settings` and `name`, so it must have ended before they are replaced. The
    // name returns to the default too, so `SetName` has to follow `Reset`.
    if (active) Free();
    settings = NETWORK_SETTINGS;
    port = (int16_t)settings.udpPort;
    stop = 0;
    active = 0;
    UDP_Error = 0;
    extraLength = 0;
    std::lock_guard<std::mutex> g(tables);
    memset(addresses, 0, sizeof addresses);
    memset(names, 0, sizeof names);
    count = 0;
    NetCopyText(name, (int)sizeof name, DEFAULT_NAME);
}

void UDP::Close()
{
    if (listenSocket) close(listenSocket);
    if (announceSocket) close(announceSocket);
    listenSocket = announceSocket = 0;
}

int UDP::Init(const char* how)
{
    // The old thread must be joined first: assigning to a `std::thread` that is still joinable
    // terminates the program.
    if (active) Free();
    stop = 0;
    UDP_Error = 0;
    heard = 0;
    active = 0;
    datagrams = 0;
    NETWORK_ACTIVE = 1;
    {
        std::lock_guard<std::mutex> g(tables);
        count = 0;
        memset(addresses, 0, sizeof addresses);
        memset(names, 0, sizeof names);
        lastSender[0] = 0;
    }
    if (!settings.enabled) {
        UDP_Error = 8;
        NetLog("networking is switched off in the settings: no discovery", how ? how : "", false);
        return 0;
    }
    const char* local = settings.localAddress[0] ? settings.localAddress : nullptr;
    const int s = NetSocket(SOCK_DGRAM);
    if (s < 0) return 0;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &tcp_yes, sizeof tcp_yes) != 0) {
        UDP_Error = 6;
        close(s);
        return 0;
    }
    // Any other text, and null as well, starts a listener.
    if (how && strcmp(how, "INIT") == 0) {
        mode = 1;
        sockaddr_in from{};
        if (!settings.announceTarget[0] || !ResolveHost2(settings.announceTarget, port, &target)) {
            UDP_Error = 8;
            NetLog("no announce target in the settings: no announcer", settings.announceTarget, false);
            close(s);
            return 0;
        }
        // Port 0 lets the system pick the sending port; only the source address is fixed.
        if (local && (!ResolveHost2(local, 0, &from) || bind(s, (sockaddr*)&from, sizeof from) != 0)) {
            UDP_Error = 7;
            close(s);
            return 0;
        }
        memset(outgoing, 0, sizeof outgoing);
        std::lock_guard<std::mutex> g(tables);
        // The datagram is built once here, so a later `SetName` is announced only after another
        // `Init`.
        if (strcmp(name, DEFAULT_NAME) == 0) {
            outgoing[0] = 12;
            extraLength = 0;
        } else {
            outgoing[0] = 13;
            NetCopyText(outgoing + 1, UDP_DATAGRAM - 1, name);
            extraLength = 16;
        }
        announceSocket = s;
    } else {
        mode = 0;
        if (!ResolveHost2(local, port, &bindAddress) ||
            bind(s, (sockaddr*)&bindAddress, sizeof bindAddress) != 0) {
            char detail[96];
            snprintf(detail, sizeof detail, "%s:%d: %s", local ? local : "any", port, strerror(errno));
            NetLog("discovery listener cannot bind", detail, false);
            UDP_Error = 7;
            close(s);
            return 0;
        }
        listenSocket = s;
    }
    // Started last, because the thread reads the mode, socket, target and datagram set above.
    active = 1;
    thread = std::thread(&UDP::ThreadMain, this);
    return active;
}

void UDP::Free()
{
    if (active) {
        stop = 1;
        // Joining before `Close` keeps the thread from using a descriptor that is already closed.
        if (thread.joinable()) thread.join();
        Close();
    }
    mode = 0;
    active = 0;
}

std::string UDP::Ok()
{
    // Always waits the full 200 x 2 ms = 400 ms, and without the lock, so that `Take` can record
    // senders meanwhile.
    for (int i = 0; i < 200; i++) usleep(2000);
    std::lock_guard<std::mutex> g(tables);
    return heard ? lastSender : "";
}

void UDP::SetName(const char* text)
{
    std::lock_guard<std::mutex> g(tables);
    NetCopyText(name, (int)sizeof name, text ? text : "");
}

int UDP::List(char* out, int max) const
{
    // `out` needs room for 16 bytes per returned entry: with `count` 3 and `max` 2, 32 bytes are
    // written.
    std::lock_guard<std::mutex> g(tables);
    const int n = count < max ? (int)count : max;
    memcpy(out, addresses, (size_t)n * 16);
    return n;
}

int UDP::ListNames(char* out, int max) const
{
    std::lock_guard<std::mutex> g(tables);
    const int n = count < max ? (int)count : max;
    memcpy(out, names, (size_t)n * 16);
    return n;
}

int UDP::Send(packetUDP* p, int socket)
{
    // The length is 0 + 4 = 4 bytes for kind 12 and 16 + 4 = 20 for kind 13.
    return (int)sendto(socket, p->data, (size_t)(extraLength + 4), MSG_NOSIGNAL, (sockaddr*)&p->destination,
                       sizeof p->destination);
}

// Takes one waiting datagram of up to 20 bytes, without waiting.
bool UDP::Recv(packetUDP* p, int socket)
{
    socklen_t l = sizeof p->source;
    // A longer datagram is cut to the buffer and its rest discarded: 30 bytes arrive as 20. An
    // empty datagram returns false, just as an empty queue does.
    const ssize_t r = recvfrom(socket, p->data, sizeof p->data, MSG_DONTWAIT, (sockaddr*)&p->source, &l);
    p->size = r > 0 ? (int32_t)r : 0;
    return r > 0;
}

void UDP::Take(const packetUDP& p)
{
    if (p.size < 4) return;
    const int kind = (unsigned char)p.data[0];
    if (kind != 12 && kind != 13) return;
    if (!NetPeerAccepted(settings, p.source.sin_addr.s_addr)) return;
    char dotted[16];
    NetDotted(p.source.sin_addr.s_addr, dotted, sizeof dotted);
    std::lock_guard<std::mutex> g(tables);
    // Updated for repeated senders and when the table is full, so `Ok` gives the latest accepted
    // sender, not the first.
    NetCopyText(lastSender, (int)sizeof lastSender, dotted);
    heard = 1;
    datagrams.fetch_add(1);
    const int n = count;
    for (int i = 0; i < n; i++)
        if (strcmp(addresses[i], dotted) == 0) return;
    if (n >= UDP_MAX_ANNOUNCERS) return;  // the first 256 announcers are kept
    memcpy(addresses[n], dotted, sizeof dotted);
    // A 4-byte datagram leaves 3 bytes for the name. Kind 12 carries none, so this object's own
    // `name` is stored, cut to 15 characters.
    if (kind == 13) ShortName(names[n], p.data + 1, p.size - 1);
    else ShortName(names[n], name, (int)sizeof name);
    // Raised only after the entry is filled, since `nbList` reads it without the lock.
    count = n + 1;
}

void UDP::ThreadMain()
{
    packetUDP p;
    p.destination = target;
    memcpy(p.data, outgoing, sizeof p.data);
    while (!stop) {
        if (mode == 1) {
            usleep(10000);
            Send(&p, announceSocket);
            continue;
        }
        // The wait is bounded so that Free's stop is seen within 10 ms.
        pollfd pf{listenSocket, POLLIN, 0};
        // Timeout and failure both lead back to the `stop` check.
        if (poll(&pf, 1, 10) <= 0) continue;
        packetUDP in;
        // Empties the queue before polling again; `received` and `senderAddress` also keep
        // datagrams that `Take` ignores.
        while (Recv(&in, listenSocket)) {
            memcpy(received, in.data, sizeof received);
            senderAddress = in.source;
            Take(in);
        }
    }
}
