// `kestomar render soft` and `render ray` against the device's `render shot` of the same record:
// the processor pictures cover the same pixels (but for a rim along the outline); the device's
// picture is the pixel-centre drawing of the lit faces and the rasteriser's that of their corners
// snapped to whole pixels; the raytracer's modes, its images whatever the worker count, and the
// commands' refusals.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "softrender/shot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using cli_test::run;

namespace {

struct Pixels {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    const unsigned char* at(int x, int y) const { return &rgba[((size_t)y * w + x) * 4]; }
};

Pixels Load(const std::string& path) {
    Pixels p;
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_PNG(path.c_str(), &image, 0);
    if (image.data) {
        p.w = image.X;
        p.h = image.Y;
        p.rgba.assign(image.data, image.data + (size_t)image.X * image.Y * 4);
        std::free(image.data);
    }
    return p;
}

// The shot's and the rasteriser's clear colour (0.25, 0.25, 0.3).
bool Background(const unsigned char* p) { return std::abs(p[0] - 64) <= 1 && std::abs(p[1] - 64) <= 1 && std::abs(p[2] - 77) <= 1; }
bool Black(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

struct Comparison {
    long pixels = 0, maskDiffer = 0, farFromEdge = 0, both = 0, off16 = 0;
    double mad[3] = {0, 0, 0};
    double lumA = 0, lumB = 0;
};

// Coverage masks of a (covered: not the clear colour) and b (covered: `bCovered`), the pixels where
// they disagree and those of them more than 2 pixels from an edge of a's mask, and colour
// differences over the pixels both cover.
template <class Covered>
Comparison Compare(const Pixels& a, const Pixels& b, Covered bCovered) {
    Comparison c;
    const int w = a.w, h = a.h;
    std::vector<char> ma((size_t)w * h), mb((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            ma[(size_t)y * w + x] = !Background(a.at(x, y));
            mb[(size_t)y * w + x] = bCovered(b.at(x, y));
        }
    auto edge = [&](int x, int y) {
        const char m = ma[(size_t)y * w + x];
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                const int X = x + dx, Y = y + dy;
                if (X >= 0 && Y >= 0 && X < w && Y < h && ma[(size_t)Y * w + X] != m) return true;
            }
        return false;
    };
    c.pixels = (long)w * h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const size_t i = (size_t)y * w + x;
            if (ma[i] != mb[i]) {
                c.maskDiffer++;
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; dy++)
                    for (int dx = -2; dx <= 2 && !near; dx++) {
                        const int X = x + dx, Y = y + dy;
                        near = X >= 0 && Y >= 0 && X < w && Y < h && edge(X, Y);
                    }
                c.farFromEdge += !near;
                continue;
            }
            if (!ma[i]) continue;
            c.both++;
            bool off = false;
            for (int k = 0; k < 3; k++) {
                const int d = std::abs(a.at(x, y)[k] - b.at(x, y)[k]);
                c.mad[k] += d;
                off = off || d > 16;
            }
            c.off16 += off;
            auto lum = [](const unsigned char* p) { return 0.3 * p[0] + 0.6 * p[1] + 0.1 * p[2]; };
            c.lumA += lum(a.at(x, y));
            c.lumB += lum(b.at(x, y));
        }
    if (c.both > 0)
        for (double& m : c.mad) m /= (double)c.both;
    return c;
}

struct Mesh {
    const char* name;
    std::vector<std::string> make;  // a `mesh primitive` command, or empty for the archive's mesh
    // The rasteriser's colours against the device's: the mean absolute difference per channel,
    // and the share of pixels off by more than 16. The scans have triangles smaller than a pixel,
    // whose corners the rasteriser snaps to whole pixels where the device samples pixel centres.
    double mad, off16;
    // The rasteriser's colours against the device's 3 x 3 neighbourhood: the share of pixels more
    // than 16 outside its range. Where triangles are smaller than pixels the two sample different
    // triangles of the same spot, so a pixel may take a neighbour's colour, but no other.
    double softOutsideNeighbours;
    // The rasteriser's colours against the drawing of the corners snapped to whole pixels
    // (Reference below): the mean absolute difference.
    double softSnappedMad;
    // The raytracer's colours against the shot's put through the raytracer's shading (below): the
    // mean absolute difference; negative where per-vertex and per-pixel light differ by design
    // (the cube's corner normals).
    double rayModelMad;
};

