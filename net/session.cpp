// The session protocol: opening a session, the connection thread's turn, the handling of every
// message type, leaving (Migration) and the data senders.
//
// Peer table (payload of type 12, 1284 bytes, little-endian):
//   offset 0     int32      c: the number of players before the join
//   offset 4     64 x 16    address texts, zero-terminated: entry j is the address of a client
//   offset 1028  64 x int32 player numbers: entry j is the number of that client
// Entries 0 to c - 2 are used.
#include "net/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

int NetSocket(int type);
void NetSocketTimeouts(int s, int sendTimeoutMs);

namespace {

const char UNKNOWN_NAME[] = "UNKNOWN";

// A text read from a payload: at most dstSize - 1 bytes, within the payload, always terminated.
void PayloadText(char* dst, int dstSize, const char* src, int available)
{
    int n = 0;
    while (n < available && n < dstSize - 1 && src[n]) n++;
    memcpy(dst, src, (size_t)n);
    dst[n] = 0;
}

bool ValidPlayer(int32_t n) { return n >= 0 && n < TCP_MAX_LINKS; }

}  // namespace

bool TCP::Init(const char* host)
{
    if (active) Free();
    sessionLost = 0;
    linksChanged = 0;
    eventCount = 0;
    TCP_Error = 0;
    errorManagement = 1;
    allConnected = 0;
    ClearLists();
    CloseAll();
    linkCount = 0;
    for (int i = 0; i < maxLinks; i++) {
        NetCopyText(players[i].name, (int)sizeof players[i].name, UNKNOWN_NAME);
        players[i].ready = 0;
    }
    stop = 0;
    connected = 0;
    reconnect = 0;
    namesRequestWait = 0;
    movedNumbers = 0;
    if (!settings.enabled) {
        TCP_Error = 3;
        Log("networking is switched off in the settings: no session");
        active = 0;
        return false;
    }
    char local[512];
    NetCopyText(local, (int)sizeof local, GetHostIP(settings));
    uint32_t parsed = 0;
    if (settings.localAddress[0] && !NetParseAddress(settings.localAddress, &parsed)) {
        Log("the local address is not a dotted IPv4 address", settings.localAddress);
        TCP_Error = 1;
    }
    // The address a session is set to use is its address; a chosen one only when not loopback.
    const bool useLocal = settings.localAddress[0] || strcmp(local, "127.0.0.1") != 0;
    bool result = false;
    if (TCP_Error == 0) {
        if (host) {
            playerCount = 0;
            ownNumber = 0;
            role = 0;
            result = CreateLinkToServer(host);
            if (result && clientLinks) result = CreateListen();
            if (useLocal) NetCopyText(hostName, (int)sizeof hostName, local);
            if (result) AddDatas(0, 1, hostName, nullptr, (int)strlen(hostName) + 1);
        } else {
            playerCount = 1;
            role = 1;
            linkCount = 0;
            result = CreateListen();
            ownNumber = 0;
            players[0].ready = 1;
            allConnected = 1;
            if (useLocal) NetCopyText(hostName, (int)sizeof hostName, local);
            NetCopyText(addresses[0], (int)sizeof addresses[0], hostName);
        }
        if (TCP_Error == 0 && result) thread = std::thread(&TCP::ThreadMain, this);
    }
    if (!result) {
        ClearLists();
        CloseAll();
        linkCount = 0;
    }
    active = result;
    return result;
}

void TCP::Free()
{
    if (active) {
        stop = 1;
        if (thread.joinable()) thread.join();
        LingeringClose();
        std::lock_guard<std::mutex> g(tables);
        CloseAll();
        active = 0;
    }
    linkCount = 0;
}

// A socket closed while the peer's packets wait unread in it resets the link instead of ending it:
// the peer's next write (a keep-alive) then fails and it closes its end before reading what this
// player sent last (its last data, its leave, the server's move). So every link is first shut for
// writing, which ends the stream after what is sent, and read to its end, until the peer has
// closed too or the leave's time is up. The connection thread has ended: no one else reads.
void TCP::LingeringClose()
{
    std::vector<pollfd> open;
    for (int l = 0; l < linkCount; l++) {
        if (links[l].socket == 0) continue;
        if (shutdown(links[l].socket, SHUT_WR) == 0) open.push_back({links[l].socket, POLLIN, 0});
    }
    const int64_t deadline = NetNowMs() + std::max(settings.leaveTimeoutMs, 0);
    while (!open.empty()) {
        const int64_t left = deadline - NetNowMs();
        if (left <= 0) break;
        const int ready = poll(open.data(), (nfds_t)open.size(), (int)std::min<int64_t>(left, 1000));
        if (ready < 0 && errno != EINTR) break;
        for (size_t i = 0; i < open.size();) {
            if (open[i].revents == 0) {
                i++;
                continue;
            }
            char discard[4096];
            const ssize_t r = recv(open[i].fd, discard, sizeof discard, MSG_DONTWAIT);
            if (r > 0 || (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))) {
                i++;
                continue;
            }
            open.erase(open.begin() + (long)i);  // the peer's end, or the link failed
        }
    }
}

