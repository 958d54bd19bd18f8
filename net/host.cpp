// Host addresses and names: resolution, the local address text, the subnet mask.
#include "net/tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::atomic<int32_t> TCP_Error{0};
std::atomic<int32_t> NETWORK_ACTIVE{0};
char str_hostipname[512];
char str_ipname[512];
char subnet_mask[16];
int32_t tcp_yes = 1;

void NetDotted(uint32_t address, char* out, int outSize)
{
    const uint32_t h = ntohl(address);
    snprintf(out, (size_t)outSize, "%d.%d.%d.%d", (int)(h >> 24), (int)((h >> 16) & 255),
             (int)((h >> 8) & 255), (int)(h & 255));
}

// First IPv4 address of a dotted text or, when it is none and networking is on, of the name.
// Names are not looked up while networking is off: a lookup may leave the machine.
static bool Lookup(const char* host, uint32_t* out)
{
    if (NetParseAddress(host, out)) return true;
    if (!NETWORK_SETTINGS.enabled) return false;
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
    *out = ((sockaddr_in*)res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return true;
}

bool ResolveHost2(const char* host, short port, sockaddr_in* a)
{
    memset(a, 0, sizeof *a);
    a->sin_family = AF_INET;
    // A port above 32767 arrives negative in the short, and the cast restores it: -15536 becomes
    // 50000.
    a->sin_port = htons((uint16_t)port);
    if (!host) {
        a->sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    uint32_t v = 0;
    if (!Lookup(host, &v)) return false;
    a->sin_addr.s_addr = v;
    return true;
}

bool ResolveHost(const char* host, short port, Connexion* c)
{
    if (!ResolveHost2(host, port, &c->address)) return false;
    // The broadcast address is refused for a given host; a null host passes with INADDR_ANY.
    return !host || c->address.sin_addr.s_addr != htonl(INADDR_BROADCAST);
}

void ChooseHostAddress(const uint32_t* addresses, int n, char* out, int outSize)
{
    out[0] = 0;
    if (n > 4) n = 4;
    for (int pass = 0; pass < 2 && !out[0]; pass++) {
        const int lo = pass == 0 ? 192 : 129, hi = pass == 0 ? 223 : 191;
        for (int i = 0; i < n; i++) {
            const int first = (int)(ntohl(addresses[i]) >> 24);
            if (first >= lo && first <= hi) NetDotted(addresses[i], out, outSize);
        }
    }
}

char* GetHostIP(const NetworkSettings& s)
{
    NETWORK_ACTIVE = 1;
    if (s.localAddress[0]) {
        NetCopyText(str_hostipname, (int)sizeof str_hostipname, s.localAddress);
    } else {
        char name[256] = {};
        // One byte is held back because gethostname may leave a cut name without its terminator.
        gethostname(name, sizeof name - 1);
        // The machine name stays as the answer when networking is off or the lookup fails;
        // otherwise ChooseHostAddress overwrites it.
        NetCopyText(str_hostipname, (int)sizeof str_hostipname, name);
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (s.enabled && getaddrinfo(name, nullptr, &hints, &res) == 0 && res) {
            uint32_t found[4];
            int n = 0;
            for (addrinfo* r = res; r && n < 4; r = r->ai_next)
                found[n++] = ((sockaddr_in*)r->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(res);
            ChooseHostAddress(found, n, str_hostipname, sizeof str_hostipname);
        }
    }
    NETWORK_ACTIVE = 0;
    return str_hostipname;
}

char* GetHostIP() { return GetHostIP(NETWORK_SETTINGS); }

char* IP(const char* host)
{
    uint32_t v = 0;
    // On a null host or a failed lookup the buffer keeps the text of the last success.
    if (host && Lookup(host, &v)) NetDotted(v, str_ipname, sizeof str_ipname);
    return str_ipname;
}

char* GetSubNetMask()
{
    const char* mask = "255.255.255.255";
    if (str_hostipname[0]) {
        const int first = atoi(str_hostipname);
        if (first < 128) mask = "255.0.0.0";
        else if (first < 192) mask = "255.255.0.0";
        else if (first < 224) mask = "255.255.255.0";
    }
    NetCopyText(subnet_mask, (int)sizeof subnet_mask, mask);
    return subnet_mask;
}

void TCP_UDP_Startup() { NETWORK_ACTIVE = 1; }
void TCP_UDP_Cleanup() { NETWORK_ACTIVE = 0; }

void Waiting(int ms)
{
    // Without the test, the unsigned cast would turn a negative count into a very long sleep.
    if (ms > 0) usleep((useconds_t)ms * 1000);
}
