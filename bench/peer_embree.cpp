// Embree 3 scene and ray casting for the raytracer's benchmark.
#include "peer_embree.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

// Owns one reference to the device and one to the scene; PeerRaySceneFree gives both back.
struct PeerRayScene {
    RTCDevice device;
    RTCScene scene;
};

PeerRayScene* PeerRaySceneOf(const float* vertices, int nv, const int* triangles, int nt) {
    RTCDevice device = rtcNewDevice(nullptr);
    if (!device) return nullptr;
    RTCScene scene = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree allocates and owns this buffer, so the vertices are copied into it and the caller's
    // arrays need not outlive the call.
    float* v = (float*)rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), nv);
    for (int i = 0; i < 3 * nv; i++) v[i] = vertices[i];
    unsigned* t = (unsigned*)rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), nt);
    for (int i = 0; i < 3 * nt; i++) t[i] = (unsigned)triangles[i];
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    // The attached scene holds its own reference, so dropping this one leaves the geometry alive
    // until the scene goes.
    rtcReleaseGeometry(g);
    // Builds the acceleration structure; it has to follow the geometry's commit and attachment,
    // and precede the first ray.
    rtcCommitScene(scene);
    return new PeerRayScene{device, scene};
}

void PeerRaySceneFree(PeerRayScene* s) {
    if (!s) return;
    rtcReleaseScene(s->scene);
    rtcReleaseDevice(s->device);
    delete s;
}

long PeerRayCast(PeerRayScene* s, const float* origins, const float* directions, int n, int width, float tfar,
                 int threads) {
    std::atomic<long> hits{0};
    const int rows = n / width;
    auto work = [&](int w) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        long own = 0;
        // Rows are interleaved, so workers share no row and need no lock: with 3 threads and 8
        // rows, worker 1 casts rows 1, 4 and 7.
        for (int y = w; y < rows; y += (threads > 1 ? threads : 1))
            for (int x = 0; x < width; x++) {
                const int i = y * width + x;
                RTCRayHit r;
                r.ray.org_x = origins[3 * i];
                r.ray.org_y = origins[3 * i + 1];
                r.ray.org_z = origins[3 * i + 2];
                r.ray.dir_x = directions[3 * i];
                r.ray.dir_y = directions[3 * i + 1];
                r.ray.dir_z = directions[3 * i + 2];
                r.ray.tnear = 0.0f;
                r.ray.tfar = tfar;
                r.ray.mask = 0xFFFFFFFFu;
                r.ray.flags = 0;
                r.ray.time = 0;
                // Embree writes geomID only on a hit, so the invalid id set here is what marks a
                // miss in the count below.
                r.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                r.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
                rtcIntersect1(s->scene, &context, &r);
                own += r.hit.geomID != RTC_INVALID_GEOMETRY_ID;
            }
        // Added once per worker, which keeps the shared atomic out of the ray loop.
        hits += own;
    };
    // One worker casts on the calling thread: a few rays pay no thread start.
    if (threads <= 1) {
        work(0);
        return hits.load();
    }
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; w++) workers.emplace_back(work, w);
    // The workers refer to this call's locals and arguments, so all must be joined before it
    // returns.
    for (std::thread& t : workers) t.join();
    return hits.load();
}
