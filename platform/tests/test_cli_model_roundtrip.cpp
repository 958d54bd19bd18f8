// Models converted to every write format come back as they went in: what a reference reader
// (Debian's assimp, or our own reader of the format) reads from the written file has the source's
// positions, winding and up axis, and texture coordinates that sample the same texel.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "io/tests/gltfvalidator.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli_test::run;
namespace fs = std::filesystem;

const std::string MODELS = "/usr/share/assimp/models/";

// A triangle soup as a reader gave it: positions, texture coordinates (empty when none) and, per
// corner, its position and texture index. Faces wind counter-clockwise seen from outside (the
// winding of OBJ, which both readers' results are brought to).
struct Soup {
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<double, 2>> texels;
    std::vector<std::array<int, 6>> corners;  // p0 p1 p2 t0 t1 t2 (t -1: none)
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The OBJ file assimp writes of a model: polygons cut into fans, texture coordinates kept.
bool ReadObj(const std::string& path, Soup& s) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "v") {
            std::array<double, 3> p{};
            in >> p[0] >> p[1] >> p[2];
            s.positions.push_back(p);
        } else if (word == "vt") {
            std::array<double, 2> t{};
            in >> t[0] >> t[1];
            s.texels.push_back(t);
        } else if (word == "f") {
            std::vector<std::pair<int, int>> c;
            std::string corner;
            while (in >> corner) {
                int v = 0, t = 0;
                const int got = std::sscanf(corner.c_str(), "%d/%d", &v, &t);
                if (got < 1) continue;
                v = v > 0 ? v - 1 : (int)s.positions.size() + v;
                t = got < 2 ? -1 : t > 0 ? t - 1 : (int)s.texels.size() + t;
                c.push_back({v, t});
            }
            for (size_t i = 1; i + 1 < c.size(); i++)
                s.corners.push_back({c[0].first, c[i].first, c[i + 1].first, c[0].second, c[i].second, c[i + 1].second});
        }
    }
    std::fclose(f);
    return true;
}

// What assimp reads of a model, through its own OBJ export.
bool AssimpSoup(const std::string& model, Soup& s, const std::string& as) {
    fs::remove(as);
    const std::string cmd = "assimp export " + Quote(model) + " " + Quote(as) + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && ReadObj(as, s);
}

// What our own readers make of a model: the scene object of `model convert MODEL OUT.rec`, wound
// back to OBJ's order (the scene's faces of kind 0 wind the other way) in the scene's axes.
bool OwnSoup(const std::string& model, Soup& s, const std::string& as) {
    fs::remove(as);
    std::string out, err;
    if (run({"model", "convert", model, as}, &out, &err) != 0) {
        ADD_FAILURE() << "our reader refused " << model << ": " << err;
        return false;
    }
    CObject3D* o = cli_read_record(as.c_str(), "roundtrip");
    if (!o) return false;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        s.positions.push_back({v.Stok.x, v.Stok.y, v.Stok.z});
        s.texels.push_back({v.Map.x, v.Map.y});
    }
    const bool reversed = o->Status == 0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        const int b = reversed ? f.v2 : f.v1, c = reversed ? f.v1 : f.v2;
        s.corners.push_back({f.v0, b, c, f.v0, b, c});
    }
    o->Free();
    delete o;
    return true;
}

double Volume(const Soup& s) {
    double v = 0;
    for (const auto& c : s.corners) {
        const auto &a = s.positions[(size_t)c[0]], &b = s.positions[(size_t)c[1]], &d = s.positions[(size_t)c[2]];
        v += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) + a[2] * (b[0] * d[1] - b[1] * d[0])) / 6;
    }
    return v;
}

double Diagonal(const Soup& s) {
    std::array<double, 3> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const auto& p : s.positions)
        for (int k = 0; k < 3; k++) {
            lo[(size_t)k] = std::min(lo[(size_t)k], p[(size_t)k]);
            hi[(size_t)k] = std::max(hi[(size_t)k], p[(size_t)k]);
        }
    double d = 0;
    for (int k = 0; k < 3; k++) d += (hi[(size_t)k] - lo[(size_t)k]) * (hi[(size_t)k] - lo[(size_t)k]);
    return std::sqrt(d);
}

