// Scan registration: greedy, frustum, full, averaged (8 job slots against 1) and chained on four
// overlapping pieces of bunny00, with the remaining offsets (and the chain's area) as counters; the opposed-normal vertex selection on a 1,000,000-vertex scan against nanoflann's
// radius search over every point.
// Point clouds against references: the k-d tree's build and its 1- and 10-nearest queries
// (10k, 100k and 1M uniform points) against nanoflann; both rigid ICP fitters against a plain
// reference built on nanoflann's searches and Eigen's SVD and solver, the same number of steps
// on the same clouds (kitten.xyz of libcgal-demo and a 100k-point blob); the SIFT detector with
// descriptors on a 1024 x 1024 picture. Goals: build within 2x and queries within 1.5x of
// nanoflann, ICP within 2x of the reference.
// Reconstructions: the grid front, ball pivoting and marching cubes on kitten.xyz and on
// 200,000 points sampled from libcgal-demo's bunny00.off, against CGAL's advancing-front and
// scale-space reconstructions of the same points; counter "rms" (the points' distances to the
// result) besides "faces". Goals: time within 2x and rms within 1.5x of the advancing front
// (which keeps every input point as a vertex: its rms is 0). "Remodelize Delaunay" of a mesh, the
// editor's 19,800-face sphere over 40 and 80 cells, and its navigation-mesh form over 8 and 16
// cells on the sphere and on the sphere flattened.
// Normals: the estimate with its orientation along the surface (voxel), the orientation of
// given normals (orient) and the remesh orientations (mesh1, mesh2: voxel, then four remesh
// passes) on kitten.xyz and sphere_20k_normal.xyz (their normals the truth), 20,000 points of a
// sphere and of a box with every other normal negated, 1,000,000 points sampled from
// bunny00.off and 20,000 from elephant.off and dino.off (their faces' normals the truth),
// against CGAL's pca_estimate_normals with mst_orient_normals (5 neighbours); counters "agree"
// (% of normals on the truth's side) and "angle" (mean angle to the truth's lines, degrees).
// Goals: angle within 2x of CGAL's; for voxel and mesh1 on the million points, within 2x of
// CGAL's time.
// Scan clean-up: the density selection (7 and 25 per cell) on the million points, and the
// removal of unseen faces from 256 views (2048 raster) and by the seven multi-view passes (4096
// raster) of the "around" removal on bunny00.off with a shrunken copy inside (counter "hash": the
// kept faces), and the seven passes on a cube.
// Textures from a reference: the patch bake of a 100,000-face sphere from a 20,000-face textured
// one (a 1024 x 512 picture) on 1 job slot and on 2 per processor, and onto the same sphere made
// bumpy (thousands of small patches) on 1 job slot, the bake by face groups at 512,
// the empty-texel fill of a 4096 x 4096 atlas on four workers and on one, and the rasteriser's
// textured fill of 20,000 triangles over 1024 x 1024 against llvmpipe drawing the same triangles
// (one thread, LP_NUM_THREADS=1 unless set).
// Voxel remeshers: the surface with its texture carried (voxel) and with a colour texture
// (voxelcolor) at quality 2 on bunny00.off, against CGAL's advancing front from its vertices;
// counters "rms" (the source vertices' distances to the result) and "faces". The remap workers
// (the carrying remesher at quality 1) and the mapping projection onto a 100,000-face sphere on 1
// worker and on all; the plain splat driver over 1,000,000 points seen by four markers on 1 and
// on 16 workers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "image/image.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "pointcloud/retriangulate.h"
#include "pointcloud/cellgrid.h"
#include "pointcloud/colorref.h"
#include "pointcloud/facegroupbake.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/shading.h"
#include "render/3d_api_base.h"
#include "render/softrenderer.h"
#include "scene/textureslots.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "pointcloud/cloudclean.h"
#include "pointcloud/cloudfile.h"
#include "pointcloud/icp.h"
#include "pointcloud/marchingcubes.h"
#include "pointcloud/meshdistance.h"
#include "pointcloud/opposednormals.h"
#include "pointcloud/scanregistration.h"
#include "pointcloud/triangulate.h"
#include "pointcloud/kdtree.h"
#include "pointcloud/sift.h"
#include "pointcloud/unseenfaces.h"
#include "pointcloud/voxelnormals.h"
#include "pointcloud/voxelremesh.h"
#include "pointcloud/remap.h"
#include "pointcloud/splats.h"
#include "pointcloud/occupancy.h"
#include "io/camera.h"

#include "peer_cgalrecon.h"
#include "peer_gltexfill.h"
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

// ---------------------------------------------------------------- reconstructions

// A cloud with normals: kitten.xyz (0), 200,000 (1) or 1,000,000 (2) points sampled from
// bunny00.off by area, sphere_20k_normal.xyz (3), or 20,000 points sampled from elephant.off (4)
// or dino.off (5); the sampled ones scaled to a box diagonal of 100 units (the reconstructions'
// tolerances follow their cells and ball, so the scale changes nothing; it keeps the figures of
// earlier runs comparable), each point with its face's outward normal.
struct Cloud {
    std::vector<float> points, normals;
};