// The raytraced grey of a white surface lit by the camera's light at cosine c over ambient 0.2:
// the ambient added to the light (limited to 1) and the highlight of the light's reflection,
// (255 + 255) x 0.1 x max(0, cos 2 theta)^8, capped at 255 by the image.
int RayGrey(double c) {
    const double h = std::pow(std::max(0.0, 2 * c * c - 1), 8.0);
    return std::min(255, (int)(510 * 0.1 * h + (int)(255 * std::min(1.0, 0.2 + c))));
}

// The mean absolute difference between the raytraced grey and RayGrey of the cosine the shot
// shows, over pixels both cover where the shot is above its ambient floor (the light is hidden
// below it).
double RayAgainstModel(const Pixels& shot, const Pixels& ray) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < shot.h; y++)
        for (int x = 0; x < shot.w; x++) {
            const unsigned char *s = shot.at(x, y), *r = ray.at(x, y);
            if (Background(s) || Black(r) || s[0] <= 56) continue;
            sum += std::abs(RayGrey(s[0] / 255.0) - r[0]);
            n++;
        }
    return n ? sum / (double)n : 1e9;
}

// The record of a test mesh: a primitive, or an OFF mesh of the archive written as a record.
std::string Record(const Mesh& m) {
    const std::string file = std::string(m.name) + ".rec";
    if (!m.make.empty()) {
        std::vector<std::string> args = {"mesh", "primitive"};
        args.insert(args.end(), m.make.begin(), m.make.end());
        args.push_back(file);
        EXPECT_EQ(run(args), 0) << m.name;
        return file;
    }
    CObject3D* o = cgalmesh::Load(m.name);
    EXPECT_NE(o, nullptr) << m.name;
    if (o) {
        EXPECT_TRUE(cli_write_record(o, file.c_str(), "test"));
        cgalmesh::Release(o);
    }
    return file;
}

const Mesh MESHES[] = {{"sphere", {"Sphere", "1", "24"}, 3, 0.01, 0.001, 2, 2.5},
                       {"torus", {"Tore", "1", "0.3", "24"}, 3, 0.01, 0.001, 2, 5},
                       {"cube", {"Cube", "1", "1", "1"}, 3, 0.01, 0.001, 2, -1},
                       {"bunny00", {}, 5, 0.06, 0.005, 2, 6.5},
                       {"armadillo", {}, 12.5, 0.21, 0.03, 4, 16}};

// The share of pixels both cover whose red in b lies more than 16 outside the range of a's
// covered 3 x 3 neighbourhood.
double OutsideNeighbours(const Pixels& a, const Pixels& b) {
    long n = 0, outside = 0;
    for (int y = 1; y + 1 < a.h; y++)
        for (int x = 1; x + 1 < a.w; x++) {
            if (Background(a.at(x, y)) || Background(b.at(x, y))) continue;
            int lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const unsigned char* p = a.at(x + dx, y + dy);
                    if (Background(p)) continue;
                    lo = std::min(lo, (int)p[0]);
                    hi = std::max(hi, (int)p[0]);
                }
            const int v = b.at(x, y)[0];
            outside += v < lo - 16 || v > hi + 16;
            n++;
        }
    return n ? (double)outside / (double)n : 1.0;
}

// Two drawings of the record's faces that face the camera, lit per vertex as `render soft`
// lights them (the camera's light over the ambient, the larger of the two, at most 1), nearest
// surface winning, over the clear colour. Exact: each pixel sampled at its centre, colours and
// depths interpolated in perspective, rounded to bytes, as the device draws. Snapped: the corners
// first truncated to whole pixels, as the rasteriser snaps them, each pixel sampled at its top-left
// corner (a 64th of a pixel inside, so that edges along the grid fall on one side), colours
// truncated to bytes.
struct Reference {
    Pixels exact, snapped;
};