using Cell = std::array<long long, 3>;

Cell CellOf(const std::array<double, 3>& p, double step) {
    return {(long long)std::floor(p[0] / step), (long long)std::floor(p[1] / step), (long long)std::floor(p[2] / step)};
}

// The positions of a soup by their cells: an open-addressed table of the cells, each with its run
// of the positions in one array. Plain fields and loops: the tests' own code is not optimised.
struct Grid {
    struct Slot {
        long long x, y, z;
        uint32_t start, count;  // count 0: an empty slot
    };
    std::vector<Slot> slots;  // a power of two of them, at most half in use
    std::vector<double> placed;  // 3 coordinates a position

    // The slot of a cell, or the empty slot where it would go.
    size_t SlotOf(long long x, long long y, long long z) const {
        const size_t mask = slots.size() - 1;
        const uint64_t h = ((uint64_t)x * 73856093u ^ (uint64_t)y * 19349663u ^ (uint64_t)z * 83492791u) * 0x9E3779B97F4A7C15ull;
        for (size_t k = (size_t)(h >> 32) & mask;; k = (k + 1) & mask) {
            const Slot& s = slots[k];
            if (s.count == 0 || (s.x == x && s.y == y && s.z == z)) return k;
        }
    }
    const Slot* Find(long long x, long long y, long long z) const {
        const Slot& s = slots[SlotOf(x, y, z)];
        return s.count ? &s : nullptr;
    }
};

// The positions of a soup by their cells of side `step`.
Grid GridOf(const Soup& s, double step) {
    Grid grid;
    size_t size = 16;
    while (size < 2 * s.positions.size()) size *= 2;
    grid.slots.assign(size, Grid::Slot{0, 0, 0, 0, 0});
    std::vector<size_t> of(s.positions.size());
    for (size_t i = 0; i < s.positions.size(); i++) {
        const Cell c = CellOf(s.positions[i], step);
        const size_t k = grid.SlotOf(c[0], c[1], c[2]);
        Grid::Slot& slot = grid.slots[k];
        if (slot.count == 0) slot = {c[0], c[1], c[2], 0, 0};
        slot.count++;
        of[i] = k;
    }
    uint32_t start = 0;
    for (Grid::Slot& slot : grid.slots) {
        slot.start = start;
        start += slot.count;
    }
    grid.placed.resize(3 * s.positions.size());
    std::vector<uint32_t> filled(size, 0);
    for (size_t i = 0; i < s.positions.size(); i++) {
        double* at = &grid.placed[3 * (size_t)(grid.slots[of[i]].start + filled[of[i]]++)];
        at[0] = s.positions[i][0], at[1] = s.positions[i][1], at[2] = s.positions[i][2];
    }
    return grid;
}

// The positions of `from` that have no position of `in` within tol (each coordinate); grid is
// GridOf(in, tol).
int Unmatched(const Soup& from, const Grid& grid, double tol) {
    int missing = 0;
    for (const auto& p : from.positions) {
        const Cell c = CellOf(p, tol);
        const double px = p[0], py = p[1], pz = p[2];
        bool found = false;
        for (long long dx = -1; dx <= 1 && !found; dx++)
            for (long long dy = -1; dy <= 1 && !found; dy++)
                for (long long dz = -1; dz <= 1 && !found; dz++) {
                    const Grid::Slot* cell = grid.Find(c[0] + dx, c[1] + dy, c[2] + dz);
                    if (!cell) continue;
                    const double* q = &grid.placed[3 * (size_t)cell->start];
                    for (uint32_t j = 0; j < cell->count; j++, q += 3)
                        if (std::fabs(q[0] - px) <= tol && std::fabs(q[1] - py) <= tol && std::fabs(q[2] - pz) <= tol) {
                            found = true;
                            break;
                        }
                }
        missing += !found;
    }
    return missing;
}