const Cloud& reconCloud(int which)
{
    static std::map<int, Cloud> made;
    Cloud& c = made[which];
    if (!c.points.empty()) return c;
    const bool xyz = which == 0 || which == 3;
    const char* member = which == 0   ? "data/points_3/kitten.xyz"
                         : which == 3 ? "data/points_3/sphere_20k_normal.xyz"
                         : which == 4 ? "data/meshes/elephant.off"
                         : which == 5 ? "data/meshes/dino.off"
                                      : "data/meshes/bunny00.off";
    const std::string file = which == 0   ? "bench_recon_kitten.xyz"
                             : which == 3 ? "bench_recon_sphere20k.xyz"
                             : which == 4 ? "bench_recon_elephant.off"
                             : which == 5 ? "bench_recon_dino.off"
                                          : "bench_recon_bunny00.off";
    const std::string cmd = "tar -xzOf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence " + std::string(member) + " > " + file;
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "%s of libcgal-demo is missing\n", member);
        std::exit(1);
    }
    std::string err;
    if (xyz) {
        if (!ReadCloudFile(file.c_str(), c.points, c.normals, err)) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), err.c_str());
            std::exit(1);
        }
        return c;
    }
    std::vector<float> v;
    std::vector<int> t;
    if (!ReadOffMesh(file.c_str(), v, t, err)) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), err.c_str());
        std::exit(1);
    }
    std::vector<double> area(t.size() / 3);
    double total = 0, volume = 0;
    auto at = [&](int i, int k) { return v[3 * (size_t)i + k]; };
    std::vector<std::array<float, 3>> nrm(area.size());
    for (size_t j = 0; j < area.size(); j++) {
        float e1[3], e2[3];
        for (int k = 0; k < 3; k++) {
            e1[k] = at(t[3 * j + 1], k) - at(t[3 * j], k);
            e2[k] = at(t[3 * j + 2], k) - at(t[3 * j], k);
        }
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double l = std::sqrt((double)n[0] * n[0] + (double)n[1] * n[1] + (double)n[2] * n[2]);
        area[j] = 0.5 * l;
        total += area[j];
        for (int k = 0; k < 3; k++) {
            nrm[j][k] = l > 0 ? (float)(n[k] / l) : 0.0f;
            volume += at(t[3 * j], k) * n[k];
        }
    }
    // bunny00.off and others list their triangles inside out: the normals are turned outward
    // (they were given inward to the reconstructions and taken as the truth of the normals).
    if (volume < 0)
        for (auto& n : nrm)
            for (float& x : n) x = -x;
    std::vector<double> cumulative(area.size());
    double run = 0;
    for (size_t j = 0; j < area.size(); j++) cumulative[j] = run += area[j];
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < v.size(); i++) {
        lo[i % 3] = std::min(lo[i % 3], v[i]);
        hi[i % 3] = std::max(hi[i % 3], v[i]);
    }
    const float scale = 100.0f / std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                           (hi[2] - lo[2]) * (hi[2] - lo[2]));
    for (float& x : v) x *= scale;
    std::mt19937 rng(200000 + (which >= 4 ? which : 0));
    std::uniform_real_distribution<double> u(0, 1);
    const int count = which == 1 ? 200000 : which >= 4 ? 20000 : 1000000;
    for (int i = 0; i < count; i++) {
        const size_t j = std::min(area.size() - 1, (size_t)(std::lower_bound(cumulative.begin(), cumulative.end(), u(rng) * total) -
                                                             cumulative.begin()));
        double r1 = u(rng), r2 = u(rng);
        if (r1 + r2 > 1) {
            r1 = 1 - r1;
            r2 = 1 - r2;
        }
        for (int k = 0; k < 3; k++) {
            const float a = at(t[3 * j], k), b = at(t[3 * j + 1], k), d = at(t[3 * j + 2], k);
            c.points.push_back((float)(a + r1 * (b - a) + r2 * (d - a)));
            c.normals.push_back(nrm[j][k]);
        }
    }
    return c;
}

CObject3D* cloudObject(const Cloud& c)
{
    CObject3D* o = new CObject3D();
    const int n = (int)(c.points.size() / 3);
    o->Init(n, 0);
    for (int i = 0; i < n; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok.Init(c.points[3 * i], c.points[3 * i + 1], c.points[3 * i + 2]);
        v.Norm.Init(c.normals[3 * i], c.normals[3 * i + 1], c.normals[3 * i + 2]);
        v.Diffuse.Init(1, 1, 1, 1);
    }
    return o;
}

void dispose(CObject3D* o)
{
    o->Free();
    delete o;
}

// The resolution whose largest cell is about twice the mean spacing of the points.
int cellsFor(const Cloud& c)
{
    std::vector<float> p = c.points;
    kdtree::KDTreeArray a{p.data(), (int)(p.size() / 3), 3};
    kdtree::KDTree tree(a, true, -1);
    kdtree::KDTreeResultVector res(2);
    double s = 0;
    for (int i = 0; i < a.count; i++) {
        tree.n_nearest(&p[3 * (size_t)i], 2, res);
        if (res.len == 2) s += std::sqrt(std::max(res.items[0].dist2, res.items[1].dist2));
    }
    const double target = 2 * s / a.count;
    CObject3D* o = cloudObject(c);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
    int best = 1;
    double err = 1e30;
    for (int n = 1; n <= 1000; n++) {
        CloudGrid g;
        if (!CloudGridFrame(o, n, g)) continue;
        const double cell = std::max(std::max(g.d.x / g.nx, g.d.y / g.ny), g.d.z / g.nz);
        if (std::fabs(cell - target) < err) {
            err = std::fabs(cell - target);
            best = n;
        }
    }
    dispose(o);
    return best;
}

// Ours: 0 grid front, 1 ball pivoting, 2 marching cubes (quality 1).
void BM_Reconstruct(benchmark::State& state)
{
    const Cloud& c = reconCloud((int)state.range(0));
    const int method = (int)state.range(1);
    const int cells = method == 2 ? 1 : cellsFor(c);
    CObject3D* source = cloudObject(c);
    CObject3D* result = nullptr;
    for (auto _ : state) {
        if (result) dispose(result);
        result = method == 2 ? MarchingCubesPointCloud(source, cells, 0)
                             : ReModelizeObjectTriangulateOnlyVertices(source, cells, -1, method, 0, 0, 0);
    }
    state.counters["cells"] = cells;
    state.counters["faces"] = result->nFaces;
    state.counters["rms"] = PointsToMeshRMS(c.points, result);
    dispose(result);
    dispose(source);
}

// The FNV-1a hash of the faces' corner positions, in face order: the same faces kept in the same
// order give the same value.
double keptFacesHash(const CObject3D* o)
{
    uint64_t h = 1469598103934665603ull;
    for (int j = 0; j < o->nFaces; j++)
        for (const CVertex* p : o->Faces[j].vp) {
            unsigned char b[12];
            std::memcpy(b, &p->Stok.x, 4);
            std::memcpy(b + 4, &p->Stok.y, 4);
            std::memcpy(b + 8, &p->Stok.z, 4);
            for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
        }
    return (double)(h >> 12);  // 52 bits: exact in a counter
}

