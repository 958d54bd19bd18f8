// Packets through a loopback session (a server on 127.0.0.1, a client on 127.0.0.2) beside the
// same frames over a plain loopback socket pair: packets per second one way, and the round trip
// of one packet echoed back. The session's connection thread turns every millisecond and reads at
// most three frames per link per turn, which bounds it; the plain pair shows what the sockets
// alone give.
//
// A 64 MiB download from python3's http.server on loopback, ours against curl (a process each
// run, writing to /dev/null). The script object buffers are measured in bench_netbuffers.cpp.
#include "net/http.h"
#include "net/netsettings.h"
#include "net/tcp.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// Looks for a port that can be bound on both loopback addresses, since the two ends of a session
// share one port number. Candidates run from 20000 to 31999; after 500 failed attempts the result
// is 0.
int FreePort()
{
    std::mt19937 rng(std::random_device{}() ^ (unsigned)getpid());
    for (int attempt = 0; attempt < 500; attempt++) {
        const int port = 20000 + (int)(rng() % 12000);
        bool ok = true;
        for (int n = 1; n <= 2 && ok; n++) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            int yes = 1;
            // Lets the bind succeed over old connections still in TIME_WAIT, while a live listener
            // on the port still makes it fail.
            setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons((uint16_t)port);
            // Adds n to the network's base address: n = 2 gives 0x7f000002, the client's address.
            a.sin_addr.s_addr = htonl(0x7f000000u + (uint32_t)n);
            ok = bind(s, (sockaddr*)&a, sizeof a) == 0;
            close(s);
        }
        if (ok) return port;
    }
    return 0;
}

// Polls cond about every 200 microseconds and gives up after 30 seconds. cond is called repeatedly
// on the caller's thread, so it must bear being retried; the sleep also limits how finely a
// finished batch is noticed.
bool WaitFor(const std::function<bool()>& cond)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// user 0: the server, which echoes when asked; user 1: the client.
std::atomic<int> received[2];
// Atomic, like the counters, because the benchmark's thread changes it while messages are being
// handled on a session's thread.
std::atomic<bool> echo{false};
// Borrowed from the current Session, which sets and clears it; the one global means one Session at
// a time.
TCP* server = nullptr;

// Counts the message for the end that received it, then, at the server with echo on, sends the
// same bytes, tag and size back to the sender. The benchmarks watch these counters to learn that
// packets have arrived.
bool OnMessage(RecvData* r, int user)
{
    received[user].fetch_add(1);
    if (user == 0 && echo) server->SendTo(r->from, r->data, r->tag, r->size);
    return true;
}

// Owns both ends of a loopback session. A failed step leaves ok false, which callers must test
// before sending.
struct Session {
    std::unique_ptr<TCP> s = std::make_unique<TCP>();
    std::unique_ptr<TCP> c = std::make_unique<TCP>();
    bool ok = false;

    Session()
    {
        const int port = FreePort();
        int user = 0;
        for (TCP* t : {s.get(), c.get()}) {
            t->settings.enabled = 1;
            // The server, user 0, takes the first loopback address and the client, user 1, the
            // second, so the same port number can serve both.
            snprintf(t->settings.localAddress, sizeof t->settings.localAddress, "127.0.0.%d", user + 1);
            t->port = port;
            t->user = user++;
            t->onMessageUser = OnMessage;
        }
        // Set before Init, because a message handler that echoes goes through this pointer.
        server = s.get();
        // The order matters: the server is up and named before the client connects. The client's
        // naming is retried until it succeeds, then both ends must report all clients connected.
        ok = s->Init(nullptr) && s->SetName("S") && c->Init("127.0.0.1") && WaitFor([&] { return c->SetName("C"); }) &&
             WaitFor([&] { return c->AllClientsConnected() && s->AllClientsConnected(); });
    }
    ~Session()
    {
        // The client leaves before the server is freed, and the pointer used by the handler is
        // cleared last.
        c->Migration();
        c->Free();
        s->Free();
        server = nullptr;
    }
};

