// Point clouds against references: the k-d tree's build and its 1- and 10-nearest queries
// (10k, 100k and 1M uniform points) against nanoflann; both rigid ICP fitters against a plain
// reference built on nanoflann's searches and Eigen's SVD and solver, the same number of steps
// on the same clouds (kitten.xyz of libcgal-demo and a 100k-point blob); the SIFT detector with
// descriptors on a 1024 x 1024 picture. Goals: build within 2x and queries within 1.5x of
// nanoflann, ICP within 2x of the reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pointcloud/cloudfile.h"
#include "pointcloud/icp.h"
#include "pointcloud/kdtree.h"
#include "pointcloud/sift.h"

#include "peer_pointcloud.h"

namespace {

std::vector<float>& uniformCloud(int n)
{
    static std::map<int, std::vector<float>> made;
    std::vector<float>& p = made[n];
    if (p.empty()) {
        std::mt19937 rng(n);
        std::uniform_real_distribution<float> u(-1, 1);
        p.resize((size_t)n * 3);
        for (float& v : p) v = u(rng);
    }
    return p;
}

std::vector<float>& queries()
{
    static std::vector<float> q;
    if (q.empty()) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1, 1);
        q.resize(3 * 10000);
        for (float& v : q) v = u(rng);
    }
    return q;
}

void BM_TreeBuild(benchmark::State& state)
{
    std::vector<float>& p = uniformCloud((int)state.range(0));
    kdtree::KDTreeArray a{p.data(), (int)(p.size() / 3), 3};
    for (auto _ : state) {
        kdtree::KDTree t(a, true, -1);
        benchmark::DoNotOptimize(t.root);
    }
}

void BM_TreeBuildNanoflann(benchmark::State& state) { NanoflannBuild(state, uniformCloud((int)state.range(0))); }

void BM_TreeQuery(benchmark::State& state)
{
    std::vector<float>& p = uniformCloud((int)state.range(0));
    const int k = (int)state.range(1);
    kdtree::KDTreeArray a{p.data(), (int)(p.size() / 3), 3};
    kdtree::KDTree t(a, true, -1);
    kdtree::KDTreeResultVector r(k);
    const std::vector<float>& q = queries();
    for (auto _ : state)
        for (size_t i = 0; i < q.size(); i += 3) {
            t.n_nearest(&q[i], k, r);
            benchmark::DoNotOptimize(r.items[0]);
        }
    state.SetItemsProcessed(state.iterations() * (int64_t)(q.size() / 3));
}

void BM_TreeQueryNanoflann(benchmark::State& state)
{
    NanoflannQuery(state, uniformCloud((int)state.range(0)), queries(), (int)state.range(1));
}

// ICP inputs: a model, a template (the model turned by 6 degrees and shifted by 3 % of its size)
// and the model's normals from the 10 nearest points.
struct IcpCase {
    std::vector<float> model, tmpl, normals;
};

IcpCase& icpCase(int which)
{
    static std::map<int, IcpCase> made;
    IcpCase& c = made[which];
    if (!c.model.empty()) return c;
    if (which == 0) {
        const std::string cmd = "tar -xzOf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence data/points_3/kitten.xyz > bench_kitten.xyz";
        std::vector<float> n;
        std::string err;
        if (std::system(cmd.c_str()) != 0 || !ReadCloudFile("bench_kitten.xyz", c.model, n, err)) {
            std::fprintf(stderr, "kitten.xyz of libcgal-demo is missing: %s\n", err.c_str());
            std::exit(1);
        }
    } else {
        // A lumpy closed blob of 100,000 points.
        std::mt19937 rng(3);
        std::normal_distribution<float> g(0, 1);
        for (int i = 0; i < 100000; i++) {
            float x = g(rng), y = g(rng), z = g(rng), l = std::sqrt(x * x + y * y + z * z);
            x /= l, y /= l, z /= l;
            const float r = 1 + 0.2f * std::sin(3 * x) * std::cos(2 * y) + 0.1f * z * z * x;
            c.model.insert(c.model.end(), {1.3f * r * x, r * y, 0.8f * r * z});
        }
    }
    float lo = 1e30f, hi = -1e30f;
    for (float v : c.model) lo = std::min(lo, v), hi = std::max(hi, v);
    const float size = hi - lo, a = 6.0f / 57.2957795f;
    const float ca = std::cos(a), sa = std::sin(a);
    for (size_t i = 0; i < c.model.size(); i += 3) {
        const float x = c.model[i], y = c.model[i + 1], z = c.model[i + 2];
        c.tmpl.insert(c.tmpl.end(), {ca * x - sa * z + 0.03f * size, y + 0.01f * size, sa * x + ca * z - 0.02f * size});
    }
    IcpPointToPlane probe(c.model.data(), (int)(c.model.size() / 3), 3);
    float* n = probe.computeNormals(10, 5.0f);
    c.normals.assign(n, n + c.model.size());
    std::free(n);
    return c;
}