// "Remodelize Delaunay" of a mesh (the editor's sphere of 19,800 faces) over a grid of 40 and 80
// cells across its thinnest extent: the front's tests of the faces made so far.
void BM_RemodelDelaunayMesh(benchmark::State& state)
{
    CObject3D* sphere = new CObject3D();
    sphere->Sphere(1.0f, 100);
    sphere->CalculateNormals(-1);
    int faces = 0;
    for (auto _ : state) {
        CObject3D* r = ReModelizeObjectTriangulateMesh(sphere, (int)state.range(0), 0, 0);
        state.PauseTiming();
        faces = r ? r->nFaces : 0;
        dispose(r);
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    dispose(sphere);
}

// The navigation-mesh form of the re-triangulation (method 1: the faces whose three edges all
// belong to other faces removed) as the navigation commands run it, over 8 and 16 cells: the
// sphere (0, 1), and the sphere flattened to a fifth (2: about 80 cells across) and to a
// twentieth (3: about 320 cells across) of its height over 16 cells. Counter "hash": the result's corner positions (printed in full on stderr).
void BM_RemodelDelaunayNavMesh(benchmark::State& state)
{
    const int shape = (int)state.range(0);
    CObject3D* sphere = new CObject3D();
    sphere->Sphere(1.0f, 100);
    if (shape >= 2)
        for (int i = 0; i < sphere->nVertices; i++) sphere->Vertices[i].Stok.y *= shape == 2 ? 0.2f : 0.05f;
    sphere->CalculateNormals(-1);
    int faces = 0;
    double hash = 0;
    for (auto _ : state) {
        CObject3D* r = ReModelizeObjectTriangulateMesh(sphere, shape == 0 ? 8 : 16, 0, 1);
        state.PauseTiming();
        faces = r ? r->nFaces : 0;
        hash = r ? keptFacesHash(r) : 0;
        dispose(r);
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["hash"] = hash;
    std::fprintf(stderr, "navmesh %d: faces %d hash %.0f\n", shape, faces, hash);
    dispose(sphere);
}

void peerCounters(benchmark::State& state, const Cloud& c, const PeerReconMesh& m)
{
    CObject3D* o = new CObject3D();
    o->Init((int)(m.xyz.size() / 3), (int)(m.tri.size() / 3));
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i] = CVertex{};
        o->Vertices[i].Stok.Init(m.xyz[3 * i], m.xyz[3 * i + 1], m.xyz[3 * i + 2]);
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(m.tri[3 * j], m.tri[3 * j + 2], m.tri[3 * j + 1]);
    state.counters["rms"] = PointsToMeshRMS(c.points, o);
    dispose(o);
}

void BM_ReconstructCgalAdvancingFront(benchmark::State& state)
{
    const Cloud& c = reconCloud((int)state.range(0));
    PeerReconMesh m;
    CgalAdvancingFront(state, c.points, m);
    peerCounters(state, c, m);
}

void BM_ReconstructCgalScaleSpace(benchmark::State& state)
{
    const Cloud& c = reconCloud((int)state.range(0));
    PeerReconMesh m;
    CgalScaleSpace(state, c.points, m);
    peerCounters(state, c, m);
}

// ---------------------------------------------------------------- normals and clean-up

// Clouds of the normal benchmarks: 0 kitten, 1 sphere_20k_normal, 2 a sphere and 3 a box of
// 20,000 points, 4 the million bunny points, 5 and 6 the 20,000 points of elephant and dino.
// truth: the right normals; input: what the cloud carries (every other one negated on the
// sphere and the box).
struct NormalCloud {
    std::vector<float> points, truth, input;
};

const NormalCloud& normalCloud(int which)
{
    static std::map<int, NormalCloud> made;
    NormalCloud& c = made[which];
    if (!c.points.empty()) return c;
    if (which == 0 || which == 1 || which >= 4) {
        const Cloud& r = reconCloud(which == 0 ? 0 : which == 1 ? 3 : which == 4 ? 2 : which - 1);
        c.points = r.points;
        c.truth = c.input = r.normals;
        return c;
    }
    std::mt19937 rng(20000 + which);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 20000; i++) {
        float p[3], n[3] = {0, 0, 0};
        if (which == 2) {
            float l;
            do {
                for (float& x : p) x = u(rng);
                l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            } while (l < 0.1f || l > 1);
            for (int k = 0; k < 3; k++) p[k] /= l, n[k] = p[k];
        } else {
            // A 2 x 1 x 0.5 box: a face by area, a point on it.
            const float half[3] = {1, 0.5f, 0.25f};
            const float area[3] = {half[1] * half[2], half[0] * half[2], half[0] * half[1]};
            float pick = (u(rng) + 1) * 0.5f * (area[0] + area[1] + area[2]);
            const int axis = pick < area[0] ? 0 : pick < area[0] + area[1] ? 1 : 2;
            const float side = u(rng) < 0 ? -1.0f : 1.0f;
            for (int k = 0; k < 3; k++) p[k] = k == axis ? side * half[k] : u(rng) * half[k];
            n[axis] = side;
        }
        const float flip = i % 2 ? -1.0f : 1.0f;
        for (int k = 0; k < 3; k++) {
            c.points.push_back(p[k]);
            c.truth.push_back(n[k]);
            c.input.push_back(flip * n[k]);
        }
    }
    return c;
}

// Mean angle in degrees between the normals and the truth's lines (the side left out).
double meanAngle(const std::vector<float>& truth, const std::vector<float>& n)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < truth.size(); i += 3) {
        const double d = std::fabs(truth[i] * n[i] + truth[i + 1] * n[i + 1] + truth[i + 2] * n[i + 2]);
        sum += std::acos(std::min(1.0, d)) * 57.29577951308232;
    }
    return sum / (double)(truth.size() / 3);
}

