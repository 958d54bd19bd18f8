// The network settings: which hosts a session may listen on, connect to and hear from, and how
// long it waits. Networking is off until `enabled` is set (the options file keeps the record).
// Every TCP and UDP object takes its own copy when it is reset, so several players in one process
// can each have their own address.
#pragma once

#include <cstdint>

struct NetworkSettings {
    int32_t enabled = 0;                   // 0: Init refuses (TCP_Error 3, UDP_Error 8)
    char localAddress[64] = "127.0.0.1";   // listen and connect from here; empty: the machine's
    char acceptedPeers[256] = "127.0.0.0/8";  // "a.b.c.d/bits" ranges, separated by spaces or commas
    char announceTarget[64] = "";          // UDP announcements go here; empty: no announcer starts
    int32_t tcpPort = 1111;
    int32_t udpPort = 6666;
    int32_t connectTimeoutMs = 5000;       // a connect, retried while refused
    int32_t firstFrameTimeoutMs = 5000;    // a new link's greeting (join or link greeting)
    int32_t leaveTimeoutMs = 3000;         // Migration's waits for its packets to leave
    int32_t sendTimeoutMs = 5000;          // a write that a peer stopped reading
    char webHost[256] = "";                // the maker's web service; empty: its requests fail at once
    int32_t webPort = 80;                  // every HTTP request's port
    int32_t webReadTimeoutMs = 5000;       // a connect, a send or a wait for more of an answer
};

extern NetworkSettings NETWORK_SETTINGS;

// True when the IPv4 address (network order) lies in one of the settings' accepted ranges. A range
// that does not parse accepts nothing.
bool NetPeerAccepted(const NetworkSettings& s, uint32_t addressNetworkOrder);

// Parses a dotted IPv4 text ("a.b.c.d", each 0 to 255, nothing else) into network order.
bool NetParseAddress(const char* text, uint32_t* addressNetworkOrder);

// Copies a text of at most dstSize - 1 bytes, always terminated (null copies as empty).
void NetCopyText(char* dst, int dstSize, const char* src);

// The steady clock in milliseconds, for deadlines.
int64_t NetNowMs();