const int ICP_STEPS = 20;

// Our fitters: ICP_STEPS steps exactly (no early stop), the tree built inside the timing as the
// reference builds its own.
void BM_IcpPointToPoint(benchmark::State& state)
{
    IcpCase& c = icpCase((int)state.range(0));
    for (auto _ : state) {
        IcpPointToPoint icp(c.model.data(), (int)(c.model.size() / 3), 3);
        icp.iterationCap = ICP_STEPS;
        icp.stopDelta = -1;
        Matrix R = Matrix::eye(3), t(3, 1);
        icp.fit(c.tmpl.data(), (int)(c.tmpl.size() / 3), R, t, -1);
        benchmark::DoNotOptimize(R(0, 0));
    }
}

void BM_IcpPointToPlane(benchmark::State& state)
{
    IcpCase& c = icpCase((int)state.range(0));
    for (auto _ : state) {
        IcpPointToPlane icp(c.model.data(), (int)(c.model.size() / 3), 3);
        icp.normals = (float*)std::malloc(c.normals.size() * sizeof(float));
        std::copy(c.normals.begin(), c.normals.end(), icp.normals);
        icp.iterationCap = ICP_STEPS;
        icp.stopDelta = -1;
        Matrix R = Matrix::eye(3), t(3, 1);
        icp.fit(c.tmpl.data(), (int)(c.tmpl.size() / 3), R, t, -1);
        benchmark::DoNotOptimize(R(0, 0));
    }
}

// The reference: nanoflann for the nearest points, Eigen for the algebra, same steps.
void BM_IcpReference(benchmark::State& state)
{
    IcpCase& c = icpCase((int)state.range(0));
    IcpReference(state, c.model, c.tmpl, c.normals, ICP_STEPS, state.range(1) != 0);
}

// A 1024 x 1024 grey picture: ImageMagick's logo scaled up, or a generated pattern without it.
ezsift::Image<unsigned char>& picture()
{
    static ezsift::Image<unsigned char> img;
    if (img.data) return img;
    img.init(1024, 1024);
    FILE* f = popen("convert logo: -resize 1024x1024! -colorspace gray -depth 8 gray:- 2>/dev/null", "r");
    size_t got = f ? std::fread(img.data, 1, 1024 * 1024, f) : 0;
    if (f) pclose(f);
    if (got != 1024 * 1024)
        for (int r = 0; r < 1024; r++)
            for (int c = 0; c < 1024; c++)
                img.at(r, c) = (unsigned char)(128 + 60 * std::sin(r * 0.05f) * std::cos(c * 0.031f) + 40 * std::sin((r + c) * 0.011f));
    return img;
}

void BM_Sift1024(benchmark::State& state)
{
    ezsift::Image<unsigned char>& img = picture();
    ezsift::double_original_image(state.range(0) != 0);
    size_t keypoints = 0;
    for (auto _ : state) {
        CList<ezsift::SiftKeypoint> list;
        ezsift::sift_cpu(img, list, true);
        keypoints = (size_t)list.count;
    }
    state.counters["keypoints"] = (double)keypoints;
}

}  // namespace

BENCHMARK(BM_TreeBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBuildNanoflann)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeQuery)->ArgsProduct({{10000, 100000, 1000000}, {1, 10}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeQueryNanoflann)->ArgsProduct({{10000, 100000, 1000000}, {1, 10}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcpPointToPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcpPointToPlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcpReference)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sift1024)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