double agreeing(const std::vector<float>& truth, const std::vector<float>& n)
{
    size_t same = 0;
    for (size_t i = 0; i + 2 < truth.size(); i += 3) same += truth[i] * n[i] + truth[i + 1] * n[i + 1] + truth[i + 2] * n[i + 2] > 0;
    return 100.0 * (double)same / (double)(truth.size() / 3);
}

// Ours: method 0 voxel, 1 orient, 2 mesh1, 3 mesh2 (as `kestomar cloud normals`).
void BM_CloudNormals(benchmark::State& state)
{
    const NormalCloud& c = normalCloud((int)state.range(0));
    const int method = (int)state.range(1);
    std::vector<float> out;
    for (auto _ : state) {
        state.PauseTiming();
        Cloud in{c.points, c.input};
        CObject3D* o = cloudObject(in);
        state.ResumeTiming();
        if (method == 1) CalculateNormalsVerticesAround(o);
        else CalculateNormalsVertices(o);
        for (int k = 0; method >= 2 && k < 4; k++) CalculateNormalsVerticesGen(o, method - 1);
        state.PauseTiming();
        out.clear();
        for (int i = 0; i < o->nVertices; i++) out.insert(out.end(), {o->Vertices[i].Norm.x, o->Vertices[i].Norm.y, o->Vertices[i].Norm.z});
        dispose(o);
        state.ResumeTiming();
    }
    state.counters["agree"] = agreeing(c.truth, out);
    state.counters["angle"] = meanAngle(c.truth, out);
}

void BM_CloudNormalsCgal(benchmark::State& state)
{
    const NormalCloud& c = normalCloud((int)state.range(0));
    std::vector<float> out;
    CgalPcaMstNormals(state, c.points, 5, out);
    state.counters["agree"] = agreeing(c.truth, out);
    state.counters["angle"] = meanAngle(c.truth, out);
}

// The density selection of the menu (7 or 25 per cell, no shift) on the million bunny points.
void BM_DensitySelection(benchmark::State& state)
{
    const Cloud& c = reconCloud(2);
    int selected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* o = cloudObject(c);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
        state.ResumeTiming();
        SelectDensityVertices(o, (int)state.range(0), 0);
        state.PauseTiming();
        selected = 0;
        for (int i = 0; i < o->nVertices; i++) selected += o->Vertices[i].tag2 != 0;
        dispose(o);
        state.ResumeTiming();
    }
    state.counters["selected"] = selected;
}

// bunny00.off with a copy shrunk to 0.2 about its centroid inside (the copy's faces tagged 1 in
// tag2), for the unseen-face removals.
CObject3D* bunnyWithInnerCopy()
{
    static std::vector<float> v;
    static std::vector<int> t;
    if (v.empty()) {
        reconCloud(1);  // extracts bench_recon_bunny00.off
        std::string err;
        if (!ReadOffMesh("bench_recon_bunny00.off", v, t, err)) {
            std::fprintf(stderr, "bench_recon_bunny00.off: %s\n", err.c_str());
            std::exit(1);
        }
    }
    const int nv = (int)(v.size() / 3), nf = (int)(t.size() / 3);
    float centre[3] = {0, 0, 0};
    for (int i = 0; i < nv; i++)
        for (int k = 0; k < 3; k++) centre[k] += v[3 * (size_t)i + k] / (float)nv;
    CObject3D* o = new CObject3D();
    o->Init(2 * nv, 2 * nf);
    for (int i = 0; i < 2 * nv; i++) {
        const float* p = &v[3 * (size_t)(i % nv)];
        const float s = i < nv ? 1.0f : 0.2f;
        o->Vertices[i] = CVertex{};
        o->Vertices[i].Stok.Init(centre[0] + s * (p[0] - centre[0]), centre[1] + s * (p[1] - centre[1]),
                                 centre[2] + s * (p[2] - centre[2]));
    }
    for (int j = 0; j < 2 * nf; j++) {
        const int off = j < nf ? 0 : nv, *f = &t[3 * (size_t)(j % nf)];
        o->Faces[j].Init(f[0] + off, f[2] + off, f[1] + off);
        o->Faces[j].tag2 = j < nf ? 0 : 1;
    }
    o->SetFaces();
    return o;
}

// The bunny with its inner copy through the 360-degree pass (0, commands 16077 and 16078) or the
// seven multi-view passes of the "around" removal (1, command 16244).
void BM_UnseenBunny(benchmark::State& state)
{
    const bool around = state.range(0) == 1;
    const int nf = bunnyWithInnerCopy()->nFaces / 2;
    int kept = 0, inner = 0;
    double hash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* o = bunnyWithInnerCopy();
        state.ResumeTiming();
        if (around) OptimizeVerticalUpperAround(o, 1.0f);
        else OptimizeVerticalUpper360(o, 0, 0);
        state.PauseTiming();
        kept = inner = 0;
        for (int j = 0; j < o->nFaces; j++) (o->Faces[j].tag2 ? inner : kept)++;
        hash = keptFacesHash(o);
        dispose(o);
        state.ResumeTiming();
    }
    state.counters["outer_kept_pct"] = 100.0 * kept / nf;
    state.counters["inner_left"] = inner;
    state.counters["hash"] = hash;
    std::fprintf(stderr, "%s kept faces hash %.0f\n", around ? "around" : "360", hash);
}

