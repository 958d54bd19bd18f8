// The session object: its queues, its links, the framing of packets on a link's stream, the
// keep-alive and the handling of a failed link.
#include "net/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::mutex logFileLock;  // TCP_LOG.TXT is shared by every session of the process

}  // namespace

// A socket descriptor other than 0, which the session keeps for "no socket".
int NetSocket(int type)
{
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s == 0) {
        int d = fcntl(s, F_DUPFD_CLOEXEC, 1);
        close(s);
        s = d;
    }
    return s;
}

void NetSocketTimeouts(int s, int sendTimeoutMs)
{
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &tcp_yes, sizeof tcp_yes);
    timeval tv;
    tv.tv_sec = sendTimeoutMs / 1000;
    tv.tv_usec = (sendTimeoutMs % 1000) * 1000;
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Writes n bytes, never raising SIGPIPE; returns the bytes written (fewer when the peer is gone or
// stopped reading past the send timeout).
int NetWriteAll(int s, const unsigned char* buf, int n)
{
    int done = 0;
    while (done < n) {
        ssize_t w = send(s, buf + done, (size_t)(n - done), MSG_NOSIGNAL);
        if (w > 0) done += (int)w;
        else if (w < 0 && errno == EINTR) continue;
        else break;
    }
    return done;
}

TCP::TCP()
{
    memset(players, 0, sizeof players);
    memset(addresses, 0, sizeof addresses);
    memset(hostName, 0, sizeof hostName);
    memset(events, 0, sizeof events);
    Reset();
}

TCP::~TCP()
{
    Free();
    CloseAll();
    for (Connexion& c : links) {
        free(c.frame);
        c.frame = nullptr;
    }
}

void TCP::CloseAll()
{
    for (Connexion& c : links) {
        if (c.socket) close(c.socket);
        c.socket = 0;
        free(c.name);
        c.name = nullptr;
    }
    if (listenSocket) close(listenSocket);
    listenSocket = 0;
}

void TCP::Reset()
{
    if (active) Free();
    ClearLists();
    CloseAll();
    settings = NETWORK_SETTINGS;
    port = settings.tcpPort;
    maxLinks = TCP_MAX_LINKS;
    errorManagement = 1;
    clientLinks = 0;
    connected = 0;
    allConnected = 0;
    active = 0;
    playerCount = 0;
    stop = 0;
    onMessage = nullptr;
    onBecomeServer = nullptr;
    onMessageUser = nullptr;
    onBecomeServerUser = nullptr;
    logOpened = 0;
    ownNumber = 0;
    linkCount = 0;
    role = 0;
    sessionLost = 0;
    linksChanged = 0;
    eventCount = 0;
    user = 0;
    reconnect = 0;
    namesRequestWait = 0;
    memset(hostName, 0, sizeof hostName);
    memset(players, 0, sizeof players);
    memset(addresses, 0, sizeof addresses);
    for (Connexion& c : links) {
        c.given = c.ownNumber = c.peerNumber = 0;
        c.failures = c.keepAlive = 0;
        c.filled = 0;
        c.greeted = true;
        c.broken = false;
    }
}

void TCP::SetProtocol(int p)
{
    if (p != 0 && p != 1) return;
    clientLinks = p;
    maxLinks = TCP_MAX_LINKS;
}

int TCP::QueueLocked(bool first, int link, int type, const char* data, const char* tag, int length)
{
    PAQUET* p = first ? sendQueue.InsertFirst() : sendQueue.InsertLast();
    p->link = (int16_t)link;
    p->type = (int16_t)type;
    p->length = (int16_t)length;
    if (data && length > 0) memcpy(p->data, data, (size_t)length);
    if (tag) memcpy(p->tag, tag, strnlen(tag, sizeof p->tag));
    return link;
}

int TCP::Queue(bool first, int link, int type, const char* data, const char* tag, int length)
{
    if (length < 0 || length > PAQUET_MAX_DATA) {
        Log("packet refused: payload length outside 0 to 8192");
        return -1;
    }
    sendBusy.claim();
    QueueLocked(first, link, type, data, tag, length);
    sendBusy.release();
    return link;
}

int TCP::AddDatas(int link, int type, const char* data, const char* tag, int length)
{
    return Queue(false, link, type, data, tag, length);
}

int TCP::AddDatasFirst(int link, int type, const char* data, const char* tag, int length)
{
    return Queue(true, link, type, data, tag, length);
}

void TCP::QueueInt(int link, int type, int32_t n)
{
    unsigned char b[4];
    le32_put(b, n);
    AddDatas(link, type, (const char*)b, nullptr, 4);
}

void TCP::QueueAll(int type, const char* data, const char* tag, int length)
{
    for (int l = 0; l < linkCount; l++) AddDatas(l, type, data, tag, length);
}

void TCP::QueueIntAll(int type, int32_t n)
{
    for (int l = 0; l < linkCount; l++) QueueInt(l, type, n);
}

void TCP::WaitSendList()
{
    sendBusy.claim();
    sendBusy.release();
}

void TCP::WaitRecvList()
{
    recvBusy.claim();
    recvBusy.release();
}

void TCP::PopReceived()
{
    recvBusy.claim();
    if (recvQueue.first) {
        recvQueue.current = recvQueue.first;
        recvQueue.DeleteAndGetNext();
    }
    recvBusy.release();
}

// The caller holds recvBusy.
int TCP::PopPushReceived()
{
    if (recvQueue.count >= 2) {
        PAQUET* p = recvQueue.first;
        recvQueue.Detach(p);
        recvQueue.LinkLast(p);
    }
    return 0;
}

// The caller holds sendBusy.
void TCP::PopSend(PAQUET* p)
{
    for (PAQUET* q = sendQueue.GetFirst(); q; q = sendQueue.GetNext()) {
        if (q == p) {
            sendQueue.DeleteAndGetNext();
            return;
        }
    }
}

// The caller holds sendBusy.
PAQUET* TCP::existepaquettosend(int link)
{
    for (PAQUET* p = sendQueue.first; p; p = p->next)
        if (p->link == link) return p;
    return nullptr;
}

void TCP::ClearLists()
{
    sendBusy.claim();
    sendQueue.Free();
    sendBusy.release();
    recvBusy.claim();
    recvQueue.Free();
    recvBusy.release();
}

void TCP::DeleteSendFor(int link)
{
    sendBusy.claim();
    PAQUET* p = sendQueue.GetFirst();
    while (p) p = p->link == link ? sendQueue.DeleteAndGetNext() : sendQueue.GetNext();
    sendBusy.release();
}

// After link `link` is removed: its received packets are deleted and later links' packets follow
// their records down; its send packets are deleted and later links' follow likewise (packets of a
// removed link must not reach the link that takes its place). The caller holds recvBusy.
void TCP::UpdateLists(int link)
{
    PAQUET* p = recvQueue.GetFirst();
    while (p) {
        if (p->link == link) {
            p = recvQueue.DeleteAndGetNext();
            continue;
        }
        if (p->link > link) p->link--;
        p = recvQueue.GetNext();
    }
    sendBusy.claim();
    p = sendQueue.GetFirst();
    while (p) {
        if (p->link == link) {
            p = sendQueue.DeleteAndGetNext();
            continue;
        }
        if (p->link > link) p->link--;
        p = sendQueue.GetNext();
    }
    sendBusy.release();
}

// The caller holds `tables` (or no thread runs).
void TCP::SupprConnexion(int link)
{
    const int n = linkCount;
    if (link < 0 || link >= n) return;
    free(links[link].name);
    links[link].name = nullptr;
    unsigned char* frame = links[link].frame;
    for (int i = link; i < n - 1; i++) links[i] = links[i + 1];
    Connexion& last = links[n - 1];
    last = Connexion();
    last.frame = frame;  // the buffer stays with the slots
    linkCount = n - 1;
}

void TCP::RemoveLinkRecord(int link)
{
    if (links[link].socket) close(links[link].socket);
    links[link].socket = 0;
    SupprConnexion(link);
}

void TCP::ResetAllConnexionThread()
{
    for (int l = 0; l < linkCount; l++) links[l].failures = 0;
}

void TCP::CreateConnexionThread(int link)
{
    links[link].failures = 0;
    links[link].keepAlive = 0;
}

void TCP::CloseConnexionThread(int link)
{
    std::lock_guard<std::mutex> g(tables);
    free(links[link].name);
    links[link].name = nullptr;
    if (links[link].socket) close(links[link].socket);
    links[link].socket = 0;
}

void TCP::InitLink(int link, int s, const sockaddr_in& a, const char* name, int nameSize)
{
    Connexion& c = links[link];
    c.address = a;
    c.socket = s;
    free(c.name);
    c.name = (char*)calloc((size_t)nameSize, 1);
    NetCopyText(c.name, nameSize, name);
    c.given = c.ownNumber = 0;
    c.peerNumber = -1;
    c.failures = 0;
    c.keepAlive = 0;
    if (!c.frame) c.frame = (unsigned char*)malloc(PAQUET_HEADER + PAQUET_MAX_DATA);
    c.filled = 0;
    c.greeted = true;
    c.broken = false;
    c.greetDeadline = 0;
    c.reconnected = false;
    c.repeats = LogRepeats();
}

// Writes the frame of p on the link and deletes p from the send queue; a link without a socket
// drops it unwritten. The caller holds sendBusy.
bool TCP::SendPaquet(int link, PAQUET* p)
{
    Connexion& c = links[link];
    if (c.socket != 0 && !c.broken) {
        unsigned char frame[PAQUET_HEADER + PAQUET_MAX_DATA];
        const int n = paquet_frame(p, frame);
        const int w = NetWriteAll(c.socket, frame, n);
        if (w < n) {
            if (w > 0) c.broken = true;  // half a frame left: the peer's stream is out of step
            if (c.failures == 0 && errorManagement && !clientLinks) {
                // Noticed by the send step once it lets go of the send queue: the receive
                // queue's flag is never claimed while the send queue's is held.
                lostOnSend |= 1ull << link;
                close(c.socket);
                c.socket = 0;
            }
            c.failures++;
            if (c.broken && c.socket) {
                close(c.socket);
                c.socket = 0;
            }
        }
    }
    PopSend(p);
    return true;
}

// A failed link (closed by its peer, unreadable, or a frame that cannot be read): acted on once,
// while `failures` is 0; a link that can give nothing more is closed.
void TCP::LinkFailed(int link)
{
    Connexion& c = links[link];
    if (c.failures == 0 && errorManagement) {
        DeleteSendFor(link);
        ErrorManage(link, true);
    }
    c.failures++;
    if (c.socket) close(c.socket);
    c.socket = 0;
}

bool TCP::ValidConnexion(int link)
{
    Connexion& c = links[link];
    if (c.socket == 0 || c.broken) return false;
    unsigned char ka[2];
    le16_put(ka, PAQUET_KEEPALIVE);
    const int w = NetWriteAll(c.socket, ka, 2);
    if (w == 1) c.broken = true;
    return w == 2;
}

// One receive poll: the keep-alive, then at most one frame (or keep-alive) taken from the stream;
// what arrives of a frame in this poll waits in the link's buffer for the next.
bool TCP::GetPaquet(int link)
{
    Connexion& c = links[link];
    if (c.socket == 0 || c.broken) return true;
    if (c.keepAlive-- <= 1) {
        c.keepAlive = 20;
        if (!ValidConnexion(link)) {
            if (c.failures == 0 && errorManagement) {
                DeleteSendFor(link);
                ErrorManage(link, true);
            }
            c.failures++;
            if (c.broken && c.socket) {
                close(c.socket);
                c.socket = 0;
            }
            return true;
        }
    }
    for (;;) {
        int need = 2;
        if (c.filled >= 2) {
            const int16_t len = le16_get(c.frame);
            if (len == PAQUET_KEEPALIVE) {
                c.filled = 0;
                return true;
            }
            if (len < 0 || len > PAQUET_MAX_DATA) {
                char detail[32];
                snprintf(detail, sizeof detail, "%d", (int)len);
                Log("frame length outside 0 to 8192, link closed", detail);
                c.broken = true;
                LinkFailed(link);
                return true;
            }
            need = PAQUET_HEADER + len;
            if (c.filled == need) {
                const int type = le16_get(c.frame + 2);
                c.filled = 0;
                c.failures = 0;
                if (type >= 1 && type <= 20) {
                    recvBusy.claim();
                    if (!RoomFor(link)) {
                        recvBusy.release();
                        return true;
                    }
                    PAQUET* p = recvQueue.InsertLast();
                    p->link = (int16_t)link;
                    p->type = (int16_t)type;
                    p->length = len;
                    memcpy(p->tag, c.frame + 4, 8);
                    memcpy(p->data, c.frame + PAQUET_HEADER, (size_t)len);
                    recvBusy.release();
                }
                return true;
            }
        }
        const ssize_t r = recv(c.socket, c.frame + c.filled, (size_t)(need - c.filled), MSG_DONTWAIT);
        if (r > 0) {
            c.filled += (int)r;
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        LinkFailed(link);  // 0: the peer closed; else the link is unusable
        return true;
    }
}

// Whether a frame from `link` may join the receive queue, making room for it within the bounds.
// A link with a packet that ends it queued (3, 4, 5: its player or server is gone) adds nothing
// after it, and such a packet is never dropped, so a leave is never lost. The caller holds
// recvBusy. A short queue is taken as it is (the walk below is for queues nobody empties).
bool TCP::RoomFor(int link)
{
    const int total = recvQueue.count;
    if (total < 64) return true;
    int counts[TCP_MAX_LINKS] = {};
    for (PAQUET* p = recvQueue.first; p; p = p->next) {
        if (p->link < 0 || p->link >= TCP_MAX_LINKS) continue;
        counts[p->link]++;
        if (p->link == link && p->type >= 3 && p->type <= 5) return false;
    }
    int victim = -1;
    if (counts[link] >= TCP_RECV_LINK_PACKETS) {
        victim = link;
    } else if (total >= TCP_RECV_TOTAL_PACKETS) {
        victim = link;
        for (int l = 0; l < TCP_MAX_LINKS; l++)
            if (counts[l] > counts[victim]) victim = l;
    }
    if (victim < 0) return true;
    PAQUET *oldest = nullptr, *oldestData = nullptr;
    for (PAQUET* p = recvQueue.first; p && !oldestData; p = p->next) {
        if (p->link != victim || (p->type >= 3 && p->type <= 5)) continue;
        if (!oldest) oldest = p;
        if (PaquetIsData(p->type)) oldestData = p;
    }
    PAQUET* drop = oldestData ? oldestData : oldest;
    if (!drop) return false;
    recvQueue.current = drop;
    recvQueue.DeleteAndGetNext();
    Connexion& c = links[victim];
    if (++c.dropped == 1 || c.dropped % 1000 == 0) {
        char detail[128];
        snprintf(detail, sizeof detail, "%s, %d dropped", c.name ? c.name : "", (int)c.dropped);
        Log("receive queue full: the oldest packet of the link dropped", detail);
    }
    return true;
}

void TCP::AppendReceived(int link, int type, const char* data, int length)
{
    recvBusy.claim();
    PAQUET* p = recvQueue.InsertLast();
    p->link = (int16_t)link;
    p->type = (int16_t)type;
    p->length = (int16_t)length;
    if (data && length > 0) memcpy(p->data, data, (size_t)length);
    recvBusy.release();
}

// A failed link becomes, once, a local control packet: on the server the player left (type 4); on
// a client the server is gone, and player 1 takes its place (type 3 here when this is player 1,
// else type 5 with player 1's address). What the peer sent before it went stays queued ahead of
// that packet (its last data, or the leaving server's own type 3 or 5); removing the link's record
// deletes whatever is left of it. The connection thread alone writes the tables read here.
void TCP::ErrorManage(int link, bool notify)
{
    if (!notify || clientLinks) return;
    NoticeLinkLost(link);
    Connexion& c = links[link];
    if (c.socket) close(c.socket);
    c.socket = 0;
}

// The caller holds no queue's flag.
void TCP::NoticeLinkLost(int link)
{
    Connexion& c = links[link];
    if (role == 1) {
        // A link that never greeted carries no player: it goes without a trace (the greeting
        // step removes it).
        if (c.greeted) AppendReceived(link, 4, nullptr, 0);
        else c.greetDeadline = 0;
    } else if (!connected || links[0].ownNumber <= 0) {
        sessionLost = 1;
        Log("server lost before this player had its number");
    } else {
        char text[128];
        NetCopyText(text, (int)sizeof text, addresses[1]);
        AppendReceived(link, links[0].ownNumber == 1 ? 3 : 5, text, (int)strlen(text) + 1);
    }
}

// The caller holds `tables` (or no thread runs).
void TCP::SetHostNameText()
{
    if (settings.localAddress[0]) {
        NetCopyText(hostName, 512, settings.localAddress);
    } else {
        memset(hostName, 0, sizeof hostName);
        gethostname(hostName, 511);
    }
}

bool TCP::CreateListen()
{
    const int s = NetSocket(SOCK_STREAM);
    if (s < 0) return false;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &tcp_yes, sizeof tcp_yes);
    const char* local = settings.localAddress[0] ? settings.localAddress : nullptr;
    if (!ResolveHost2(local, (short)port, &listenAddress) ||
        bind(s, (sockaddr*)&listenAddress, sizeof listenAddress) != 0 || listen(s, 5) != 0) {
        char detail[96];
        snprintf(detail, sizeof detail, "%s:%d: %s", local ? local : "any", port, strerror(errno));
        Log("cannot listen", detail);
        TCP_Error = 1;
        close(s);
        return false;
    }
    SetHostNameText();
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &tcp_yes, sizeof tcp_yes);
    if (listenSocket) close(listenSocket);
    listenSocket = s;
    return true;
}