void TCP::ThreadMain()
{
    while (!stop) {
        Turn();
        usleep(1000);
    }
}

void TCP::Turn()
{
    SendStep();
    AcceptStep();
    ClientDuties();
    GreetingStep();
    PollStep();
    ReceiveStep();
}

// Writes every queued packet, link by link in queue order. Packets for links that are gone are
// dropped, so the step always ends. The links whose writes failed are noticed after it.
void TCP::SendStep()
{
    sendBusy.claim();
    for (;;) {
        const int n = linkCount;
        PAQUET* p = sendQueue.GetFirst();
        while (p) p = p->link < 0 || p->link >= n ? sendQueue.DeleteAndGetNext() : sendQueue.GetNext();
        if (sendQueue.count == 0) break;
        for (int l = 0; l < n; l++) {
            PAQUET* q = existepaquettosend(l);
            if (q) SendPaquet(l, q);
        }
    }
    const uint64_t lost = lostOnSend;
    lostOnSend = 0;
    sendBusy.release();
    for (int l = 0; l < TCP_MAX_LINKS; l++)
        if (lost >> l & 1) NoticeLinkLost(l);
}

// One waiting connection per turn: from an accepted peer and while fewer than 63 links are held,
// it becomes a link that must greet before its deadline; otherwise it is closed at once. The
// player's address is recorded when its number is known (join), as a link's place in the table
// and the player's number differ once players have left or moved.
void TCP::AcceptStep()
{
    if (!listenSocket || !(role == 1 || clientLinks)) return;
    sockaddr_in a{};
    socklen_t al = sizeof a;
    int s = accept4(listenSocket, (sockaddr*)&a, &al, SOCK_CLOEXEC);
    if (s < 0) return;
    char dotted[64];
    NetDotted(a.sin_addr.s_addr, dotted, sizeof dotted);
    if (!NetPeerAccepted(settings, a.sin_addr.s_addr)) {
        close(s);
        LogRepeated("connection closed: not an accepted peer", dotted);
        return;
    }
    const int l = linkCount;
    if (l + 1 >= maxLinks) {
        close(s);
        LogRepeated("connection closed: the session holds its 63 links", dotted);
        return;
    }
    if (s == 0) {
        const int d = fcntl(s, F_DUPFD_CLOEXEC, 1);
        close(s);
        if (d < 0) return;
        s = d;
    }
    NetSocketTimeouts(s, settings.sendTimeoutMs);
    std::lock_guard<std::mutex> g(tables);
    InitLink(l, s, a, dotted, 64);
    links[l].greeted = false;
    links[l].greetDeadline = NetNowMs() + settings.firstFrameTimeoutMs;
    linkCount = l + 1;
    // A client's handshake state follows its server's count (9) and completion (14) packets; a
    // peer link arriving after the completion must not undo it.
    if (role == 1) allConnected = 0;
}

void TCP::ClientDuties()
{
    if (role != 0 || linkCount == 0) return;
    bool unknown = false, anyReady = false;
    int own = 0;
    {
        std::lock_guard<std::mutex> g(tables);
        const int n = playerCount;
        for (int i = 0; i < n && i < TCP_MAX_LINKS; i++) {
            if (strcmp(players[i].name, UNKNOWN_NAME) == 0) unknown = true;
            if (players[i].ready) anyReady = true;
        }
        own = links[0].ownNumber;
        if (!anyReady && allConnected && ValidPlayer(own)) players[own].ready = 1;
    }
    // The names request is repeated while a name is missing, at most every 20 turns: each request
    // answers with the whole table to everybody, and requests sent every turn would pile up while
    // the first answer travels.
    if (namesRequestWait > 0) namesRequestWait--;
    if (unknown && namesRequestWait == 0) {
        sendBusy.claim();
        bool waiting = false;
        for (PAQUET* p = sendQueue.first; p && !waiting; p = p->next) waiting = p->type == 10;
        if (!waiting) QueueLocked(false, 0, 10, nullptr, nullptr, 0);
        sendBusy.release();
        namesRequestWait = 20;
    }
    if (!anyReady && allConnected) QueueInt(0, 15, own);
    // A moved client says it is back, and says it again every 200 turns until the new server
    // completes the handshake (a first 17 can reach a peer that has not yet become the server).
    if (reconnect > 0 && allConnected) reconnect = 0;
    if (reconnect > 0) {
        if (reconnect == 1) {
            usleep(1000);
            AddDatas(0, 17, nullptr, nullptr, 0);
        }
        reconnect = reconnect >= 200 ? 1 : reconnect + 1;
    }
}

