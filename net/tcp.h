// Network sessions of up to 64 players over TCP: one player is the server, the others clients; in
// the client-to-client mode every client also holds a link to every other client. A session is a
// `TCP` object with a send queue and a receive queue of packets, its links, the players' names and
// addresses and the events the script reads. After Init only the session's connection thread
// touches its sockets: it writes what the send queue holds, reads frames from every link, runs the
// session protocol and hands data packets to the callbacks.
//
// Message types (payload texts end with their zero byte; n is an int32 at the payload's start):
//   1 join (client's address)        2 data for all through the server   3 become the server
//   4 the player on this link left   5 the server moved to this address  6 link greeting (n, own)
//   7 number assignment (n, sender)  8 player name (n; name in the tag)  9 player count (n)
//  10 names request                 11 data for player n via the server 12 peer table (1284 bytes)
//  13 direct data                   14 handshake complete               15 player ready (n)
//  16 player removed (n or -1)      17 reconnected                      18 data for all but n
//  19 data relayed by the server    20 player address (n, text)
//
// Threads: the script's thread queues packets and reads the session; the connection thread owns
// the sockets and the link buffers and alone writes the links and the addresses. The queues are
// guarded by their busy flags, the tables the script reads (players, addresses, events, link
// numbers and names, hostName) by the mutex `tables`; counts and flags read across the threads
// are atomic. Order of taking: recvBusy, then `tables`, then sendBusy, by every thread (the
// send step notices the links whose writes failed once it has let go of sendBusy). The callbacks run on the
// connection thread while it holds recvBusy (they may send, not pop the receive queue).
#pragma once

#include "net/netsettings.h"
#include "net/paquet.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

constexpr int TCP_MAX_LINKS = 64;
constexpr int TCP_PEER_TABLE = 1284;  // payload of type 12: int32 c, 64 x 16 address texts, 64 int32
// Bounds of the receive queue while the script does not consume its packets (each packet holds up
// to 8 KiB): packets of one link, and of all links. Past them the oldest data packet of the link
// (of the link holding the most packets, for the total) is dropped and the drop logged.
constexpr int TCP_RECV_LINK_PACKETS = 256;
constexpr int TCP_RECV_TOTAL_PACKETS = 1024;

// The log lines that a peer's packets or connections can repeat, counted by their text (a string
// literal): the first of each and every thousandth are written, with the count, as the receive
// queue's drops are. Eight texts are told apart; further ones share the last count.
struct LogRepeats {
    const char* text[8] = {};
    int32_t count[8] = {};
    int32_t Next(const char* t);  // the count of t's lines, this one included
};

// One link.
struct Connexion {
    sockaddr_in address{};
    int32_t socket = 0;          // 0: no socket
    char* name = nullptr;        // the host text given to connect, or the dotted peer address
    int32_t given = 0;           // the player number handed out on this link
    int32_t ownNumber = 0;       // this player's number as known on this link
    int32_t peerNumber = 0;      // the number of the player at the other end (-1 before greeting)
    int32_t failures = 0;        // send or receive failures since the last good frame
    int32_t keepAlive = 0;       // polls left before the next keep-alive frame
    // The frame being assembled from the stream (PAQUET_HEADER + PAQUET_MAX_DATA bytes): a frame
    // that arrives over several receive calls is completed by later polls.
    unsigned char* frame = nullptr;
    int32_t filled = 0;
    bool greeted = true;         // false for an accepted link until its join or link greeting
    bool broken = false;         // the stream is out of step: nothing more is read or written
    int64_t greetDeadline = 0;   // steady milliseconds by which an accepted link must greet
    bool reconnected = false;    // on a new server: the moved client on this link said so (17)
    int32_t dropped = 0;         // received packets dropped past the receive queue's bounds
    LogRepeats repeats;          // the lines its packets made (connection thread)
};

// A data packet as a callback sees it.
struct RecvData {
    char* tag = nullptr;         // the packet's 8 tag bytes
    char data[PAQUET_MAX_DATA];  // the payload, copied
    int32_t size = 0;
    int32_t from = 0;            // player number of the sender: the receiving link's peerNumber
};

struct TCPPlayer {
    char name[128];
    int32_t ready;
};

class TCP {
public:
    TCP();
    ~TCP();
    TCP(const TCP&) = delete;
    TCP& operator=(const TCP&) = delete;