// Connects link `link` to host at `port`: the host must be an accepted peer; a refused connect is
// retried until the connect timeout (a new server may not listen yet), and a connect that hangs is
// given up at the same deadline.
bool TCP::ConnectLink(int link, const char* host)
{
    Connexion probe;
    if (!host || !ResolveHost(host, (short)port, &probe)) {
        Log("cannot resolve", host ? host : "(none)");
        TCP_Error = 2;
        return false;
    }
    if (!NetPeerAccepted(settings, probe.address.sin_addr.s_addr)) {
        Log("not an accepted peer, not connected", host);
        TCP_Error = 2;
        return false;
    }
    sockaddr_in local{};
    const bool bindLocal = settings.localAddress[0] != 0;
    if (bindLocal && !ResolveHost2(settings.localAddress, 0, &local)) {
        Log("bad local address", settings.localAddress);
        TCP_Error = 2;
        return false;
    }
    const int64_t deadline = NetNowMs() + settings.connectTimeoutMs;
    int err = 0;
    for (;;) {
        const int s = NetSocket(SOCK_STREAM);
        if (s < 0) {
            err = errno;
            break;
        }
        if (bindLocal && bind(s, (sockaddr*)&local, sizeof local) != 0) {
            err = errno;
            close(s);
            break;
        }
        fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
        int rc = connect(s, (sockaddr*)&probe.address, sizeof probe.address);
        err = rc == 0 ? 0 : errno;
        if (rc != 0 && err == EINPROGRESS) {
            pollfd pf{s, POLLOUT, 0};
            const int64_t left = deadline - NetNowMs();
            rc = poll(&pf, 1, left > 0 ? (int)left : 0);
            err = ETIMEDOUT;
            if (rc > 0) {
                socklen_t l = sizeof err;
                getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &l);
            }
        }
        if (err == 0) {
            fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK);
            NetSocketTimeouts(s, settings.sendTimeoutMs);
            InitLink(link, s, probe.address, host, 512);
            return true;
        }
        close(s);
        // A session that is leaving (Migration) or stopping gives up at once.
        if (err != ECONNREFUSED || stop || !errorManagement || NetNowMs() + 10 >= deadline) break;
        usleep(10000);
    }
    char detail[600];
    snprintf(detail, sizeof detail, "%s:%d: %s", host, port, strerror(err));
    Log("cannot connect", detail);
    TCP_Error = 2;
    return false;
}