void BM_SessionPackets(benchmark::State& state)
{
    const int size = (int)state.range(0);
    Session session;
    if (!session.ok) {
        state.SkipWithError("no session");
        return;
    }
    echo = false;
    std::vector<char> data((size_t)size, 'x');
    const int batch = 200;
    for (auto _ : state) {
        // The counters carry on across benchmarks, so progress is measured from the value before
        // the batch: starting at 400, the wait ends at 600.
        const int before = received[0];
        for (int i = 0; i < batch; i++) session.c->SendTo(0, data.data(), "BENCH", size);
        if (!WaitFor([&] { return received[0] >= before + batch; })) {
            state.SkipWithError("packets lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    // Counts payload only, without frame headers: a batch of 1024-byte packets adds 204,800 bytes.
    state.SetBytesProcessed(state.iterations() * batch * (int64_t)size);
}

void BM_SessionRoundTrip(benchmark::State& state)
{
    const int size = (int)state.range(0);
    Session session;
    if (!session.ok) {
        state.SkipWithError("no session");
        return;
    }
    echo = true;
    std::vector<char> data((size_t)size, 'x');
    for (auto _ : state) {
        // Read before the send, so a fast echo cannot be missed. The wait then yields instead of
        // sleeping, as WaitFor's 200-microsecond steps would swamp a single round trip.
        const int before = received[1];
        session.c->SendTo(0, data.data(), "BENCH", size);
        while (received[1] == before) std::this_thread::yield();
    }
    echo = false;
    state.SetItemsProcessed(state.iterations());
}

// A connected loopback pair with the session's socket options.
struct Pair {
    int a = -1, b = -1;
    Pair()
    {
        const int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port is left at zero, so the system picks a free one; getsockname then writes it
        // into addr for the connect below.
        bind(l, (sockaddr*)&addr, sizeof addr);
        listen(l, 1);
        getsockname(l, (sockaddr*)&addr, &len);
        a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes the handshake through the listen backlog, so one thread can connect
        // first and accept afterwards.
        connect(a, (sockaddr*)&addr, sizeof addr);
        b = accept(l, nullptr, nullptr);
        close(l);
        int yes = 1;
        // Turns off Nagle's algorithm, which could hold back small writes until earlier data is
        // acknowledged.
        setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    ~Pair()
    {
        close(a);
        close(b);
    }
};

// A stream may deliver a frame in pieces, so it reads on until n bytes are in; a closed peer or an
// error gives false.
bool ReadAll(int s, unsigned char* buf, int n)
{
    int got = 0;
    while (got < n) {
        const ssize_t r = recv(s, buf + got, (size_t)(n - got), 0);
        if (r <= 0) return false;
        got += (int)r;
    }
    return true;
}

bool WriteAll(int s, const unsigned char* buf, int n)
{
    int done = 0;
    while (done < n) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t w = send(s, buf + done, (size_t)(n - done), MSG_NOSIGNAL);
        if (w <= 0) return false;
        done += (int)w;
    }
    return true;
}

// Builds the framed bytes once, so framing is not timed on the plain sockets. size must fit both
// the packet's data array and its 16-bit signed length.
std::vector<unsigned char> FrameOf(int size)
{
    PAQUET p;
    p.length = (int16_t)size;
    p.type = 19;
    memset(p.data, 'x', (size_t)size);
    std::vector<unsigned char> f(PAQUET_HEADER + (size_t)size);
    paquet_frame(&p, f.data());
    return f;
}

void BM_SocketPairPackets(benchmark::State& state)
{
    const int size = (int)state.range(0);
    Pair pair;
    const std::vector<unsigned char> frame = FrameOf(size);
    std::vector<unsigned char> in(frame.size());
    const int batch = 200;
    for (auto _ : state) {
        // Writing needs its own thread: 200 frames of 8192 bytes exceed 1.6 MB, and once the
        // socket buffers were full a lone thread would block in send with nobody reading. Starting
        // and joining it is part of the measured time.
        std::thread writer([&] {
            for (int i = 0; i < batch; i++) WriteAll(pair.a, frame.data(), (int)frame.size());
        });
        for (int i = 0; i < batch; i++) ReadAll(pair.b, in.data(), (int)in.size());
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * (int64_t)size);
}

void BM_SocketPairRoundTrip(benchmark::State& state)
{
    const int size = (int)state.range(0);
    Pair pair;
    const std::vector<unsigned char> frame = FrameOf(size);
    std::atomic<bool> done{false};
    std::thread echoer([&] {
        std::vector<unsigned char> buf(frame.size());
        while (ReadAll(pair.b, buf.data(), (int)buf.size()) && !done) WriteAll(pair.b, buf.data(), (int)buf.size());
    });
    std::vector<unsigned char> in(frame.size());
    for (auto _ : state) {
        WriteAll(pair.a, frame.data(), (int)frame.size());
        ReadAll(pair.a, in.data(), (int)in.size());
    }
    done = true;
    // Ending the write side makes the echoer's blocked recv return 0, so its loop stops; without
    // this the join would wait forever.
    shutdown(pair.a, SHUT_WR);
    echoer.join();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The arguments are payload sizes in bytes, the same for session and plain pair so that their rows
// can be compared.
BENCHMARK(BM_SessionPackets)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionRoundTrip)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SocketPairPackets)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketPairRoundTrip)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace {

// python3 -m http.server over a folder holding a 64 MiB file, started once for the process.
int Served()
{
    // Stays 0 when the start fails, so the next call tries again; once set, later calls return at
    // once.
    static int port = 0;
    if (port) return port;
    std::system("mkdir -p served && head -c 67108864 /dev/urandom > served/blob.bin");
    // With port 0 the system chooses one, which is learnt from the server's first line. -u sends
    // that line through the pipe immediately; buffered, it would leave fgets waiting.
    FILE* p = popen("exec /usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory served 2>&1", "r");
    char line[256];
    if (p && std::fgets(line, sizeof line, p)) {
        const char* at = std::strstr(line, " port ");
        // The searched text is six characters long, so at + 6 is the first digit, and atoi stops
        // at the space after the number.
        if (at) port = std::atoi(at + 6);
    }
    return port;
}

void BM_DownloadOurs(benchmark::State& state)
{
    const int port = Served();
    if (!port) {
        state.SkipWithError("python3 http.server did not start");
        return;
    }
    NETWORK_SETTINGS.enabled = 1;
    NETWORK_SETTINGS.webPort = port;
    for (auto _ : state) {
        int length = 0;
        unsigned char* body = DownloadFileWEB("127.0.0.1", "blob.bin", &length);
        benchmark::DoNotOptimize(body);
        std::free(body);
    }
    state.SetBytesProcessed(state.iterations() * 67108864LL);
}

void BM_DownloadCurl(benchmark::State& state)
{
    const int port = Served();
    if (!port || std::system("command -v curl >/dev/null") != 0) {
        state.SkipWithError("python3 http.server or curl missing");
        return;
    }
    const std::string command = "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/blob.bin";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(state.iterations() * 67108864LL);
}

}  // namespace

// Five fixed iterations bound the transfer to 320 MiB for each benchmark.
BENCHMARK(BM_DownloadOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DownloadCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