// Accepted links that have not greeted by their deadline (or lost their socket first) are closed
// and forgotten.
void TCP::GreetingStep()
{
    const int64_t now = NetNowMs();
    // Moved clients that did not come back by the end of the migration are gone.
    if (role == 1 && movedNumbers && now >= migrationDeadline) {
        std::lock_guard<std::mutex> g(tables);
        for (int n = TCP_MAX_LINKS - 1; n >= 1; n--) {
            if (!(movedNumbers >> n & 1)) continue;
            movedNumbers &= ~(1ull << n);
            Log("a moved client did not come back to the new server");
            RenumberAfterLeave(n);
            PlayerLeft(n);
        }
    }
    for (int l = linkCount - 1; l >= 0; l--) {
        if (links[l].greeted || (links[l].socket != 0 && now < links[l].greetDeadline)) continue;
        recvBusy.claim();
        DropLink(l, "link closed: no greeting in time");
        recvBusy.release();
    }
}

// The caller holds recvBusy.
void TCP::DropLink(int link, const char* why)
{
    std::lock_guard<std::mutex> g(tables);
    Log(why, links[link].name ? links[link].name : "");
    UpdateLists(link);
    RemoveLinkRecord(link);
    if (role == 1) {
        bool waiting = false;
        for (int l = 0; l < linkCount; l++) waiting = waiting || !links[l].greeted;
        if (!waiting) allConnected = 1;
    }
}

void TCP::PollStep()
{
    for (int pass = 0; pass < 3; pass++)
        for (int l = 0; l < linkCount; l++) GetPaquet(l);
}

// Handles the received packets in order. A data packet that no callback consumes goes to the tail
// and ends the step.
void TCP::ReceiveStep()
{
    recvBusy.claim();
    while (recvQueue.first && !stop) {
        PAQUET* p = recvQueue.first;
        if (p->link < 0 || p->link >= linkCount) {
            recvQueue.current = p;
            recvQueue.DeleteAndGetNext();
            continue;
        }
        Connexion& c = links[p->link];
        if (!c.greeted && !(p->type == 6 || (p->type == 1 && role == 1))) {
            DropLink(p->link, "link closed: its first frame is not a greeting");
            continue;
        }
        // A link that failed before it greeted carries no player: a greeting still queued from
        // it would make one that nothing could ever remove.
        if (!c.greeted && c.socket == 0) {
            DropLink(p->link, "link closed: it failed before its greeting was taken");
            continue;
        }
        if (PaquetIsData(p->type)) {
            const bool done = !Allowed(p) || HandleData(p);
            if (done) {
                recvQueue.current = p;
                recvQueue.DeleteAndGetNext();
                continue;
            }
            PopPushReceived();
            break;
        }
        recvQueue.Detach(p);
        if (Allowed(p)) Handle(p);
        else LogFromLink(p->link, "packet dropped: not taken from this link in this role");
        delete p;
    }
    recvBusy.release();
}

// Who may send what: server packets reach a client on its link to the server (link 0) only; the
// client requests reach a server only, and a server takes data a client sends it (19) but no other
// server packet; number assignments (7) reach clients only.
bool TCP::Allowed(const PAQUET* p) const
{
    const bool server = role == 1;
    switch (p->type) {
    case 3: case 5: case 9: case 12: case 14: case 16: case 20:
        return !server && p->link == 0;
    case 19:
        return server || p->link == 0;
    case 1: case 10: case 11: case 17: case 18:
        return server;
    case 7:
        return !server;
    default:
        return p->type >= 1 && p->type <= 20;
    }
}