Reference Drawn(const std::string& record) {
    Reference r;
    CObject3D* o = cli_read_record(record.c_str(), "test");
    EXPECT_NE(o, nullptr) << record;
    if (!o) return r;
    ShotPlace(o);
    ShotDevice(Render, ShotCameraOf(o, vmake(0, 0, -1)));
    const CVector eye = Render.Lights[0].Position;
    std::vector<CVector> screen((size_t)o->nVertices);
    std::vector<float> grey((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        screen[(size_t)i] = ShotProject(Render, v.Calc);
        const CVector d = vsub(eye, v.Calc);
        const float len = d.Norme(), cosine = len > 0.0f ? vdot(d, v.NormCalc) / len : 0.0f;
        grey[(size_t)i] = std::min(1.0f, std::max(std::max(0.0f, cosine), SHOT_AMBIENT));
    }
    Render.NumberOfLights = 0;
    for (int pass = 0; pass < 2; pass++) {
        const bool snap = pass == 1;
        Pixels& p = snap ? r.snapped : r.exact;
        p.w = p.h = SHOT_SIZE;
        p.rgba.assign((size_t)SHOT_SIZE * SHOT_SIZE * 4, 255);
        for (size_t i = 0; i < (size_t)SHOT_SIZE * SHOT_SIZE; i++) {
            p.rgba[i * 4] = p.rgba[i * 4 + 1] = 64;
            p.rgba[i * 4 + 2] = 77;
        }
        std::vector<float> depth((size_t)SHOT_SIZE * SHOT_SIZE, 1e30f);
        const float at = snap ? 1.0f / 64.0f : 0.5f;
        for (int f = 0; f < o->nFaces; f++) {
            const int c[3] = {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2};
            CVector q[3];
            for (int k = 0; k < 3; k++) {
                q[k] = screen[(size_t)c[k]];
                if (snap) q[k] = vmake(std::trunc(q[k].x), std::trunc(q[k].y), q[k].z);
            }
            if (!(q[0].z > 0.0f && q[1].z > 0.0f && q[2].z > 0.0f)) continue;
            const float turn = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[1].y - q[0].y) * (q[2].x - q[0].x);
            if (!(turn > 0.0f)) continue;
            const int x0 = std::max(0, (int)std::floor(std::min({q[0].x, q[1].x, q[2].x})));
            const int x1 = std::min(SHOT_SIZE - 1, (int)std::ceil(std::max({q[0].x, q[1].x, q[2].x})));
            const int y0 = std::max(0, (int)std::floor(std::min({q[0].y, q[1].y, q[2].y})));
            const int y1 = std::min(SHOT_SIZE - 1, (int)std::ceil(std::max({q[0].y, q[1].y, q[2].y})));
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    const float px = (float)x + at, py = (float)y + at;
                    float w[3];
                    for (int k = 0; k < 3; k++) {
                        const CVector &a = q[(k + 1) % 3], &b = q[(k + 2) % 3];
                        w[k] = ((a.x - px) * (b.y - py) - (a.y - py) * (b.x - px)) / turn;
                    }
                    if (w[0] < 0.0f || w[1] < 0.0f || w[2] < 0.0f) continue;
                    float sum = 0.0f, g = 0.0f;
                    for (int k = 0; k < 3; k++) {
                        sum += w[k] / q[k].z;
                        g += w[k] / q[k].z * grey[(size_t)c[k]];
                    }
                    const size_t i = (size_t)y * SHOT_SIZE + x;
                    if (!(1.0f / sum < depth[i])) continue;
                    depth[i] = 1.0f / sum;
                    const int v = snap ? (int)(g / sum * 255.0f) : (int)std::lround(g / sum * 255.0f);
                    p.rgba[i * 4] = p.rgba[i * 4 + 1] = p.rgba[i * 4 + 2] = (unsigned char)v;
                }
        }
    }
    o->Free();
    delete o;
    return r;
}

class ProcessorRender : public ::testing::TestWithParam<Mesh> {};

