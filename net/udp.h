// Discovery of games on the local network: an announcer sends a short datagram every 10 ms, a
// listener collects the address and announced name of every announcer it hears. `Broadcasting`
// announces and `BroadcastClient` listens; each runs a thread of its own while started.
//
// Announcement datagram:
//   offset 0  1         kind: 12 = the default name "Kestomar" (4 bytes in all);
//                       13 = a name follows (20 bytes in all)
//   offset 1  3 or 19   kind 12: nothing; kind 13: the name, zero-terminated, cut to fit
//
// The listener's thread writes the tables while the script reads them: they are copied under
// `tables`.
#pragma once

#include "net/netsettings.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

constexpr int UDP_MAX_ANNOUNCERS = 256;
constexpr int UDP_DATAGRAM = 20;

// The record of Send and Recv.
struct packetUDP {
    sockaddr_in destination{};
    sockaddr_in source{};
    char data[UDP_DATAGRAM] = {};
    int32_t size = 0;  // bytes received
};

class UDP {
public:
    UDP();
    ~UDP();
    UDP(const UDP&) = delete;
    UDP& operator=(const UDP&) = delete;

    NetworkSettings settings;  // copied from NETWORK_SETTINGS by Reset
    int16_t port = 6666;
    sockaddr_in bindAddress{};
    int32_t listenSocket = 0;
    int32_t announceSocket = 0;
    char lastSender[16] = {};
    std::atomic<int32_t> heard{0};
    std::atomic<int32_t> mode{0};  // 1 announcer, 0 listener
    std::atomic<unsigned char> active{0};
    std::thread thread;
    std::atomic<int32_t> stop{0};
    char addresses[UDP_MAX_ANNOUNCERS][16];
    char names[UDP_MAX_ANNOUNCERS][16];
    std::atomic<int32_t> count{0};
    char name[128] = {};
    int32_t extraLength = 0;
    sockaddr_in senderAddress{};
    char received[UDP_DATAGRAM] = {};
    sockaddr_in target{};
    char outgoing[UDP_DATAGRAM] = {};
    std::atomic<int32_t> datagrams{0};  // announcements the listener took
    mutable std::mutex tables;          // guards lastSender, addresses and names

    void Reset();
    int Init(const char* how);
    void Free();
    std::string Ok();                        // empty when nothing was heard in 400 ms
    int List(char* out, int max) const;      // count entries of 16 bytes; returns the count
    int ListNames(char* out, int max) const;
    int nbList() const { return count; }
    void SetName(const char* text);          // the name announced (read by a listener's thread)
    int Send(packetUDP* p, int socket);
    bool Recv(packetUDP* p, int socket);
    // Takes one received datagram into the tables (the listener thread's work on each).
    void Take(const packetUDP& p);

private:
    void ThreadMain();
    void Close();
};

// 0 none, 6 the broadcast option failed, 7 bind failed, 8 refused by the settings (networking
// off, or no announce target).
extern std::atomic<int32_t> UDP_Error;
extern UDP Broadcasting;
extern UDP BroadcastClient;
