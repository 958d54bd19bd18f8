// Script object buffers of a 100,000-face added object: bufferStoreObjectAdded then
// bufferReadObjectAdded (in place of object 1) against the plain record store and read they wrap.
// Apart from bench_net.cpp, whose packet queue's list type has the name of the scene's own.
//
// 2 KiB string messages of the script sessions: netsendStr on a client, netrecvStr on the server
// waited for (one message in flight), on loopback; bench_net's BM_SessionRoundTrip is the same
// session without the script layer.
#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "net/netsettings.h"
#include "script/program.h"
#include "scriptlib/script_buffers.h"
#include "scriptlib/script_netsession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Builds the object on first use and shares it between the benchmarks, so callers must not free
// it.
CObject3D* BigObject()
{
    static CObject3D* o = nullptr;
    if (!o) {
        o = new CObject3D;
        o->Sphere(10.0f, 224);  // about 100,000 faces
    }
    return o;
}

// Sets up a minimal script context, one function with a single global string named s, for the
// buffer calls to work in. Each pass stores object 0 into that string and reads it back as object
// 1.
void BM_ObjectBuffers(benchmark::State& state)
{
    static ZOR scene;
    ActualScene = &scene;
    scene.AddedObjects[0] = BigObject();
    scene.NbAddedObjects = 1;
    Variable s;
    s.name = (char*)"s";
    s.type = VAR_STRING;
    Fonction f;
    f.globals = &s;
    f.nbGlobals = 1;
    function_in_execution = &f;
    for (auto _ : state) {
        const int n = bufferStoreObjectAdded(0, "s");
        benchmark::DoNotOptimize(bufferReadObject("s", 0, n, false, 1));
        // The object just read is released and the count put back to 1, so the next pass starts
        // from the same scene and memory does not grow.
        scene.AddedObjects[1]->Free();
        delete scene.AddedObjects[1];
        scene.AddedObjects[1] = nullptr;
        scene.NbAddedObjects = 1;
    }
    state.counters["faces"] = BigObject()->nFaces;
    // f and s are locals, so the global pointer to them must be dropped before returning.
    function_in_execution = nullptr;
    std::free(s.text);
    s.text = nullptr;
    s.name = nullptr;
    // The scene is static and outlives this call, so the shared object is taken out of it without
    // being freed.
    scene.AddedObjects[0] = nullptr;
    scene.NbAddedObjects = 0;
}

void BM_RecordCopy(benchmark::State& state)
{
    for (auto _ : state) {
        // The container is declared before the reader and so outlives it, as the reader is given
        // the container's data pointer.
        CDataContainer c;
        BigObject()->store(&c);
        CDataReader r;
        r.get(c.getData(), c.getLength());
        r.setRaw();
        CObject3D copy;
        benchmark::DoNotOptimize(copy.read(&r));
        copy.Free();
    }
    state.counters["faces"] = BigObject()->nFaces;
}

// Makes a string argument that borrows text without copying it, so the text must outlive the
// variable.
Variable Arg(const char* text)
{
    Variable v;
    v.type = VAR_STRING;
    v.text = (char*)text;
    v.length = 0;
    return v;
}

void BM_NetSendRecv2K(benchmark::State& state)
{
    static char text[2048];
    // Fills 2047 bytes; the last stays zero because the array is static, which ends the string.
    // The 2048 bytes sent include that zero.
    std::memset(text, 'k', sizeof text - 1);
    Variable s;
    s.name = (char*)"s";
    s.type = VAR_STRING;
    s.text = text;
    s.length = (int)sizeof text;
    Fonction f;
    f.globals = &s;
    f.nbGlobals = 1;
    function_in_execution = &f;
    NETWORK_SETTINGS.enabled = 1;
    // Derives the port from the process id: 45678 leaves 9678, giving port 29678.
    NETWORK_SETTINGS.tcpPort = 20000 + (int)(getpid() % 12000);
    Program server(1), client(1);
    server.tab = 0;
    client.tab = 1;
    Variable port[2];
    port[0].type = VAR_INT;
    port[0].intValue = NETWORK_SETTINGS.tcpPort;
    port[1] = Arg("127.0.0.1");
    // Both ends read one global local address, so it is set for the server before it opens and
    // changed for the client before it connects.
    NetCopyText(NETWORK_SETTINGS.localAddress, sizeof NETWORK_SETTINGS.localAddress, "127.0.0.1");
    const bool opened = script_netserver(port, &server) == 0;
    NetCopyText(NETWORK_SETTINGS.localAddress, sizeof NETWORK_SETTINGS.localAddress, "127.0.0.2");
    if (!opened || script_netconnect(port, &client) != 0) {
        state.SkipWithError("no loopback session");
    } else {
        Variable send[3] = {Arg("m"), Arg("s"), Variable()};
        send[2].type = VAR_INT;
        send[2].intValue = 2048;
        Variable recv[2] = {Arg("m"), Arg("s")};
        for (auto _ : state) {
            script_netsend_str(send, &client);
            // Polls without sleeping until 0 reports the message received, so the next send starts
            // after the previous message has arrived.
            while (script_netrecv_str(recv, &server) != 0) {
            }
        }
        state.SetBytesProcessed(state.iterations() * 2048);
    }
    // Runs on the failure path too, so a server that opened without a client is also closed.
    TCP_NET_close();
    function_in_execution = nullptr;
    s.text = nullptr;
    s.name = nullptr;
    port[1].text = nullptr;
}

}  // namespace

BENCHMARK(BM_NetSendRecv2K)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ObjectBuffers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecordCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