// Relays (on the server) and delivers a data packet; true when it is done with (consumed or
// dropped), false when it waits for a consumer.
bool TCP::HandleData(PAQUET* p)
{
    const int L = p->link;
    switch (p->type) {
    case 2:
        if (role == 1 && !p->relayed) {
            for (int m = 0; m < linkCount; m++)
                if (m != L) AddDatas(m, 19, p->data, p->tag, p->length);
            p->relayed = 1;
        }
        return Deliver(p, 0);
    case 18: {
        if (p->length < 4) {
            LogFromLink(L, "packet dropped: payload shorter than its type reads", "18");
            return true;
        }
        const int32_t n = le32_get((const unsigned char*)p->data);
        if (!ValidPlayer(n)) {
            LogFromLink(L, "packet dropped: player number outside 0 to 63", "18");
            return true;
        }
        if (!p->relayed) {
            // Everybody but the excluded player and the sender, who has its own data.
            for (int m = 0; m < linkCount; m++)
                if (m != L && links[m].peerNumber != n)
                    AddDatas(m, 19, p->data + 4, p->tag, p->length - 4);
            p->relayed = 1;
        }
        if (n == ownNumber) return true;
        return Deliver(p, 4);
    }
    default:
        return Deliver(p, 0);
    }
}

bool TCP::Deliver(PAQUET* p, int offset)
{
    RecvData* r = &delivery;
    const int size = p->length - offset;
    if (size <= 0) return true;
    r->tag = p->tag;
    memcpy(r->data, p->data + offset, (size_t)size);
    r->size = size;
    r->from = links[p->link].peerNumber;
    bool consumed = true;
    if (onMessage) consumed = onMessage(r);
    if (onMessageUser) consumed = onMessageUser(r, user);
    return consumed;
}

// Link l becomes link 0, the links before it move up one place, and so do their packets. The
// caller holds recvBusy and `tables`.
void TCP::MoveLinkFirst(int l)
{
    if (l <= 0) return;
    Connexion moved = links[l];
    for (int i = l; i > 0; i--) links[i] = links[i - 1];
    links[0] = moved;
    auto relink = [l](PAQUET* p) {
        if (p->link == l) p->link = 0;
        else if (p->link < l) p->link++;
    };
    for (PAQUET* p = recvQueue.first; p; p = p->next) relink(p);
    sendBusy.claim();
    for (PAQUET* p = sendQueue.first; p; p = p->next) relink(p);
    sendBusy.release();
}

// The caller holds `tables`. Entries above `from` move down one place; the last becomes unknown.
void TCP::MoveDownPlayers(int from)
{
    for (int i = from; i < TCP_MAX_LINKS - 1; i++) players[i] = players[i + 1];
    NetCopyText(players[TCP_MAX_LINKS - 1].name, (int)sizeof players[0].name, UNKNOWN_NAME);
    players[TCP_MAX_LINKS - 1].ready = 0;
}

void TCP::MoveDownAddresses(int from)
{
    for (int i = from; i < TCP_MAX_LINKS - 1; i++) memcpy(addresses[i], addresses[i + 1], sizeof addresses[i]);
    memset(addresses[TCP_MAX_LINKS - 1], 0, sizeof addresses[0]);
}

// Player `gone` left: every number above it, on every link and this player's own, drops by one,
// so all players keep agreeing on the numbers.
void TCP::RenumberAfterLeave(int gone)
{
    for (int l = 0; l < linkCount; l++) {
        Connexion& c = links[l];
        if (c.given > gone) c.given--;
        if (c.ownNumber > gone) c.ownNumber--;
        if (c.peerNumber > gone) c.peerNumber--;
    }
    if (ownNumber > gone) ownNumber--;
}

void TCP::QueueAddresses()
{
    char b[4 + 128];
    const int n = playerCount;
    for (int i = 0; i < n && i < TCP_MAX_LINKS; i++) {
        le32_put((unsigned char*)b, i);
        const int len = (int)strnlen(addresses[i], 127);
        memcpy(b + 4, addresses[i], (size_t)len);
        b[4 + len] = 0;
        QueueAll(20, b, nullptr, 4 + len + 1);
    }
}

// On the server: player `gone` left (the link numbers already follow). The caller holds `tables`.
void TCP::PlayerLeft(int gone)
{
    AddEvent(gone);
    MoveDownAddresses(gone);
    MoveDownPlayers(gone);
    playerCount = playerCount - 1;
    const uint64_t below = gone > 0 ? movedNumbers & ((1ull << gone) - 1) : 0;
    movedNumbers = below | (gone < TCP_MAX_LINKS - 1 ? (movedNumbers >> (gone + 1)) << gone : 0);
    if (!clientLinks) QueueIntAll(16, gone);
    QueueIntAll(9, playerCount);
    // The names follow as the server now knows them: a client may hold names the server sent
    // before the leave.
    for (int i = 0; i < playerCount; i++) {
        unsigned char b[4];
        le32_put(b, i);
        QueueAll(8, (const char*)b, players[i].name, 4);
    }
    QueueAddresses();
}