bool TCP::CreateLinkToServer(const char* host)
{
    if (!ConnectLink(0, host)) {
        linkCount = 0;
        return false;
    }
    linkCount = 1;
    SetHostNameText();
    return true;
}

bool TCP::CreateLinkClient_Client(const char* host)
{
    const int l = linkCount;
    if (l >= maxLinks) return false;
    if (!ConnectLink(l, host)) return false;
    linkCount = l + 1;
    return true;
}

bool TCP::SetName(const char* name)
{
    std::lock_guard<std::mutex> g(tables);
    char tag[8] = {};
    memcpy(tag, name, strnlen(name, 8));
    if (role == 1) {
        NetCopyText(players[0].name, (int)sizeof players[0].name, name);
        for (int l = 0; l < linkCount; l++) {
            unsigned char b[4];
            le32_put(b, ownNumber);
            Queue(false, l, 8, (const char*)b, tag, 4);
        }
        return true;
    }
    if (!connected) return false;
    const int n = links[0].ownNumber;
    if (n < 0 || n >= TCP_MAX_LINKS) return false;
    NetCopyText(players[n].name, (int)sizeof players[n].name, name);
    unsigned char b[4];
    le32_put(b, n);
    Queue(false, 0, 8, (const char*)b, tag, 4);
    return true;
}

