#include "scene/objectpasses.h"

#include "mesh/object3d.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

int PassThreads(const ZOR& z, CObject3D* const* objects, int n) {
    long long bytes = 0;
    for (int i = 0; i < n; i++)
        if (objects[i])
            bytes += (long long)objects[i]->nVertices * sizeof(CVertex) + (long long)objects[i]->nFaces * sizeof(CFace);
    const long long wanted = bytes / std::max(SCENE_LOAD_GRAIN, 1LL);
    return (int)std::max(1LL, std::min((long long)z.LZThreads, wanted));
}

void ForEachObject(int n, int threads, const std::function<void(int)>& pass) {
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) pass(i);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; t++) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& t : helpers) t.join();
}