// Why a link greeting is refused (null: taken). n is the number the sender gives this player (-1:
// its own), b the sender's. Nobody takes a greeting that claims its own number or the number
// another link carries. A server takes one only from a client it waits for after a migration,
// which gives it its own number; a client of the client-to-client mode may be greeted by a new
// client before it knows its own number, so n is the greeting's to give there. The caller holds
// `tables`.
const char* TCP::GreetingRefused(int link, int32_t n, int32_t b) const
{
    if (b == ownNumber) return "link closed: its greeting claims this player's own number";
    for (int l = 0; l < linkCount; l++)
        if (l != link && links[l].greeted && links[l].peerNumber == b)
            return "link closed: its greeting claims the number of another link";
    if (role == 1) {
        if (!(movedNumbers >> b & 1) || NetNowMs() >= migrationDeadline)
            return "link closed: a greeting outside a migration";
        if (n != -1 && n != ownNumber) return "link closed: its greeting gives the server another number";
    }
    return nullptr;
}

// A control packet from link p->link. The caller holds recvBusy; p is out of the queue.
void TCP::Handle(PAQUET* p)
{
    const int L = p->link;
    const int len = p->length;
    const unsigned char* d = (const unsigned char*)p->data;
    char typeText[8];
    snprintf(typeText, sizeof typeText, "%d", (int)p->type);
    auto shortPayload = [&](int bytes) {
        if (len >= bytes) return false;
        LogFromLink(L, "packet dropped: payload shorter than its type reads", typeText);
        return true;
    };
    auto badPlayer = [&](int32_t n, bool minusOne) {
        if (ValidPlayer(n) || (minusOne && n == -1)) return false;
        LogFromLink(L, "packet dropped: player number outside 0 to 63", typeText);
        return true;
    };
    auto queue2 = [&](int link, int type, int32_t a, int32_t b) {
        unsigned char buf[8];
        le32_put(buf, a);
        le32_put(buf + 4, b);
        AddDatas(link, type, (const char*)buf, nullptr, 8);
    };
    std::unique_lock<std::mutex> g(tables);
    Connexion& c = links[L];
    switch (p->type) {
    case 1: {  // join
        const int k = playerCount;
        if (c.greeted || k >= TCP_MAX_LINKS) {
            LogFromLink(L, "packet dropped: a link joins once", typeText);
            return;
        }
        c.greeted = true;
        c.given = c.peerNumber = k;
        c.ownNumber = ownNumber;
        queue2(L, 7, k, ownNumber);
        NetCopyText(players[k].name, (int)sizeof players[k].name, UNKNOWN_NAME);
        players[k].ready = 1;
        QueueIntAll(9, k + 1);
        if (clientLinks) {
            unsigned char table[TCP_PEER_TABLE] = {};
            int j = 0;
            for (int m = 0; m < linkCount && j < TCP_MAX_LINKS; m++) {
                if (m == L || !links[m].greeted) continue;
                NetCopyText((char*)table + 4 + 16 * j, 16, links[m].name ? links[m].name : "");
                le32_put(table + 1028 + 4 * j, links[m].peerNumber);
                j++;
            }
            le32_put(table, j + 1);
            AddDatas(L, 12, (const char*)table, nullptr, TCP_PEER_TABLE);
        }
        playerCount = k + 1;
        NetCopyText(addresses[k], (int)sizeof addresses[k], c.name ? c.name : "");
        QueueAddresses();
        return;
    }
    case 3: {  // this client becomes the server
        if (linkCount == 0) return;
        char text[128];
        PayloadText(text, sizeof text, p->data, len);
        MoveDownAddresses(0);
        RenumberAfterLeave(0);
        UpdateLists(0);
        RemoveLinkRecord(0);
        linksChanged = 1;
        role = 1;
        MoveDownPlayers(0);
        playerCount = playerCount - 1;
        for (TCPPlayer& pl : players) pl.ready = 0;
        QueueIntAll(9, playerCount);
        if (!clientLinks) {
            allConnected = 0;
            for (int l = linkCount - 1; l >= 0; l--) {
                UpdateLists(l);
                RemoveLinkRecord(l);
            }
            if (!CreateListen()) Log("the new server cannot listen");
            ownNumber = 0;
            // The other players move to this server and greet it with their new numbers.
            movedNumbers = 0;
            for (int i = 1; i < playerCount && i < TCP_MAX_LINKS; i++) movedNumbers |= 1ull << i;
            migrationDeadline = NetNowMs() + settings.connectTimeoutMs + settings.firstFrameTimeoutMs;
        }
        // Alone, the new server's handshake is complete; otherwise the moved clients complete it.
        if (playerCount <= 1) allConnected = 1;
        NetCopyText(addresses[0], (int)sizeof addresses[0], text);
        players[ownNumber].ready = 1;
        AddEvent(666);
        g.unlock();
        if (onBecomeServer) onBecomeServer();
        if (onBecomeServerUser) onBecomeServerUser(user);
        return;
    }
    case 4: {  // the player on link L is gone
        const int gone = c.peerNumber;
        if (!ValidPlayer(gone)) return;
        UpdateLists(L);
        RemoveLinkRecord(L);
        RenumberAfterLeave(gone);
        if (role == 0) {
            // A client of the client-to-client mode hears of the leave from the leaver and from
            // the server, on different links and in either order: its links' numbers follow the
            // leave here, while the count, names and addresses come from the server's packets
            // that follow its own handling of the leave (they carry values, not moves).
            sessionLost = 1;
            return;
        }
        PlayerLeft(gone);
        return;
    }
    case 5: {  // the server moved to the address in the payload
        char text[128];
        PayloadText(text, sizeof text, p->data, len);
        MoveDownPlayers(0);
        AddEvent(555);
        MoveDownAddresses(0);
        RenumberAfterLeave(0);
        UpdateLists(0);
        RemoveLinkRecord(0);
        linksChanged = 1;
        if (!clientLinks) {
            allConnected = 0;
            for (int l = linkCount - 1; l >= 0; l--) {
                UpdateLists(l);
                RemoveLinkRecord(l);
            }
            const int own = ownNumber;
            if (CreateLinkToServer(text)) {
                links[0].ownNumber = links[0].given = own;
                links[0].peerNumber = 0;
                queue2(0, 6, -1, own);
            } else {
                sessionLost = 1;
                Log("cannot move to the new server", text);
            }
        } else {
            // The link to the new server (player 1 before, 0 now) becomes link 0, where a client
            // takes its server's packets.
            int l = 0;
            while (l < linkCount && links[l].peerNumber != 0) l++;
            if (l < linkCount) {
                MoveLinkFirst(l);
            } else {
                sessionLost = 1;
                Log("no link to the new server", text);
            }
        }
        NetCopyText(addresses[0], (int)sizeof addresses[0], text);
        playerCount = playerCount - 1;
        role = 0;
        for (TCPPlayer& pl : players) pl.ready = 0;
        allConnected = 0;
        reconnect = 1;
        return;
    }
    case 6: {  // link greeting
        if (c.greeted) {
            LogFromLink(L, "packet dropped: a link greets once", typeText);
            return;
        }
        if (shortPayload(8)) return;
        const int32_t n = le32_get(d), b = le32_get(d + 4);
        if (badPlayer(n, true) || badPlayer(b, false)) return;
        if (const char* refused = GreetingRefused(L, n, b)) {
            g.unlock();
            DropLink(L, refused);
            return;
        }
        if (role == 1) movedNumbers &= ~(1ull << b);
        const int a = n == -1 ? (int)ownNumber : n;
        c.greeted = true;
        c.ownNumber = a;
        c.peerNumber = b;
        queue2(L, 7, b, a);
        players[b].ready = 1;
        return;
    }
    case 7: {  // number assignment; the numbers of a peer link were set when it was made
        if (shortPayload(8)) return;
        const int32_t n = le32_get(d), s = le32_get(d + 4);
        if (badPlayer(n, false) || badPlayer(s, false)) return;
        if (L != 0) return;
        ownNumber = n;
        c.given = c.ownNumber = n;
        c.peerNumber = s;
        connected = 1;
        return;
    }
    case 8:
    case 15: {  // player name, player ready
        if (shortPayload(4)) return;
        const int32_t n = le32_get(d);
        if (badPlayer(n, false)) return;
        if (!(role == 0 && L == 0) && n != c.peerNumber) {
            LogFromLink(L, "packet dropped: a client speaks for another player", typeText);
            return;
        }
        if (p->type == 8) {
            char name[9];
            PayloadText(name, sizeof name, p->tag, 8);
            NetCopyText(players[n].name, (int)sizeof players[n].name, name);
        }
        players[n].ready = 1;
        if (role == 1) {
            for (int m = 0; m < linkCount; m++) {
                if (m == L) continue;
                unsigned char b[4];
                le32_put(b, n);
                AddDatas(m, p->type, (const char*)b, p->type == 8 ? p->tag : nullptr, 4);
            }
            if (p->type == 15) QueueInt(L, 15, ownNumber);
        }
        return;
    }
    case 9:
        if (shortPayload(4)) return;
        if (le32_get(d) < 1 || le32_get(d) > TCP_MAX_LINKS) {
            LogFromLink(L, "packet dropped: player count outside 1 to 64", typeText);
            return;
        }
        // A count that grows brings a player whose name and address are still to learn; one
        // that shrinks (a player left) leaves the handshake complete.
        if (le32_get(d) > playerCount) allConnected = 0;
        playerCount = le32_get(d);
        return;
    case 10: {  // names request; a server that is leaving answers none
        if (!errorManagement) return;
        const int n = playerCount;
        for (int i = 0; i < n && i < TCP_MAX_LINKS; i++)
            if (strcmp(players[i].name, UNKNOWN_NAME) == 0) return;  // asked again later
        for (int m = 0; m < linkCount; m++) {
            const int peer = links[m].peerNumber;
            if (m == L || !ValidPlayer(peer)) continue;
            unsigned char b[4];
            le32_put(b, peer);
            AddDatas(L, 8, (const char*)b, players[peer].name, 4);
        }
        unsigned char b[4];
        le32_put(b, ownNumber);
        AddDatas(L, 8, (const char*)b, players[ownNumber].name, 4);
        QueueAll(14, nullptr, nullptr, 0);
        QueueAddresses();
        allConnected = 1;
        return;
    }
    case 11: {  // data for one player through the server
        if (shortPayload(4)) return;
        const int32_t n = le32_get(d);
        if (badPlayer(n, false)) return;
        for (int m = 0; m < linkCount; m++) {
            if (links[m].peerNumber == n) {
                AddDatas(m, 19, p->data + 4, p->tag, len - 4);
                return;
            }
        }
        LogFromLink(L, "packet dropped: no link carries the player", typeText);
        return;
    }
    case 12: {  // links to make to the clients already there
        if (!clientLinks) return;
        if (shortPayload(TCP_PEER_TABLE)) return;
        const int32_t count = le32_get(d);
        if (count < 1 || count > TCP_MAX_LINKS) {
            LogFromLink(L, "packet dropped: peer table count outside 1 to 64", typeText);
            return;
        }
        const int own = links[0].ownNumber;
        for (int j = 0; j <= count - 2; j++) {
            char text[16];
            PayloadText(text, sizeof text, p->data + 4 + 16 * j, 16);
            const int32_t number = le32_get(d + 1028 + 4 * j);
            if (!ValidPlayer(number)) continue;
            if (!CreateLinkClient_Client(text)) continue;
            Connexion& made = links[linkCount - 1];
            made.peerNumber = number;
            made.ownNumber = own;
            queue2(linkCount - 1, 6, number, own);
        }
        if (ValidPlayer(own)) players[own].ready = 1;
        return;
    }
    case 14:
        allConnected = 1;
        return;
    case 16: {  // a player was removed: the entries and numbers above it move down
        if (shortPayload(4)) return;
        const int32_t n = le32_get(d);
        if (badPlayer(n, true) || n == -1) return;
        MoveDownPlayers(n);
        RenumberAfterLeave(n);
        return;
    }
    case 17: {  // a moved client is back; when every link is, the handshake is complete again
        c.reconnected = true;
        bool all = linkCount >= playerCount - 1;
        for (int l = 0; l < linkCount; l++) all = all && links[l].reconnected;
        if (all) {
            usleep(1000);
            QueueAll(14, nullptr, nullptr, 0);
            usleep(1000);
            for (int l = 0; l < linkCount; l++) links[l].reconnected = false;
            allConnected = 1;
        }
        return;
    }
    case 20:
        if (shortPayload(4)) return;
        if (badPlayer(le32_get(d), false)) return;
        PayloadText(addresses[le32_get(d)], 128, p->data + 4, len - 4);
        return;
    default:
        return;
    }
}