int TCP::GetNumber() const
{
    std::lock_guard<std::mutex> g(tables);
    return links[0].ownNumber;
}

int TCP::GetServerNumber() const
{
    std::lock_guard<std::mutex> g(tables);
    return role == 1 ? links[0].ownNumber : links[0].peerNumber;
}

std::string TCP::GetServerAddress() const
{
    std::lock_guard<std::mutex> g(tables);
    if (role == 1) return hostName;
    return linkCount > 0 && links[0].name ? links[0].name : "";
}

int TCP::GetConnectionNumber() const
{
    if (!active) return -1;
    if (role == 1) return 0;
    if (!connected) return -1;
    return GetNumber();
}

int TCP::GetClientNumber(const char* name) const
{
    if (!allConnected) return -2;
    std::lock_guard<std::mutex> g(tables);
    const int n = playerCount;
    for (int i = 0; i < n && i < TCP_MAX_LINKS; i++)
        if (strcmp(players[i].name, name) == 0) return i;
    return -1;
}

std::string TCP::GetIPString(int n) const
{
    std::lock_guard<std::mutex> g(tables);
    if (n >= 0 && n < playerCount && n < TCP_MAX_LINKS) return addresses[n];
    return "127.0.0.1";
}

std::string TCP::GetPlayerName(int n) const
{
    std::lock_guard<std::mutex> g(tables);
    return n >= 0 && n < TCP_MAX_LINKS ? players[n].name : "";
}

