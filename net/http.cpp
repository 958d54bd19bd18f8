// HTTP requests on plain sockets, each wait bounded by the settings' read timeout.
#include "net/http.h"

#include "net/netsettings.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

char WEBserver[WEB_TEXT];
char WEBphp[WEB_TEXT];
char WEBbuf[WEB_BUFFER + 1];
char PublicIP[128];
int32_t dayofthemonth = 0;
const char* const WEB_PARTY_PATH = "party/party.php";

namespace {

// At least 1 ms, since ready gives up at once when no time is left.
int timeoutMs() { return NETWORK_SETTINGS.webReadTimeoutMs > 0 ? NETWORK_SETTINGS.webReadTimeoutMs : 1; }

// Waits for the socket to be ready for the events until the deadline; false on timeout or error.
bool ready(int fd, short events, int64_t deadline) {
    for (;;) {
        // Recomputed on each turn, so a wait interrupted by a signal resumes with the time left
        // instead of starting over.
        const int64_t left = deadline - NetNowMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, (int)left);
        // A hang-up or socket error counts as ready: the caller's next send, recv or SO_ERROR
        // query then tells what happened.
        if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A connected socket to the host's web port, or -1.
int connectTo(const char* host) {
    sockaddr_in a;
    if (!WEBHostIP(host, (short)NETWORK_SETTINGS.webPort, &a)) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // The socket does not block, so connect normally reports EINPROGRESS. Becoming writable only
    // means that the attempt has ended; SO_ERROR says whether it succeeded.
    if (connect(fd, (const sockaddr*)&a, sizeof a) != 0) {
        int error = 0;
        socklen_t len = sizeof error;
        if (errno != EINPROGRESS || !ready(fd, POLLOUT, NetNowMs() + timeoutMs()) ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

bool sendAll(int fd, const char* text, size_t n) {
    // One deadline covers the whole send, however many pieces it takes, whereas the reading loops
    // renew theirs before each recv.
    const int64_t deadline = NetNowMs() + timeoutMs();
    size_t sent = 0;
    while (sent < n) {
        // MSG_NOSIGNAL makes a connection closed by the peer an error return here instead of a
        // SIGPIPE that would end the process.
        const ssize_t w = send(fd, text + sent, n - sent, MSG_NOSIGNAL);
        if (w > 0) {
            sent += (size_t)w;
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!ready(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads into buffer until the peer closes, `room` bytes arrived or nothing came within the
// timeout; returns the bytes read, -1 on an error before any.
long readUpTo(int fd, char* buffer, size_t room) {
    // The result is never negative: an error before the first byte gives 0, so DownloadFileWEB can
    // add it straight to its count.
    size_t got = 0;
    while (got < room) {
        if (!ready(fd, POLLIN, NetNowMs() + timeoutMs())) break;
        const ssize_t r = recv(fd, buffer + got, room - got, 0);
        if (r > 0) got += (size_t)r;
        else if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        else break;
    }
    return (long)got;
}

// Sends the request and reads the whole answer into WEBbuf.
int request(const char* host, const char* text) {
    if (std::strlen(text) >= WEB_TEXT) return 0;
    const int fd = connectTo(host);
    // A failure up to here leaves the previous answer in WEBbuf, so callers must look at the
    // result before reading it.
    if (fd < 0) return 0;
    if (!sendAll(fd, text, std::strlen(text))) {
        close(fd);
        return 0;
    }
    // Clearing all WEB_BUFFER + 1 bytes also terminates the answer, as at most WEB_BUFFER are
    // read. An empty answer still returns 1; hence the callers' own test of WEBbuf[0].
    std::memset(WEBbuf, 0, sizeof WEBbuf);
    readUpTo(fd, WEBbuf, WEB_BUFFER);
    close(fd);
    return 1;
}

}  // namespace

bool WEBHostIP(const char* host, short port, sockaddr_in* a) {
    if (!NETWORK_SETTINGS.enabled || !host || !*host || std::strlen(host) >= WEB_TEXT) return false;
    std::memset(a, 0, sizeof *a);
    a->sin_family = AF_INET;
    a->sin_port = htons((uint16_t)port);
    uint32_t address;
    if (!NetParseAddress(host, &address)) {
        addrinfo hints{}, *found = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
        address = ((const sockaddr_in*)found->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(found);
    }
    // Checked on the resolved address, so a name is held to the same peer rule as a dotted
    // address.
    if (!NetPeerAccepted(NETWORK_SETTINGS, address)) return false;
    a->sin_addr.s_addr = address;
    return true;
}

int WEBQueryRequest(const char* host, const char* path, const char* query) {
    char text[WEB_TEXT];
    const int n = std::snprintf(text, sizeof text, "GET /%s?%s HTTP/1.0\r\nHost: %s\r\n\r\n", path ? path : "",
                                query ? query : "", host ? host : "");
    // A result of at least the buffer's size means the text was cut; such a request is refused,
    // not sent short.
    if (n < 0 || n >= (int)sizeof text) return 0;
    NetCopyText(WEBserver, sizeof WEBserver, host);
    NetCopyText(WEBphp, sizeof WEBphp, path);
    return request(host, text);
}

int WEBQueryRequest(const char* host, const char* text) { return text ? request(host, text) : 0; }

int WEBTreatStringLines(const char* marker, char* text, int textBytes, int sizeline, bool publicAddress) {
    if (WEBbuf[0] == 0 || !marker) return 0;
    char line[WEB_TEXT];
    const char* p = WEBbuf;
    bool seen = false, wantAddress = false;
    int k = 0;
    while (*p) {
        const char* end = p;
        while (*end && *end != '\n' && *end != '\r') end++;
        // A longer line is cut to 1023 bytes, but p still moves past all of it, so the remainder
        // is not taken for another line.
        const size_t n = (size_t)(end - p) < sizeof line - 1 ? (size_t)(end - p) : sizeof line - 1;
        std::memcpy(line, p, n);
        line[n] = 0;
        // The whole run of CR and LF is skipped, so blank lines, the one after the headers
        // included, take no slot.
        p = end;
        while (*p == '\r' || *p == '\n') p++;
        // The headers are searched too, since WEBbuf holds the raw answer. The marker must equal
        // the entire line.
        if (!seen) {
            seen = std::strcmp(line, marker) == 0;
            wantAddress = seen && publicAddress;
            continue;
        }
        if (wantAddress) {
            NetCopyText(PublicIP, sizeof PublicIP, line);
            wantAddress = false;
            continue;
        }
        // The slot must fit whole: with textBytes 100 and sizeline 32, slots start at 0, 32 and
        // 64, and a fourth would need 128, so k ends at 3. The 64-bit product cannot overflow.
        if (sizeline < 1 || !text || (int64_t)(k + 1) * sizeline > textBytes) break;
        char* slot = text + (size_t)k * (size_t)sizeline;
        const size_t m = n < (size_t)sizeline - 1 ? n : (size_t)sizeline - 1;
        std::memcpy(slot, line, m);
        slot[m] = 0;
        k++;
    }
    return k;
}

unsigned char* DownloadFileWEB(const char* host, const char* path, int* length) {
    char text[WEB_TEXT];
    const int n = std::snprintf(text, sizeof text, "GET /%s HTTP/1.0\r\nHost: %s\r\n\r\n", path ? path : "", host ? host : "");
    if (n < 0 || n >= (int)sizeof text) return nullptr;
    const int fd = connectTo(host);
    if (fd < 0) return nullptr;
    if (!sendAll(fd, text, (size_t)n)) {
        close(fd);
        return nullptr;
    }
    // The headers: read until their blank line, within the first block's room.
    char* head = (char*)std::calloc(WEB_BUFFER + 1, 1);
    size_t got = 0;
    const char* bodyAt = nullptr;
    while (!bodyAt && got < WEB_BUFFER) {
        if (!ready(fd, POLLIN, NetNowMs() + timeoutMs())) break;
        const ssize_t r = recv(fd, head + got, WEB_BUFFER - got, 0);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (r <= 0) break;
        got += (size_t)r;
        head[got] = 0;
        // The search restarts from the beginning because the blank line may be split between two
        // reads.
        const char* blank = std::strstr(head, "\r\n\r\n");
        if (blank) bodyAt = blank + 4;
    }
    *length = -1;
    const int at = bodyAt ? WEB_get_data(head, "Content-Length: ") : -1;
    int64_t size = -1;
    // A match beyond the headers is body text and does not count as a length.
    if (at >= 0 && head + at < bodyAt) {
        // 16 is the length of "Content-Length: ". The digit loop stops once size passes the cap,
        // so a long number cannot overflow; no digit at all puts size back to -1.
        const char* d = head + at + 16;
        size = 0;
        while (*d >= '0' && *d <= '9' && size <= WEB_CONTENT_MAX) size = size * 10 + (*d++ - '0');
        if (d == head + at + 16) size = -1;
    }
    // Also catches headers whose end was not found: size is then still -1, so bodyAt is not null
    // below.
    if (size < 0 || size > WEB_CONTENT_MAX) {
        std::free(head);
        close(fd);
        return nullptr;
    }
    // The extra byte holds the final zero and keeps an empty body from asking malloc for 0 bytes.
    unsigned char* body = (unsigned char*)std::malloc((size_t)size + 1);
    if (!body) {
        std::free(head);
        close(fd);
        return nullptr;
    }
    // The header reads may already hold the start of the body: 1460 bytes with headers of 200
    // leave 1260 to copy.
    size_t have = got - (size_t)(bodyAt - head);
    if (have > (size_t)size) have = (size_t)size;  // bytes past the announced length are not the body
    std::memcpy(body, bodyAt, have);
    std::free(head);
    if (have < (size_t)size) have += (size_t)readUpTo(fd, (char*)body + have, (size_t)size - have);
    close(fd);
    if (have < (size_t)size) {
        std::free(body);
        return nullptr;
    }
    body[size] = 0;
    *length = (int)size;
    return body;
}

int WEB_get_data(const char* text, const char* what) {
    if (!text || !what) return -1;
    const char* f = std::strstr(text, what);
    return f ? (int)(f - text) : -1;
}

bool WEB_match(const char* text, const char* what) {
    // An empty what matches any text that is not null.
    return text && what && std::strncmp(text, what, std::strlen(what)) == 0;
}

void WEBPartyQuery(char out[WEB_TEXT], int setip, int getips, int delip, int create, const char* name) {
    // With the name capped at 256 bytes the query takes at most 335 characters, so it fits
    // WEB_TEXT uncut.
    std::snprintf(out, WEB_TEXT, "SETIP=%d&GETIPS=%d&DELIP=%d&CREATE=%d&NAME=%.256s", setip, getips, delip, create,
                  name ? name : "");
}

bool ParseKestomarVersion(const char* answer, int version[4]) {
    const int from = WEB_get_data(answer, "KESTOMAR VERSION");
    const int to = WEB_get_data(answer, "KESTOMAR END");
    if (from < 0 || to < 0 || to < from) return false;
    const char* text = answer + from;
    const size_t n = (size_t)(to - from);
    int underscores = 0;
    // Counted only between the markers, so underscores elsewhere in the answer do not matter.
    for (size_t i = 0; i < n; i++) underscores += text[i] == '_';
    if (underscores != 3) return false;
    char copy[WEB_TEXT];
    const size_t m = n < sizeof copy - 1 ? n : sizeof copy - 1;
    std::memcpy(copy, text, m);
    copy[m] = 0;
    char a[32], b[32];
    version[0] = version[1] = version[2] = version[3] = 0;
    // The two words skip "KESTOMAR VERSION"; "3_14_48_0" then gives 3, 14, 48, 0. A number that
    // cannot be read stays 0 and the result is still true.
    std::sscanf(copy, "%31s %31s %d_%d_%d_%d", a, b, &version[0], &version[1], &version[2], &version[3]);
    return true;
}

bool readkestomarweb(int major, int minor, int patch, int) {
    const time_t now = time(nullptr);
    tm utc;
    gmtime_r(&now, &utc);
    // Only the day of the month is compared, so a check on the 5th also blocks one on the 5th of
    // the next month if none ran between.
    if (utc.tm_mday == dayofthemonth) return false;
    dayofthemonth = utc.tm_mday;
    char text[WEB_TEXT];
    const int n = std::snprintf(text, sizeof text, "GET /kestomar.update HTTP/1.0\r\nHost: %s\r\n\r\n",
                                NETWORK_SETTINGS.webHost);
    if (n < 0 || n >= (int)sizeof text || !request(NETWORK_SETTINGS.webHost, text) || WEBbuf[0] == 0) return false;
    int v[4];
    if (!ParseKestomarVersion(WEBbuf, v)) return false;
    std::printf("WEB version of Kestomar %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
    // The first differing number decides: 4.0.0 is newer than 3.14.48, while 3.13.99 is not. The
    // fourth is printed but not compared.
    return v[0] > major || (v[0] == major && (v[1] > minor || (v[1] == minor && v[2] > patch)));
}

bool isThereANewVersionOfKestomar() { return readkestomarweb(3, 14, 48, 0); }