// A 12-face cube through the six tilted multi-view passes and the upright one (command 16244):
// every face shows in the first view of each pass.
void BM_UnseenAroundCube(benchmark::State& state)
{
    static const float P[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int F[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                 {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* o = new CObject3D();
        o->Init(8, 12);
        for (int i = 0; i < 8; i++) {
            o->Vertices[i] = CVertex{};
            o->Vertices[i].Stok.Init(P[i][0], P[i][1], P[i][2]);
        }
        for (int j = 0; j < 12; j++) o->Faces[j].Init(F[j][0], F[j][1], F[j][2]);
        o->SetFaces();
        state.ResumeTiming();
        OptimizeVerticalUpperAround(o, 1.0f);
        state.PauseTiming();
        faces = o->nFaces;
        dispose(o);
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
}

}  // namespace

// Four pieces of libcgal-demo's bunny00 cut across its longest axis, overlapping by a quarter of a
// piece, each shifted by under 1 % of the diagonal: the registration methods on them.
std::vector<CObject3D*> bunnyPieces()
{
    static std::vector<float> points;
    static std::vector<int> triangles;
    if (points.empty()) {
        const std::string cmd = "tar -xzOf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence data/meshes/bunny00.off > bench_bunny00.off";
        std::string err;
        if (std::system(cmd.c_str()) != 0 || !ReadOffMesh("bench_bunny00.off", points, triangles, err)) {
            std::fprintf(stderr, "bunny00.off of libcgal-demo is missing: %s\n", err.c_str());
            std::exit(1);
        }
    }
    const int nv = (int)(points.size() / 3), nf = (int)(triangles.size() / 3);
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < nv; i++)
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], points[3 * (size_t)i + a]);
            hi[a] = std::max(hi[a], points[3 * (size_t)i + a]);
        }
    int axis = 0;
    for (int a = 1; a < 3; a++)
        if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
    const float diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                     (hi[2] - lo[2]) * (hi[2] - lo[2]));
    const float w = (hi[axis] - lo[axis]) / 4;
    std::vector<CObject3D*> pieces;
    for (int k = 0; k < 4; k++) {
        CObject3D whole;
        whole.Init(nv, nf);
        for (int i = 0; i < nv; i++) whole.Vertices[i].Stok.Init(points[3 * (size_t)i], points[3 * (size_t)i + 1], points[3 * (size_t)i + 2]);
        for (int j = 0; j < nf; j++) {
            whole.Faces[j].Init(triangles[3 * (size_t)j], triangles[3 * (size_t)j + 1], triangles[3 * (size_t)j + 2]);
            float c = 0;
            for (int q = 0; q < 3; q++) c += points[3 * (size_t)triangles[3 * (size_t)j + q] + axis] / 3;
            whole.Faces[j].tag = c >= lo[axis] + (k - 0.125f) * w && c <= lo[axis] + (k + 1.125f) * w ? 1 : 0;
        }
        whole.SetFaces();
        CObject3D* p = whole.DuplicateSelected2(1);
        whole.Free();
        p->CalculateNormals(-1);
        p->Coo.Init(0.004f * diagonal * (k % 2), 0.003f * diagonal * (k / 2), -0.002f * diagonal * k);
        p->Rot.Init(0, 0, 0);
        pieces.push_back(p);
    }
    return pieces;
}

// Counters of a registration of the pieces: "offset", the root mean square distance of their
// world vertices to the nearest vertex of the uncut mesh, and "area", their summed area, both
// over the uncut mesh's diagonal and area ("offset0" before the registration).
void registrationCounters(benchmark::State& state, std::vector<CObject3D*>& s, const char* offsetName, bool withArea)
{
    static std::vector<float> truth;
    static double diagonal = 0, area = 0;
    if (truth.empty()) {
        std::vector<int> triangles;
        std::string err;
        ReadOffMesh("bench_bunny00.off", truth, triangles, err);
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < truth.size(); i++) {
            lo[i % 3] = std::min(lo[i % 3], truth[i]);
            hi[i % 3] = std::max(hi[i % 3], truth[i]);
        }
        diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) + (hi[2] - lo[2]) * (hi[2] - lo[2]));
        for (size_t j = 0; j < triangles.size(); j += 3) {
            const float* a = &truth[3 * (size_t)triangles[j]];
            const float* b = &truth[3 * (size_t)triangles[j + 1]];
            const float* c = &truth[3 * (size_t)triangles[j + 2]];
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
            area += 0.5 * std::sqrt(x * x + y * y + z * z);
        }
    }
    kdtree::KDTreeArray a{truth.data(), (int)(truth.size() / 3), 3};
    kdtree::KDTree tree(a, true, -1);
    kdtree::KDTreeResult item;
    kdtree::KDTreeResultVector res(&item, 1);
    double sum = 0, total = 0;
    size_t n = 0;
    for (CObject3D* o : s) {
        o->Calculate();
        for (int i = 0; i < o->nVertices; i++, n++) {
            const float q[3] = {o->Vertices[i].Calc.x, o->Vertices[i].Calc.y, o->Vertices[i].Calc.z};
            tree.n_nearest(q, 1, res);
            sum += item.dist2;
        }
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            const CVector u = {F.p1->Calc.x - F.p0->Calc.x, F.p1->Calc.y - F.p0->Calc.y, F.p1->Calc.z - F.p0->Calc.z};
            const CVector v = {F.p2->Calc.x - F.p0->Calc.x, F.p2->Calc.y - F.p0->Calc.y, F.p2->Calc.z - F.p0->Calc.z};
            CVector w;
            w.cross(u, v);
            total += 0.5 * w.Norme();
        }
    }
    state.counters[offsetName] = std::sqrt(sum / std::max<size_t>(1, n)) / diagonal;
    if (withArea) state.counters["area"] = total / area;
}

// state.range(0): 0 greedy (translations of every vertex), 1 frustum, 2 full (rigid), 3 averaged
// on 8 slots, 4 averaged on 1 slot, 5 chained.
void BM_AlignBunnyPieces(benchmark::State& state)
{
    const int method = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CObject3D*> s = bunnyPieces();
        registrationCounters(state, s, "offset0", false);
        const int selected[4] = {1, 1, 1, 1};
        state.ResumeTiming();
        if (method == 0) ApplyFitPointCloudTranslate(s.data(), 4, selected, 0);
        if (method == 1) ApplyFitPointCloudTranslate(s.data(), 4, selected, 1);
        if (method == 2) ApplyFitPointCloudFull(s.data(), 4, selected);
        if (method == 3 || method == 4) ApplyFitPointCloudTranslateAverage(s.data(), 4, selected, method == 3 ? 8 : 1);
        if (method == 5) ApplyFitPointCloud(s.data(), 4, selected);
        state.PauseTiming();
        registrationCounters(state, s, "offset", method == 5);
        for (CObject3D* o : s) {
            o->Free();
            delete o;
        }
        state.ResumeTiming();
    }
}