int TCP::GetPlayerReady(int n) const
{
    std::lock_guard<std::mutex> g(tables);
    return n >= 0 && n < TCP_MAX_LINKS ? players[n].ready : 0;
}

int TCP::CopyEvents(int32_t* out, int max) const
{
    std::lock_guard<std::mutex> g(tables);
    const int n = eventCount < max ? (int)eventCount : max;
    memcpy(out, events, sizeof(int32_t) * (size_t)n);
    return n;
}

int TCP::TakeEvent()
{
    std::lock_guard<std::mutex> g(tables);
    const int n = eventCount;
    if (n <= 0) return -1;
    const int e = events[0];
    memmove(events, events + 1, sizeof(int32_t) * (size_t)(n - 1));
    eventCount = n - 1;
    return e;
}

// The caller holds `tables`. The list has 64 places: later events are dropped.
void TCP::AddEvent(int e)
{
    const int n = eventCount;
    if (n >= 64) {
        LogRepeated("event list full, event dropped");
        return;
    }
    events[n] = e;
    eventCount = n + 1;
}

std::string TCP::GetIPName()
{
    const bool wasActive = NETWORK_ACTIVE != 0;
    if (!wasActive) NETWORK_ACTIVE = 1;
    std::lock_guard<std::mutex> g(tables);
    memset(hostName, 0, sizeof hostName);
    gethostname(hostName, 511);
    if (!wasActive) NETWORK_ACTIVE = 0;
    return hostName;
}

