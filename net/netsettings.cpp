/*
 * Parses IPv4 text, matches peers against the configured ranges and supplies bounded text copies
 * and a deadline clock. The peer check runs each range through the strict address parser.
 * Addresses cross these functions in network order, while masks are applied in host order.
 */
#include "net/netsettings.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

NetworkSettings NETWORK_SETTINGS;

bool NetParseAddress(const char* text, uint32_t* out)
{
    if (!text) return false;
    uint32_t v = 0;
    const char* p = text;
    for (int i = 0; i < 4; i++) {
        if (*p < '0' || *p > '9') return false;
        int n = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            n = n * 10 + (*p - '0');
            // Tested at each digit, so n stays below 2560 and cannot overflow; 256 and 0001 both
            // fail.
            if (++digits > 3 || n > 255) return false;
            p++;
        }
        v = (v << 8) | (uint32_t)n;
        if (i < 3) {
            if (*p != '.') return false;
            p++;
        }
    }
    if (*p) return false;
    *out = htonl(v);
    return true;
}

bool NetPeerAccepted(const NetworkSettings& s, uint32_t address)
{
    const uint32_t host = ntohl(address);
    const char* p = s.acceptedPeers;
    const char* end = p + strnlen(s.acceptedPeers, sizeof s.acceptedPeers);
    while (p < end) {
        while (p < end && (*p == ' ' || *p == ',' || *p == '\t')) p++;
        const char* q = p;
        while (q < end && *q != ' ' && *q != ',' && *q != '\t') q++;
        // Entries of 32 or more characters are skipped, which leaves room for the terminator.
        if (q > p && q - p < 32) {
            char range[32];
            memcpy(range, p, (size_t)(q - p));
            range[q - p] = 0;
            int bits = 32;
            char* slash = strchr(range, '/');
            bool ok = true;
            if (slash) {
                *slash = 0;
                char* e = nullptr;
                long b = strtol(slash + 1, &e, 10);
                ok = e != slash + 1 && *e == 0 && b >= 0 && b <= 32;
                bits = (int)b;
            }
            uint32_t base = 0;
            if (ok && NetParseAddress(range, &base)) {
                // A 32-bit shift by 32 is undefined, so /0 gets its own mask; /8 gives 0xff000000.
                const uint32_t mask = bits == 0 ? 0u : 0xffffffffu << (32 - bits);
                if ((host & mask) == (ntohl(base) & mask)) return true;
            }
        }
        p = q;
    }
    return false;
}

void NetCopyText(char* dst, int dstSize, const char* src)
{
    if (dstSize <= 0) return;
    // The last byte is kept for the terminator.
    const size_t n = src ? strnlen(src, (size_t)dstSize - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}

int64_t NetNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