    NetworkSettings settings;    // copied from NETWORK_SETTINGS by Reset
    int32_t port = 1111;
    int32_t clientLinks = 0;
    std::atomic<unsigned char> connected{0};
    std::atomic<unsigned char> allConnected{0};
    std::atomic<unsigned char> active{0};
    CList1<PAQUET> sendQueue;
    CList1<PAQUET> recvQueue;
    BusyFlag sendBusy;
    BusyFlag recvBusy;
    std::atomic<int32_t> playerCount{0};
    int32_t maxLinks = TCP_MAX_LINKS;
    std::thread thread;
    std::atomic<unsigned char> stop{0};
    bool (*onMessage)(RecvData*) = nullptr;
    void (*onBecomeServer)() = nullptr;
    bool (*onMessageUser)(RecvData*, int) = nullptr;
    void (*onBecomeServerUser)(int) = nullptr;
    std::atomic<unsigned char> logOpened{0};
    TCPPlayer players[TCP_MAX_LINKS];
    sockaddr_in listenAddress{};
    int32_t listenSocket = 0;
    std::atomic<int32_t> ownNumber{0};
    Connexion links[TCP_MAX_LINKS];
    char addresses[TCP_MAX_LINKS][128];
    std::atomic<int32_t> linkCount{0};
    std::atomic<int32_t> role{0};  // 1 server, 0 client
    char hostName[1024];
    std::atomic<unsigned char> sessionLost{0};
    std::atomic<unsigned char> linksChanged{0};
    std::atomic<unsigned char> errorManagement{1};
    int32_t events[64];
    std::atomic<int32_t> eventCount{0};
    int32_t user = 0;
    // Guards players, addresses, events, hostName and the links' numbers and names.
    mutable std::mutex tables;
    // Protocol state of the connection thread: the reconnect counter of a client that moved to a
    // new server (it says so with type 17 until the server completes the handshake).
    int32_t reconnect = 0;
    int32_t namesRequestWait = 0;  // turns before a client may repeat its names request (10)
    // A new server of the normal mode after a migration: the numbers of the moved clients it
    // waits for (bit n for player n) and the time (steady milliseconds) by which they must have
    // greeted it; only they may greet it with type 6. Those that do not come are taken as gone.
    uint64_t movedNumbers = 0;
    int64_t migrationDeadline = 0;
    uint64_t lostOnSend = 0;  // links whose writes failed in the send step (bit l for link l; under sendBusy)
    RecvData delivery;  // the record handed to the callbacks (connection thread)
    LogRepeats sessionRepeats;  // the repeated lines of no link, under repeatsLock
    std::mutex repeatsLock;

    // Queue and link operations.
    void Reset();
    void SetProtocol(int p);
    int AddDatas(int link, int type, const char* data, const char* tag, int length);
    int AddDatasFirst(int link, int type, const char* data, const char* tag, int length);
    bool Status() const { return sendQueue.count.load() == 0; }
    bool MessagesSent() const { return Status(); }
    bool StatusRecv() const { return recvQueue.count.load() == 0; }
    void WaitSendList();
    void WaitRecvList();
    void PopReceived();
    int PopPushReceived();                 // the caller holds recvBusy
    void PopSend(PAQUET* p);               // the caller holds sendBusy
    PAQUET* existepaquettosend(int link);  // the caller holds sendBusy
    void ClearLists();
    void UpdateLists(int link);            // the caller holds recvBusy
    void SupprConnexion(int link);         // the caller holds `tables`
    void ResetAllConnexionThread();
    void CreateConnexionThread(int link);
    void CloseConnexionThread(int link);
    bool SendPaquet(int link, PAQUET* p);  // the caller holds sendBusy
    bool GetPaquet(int link);
    bool ValidConnexion(int link);
    void ErrorManage(int link, bool notify);
    void NoticeLinkLost(int link);  // the control packet of a failed link; the caller holds no queue's flag
    bool CreateListen();
    bool CreateLinkToServer(const char* host);
    bool CreateLinkClient_Client(const char* host);
    bool SetName(const char* name);
    int GetNumber() const;
    int GetServerNumber() const;
    std::string GetServerAddress() const;
    int GetConnectionNumber() const;
    int GetClientNumber(const char* name) const;
    std::string GetIPString(int n) const;
    bool AllClientsConnected() const { return allConnected.load() != 0; }
    std::string GetIPName();
    std::string GetIPNameNumber();
    void Log(const char* text, const char* detail);
    void Log(const char* text) { Log(text, ""); }
    // A line a peer can make repeat, counted on its link (connection thread) or, for lines of no
    // link, on the session (any thread): see LogRepeats.
    void LogFromLink(int link, const char* text, const char* detail = "");
    void LogRepeated(const char* text, const char* detail = "");