bool TCP::MigrationSteps(bool wait)
{
    if (!active) return false;
    errorManagement = 0;
    ClearLists();
    const int64_t deadline = NetNowMs() + settings.leaveTimeoutMs;
    auto waitSent = [&]() {
        while (!Status() && linkCount > 0 && NetNowMs() < deadline) usleep(1000);
    };
    if (role == 1 && linkCount > 0) {
        // Player 1 becomes the server; the others move to its address.
        char text[128];
        int first = -1;
        {
            std::lock_guard<std::mutex> g(tables);
            NetCopyText(text, (int)sizeof text, addresses[1]);
            for (int l = 0; l < linkCount && first < 0; l++)
                if (links[l].peerNumber == 1) first = l;
            if (first >= 0) AddDatas(first, 3, text, nullptr, (int)strlen(text) + 1);
        }
        waitSent();
        std::lock_guard<std::mutex> g(tables);
        for (int l = 0; l < linkCount; l++)
            if (l != first) AddDatas(l, 5, text, nullptr, (int)strlen(text) + 1);
    } else if (role == 0 && (linkCount > 0 || !sessionLost)) {
        std::lock_guard<std::mutex> g(tables);
        if (!clientLinks) AddDatas(0, 4, nullptr, nullptr, 0);
        else
            for (int l = 0; l < linkCount; l++) AddDatas(l, 4, nullptr, nullptr, 0);
    }
    if (wait) waitSent();
    return true;
}