// A scan of 1,000,000 vertices: two parallel sheets 0.001 apart with opposite normals.
struct SheetScan {
    std::vector<float> points, normals;
};
SheetScan& sheetScan()
{
    static SheetScan s;
    if (s.points.empty()) {
        const int m = 500;
        for (int side = 0; side < 2; side++)
            for (int i = 0; i < m; i++)
                for (int j = 0; j < 1000; j++) {
                    s.points.insert(s.points.end(), {0.002f * j, 0.001f * side + 0.0001f * std::sin(0.1f * i), 0.004f * i});
                    s.normals.insert(s.normals.end(), {0.0f, side ? -1.0f : 1.0f, 0.0f});
                }
    }
    return s;
}

void BM_OpposedNormals(benchmark::State& state)
{
    SheetScan& s = sheetScan();
    const int n = (int)(s.points.size() / 3);
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D o;
        o.Init(n, 0);
        for (int i = 0; i < n; i++) {
            o.Vertices[i].Stok.Init(s.points[3 * (size_t)i], s.points[3 * (size_t)i + 1], s.points[3 * (size_t)i + 2]);
            o.Vertices[i].Norm.Init(s.normals[3 * (size_t)i], s.normals[3 * (size_t)i + 1], s.normals[3 * (size_t)i + 2]);
        }
        SVCCalcFull = 0;
        state.ResumeTiming();
        SelectVerticesFromRadiusCLoseAndCompletion(&o, 0.0015f, (int)state.range(0));
        state.PauseTiming();
        o.Free();
        state.ResumeTiming();
    }
}

void BM_OpposedNormalsNanoflann(benchmark::State& state)
{
    SheetScan& s = sheetScan();
    std::vector<char> selected;
    for (auto _ : state) NanoflannOpposedNormals(s.points, s.normals, 0.0015f, selected);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Textures from a reference.

// A picture of soft colour waves and sharp stripes, w x h RGBA.
std::vector<unsigned char> wavePicture(int w, int h)
{
    std::vector<unsigned char> p((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* t = &p[((size_t)y * w + x) * 4];
            t[0] = (unsigned char)(128 + 127 * std::sin(x * 0.05));
            t[1] = (unsigned char)(128 + 127 * std::sin(y * 0.07 + x * 0.01));
            t[2] = (unsigned char)(((x / 16 + y / 16) & 1) ? 230 : 40);
            t[3] = 255;
        }
    return p;
}

// The reference: a sphere of 19,800 faces mapped about its centre (corners split where the
// mapping wraps) onto the picture in slot 0; the target: a sphere of 99,904 faces.
struct BakeScene {
    CObject3D* reference = nullptr;
    CObject3D* target = nullptr;
};

BakeScene& bakeScene()
{
    static BakeScene s;
    if (s.reference) return s;
    std::vector<unsigned char> pic = wavePicture(1024, 512);
    IMAGE_DATAS im{pic.data(), 1024, 512, 1, 0};
    LoadTextureIM(0, &im, 100, 0, 0, 0, 0);
    CObject3D sphere;
    sphere.Sphere(1.0f, 100);
    CObject3D* soup = new CObject3D();
    soup->Init(3 * sphere.nFaces, sphere.nFaces);
    for (int j = 0; j < sphere.nFaces; j++) {
        const CFace& f = sphere.Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) soup->Vertices[3 * j + k] = sphere.Vertices[v[k]];
        soup->Faces[j] = f;
        soup->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
    }
    soup->SetFaces();
    soup->SphericalMapping();
    s.reference = ConvertLinear(soup, SMALLF, SMALLF2, 1);
    for (int j = 0; j < s.reference->nFaces; j++) s.reference->Faces[j].nT = 0;
    s.reference->CalculateNormals(-1);
    soup->Free();
    delete soup;
    sphere.Free();
    s.target = new CObject3D();
    s.target->Sphere(1.0f, 224);
    s.target->CalculateNormals(-1);
    return s;
}

void freeBakes()
{
    for (int t = 1; t < SCENE_TEXTURES; t++) {
        std::free(Scene.Textures[t].pixels);
        Scene.Textures[t].pixels = nullptr;
        Scene.Textures[t].used = 0;
    }
    UploadTextureDeferred = UploadTextureDeferred2 = -1;
}

// The patch bake on 1 job slot (argument 0) or on 2 per processor (1).
void BM_ColorRefBake(benchmark::State& state)
{
    BakeScene& s = bakeScene();
    COLREF_NB = state.range(0) ? std::min(2 * getNumCores(), COLORREF_THREADS) : 1;
    CalculateBumpMapColorRef = 0;
    int patches = 0, side = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* t = s.target->Duplicate2();
        state.ResumeTiming();
        GenerateTextureFromVerticesColorRef(t, s.reference, 0, 0);
        state.PauseTiming();
        patches = COLORREF_PATCHES;
        side = Scene.Textures[t->Faces[0].nT].width;
        t->Free();
        delete t;
        freeBakes();
        state.ResumeTiming();
    }
    state.counters["slots"] = (double)COLREF_NB.load();
    state.counters["patches"] = patches;
    state.counters["atlas_width"] = side;
}

// The same bake onto a target like a scan's remesh: the sphere's radii moved by up to 1 % (a fixed
// sequence), so that its patches are small and many (each of them looked at every reference face
// for its principal axes).
void BM_ColorRefBakeBumpy(benchmark::State& state)
{
    BakeScene& s = bakeScene();
    COLREF_NB = 1;
    CalculateBumpMapColorRef = 0;
    CObject3D* bumpy = s.target->Duplicate2();
    for (int v = 0; v < bumpy->nVertices; v++)
        bumpy->Vertices[v].Stok = vscale(bumpy->Vertices[v].Stok, 1.0f + 0.01f * (float)((v * 7919) % 101) / 101.0f);
    bumpy->CalculateNormals(-1);
    int patches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* t = bumpy->Duplicate2();
        state.ResumeTiming();
        GenerateTextureFromVerticesColorRef(t, s.reference, 0, 0);
        state.PauseTiming();
        patches = COLORREF_PATCHES;
        t->Free();
        delete t;
        freeBakes();
        state.ResumeTiming();
    }
    bumpy->Free();
    delete bumpy;
    state.counters["patches"] = patches;
    state.counters["reference_faces"] = s.reference->nFaces;
}