    // Fills link record `link` for a connected socket (numbers 0, peer -1, greeted).
    void InitLink(int link, int socket, const sockaddr_in& a, const char* name, int nameSize);

    // Copies of the tables for the script's thread.
    std::string GetPlayerName(int n) const;
    int GetPlayerReady(int n) const;
    int CopyEvents(int32_t* out, int max) const;
    int TakeEvent();  // the oldest event, removed; -1 when none

    // The session (protocol, thread, leaving).
    bool Init(const char* host);
    void Free();
    void Migration();
    void MigrationFast();
    int SendToAll(const char* data, const char* tag, int length);
    int SendToAll_First(const char* data, const char* tag, int length);
    int SendToAllExcept(int player, const char* data, const char* tag, int length);
    int SendTo(int player, const char* data, const char* tag, int length);

    // The steps of one turn of the connection thread, in order; tests drive them by hand.
    void SendStep();
    void AcceptStep();
    void ClientDuties();
    void GreetingStep();
    void PollStep();
    void ReceiveStep();
    void Turn();

private:
    void ThreadMain();
    bool MigrationSteps(bool wait);
    int SendData(int type2or13, bool first, const char* data, const char* tag, int length);
    int Queue(bool first, int link, int type, const char* data, const char* tag, int length);
    int QueueLocked(bool first, int link, int type, const char* data, const char* tag, int length);
    void QueueAll(int type, const char* data, const char* tag, int length);
    void QueueInt(int link, int type, int32_t n);
    void QueueIntAll(int type, int32_t n);
    void QueueAddresses();
    void AppendReceived(int link, int type, const char* data, int length);
    bool RoomFor(int link);
    const char* GreetingRefused(int link, int32_t n, int32_t b) const;
    void PlayerLeft(int gone);
    void DeleteSendFor(int link);
    void LinkFailed(int link);
    void DropLink(int link, const char* why);
    void RemoveLinkRecord(int link);
    void MoveLinkFirst(int link);
    bool ConnectLink(int link, const char* host);
    void AddEvent(int e);
    void SetHostNameText();
    bool Allowed(const PAQUET* p) const;
    void Handle(PAQUET* p);
    bool HandleData(PAQUET* p);
    bool Deliver(PAQUET* p, int offset);
    void RenumberAfterLeave(int gone);
    void MoveDownPlayers(int from);
    void MoveDownAddresses(int from);
    void CloseAll();
    void LingeringClose();
};

// 0 none, 1 bind or listen failed, 2 connect failed (or the host is not an accepted peer),
// 3 networking is switched off in the settings.
extern std::atomic<int32_t> TCP_Error;
extern std::atomic<int32_t> NETWORK_ACTIVE;
extern char str_hostipname[512];
extern char str_ipname[512];
extern char subnet_mask[16];
extern int32_t tcp_yes;

bool ResolveHost(const char* host, short port, Connexion* c);
bool ResolveHost2(const char* host, short port, sockaddr_in* a);
char* GetHostIP();
char* GetHostIP(const NetworkSettings& s);
// The address choice of GetHostIP among the machine's first four addresses (network order):
// the last in 192 to 223, else the last in 129 to 191, else an empty text.
void ChooseHostAddress(const uint32_t* addresses, int n, char* out, int outSize);
char* IP(const char* host);
char* GetSubNetMask();
void TCP_UDP_Startup();
void TCP_UDP_Cleanup();
void Waiting(int ms);
// Appends "text <detail>" to TCP_LOG.TXT (truncated first when `truncate`).
void NetLog(const char* text, const char* detail, bool truncate);
// A line of the sessions' log: TCP_LOG.TXT in the working folder, truncated by the first line of
// the program's run (what TCP::Log writes through).
void NetSessionLog(const char* text, const char* detail);
// Formats an IPv4 address (network order) as "%d.%d.%d.%d".
void NetDotted(uint32_t addressNetworkOrder, char* out, int outSize);
