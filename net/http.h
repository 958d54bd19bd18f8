// Plain HTTP/1.0 over a TCP socket: downloads into memory, queries whose answer lines scripts
// read, the web rendezvous of players and the update check. The request line is formatted by
// hand and the answer read raw, headers included.
//
// Hosts: requests need NETWORK_SETTINGS.enabled and a host whose IPv4 address is among the
// settings' accepted peers; every request goes to NETWORK_SETTINGS.webPort, and every connect,
// send and wait for more of an answer gives up after webReadTimeoutMs. The maker's service is
// NETWORK_SETTINGS.webHost (empty: its requests fail at once).
//
// State is global and unlocked: one request at a time, from the script's thread.
#pragma once

#include <cstdint>

struct sockaddr_in;

constexpr int WEB_BUFFER = 65536;                       // a query's answer, at most
constexpr int WEB_TEXT = 1024;                          // host, path, query request and a parsed line
constexpr int64_t WEB_CONTENT_MAX = (int64_t)256 << 20; // a download's body, at most

extern char WEBserver[WEB_TEXT];      // host of the last query
extern char WEBphp[WEB_TEXT];         // path of the last query
extern char WEBbuf[WEB_BUFFER + 1];   // the last answer, zero-terminated
extern char PublicIP[128];            // the caller's public address the rendezvous reported

// The host's IPv4 address (a dotted address or a name) with the port, when networking is on and
// the address is an accepted peer; false otherwise.
bool WEBHostIP(const char* host, short port, sockaddr_in* address);

// Sends "GET /PATH?QUERY HTTP/1.0" with "Host: HOST" (the origin form every server reads) and
// reads the whole answer (at most WEB_BUFFER
// bytes, the rest dropped) into WEBbuf; 1, or 0 when the host is refused or unreachable, the
// request is longer than WEB_TEXT bytes or is not sent whole.
int WEBQueryRequest(const char* host, const char* path, const char* query);
// The same with the text as the whole request.
int WEBQueryRequest(const char* host, const char* text);

// Parses WEBbuf's lines: after the line equal to marker (with public, the next line is the
// public address, into PublicIP), each line goes to text at k x sizeline, cut to sizeline - 1
// bytes and zero-terminated, while (k + 1) x sizeline fits in textBytes. Returns k.
int WEBTreatStringLines(const char* marker, char* text, int textBytes, int sizeline, bool publicAddress);

// GET /PATH from HOST: the body (Content-Length bytes, at most WEB_CONTENT_MAX, read whole) in
// a new malloc block with a zero byte after it, its length in *length; null with *length -1 for
// an answer without Content-Length, over the cap or cut short, null with *length untouched when
// the request fails.
unsigned char* DownloadFileWEB(const char* host, const char* path, int* length);

// Index of the first occurrence of what in text, -1 when none.
int WEB_get_data(const char* text, const char* what);
// text begins with what.
bool WEB_match(const char* text, const char* what);

// The rendezvous service's path and queries (the user name cut to 256 bytes).
extern const char* const WEB_PARTY_PATH;
void WEBPartyQuery(char out[WEB_TEXT], int setip, int getips, int delip, int create, const char* name);

// ------------------------------------------------------------------------------ update check
extern int32_t dayofthemonth;  // day (1 to 31, UTC) of the last check; the options file keeps it
// The version the maker's service publishes at "kestomar.update" ("KESTOMAR VERSION a_b_c_d" ...
// "KESTOMAR END") is newer than major.minor.patch; once a day of the month at most (the day is
// stored before the network is tried). Prints "WEB version of Kestomar a.b.c.d".
bool readkestomarweb(int major, int minor, int patch, int build);
bool isThereANewVersionOfKestomar();
// The parse of an update answer alone: true with the four numbers when the text holds both
// markers and exactly three "_" from the first on.
bool ParseKestomarVersion(const char* answer, int version[4]);