void TCP::Migration() { MigrationSteps(true); }
void TCP::MigrationFast() { MigrationSteps(false); }

int TCP::SendData(int type, bool first, const char* data, const char* tag, int length)
{
    if (!active) return 0;
    if (length < 0 || length > PAQUET_MAX_DATA) {
        Log("data refused: length outside 0 to 8192");
        return 0;
    }
    std::lock_guard<std::mutex> g(tables);
    const int n = linkCount;
    if (n < 1) return n;
    for (int l = 0; l < n; l++) Queue(first, l, type, data, tag, length);
    return 1;
}

int TCP::SendToAll(const char* data, const char* tag, int length)
{
    return SendData(clientLinks ? 13 : 2, false, data, tag, length);
}

int TCP::SendToAll_First(const char* data, const char* tag, int length)
{
    return SendData(clientLinks ? 13 : 2, true, data, tag, length);
}

int TCP::SendToAllExcept(int player, const char* data, const char* tag, int length)
{
    if (!active) return 0;
    const int limit = clientLinks || role == 1 ? PAQUET_MAX_DATA : PAQUET_MAX_DATA - 4;
    if (length < 0 || length > limit) {
        Log("data refused: length outside 0 to 8192");
        return 0;
    }
    std::lock_guard<std::mutex> g(tables);
    if (clientLinks || role == 1) {
        const int type = clientLinks ? 13 : 19;
        for (int l = 0; l < linkCount; l++)
            if (links[l].peerNumber != player) AddDatas(l, type, data, tag, length);
        return 1;
    }
    if (linkCount < 1) return 0;
    char* buf = (char*)malloc((size_t)length + 4);
    le32_put((unsigned char*)buf, player);
    if (data && length > 0) memcpy(buf + 4, data, (size_t)length);
    else memset(buf + 4, 0, (size_t)length);
    AddDatas(0, 18, buf, tag, length + 4);
    free(buf);
    return 1;
}

int TCP::SendTo(int player, const char* data, const char* tag, int length)
{
    if (!active) return 0;
    const bool relayed = !clientLinks && role == 0 && player != 0;
    if (length < 0 || length > (relayed ? PAQUET_MAX_DATA - 4 : PAQUET_MAX_DATA)) {
        Log("data refused: length outside 0 to 8192");
        return 0;
    }
    std::lock_guard<std::mutex> g(tables);
    if (clientLinks || role == 1) {
        const int type = clientLinks ? 13 : 19;
        for (int l = 0; l < linkCount; l++) {
            if (links[l].peerNumber == player) {
                AddDatas(l, type, data, tag, length);
                return 1;
            }
        }
        return 0;
    }
    if (linkCount < 1) return 0;
    if (!relayed) {
        AddDatas(0, 19, data, tag, length);
        return 1;
    }
    char* buf = (char*)malloc((size_t)length + 4);
    le32_put((unsigned char*)buf, player);
    if (data && length > 0) memcpy(buf + 4, data, (size_t)length);
    else memset(buf + 4, 0, (size_t)length);
    AddDatas(0, 11, buf, tag, length + 4);
    free(buf);
    return 1;
}