std::string TCP::GetIPNameNumber()
{
    char host[512];
    {
        std::lock_guard<std::mutex> g(tables);
        NetCopyText(host, (int)sizeof host, hostName);
    }
    char text[32] = {};
    for (int tries = 0; tries < 4; tries++) {
        usleep(100);
        sockaddr_in a;
        if (!ResolveHost2(host, 6666, &a)) continue;
        NetDotted(a.sin_addr.s_addr, text, sizeof text);
        if (a.sin_addr.s_addr != htonl(INADDR_BROADCAST)) break;
    }
    return text;
}

void NetLog(const char* text, const char* detail, bool truncate)
{
    std::lock_guard<std::mutex> g(logFileLock);
    FILE* f = fopen("TCP_LOG.TXT", truncate ? "w" : "a");
    if (!f) return;
    fprintf(f, "%s <%s>\n", text, detail ? detail : "");
    fclose(f);
}

// The file is truncated once per run of the program, by the first session that logs.
void NetSessionLog(const char* text, const char* detail)
{
    static std::atomic<int> truncated{0};
    NetLog(text, detail, truncated.exchange(1) == 0);
}

void TCP::Log(const char* text, const char* detail)
{
    logOpened = 1;
    NetSessionLog(text, detail);
}

int32_t LogRepeats::Next(const char* t)
{
    int k = 0;
    while (k < 7 && text[k] && text[k] != t) k++;
    if (!text[k]) text[k] = t;
    return ++count[k];
}

namespace {

// The first line of a kind and every thousandth, the count after the detail and the link's name.
void repeatedLine(TCP* t, int32_t n, const char* text, const char* detail, const char* who)
{
    if (n != 1 && n % 1000 != 0) return;
    char d[320];
    snprintf(d, sizeof d, "%s%s%s%s%d time%s", detail, detail[0] ? ", " : "", who, who[0] ? ", " : "", (int)n,
             n == 1 ? "" : "s");
    t->Log(text, d);
}

}  // namespace

void TCP::LogFromLink(int link, const char* text, const char* detail)
{
    if (link < 0 || link >= TCP_MAX_LINKS) {
        LogRepeated(text, detail);
        return;
    }
    Connexion& c = links[link];
    repeatedLine(this, c.repeats.Next(text), text, detail ? detail : "", c.name ? c.name : "");
}

void TCP::LogRepeated(const char* text, const char* detail)
{
    int32_t n;
    {
        std::lock_guard<std::mutex> g(repeatsLock);
        n = sessionRepeats.Next(text);
    }
    repeatedLine(this, n, text, detail ? detail : "", "");
}