TEST_P(ProcessorRender, CoversWhatTheDeviceShotCovers) {
    const Mesh& m = GetParam();
    const std::string rec = Record(m);
    std::string out, err;
    ASSERT_EQ(run({"render", "shot", rec, "shot.png"}, &out, &err), 0) << err;
    ASSERT_EQ(run({"render", "soft", rec, "soft.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out.rfind("size 512 512\ntriangles ", 0), 0u) << out;
    EXPECT_NE(out.find("\ndrawn "), std::string::npos) << out;
    const long covered = std::atol(out.c_str() + out.find("covered ") + 8);
    ASSERT_EQ(run({"render", "ray", rec, "ray.png", "color"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("mode color\n"), std::string::npos) << out;
    EXPECT_NE(out.find("rays 1048576\n"), std::string::npos) << out;  // 2 x 2 samples per pixel

    const Pixels shot = Load("shot.png"), soft = Load("soft.png"), ray = Load("ray.png");
    ASSERT_EQ(shot.w, 512);
    ASSERT_EQ(soft.w, 512);
    ASSERT_EQ(ray.w, 512);

    const Comparison s = Compare(shot, soft, [](const unsigned char* p) { return !Background(p); });
    long softCovered = 0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) softCovered += !Background(soft.at(x, y));
    EXPECT_EQ(covered, softCovered);
    EXPECT_LE(s.maskDiffer, s.pixels / 100) << m.name;
    EXPECT_LE(s.farFromEdge, 2) << m.name;  // the armadillo's thin parts: a pixel or two
    ASSERT_GT(s.both, 1000) << m.name;
    for (int k = 0; k < 3; k++) EXPECT_LE(s.mad[k], m.mad) << m.name << " channel " << k;
    EXPECT_LE(s.off16, (long)(m.off16 * s.both)) << m.name;
    const double outside = OutsideNeighbours(shot, soft);
    EXPECT_LE(outside, m.softOutsideNeighbours) << m.name;
    RecordProperty("soft_outside_neighbours", std::to_string(outside));
    // The device draws exactly what sampling at pixel centres gives; the rasteriser what the same
    // sampling gives of the corners snapped to whole pixels, and that snapping alone takes the
    // picture as far from the device's as the rasteriser's is.
    const Reference ref = Drawn(rec);
    auto drawn = [](const unsigned char* p) { return !Background(p); };
    const Comparison exact = Compare(shot, ref.exact, drawn), snapped = Compare(ref.snapped, soft, drawn),
                     snapping = Compare(shot, ref.snapped, drawn);
    EXPECT_LE(exact.maskDiffer, exact.pixels / 1000) << m.name;
    EXPECT_LE(exact.mad[0], 0.5) << m.name;
    EXPECT_LE(snapped.maskDiffer, snapped.pixels / 200) << m.name;
    EXPECT_LE(snapped.mad[0], m.softSnappedMad) << m.name;
    EXPECT_LE(s.mad[0], snapping.mad[0] + 1.0) << m.name;
    RecordProperty("soft_snapped_mad", std::to_string(snapped.mad[0]));
    RecordProperty("snapping_mad", std::to_string(snapping.mad[0]));
    RecordProperty("exact_mad", std::to_string(exact.mad[0]));

    const Comparison r = Compare(shot, ray, [](const unsigned char* p) { return !Black(p); });
    EXPECT_LE(r.maskDiffer, r.pixels / 100) << m.name;
    EXPECT_EQ(r.farFromEdge, 0) << m.name;
    // The raytracer adds the light to the ambient and a highlight; the device's lit effect takes
    // the larger of the two: brighter, never darker, and as bright as that rule makes the shot.
    EXPECT_GE(r.lumB, r.lumA * 0.95) << m.name;
    const double model = RayAgainstModel(shot, ray);
    if (m.rayModelMad >= 0) {
        EXPECT_LE(model, m.rayModelMad) << m.name;
    }
    RecordProperty("ray_model_mad", std::to_string(model));
    RecordProperty("soft_mad", std::to_string(s.mad[0]));
    RecordProperty("ray_luminance_ratio", std::to_string(r.lumB / std::max(1.0, r.lumA)));
    RecordProperty("ray_mad", std::to_string(r.mad[0]));
}

INSTANTIATE_TEST_SUITE_P(Meshes, ProcessorRender, ::testing::ValuesIn(MESHES),
                         [](const ::testing::TestParamInfo<Mesh>& i) { return std::string(i.param.name); });

// The same picture with 1, 2 and 8 workers (1 and 8 but for colours); each mode's meaning at the middle of a
// sphere facing the camera.
TEST(CliRenderRay, ModesAndWorkerCounts) {
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "12", "s.rec"}), 0);
    for (const char* mode : {"color", "flat", "depth", "normals", "mapping"}) {
        std::vector<unsigned char> first;
        const bool color = std::string(mode) == "color";
        for (const char* threads : {"1", "2", "8"}) {
            if (!color && std::string(threads) == "2") continue;  // the colour render covers 2 workers
            std::string out, err;
            const std::string png = std::string(mode) + threads + ".png";
            ASSERT_EQ(run({"render", "ray", "s.rec", png, mode, threads}, &out, &err), 0) << err;
            EXPECT_NE(out.find(std::string("mode ") + mode + "\nthreads " + threads + "\n"), std::string::npos) << out;
            const std::vector<unsigned char> bytes = cli_test::read_all(png);
            ASSERT_FALSE(bytes.empty());
            if (first.empty())
                first = bytes;
            else
                EXPECT_EQ(bytes, first) << mode << " with " << threads << " workers";
        }
    }
    const Pixels depth = Load("depth1.png"), normals = Load("normals1.png"), flat = Load("flat1.png");
    // Depth: nearest lightest; the corner, hit by nothing, black.
    EXPECT_GT(depth.at(256, 256)[0], depth.at(256 + 70, 256)[0]);
    EXPECT_EQ(depth.at(0, 0)[0], 0);
    // Normals: the middle faces the camera (-z), a miss is (128, 128, 255).
    EXPECT_LT(normals.at(256, 256)[2], 30);
    EXPECT_EQ(normals.at(0, 0)[2], 255);
    EXPECT_EQ(normals.at(0, 0)[0], 128);
    // Flat: the white texture; a miss is black.
    EXPECT_EQ(flat.at(256, 256)[0], 255);
    EXPECT_TRUE(Black(flat.at(0, 0)));
}

// The mapping image holds the interpolated (u, v) of the face hit, the flat image its texture:
// a quad mapped 0..1 in the plane z = 0 (through the world origin, where the corners' matrix is
// singular) shows u growing along x and v along y.
TEST(CliRenderRay, MappingGivesTheInterpolatedCoordinates) {
    ASSERT_EQ(run({"mesh", "primitive", "Quad", "-1", "-1", "0", "1", "-1", "0", "1", "1", "0", "-1", "1", "0", "q.rec"}), 0);
    std::string out, err;
    ASSERT_EQ(run({"render", "ray", "q.rec", "map.png", "mapping", "2"}, &out, &err), 0) << err;
    ASSERT_EQ(run({"render", "ray", "q.rec", "flat.png", "flat", "2"}, &out, &err), 0) << err;
    const Pixels m = Load("map.png"), f = Load("flat.png");
    ASSERT_EQ(m.w, 512);
    EXPECT_LT(m.at(220, 256)[0] + 40, m.at(300, 256)[0]);  // u
    EXPECT_LT(m.at(256, 220)[1] + 40, m.at(256, 300)[1]);  // v
    EXPECT_NEAR(m.at(256, 256)[0], 128, 4);
    EXPECT_EQ(m.at(256, 256)[2], 0);  // texture 0
    EXPECT_EQ(m.at(0, 0)[2], 255);    // a miss: texture 255
    EXPECT_EQ(f.at(256, 256)[0], 255);
}

TEST(CliRenderRay, RefusalsAndUsage) {
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "6", "u.rec"}), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"render", "ray", "u.rec", "x.png", "shiny"}, 2, "unknown mode 'shiny'"},
        {{"render", "ray", "u.rec", "x.png", "color", "0"}, 1, "bad THREADS '0'"},
        {{"render", "ray", "u.rec", "x.png", "color", "33"}, 1, "bad THREADS '33'"},
        {{"render", "ray", "u.rec", "x.png", "color", "2x"}, 1, "bad THREADS"},
        {{"render", "ray", "missing.rec", "x.png"}, 1, "missing.rec"},
        {{"render", "soft", "missing.rec", "x.png"}, 1, "missing.rec"},
        {{"render", "soft", "u.rec"}, 2, "missing"},
        {{"render", "ray", "u.rec", "x.png", "color", "2", "extra"}, 2, "usage"},
        {{"render", "soft", "u.rec", "no/such/folder/x.png"}, 1, "kestomar render: could not write 'no/such/folder/x.png'"},
        {{"render", "ray", "u.rec", "no/such/folder/x.png", "flat", "1"}, 1, "kestomar render: could not write 'no/such/folder/x.png'"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.args, nullptr, &err), c.status) << c.args[1] << " " << c.args.back();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

}  // namespace