// Each triangle by its corners' positions, rounded to `step` and sorted, with the texture
// coordinates of its corners in that order.
using TriangleKey = std::array<long long, 9>;
std::map<TriangleKey, std::vector<std::array<double, 6>>> TexturedTriangles(const Soup& s, double step) {
    std::map<TriangleKey, std::vector<std::array<double, 6>>> m;
    for (const auto& c : s.corners) {
        if (c[3] < 0 || c[4] < 0 || c[5] < 0) continue;
        std::array<std::pair<Cell, std::array<double, 2>>, 3> k;
        for (int i = 0; i < 3; i++) {
            const auto& p = s.positions[(size_t)c[(size_t)i]];
            k[(size_t)i] = {{std::llround(p[0] / step), std::llround(p[1] / step), std::llround(p[2] / step)},
                            s.texels[(size_t)c[(size_t)i + 3]]};
        }
        std::sort(k.begin(), k.end());
        TriangleKey key;
        std::array<double, 6> uv;
        for (size_t i = 0; i < 3; i++) {
            for (size_t j = 0; j < 3; j++) key[3 * i + j] = k[i].first[j];
            uv[2 * i] = k[i].second[0];
            uv[2 * i + 1] = k[i].second[1];
        }
        m[key].push_back(uv);
    }
    return m;
}

// A texture coordinate and another that sample the same texel of a repeated texture.
bool SameTexel(double a, double b) {
    const double d = a - b;
    return std::fabs(d - std::round(d)) < 2e-3;
}

// A source's soup as the soups read back are compared with it (tol: a share of its size), with
// what every comparison reads of it found once: its size, the grid of its positions, its signed
// volume and, at the first comparison of texels, its textured triangles.
struct Reference {
    Reference(const Soup& s, double share)
        : soup(s), size(Diagonal(s)), tol(share * size), grid(GridOf(s, tol)), volume(Volume(s)) {}
    const Soup& soup;
    const double size, tol;
    const Grid grid;
    const double volume;
    mutable bool triangulated = false;
    mutable std::map<TriangleKey, std::vector<std::array<double, 6>>> triangles;
};

// What differs between the reference and `got` ("" when nothing): the positions, the signed
// volume (winding), and, where both have texture coordinates, the texels each triangle samples.
std::string Differences(const Reference& against, const Soup& got, bool texels) {
    const Soup& ref = against.soup;
    if (ref.positions.empty()) return "the source has no position";
    if (got.corners.empty()) return "no face read back";
    std::string d;
    const double size = against.size, tol = against.tol;
    if (const int n = Unmatched(got, against.grid, tol))
        d += std::to_string(n) + " of " + std::to_string(got.positions.size()) + " positions not in the source; ";
    if (const int n = Unmatched(ref, GridOf(got, tol), tol))
        d += std::to_string(n) + " of " + std::to_string(ref.positions.size()) + " source positions missing; ";
    const double va = against.volume, vb = Volume(got);
    if (std::fabs(va) > 1e-6 * size * size * size && std::fabs(vb / va - 1.0) > 0.01)
        d += "signed volume " + std::to_string(va) + " became " + std::to_string(vb) + "; ";
    if (!texels || ref.texels.empty() || got.texels.empty()) return d;
    if (!against.triangulated) {
        against.triangles = TexturedTriangles(ref, 1e-3 * size);
        against.triangulated = true;
    }
    const auto& a = against.triangles;
    const auto b = TexturedTriangles(got, 1e-3 * size);
    if (a.empty() || b.empty()) return d;
    size_t matched = 0, wrong = 0, total = 0;
    for (const auto& [key, uvs] : b) {
        total += uvs.size();
        auto it = a.find(key);
        if (it == a.end()) continue;
        for (const auto& uv : uvs) {
            matched++;
            bool same = false;
            for (const auto& r : it->second) {
                bool all = true;
                for (size_t i = 0; i < 6; i++) all = all && SameTexel(uv[i], r[i]);
                same = same || all;
            }
            wrong += !same;
        }
    }
    if (matched * 10 < total * 9)
        d += "only " + std::to_string(matched) + " of " + std::to_string(total) + " textured triangles found in the source; ";
    if (wrong) d += std::to_string(wrong) + " of " + std::to_string(matched) + " triangles sample other texels; ";
    return d;
}

// The same against `ref` alone (tol: share of its size).
std::string Differences(const Soup& ref, const Soup& got, double share, bool texels) {
    return Differences(Reference(ref, share), got, texels);
}