void BM_FaceGroupBake512(benchmark::State& state)
{
    BakeScene& s = bakeScene();
    int groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* t = s.target->Duplicate2();
        state.ResumeTiming();
        GenerateTextureFromVerticesColorRefTotalBake(t, s.reference, 512);
        state.PauseTiming();
        groups = COLORREF_PATCHES;
        t->Free();
        delete t;
        freeBakes();
        state.ResumeTiming();
    }
    state.counters["groups"] = groups;
}

// A 4096 x 4096 atlas: bright rectangles on black, about half of it dark.
void BM_ShadingTexture4096(benchmark::State& state)
{
    const int side = 4096;
    static std::vector<unsigned char> atlas;
    if (atlas.empty()) {
        atlas.assign((size_t)side * side * 4, 0);
        std::mt19937 random(85);
        for (int r = 0; r < 400; r++) {
            const int x = (int)(random() % side), y = (int)(random() % side), w = 40 + (int)(random() % 200),
                      h = 40 + (int)(random() % 200);
            const unsigned char c[3] = {(unsigned char)(random() % 256), (unsigned char)(random() % 256), (unsigned char)(random() % 256)};
            for (int j = y; j < std::min(y + h, side); j++)
                for (int i = x; i < std::min(x + w, side); i++) {
                    unsigned char* t = &atlas[((size_t)j * side + i) * 4];
                    t[0] = c[0];
                    t[1] = c[1];
                    t[2] = (unsigned char)std::max<int>(c[2], 20);
                    t[3] = 255;
                }
        }
    }
    SHADING_THREADS = (int)state.range(0);
    std::vector<unsigned char> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = atlas;
        state.ResumeTiming();
        ShadingTexture(work.data(), side, side);
    }
    SHADING_THREADS = 4;
    state.counters["threads"] = (double)state.range(0);
}

// 20,000 triangles of random corners over a 1024 x 1024 target, mapped onto a 512 x 512 picture:
// x, y, u, v per corner.
const std::vector<float>& fillTriangles()
{
    static std::vector<float> c;
    if (!c.empty()) return c;
    std::mt19937 random(7);
    auto unit = [&] { return (float)(random() >> 8) / 16777216.0f; };
    for (int t = 0; t < 20000; t++) {
        const float cx = unit() * 1024, cy = unit() * 1024, r = 8 + unit() * 40;
        for (int k = 0; k < 3; k++) {
            const float a = (float)k * 2.0944f + unit();
            c.insert(c.end(), {cx + r * std::cos(a), cy + r * std::sin(a), unit(), unit()});
        }
    }
    return c;
}

// llvmpipe reads its thread count when its context starts.
const bool ONE_LLVMPIPE_THREAD = [] { return setenv("LP_NUM_THREADS", "1", 0) == 0; }();

void BM_SoftTexturedFill(benchmark::State& state)
{
    const std::vector<float>& c = fillTriangles();
    static const std::vector<unsigned char> pic = wavePicture(512, 512);
    CSoftwareRenderer r;
    r.SetScreen(1024, 1024);
    r.AddSurface();
    r.SetRenderTarget(0);
    r.texture = pic.data();
    r.texture_width = r.texture_height = 512;
    const int n = (int)(c.size() / 12);
    for (auto _ : state) {
        r.Clear(0, 100);
        for (int t = 0; t < n; t++) {
            const float* p = &c[(size_t)t * 12];
            CVector a{p[0], p[1], 1.5f}, b{p[4], p[5], 1.5f}, d{p[8], p[9], 1.5f};
            CVector2 ta{p[2], p[3]}, tb{p[6], p[7]}, td{p[10], p[11]};
            // Both windings, as llvmpipe draws them without culling.
            r.PrimitiveFlatMappingRGB(a, b, d, ta, tb, td, -1);
            r.PrimitiveFlatMappingRGB(a, d, b, ta, td, tb, -1);
        }
    }
    r.Free();
    state.counters["triangles_per_s"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LlvmpipeTexturedFill(benchmark::State& state)
{
    const std::vector<float>& c = fillTriangles();
    static const std::vector<unsigned char> pic = wavePicture(512, 512);
    if (!ONE_LLVMPIPE_THREAD || !GlTexFillStart(1024, pic.data(), 512, 512)) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int n = (int)(c.size() / 12);
    for (auto _ : state) GlTexFillDraw(c.data(), n);
    GlTexFillStop();
    state.counters["triangles_per_s"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate);
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
}

}  // namespace

// ---------------------------------------------------------------- voxel remeshers and splats

// bunny00.off as a mesh in the mesh code's winding, mapped by its x and z (a unit of mapping a
// unit of length, so that its faces span a few thousandths of the texture).
CObject3D* bunnyMesh()
{
    reconCloud(1);  // extracts bench_recon_bunny00.off
    std::vector<float> v;
    std::vector<int> t;
    std::string err;
    if (!ReadOffMesh("bench_recon_bunny00.off", v, t, err)) {
        std::fprintf(stderr, "bench_recon_bunny00.off: %s\n", err.c_str());
        std::exit(1);
    }
    CObject3D* o = new CObject3D();
    o->Init((int)(v.size() / 3), (int)(t.size() / 3));
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i] = CVertex{};
        o->Vertices[i].Stok.Init(v[3 * (size_t)i], v[3 * (size_t)i + 1], v[3 * (size_t)i + 2]);
        o->Vertices[i].Map.Init(v[3 * (size_t)i], v[3 * (size_t)i + 2]);
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(t[3 * (size_t)j], t[3 * (size_t)j + 1], t[3 * (size_t)j + 2]);
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

std::vector<float> vertexPoints(const CObject3D* o)
{
    std::vector<float> p;
    for (int i = 0; i < o->nVertices; i++) p.insert(p.end(), {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z});
    return p;
}

// 0: voxel (texture carried), 1: voxelcolor; quality 2.
void BM_VoxelRemesh(benchmark::State& state)
{
    CObject3D* source = bunnyMesh();
    const std::vector<float> points = vertexPoints(source);
    CObject3D* result = nullptr;
    for (auto _ : state) {
        if (result) {
            if (state.range(0) == 1) {
                std::free(Scene.Textures[result->Faces[0].nT].pixels);
                Scene.Textures[result->Faces[0].nT].pixels = nullptr;
                Scene.Textures[result->Faces[0].nT].used = 0;
            }
            dispose(result);
        }
        result = state.range(0) == 0 ? ReModelizeObjectSurface(source, 2, 0) : ReModelizeObject(source, 2);
    }
    state.counters["faces"] = result->nFaces;
    state.counters["rms"] = PointsToMeshRMS(points, result);
    dispose(result);
    dispose(source);
}

void BM_VoxelRemeshCgalAdvancingFront(benchmark::State& state)
{
    CObject3D* source = bunnyMesh();
    const std::vector<float> points = vertexPoints(source);
    dispose(source);
    PeerReconMesh m;
    CgalAdvancingFront(state, points, m);
    Cloud c;
    c.points = points;
    peerCounters(state, c, m);
}

// The carrying remesher at quality 1 with 1 remap worker (arg 1) or one per processor (arg 0).
void BM_VoxelRemapWorkers(benchmark::State& state)
{
    CObject3D* source = bunnyMesh();
    REMAP_THREADS = (int)state.range(0);
    state.counters["workers"] = RemapWorkerCount();
    for (auto _ : state) dispose(ReModelizeObjectSurface(source, 1, 0));
    REMAP_THREADS = 0;
    dispose(source);
}

// The mapping projection from a 20,000-face mapped sphere onto a 100,000-face one.
void BM_ProjectMappingWorkers(benchmark::State& state)
{
    CObject3D* reference = new CObject3D();
    reference->Sphere(1.0f, 100);
    reference->SphericalMapping();
    reference->Coo.Init(0, 0, 0);
    reference->Rot.Init(0, 0, 0);
    REMAP_THREADS = (int)state.range(0);
    state.counters["workers"] = RemapWorkerCount();
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* target = new CObject3D();
        target->Sphere(1.01f, 224);
        target->Coo.Init(0, 0, 0);
        target->Rot.Init(0, 0, 0);
        state.ResumeTiming();
        ProjectMappingFrom(target, reference, 20);
        state.PauseTiming();
        state.counters["faces"] = target->nFaces;
        dispose(target);
        state.ResumeTiming();
    }
    REMAP_THREADS = 0;
    dispose(reference);
}

// 1,000 x 1,000 points a hundredth apart, a little rough, seen from above by four markers.
void BM_SplatsPlain(benchmark::State& state)
{
    std::vector<int> slots;
    for (int k = 0; k < 4; k++) {
        const int s = Scene.GetIndexTextureNotUsed();
        InfoTexture& t = Scene.Textures[s];
        t.width = t.height = 256;
        t.pixels = (unsigned char*)std::malloc(256 * 256 * 4);
        for (int i = 0; i < 256 * 256 * 4; i++) t.pixels[i] = (unsigned char)(i * 7 + k * 40);
        t.used = 1;
        CMatrix M;
        M.Id();
        M.Translation(0.5f * (float)(k % 2) - 0.25f, 0.5f * (float)(k / 2) - 0.25f, -3);
        CObject3D* m = FiveObj(1, 1, 1, M, s);
        m->Coo.Init(0, 0, 0);
        m->Rot.Init(0, 0, 0);
        Scene.AddedObjects[Scene.NbAddedObjects++] = m;
        slots.push_back(s);
    }
    SPLATS_THREADS = (int)state.range(0);
    int quads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* cloud = new CObject3D();
        cloud->Init(1000000, 0);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> jitter(0, 0.004f);
        for (int i = 0; i < 1000000; i++) {
            CVertex& v = cloud->Vertices[i];
            v = CVertex{};
            v.Stok.Init(0.01f * (float)(i % 1000) - 5, 0.01f * (float)(i / 1000) - 5, jitter(rng));
            v.Norm.Init(0, 0, -1);
        }
        cloud->Coo.Init(0, 0, 0);
        cloud->Rot.Init(0, 0, 0);
        PrecalcIntersectionMesh(cloud);
        state.ResumeTiming();
        CObject3D* r = ModelizePointCloudSPLATS(cloud, 0);
        state.PauseTiming();
        FreePrecalcVoxel();
        quads = r ? r->nVertices / 5 : 0;
        if (r) dispose(r);
        state.ResumeTiming();
    }
    SPLATS_THREADS = 0;
    state.counters["quads"] = quads;
    for (int k = 0; k < Scene.NbAddedObjects; k++) dispose(Scene.AddedObjects[k]);
    Scene.NbAddedObjects = 0;
    for (int s : slots) {
        std::free(Scene.Textures[s].pixels);
        Scene.Textures[s].pixels = nullptr;
        Scene.Textures[s].used = 0;
    }
}

BENCHMARK(BM_TreeBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBuildNanoflann)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeQuery)->ArgsProduct({{10000, 100000, 1000000}, {1, 10}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeQueryNanoflann)->ArgsProduct({{10000, 100000, 1000000}, {1, 10}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcpPointToPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcpPointToPlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcpReference)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sift1024)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reconstruct)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RemodelDelaunayMesh)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RemodelDelaunayNavMesh)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReconstructCgalAdvancingFront)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReconstructCgalScaleSpace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AlignBunnyPieces)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpposedNormals)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpposedNormalsNanoflann)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CloudNormals)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CloudNormalsCgal)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DensitySelection)->Arg(7)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnseenBunny)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnseenAroundCube)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ColorRefBake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ColorRefBakeBumpy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FaceGroupBake512)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ShadingTexture4096)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SoftTexturedFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LlvmpipeTexturedFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VoxelRemesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VoxelRemeshCgalAdvancingFront)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VoxelRemapWorkers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ProjectMappingWorkers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SplatsPlain)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