// The write formats: the file's extension, whether assimp reads it back (through Ogre's converter
// for Ogre meshes), and whether it carries texture coordinates that a reader returns. Our 3DS
// reader scales every model into its size range, and the written 3DS file names no material,
// whose set-up turns v back on reading: there assimp alone checks the size and the texels.
struct WriteFormat {
    const char* ext;
    bool assimp;
    bool texels;
    bool ownScales = false;
};
const WriteFormat WRITE_FORMATS[] = {
    {"obj", true, true},  {"stl", true, false}, {"x", true, true},    {"3ds", true, true, true},
    {"ply", true, false}, {"fbx", true, true},  {"gltf", true, true}, {"mesh", true, true},
    {"asc", false, true}, {"3d", false, true},  {"pcb", false, true}, {"xml", false, true},
};

// The soup scaled about the origin so that its farthest point lies as far as in `like`.
void ScaleLike(Soup& s, const Soup& like) {
    auto farthest = [](const Soup& x) {
        double b = 0;
        for (const auto& p : x.positions) b = std::max(b, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
        return b;
    };
    const double a = farthest(s), b = farthest(like);
    if (a > 0)
        for (auto& p : s.positions)
            for (double& c : p) c *= b / a;
}

// The file a format's reader opens: glTF is written into a folder named after OUT.
std::string Written(const std::string& stem, const std::string& ext) {
    return ext == "gltf" ? stem + "/scene.gltf" : stem + "." + ext;
}

struct Source {
    const char* name;  // the test's name
    const char* file;  // the model in the test's folder
    // Its texture coordinates are compared: a model without a picture carries coordinates that
    // no texture set-up turns into the scene's rows, and they are left out.
    bool texels = true;
};

// Prepares a source model in a folder of its own (the tests run at once, each in its folder):
// copies of assimp's test models with the files beside them, libcgal-demo's elephant, and
// conversions by assimp for formats it writes.
bool Prepare(const std::string& dir, const std::string& file) {
    fs::create_directories(dir);
    const std::string at = dir + "/";
    if (fs::exists(at + file)) return true;
    auto copy = [&](const std::string& from, const std::string& to) {
        fs::copy_file(from, at + to, fs::copy_options::overwrite_existing);
    };
    auto assimp = [&](const std::string& from, const std::string& to, const std::string& options) {
        return std::system(("assimp export " + Quote(at + from) + " " + Quote(at + to) + options + " > /dev/null 2>&1").c_str()) == 0;
    };
    if (file == "elephant.off") {
        const std::string& folder = cgalmesh::Folder();
        if (folder.empty()) return false;
        copy(folder + "elephant.off", file);
    } else if (file == "el.obj") {
        if (!Prepare(dir, "elephant.off") || !assimp("elephant.off", "el.obj", "")) return false;
    } else if (file == "spider.obj") {
        for (const char* f : {"spider.obj", "spider.mtl", "SpiderTex.jpg", "drkwood2.jpg", "engineflare1.jpg"})
            copy(MODELS + "OBJ/" + f, f);
    } else if (file == "spidergl.gltf") {
        if (!Prepare(dir, "spider.obj") || !assimp("spider.obj", "spidergl.gltf", " -fgltf2")) return false;
    } else if (file == "spider.fbx" || file == "cubes_with_names.fbx") {
        copy(MODELS + "FBX/" + file, file);
    } else if (file == "test1.3ds") {
        copy(MODELS + "3DS/test1.3ds", file);
    } else if (file == "Wuson.ply") {
        copy(MODELS + "PLY/Wuson.ply", file);
    }
    return fs::exists(at + file);
}

class ModelRoundTrip : public testing::TestWithParam<Source> {};

TEST_P(ModelRoundTrip, EveryWriterKeepsTheModel) {
    const Source& source = GetParam();
    const std::string dir = std::string("rt_") + source.name;
    ASSERT_TRUE(Prepare(dir, source.file)) << source.file;
    const std::string in = dir + "/" + source.file, stem = dir + "/rt";
    Soup assimpRef, ownRef;
    ASSERT_TRUE(AssimpSoup(in, assimpRef, stem + "_ref.obj")) << "assimp cannot read " << source.file;
    ASSERT_TRUE(OwnSoup(in, ownRef, stem + "_ref.rec"));
    // Each writer's file is read back against these.
    const Reference ownAgainst(ownRef, 1e-4), assimpAgainst(assimpRef, 1e-4);
    for (const WriteFormat& w : WRITE_FORMATS) {
        SCOPED_TRACE(std::string(source.file) + " to " + w.ext);
        const std::string out = stem + "_out";
        // Convert replaces no file beside OUT that an earlier conversion wrote.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("rt_out", 0) == 0) fs::remove_all(e.path());
        std::string text, err;
        ASSERT_EQ(run({"model", "convert", in, out + "." + w.ext}, &text, &err), 0) << err;
        const std::string file = Written(out, w.ext);
        if (std::string(w.ext) == "gltf") {
            EXPECT_EQ(gltfcheck::Errors({file}), "") << "the glTF validator's errors";
        }
        Soup own;
        if (OwnSoup(file, own, out + "_back.rec")) {
            if (w.ownScales) ScaleLike(own, ownRef);
            EXPECT_EQ(Differences(ownAgainst, own, source.texels && w.texels && !w.ownScales), "") << "read back by our reader";
        }
        if (w.assimp) {
            std::string readable = file;
            if (std::string(w.ext) == "mesh") {
                // Ogre's own upgrader accepts the mesh (it refused one without bounds), and assimp
                // reads Ogre's XML form of it (its binary reader takes another version).
                EXPECT_EQ(std::system(("OgreMeshUpgrader " + Quote(file) + " " + Quote(out + ".upgraded.mesh") + " > /dev/null 2>&1").c_str()), 0);
                readable = out + ".mesh.xml";
                fs::remove(readable);
                ASSERT_EQ(std::system(("OgreXMLConverter -q " + Quote(file) + " " + Quote(readable) + " > /dev/null 2>&1").c_str()), 0);
            }
            Soup back;
            ASSERT_TRUE(AssimpSoup(readable, back, out + "_back.obj")) << "assimp cannot read " << readable;
            EXPECT_EQ(Differences(assimpAgainst, back, source.texels && w.texels), "") << "read back by assimp";
        }
    }
}

const Source SOURCES[] = {
    {"Off", "elephant.off"},  {"Obj", "el.obj"},       {"TexturedObj", "spider.obj"}, {"Gltf", "spidergl.gltf"},
    {"Fbx", "spider.fbx"},    {"Max3ds", "test1.3ds"}, {"Ply", "Wuson.ply"},
    // A text FBX file of four geometries joined to their models (placed, two under others).
    {"FbxText", "cubes_with_names.fbx", false},
};

INSTANTIATE_TEST_SUITE_P(Sources, ModelRoundTrip, testing::ValuesIn(SOURCES),
                         [](const testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The distinct positions of a soup (exact floats).
size_t Distinct(const Soup& s) {
    std::vector<std::array<double, 3>> p = s.positions;
    std::sort(p.begin(), p.end());
    return (size_t)(std::unique(p.begin(), p.end()) - p.begin());
}

}  // namespace

// Text writers print the digits that read each float back: at three or four decimals a model a
// tenth of a unit wide (libcgal-demo's cheese) lost a twelfth of its vertices to merging and
// 2.8 % of its volume.
TEST(ModelDigits, SmallModelsKeepEveryVertex) {
    const std::string& folder = cgalmesh::Folder();
    ASSERT_FALSE(folder.empty());
    fs::copy_file(folder + "cheese.off", "cheese.off", fs::copy_options::overwrite_existing);
    Soup source;
    ASSERT_TRUE(OwnSoup("cheese.off", source, "cheese_ref.rec"));
    for (const char* ext : {"x", "obj", "stl", "asc", "xml"}) {
        SCOPED_TRACE(ext);
        const std::string out = std::string("cheese_out.") + ext;
        fs::remove("cheese_out.mtl");  // convert replaces no library an earlier conversion wrote
        std::string text, err;
        ASSERT_EQ(run({"model", "convert", "cheese.off", out}, &text, &err), 0) << err;
        Soup back;
        ASSERT_TRUE(OwnSoup(out, back, "cheese_back.rec"));
        EXPECT_EQ(Distinct(back), Distinct(source));
        EXPECT_NEAR(Volume(back) / Volume(source), 1.0, 1e-5);
        EXPECT_EQ(Differences(source, back, 1e-6, false), "");
    }
}
