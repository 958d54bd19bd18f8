// OFF and STL import: the files of Debian's assimp test models (counts as assimp reads them, less
// the degenerate triangles and unused corners), the binary and ASCII forms of one model alike,
// the winding against the STL facet normal, and damaged files refused whole.
#include "iofixtures.h"

#include "io/mappedtext.h"
#include "io/readers.h"
#include "mesh/facerecord.h"
#include "mesh/vecops.h"

#include <random>

#include <unistd.h>

using namespace iofix;

namespace {

const std::string MODELS = "/usr/share/assimp/models/";

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct OffStl : ::testing::Test {
    BASIC3D model;
    void TearDown() override { model.Free(); }
    int Read(const std::string& path) {
        model.Free();
        const bool stl = path.size() > 4 && (path.compare(path.size() - 4, 4, ".stl") == 0 ||
                                             path.compare(path.size() - 4, 4, ".STL") == 0);
        return stl ? LOAD_STL(path.c_str(), &model) : LOAD_OFF(path.c_str(), &model);
    }
    CObject3D* Only() {
        const std::vector<BASIC3D_Mesh*> m = Meshes(model);
        return m.size() == 1 ? m[0]->object : nullptr;
    }
};

}  // namespace

TEST_F(OffStl, DebianModelsReadWithTheirCounts) {
    const struct {
        const char* file;
        int vertices, faces;
    } cases[] = {
        {"OFF/Cube.off", 8, 12},
        {"OFF/Wuson.off", 3205, 3732},  // every listed corner kept, used or not
        {"STL/Wuson.stl", 2117, 3732},
        {"STL/Spider_ascii.stl", 722, 1312},  // 56 of its 1,368 facets have two corners at one place
        {"STL/Spider_binary.stl", 722, 1312},
        {"STL/3DSMaxExport.STL", 1042, 2000},
        {"STL/sphereWithHole.stl", 146, 285},
        {"STL/triangle.stl", 3, 1},
        {"STL/triangle_with_two_solids.stl", 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(Read(MODELS + c.file), 0);
        CObject3D* o = Only();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->nVertices, c.vertices);
        EXPECT_EQ(o->nFaces, c.faces);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        }
    }
    // The cube's faces turn away from its centre, as the engine's drawing and tools expect.
    ASSERT_EQ(Read(MODELS + "OFF/Cube.off"), 0);
    CObject3D* cube = Only();
    CVector centre = {0, 0, 0};
    for (int i = 0; i < 8; i++) centre = vadd(centre, vscale(cube->Vertices[i].Stok, 0.125f));
    for (int j = 0; j < cube->nFaces; j++) {
        const CFace& f = cube->Faces[j];
        const CVector mid = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3);
        EXPECT_GT(vdot(f.Norm, vsub(mid, centre)), 0.0f) << j;
    }
}

TEST_F(OffStl, BinaryAndAsciiAlikeAndTheFacetNormalKept) {
    ASSERT_EQ(Read(MODELS + "STL/Spider_ascii.stl"), 0);
    CObject3D* a = Only();
    std::vector<float> ascii;
    for (int j = 0; j < a->nFaces; j++)
        for (const CVertex* v : {a->Faces[j].p0, a->Faces[j].p1, a->Faces[j].p2})
            ascii.insert(ascii.end(), {v->Stok.x, v->Stok.y, v->Stok.z});
    ASSERT_EQ(Read(MODELS + "STL/Spider_binary.stl"), 0);
    CObject3D* b = Only();
    ASSERT_EQ(b->nFaces * 9, (int)ascii.size());
    int far = 0;
    for (int j = 0; j < b->nFaces; j++) {
        int k = 0;
        for (const CVertex* v : {b->Faces[j].p0, b->Faces[j].p1, b->Faces[j].p2})
            for (float x : {v->Stok.x, v->Stok.y, v->Stok.z}) far += std::fabs(x - ascii[9 * (size_t)j + k++]) > 1e-4f;
    }
    EXPECT_EQ(far, 0);

    // A square in z = 0 whose loop turns counter-clockwise about +z: faces facing +z.
    WriteText("square.stl", "solid square\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                            "   vertex 1 1 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid square\n");
    ASSERT_EQ(Read("square.stl"), 0);
    CObject3D* s = Only();
    ASSERT_EQ(s->nFaces, 2);
    EXPECT_STREQ(Meshes(model)[0]->name, "square");
    for (int j = 0; j < 2; j++) EXPECT_GT(s->Faces[j].Norm.z, 0.99f) << j;
    // Two solids, named with the format's own words: a name is the rest of its line.
    const std::string facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    WriteText("two.stl", "solid outer\n" + facet + "endsolid solid\nsolid vertex\n" +
                             facet.substr(0, facet.find("vertex 0 1 0")) + "vertex 0 0 1\nendloop\nendfacet\nendsolid vertex\n");
    ASSERT_EQ(Read("two.stl"), 0);
    EXPECT_EQ(Only()->nFaces, 2);
}

// A soup of separate triangles (no corner shared, so the weld's table outgrows its first guess
// many times over, and the binary file is read in more than one block), every second one
// repeated with its zeros written as -0: the repeats weld to the first ones, the vertices keep
// their order of first appearance; binary and ASCII alike. The repeats come too late for the
// weld's table of recent corners, so its finishing pass finds them: in one table for the smaller
// soup, in parts for the larger one.
TEST_F(OffStl, SoupsWeldByPositionInOrder) {
    for (const int N : {6000, 30000}) {
        SCOPED_TRACE(N);
        auto corner = [](int t, int k, int a) { return a == 2 && k == 0 ? 0.0f : (float)(t * 7 + k * 3 + a) * 0.25f; };
        std::string binary(80, ' '), ascii = "solid soup\n";
        Put(binary, (uint32_t)(N + N / 2));
        for (int t = 0; t < N + N / 2; t++) {
            const int of = t < N ? t : 2 * (t - N);
            Put(binary, 0.0f), Put(binary, 0.0f), Put(binary, 1.0f);
            ascii += "facet normal 0 0 1\nouter loop\n";
            for (int k = 0; k < 3; k++) {
                ascii += "vertex";
                for (int a = 0; a < 3; a++) {
                    const float v = corner(of, k, a);
                    const float written = t >= N && v == 0 ? -0.0f : v;
                    Put(binary, written);
                    char number[32];
                    std::snprintf(number, sizeof number, " %.9g", written);
                    ascii += number;
                }
                ascii += "\n";
            }
            ascii += "endloop\nendfacet\n";
            binary += std::string(2, '\0');
        }
        ascii += "endsolid soup\n";
        for (const auto& file :
             {std::pair<const char*, const std::string*>{"soup_binary.stl", &binary}, {"soup_ascii.stl", &ascii}}) {
            SCOPED_TRACE(file.first);
            WriteText(file.first, *file.second);
            ASSERT_EQ(Read(file.first), 0);
            CObject3D* o = Only();
            ASSERT_NE(o, nullptr);
            ASSERT_EQ(o->nVertices, 3 * N);
            ASSERT_EQ(o->nFaces, N + N / 2);
            int wrong = 0;
            for (int t = 0; t < N; t++)
                for (int k = 0; k < 3; k++) {
                    const CVector& p = o->Vertices[3 * t + k].Stok;
                    wrong += p.x != corner(t, k, 0) || p.y != corner(t, k, 1) || p.z != corner(t, k, 2) ||
                             std::signbit(p.z);
                }
            EXPECT_EQ(wrong, 0);
            // A repeat uses the vertices of the triangle it repeats (turned to the engine's winding).
            for (int t = N; t < N + N / 2; t++) {
                const CFace& f = o->Faces[t];
                const int of = 2 * (t - N);
                EXPECT_EQ(f.v0, 3 * of) << t;
                EXPECT_EQ(f.v1, 3 * of + 2) << t;
                EXPECT_EQ(f.v2, 3 * of + 1) << t;
            }
        }
    }
}

// A binary grid's records are whole, every byte what a cleared record with its fields holds, for
// a mesh small enough to stay in the caches and for one whose records go past them (its last run
// of vertex records a short one); each read twice, the second into the arrays the first left.
TEST_F(OffStl, GridRecordsAreWhole) {
    for (const int N : {20, 61}) {
        SCOPED_TRACE(N);
        const int W = N + 1;
        std::string binary(80, ' ');
        Put(binary, (uint32_t)(2 * N * N));
        auto point = [W](int i) { return vmake((float)(i % W), 0.0f, (float)(i / W)); };
        auto corners = [N, W](int t, int c[3]) {
            const int a = t / 2 / N * W + t / 2 % N, b = a + 1, cc = a + W, d = a + W + 1;
            const int k[2][3] = {{a, b, cc}, {cc, b, d}};
            std::memcpy(c, k[t % 2], sizeof k[0]);
        };
        for (int t = 0; t < 2 * N * N; t++) {
            Put(binary, 0.0f), Put(binary, 1.0f), Put(binary, 0.0f);
            int c[3];
            corners(t, c);
            for (int k = 0; k < 3; k++) {
                const CVector p = point(c[k]);
                Put(binary, p.x), Put(binary, p.y), Put(binary, p.z);
            }
            binary += std::string(2, '\0');
        }
        WriteText("grid.stl", binary);
        for (int read = 0; read < 2; read++) {
            SCOPED_TRACE(read);
            ASSERT_EQ(Read("grid.stl"), 0);
            CObject3D* o = Only();
            ASSERT_NE(o, nullptr);
            ASSERT_EQ(o->nVertices, W * W);
            ASSERT_EQ(o->nFaces, 2 * N * N);
            int badVertex = -1, badFace = -1;
            for (int i = 0; i < o->nVertices && badVertex < 0; i++) {
                const CVertex& v = o->Vertices[i];
                CVertex e;
                std::memset(static_cast<void*>(&e), 0, sizeof e);
                e.Stok = v.Stok;  // by value below (a turned 0 may be -0)
                e.Norm = v.Norm;
                e.Diffuse.Init(1, 1, 1, 1);
                const bool onGrid = v.Stok.y == 0 && v.Stok.x >= 0 && v.Stok.x <= N && v.Stok.z >= 0 && v.Stok.z <= N &&
                                    v.Stok.x == std::floor(v.Stok.x) && v.Stok.z == std::floor(v.Stok.z);
                const bool up = v.Norm.x == 0 && std::fabs(std::fabs(v.Norm.y) - 1) < 1e-6f && v.Norm.z == 0;
                if (std::memcmp(&e, &v, sizeof e) != 0 || !onGrid || !up) badVertex = i;
            }
            for (int f = 0; f < o->nFaces && badFace < 0; f++) {
                const CFace& g = o->Faces[f];
                CFace e;
                WriteFaceRecord(e, g.v0, g.v1, g.v2, o->Vertices, g.Norm, 0);
                int c[3];
                corners(f, c);
                // The file's corners a, b, c in the engine's winding a, c, b.
                const int order[3] = {c[0], c[2], c[1]};
                const int at[3] = {g.v0, g.v1, g.v2};
                bool same = std::memcmp(&e, &g, sizeof e) == 0;
                for (int k = 0; k < 3 && same; k++) {
                    const CVector& p = o->Vertices[at[k]].Stok;
                    const CVector q = point(order[k]);
                    same = at[k] >= 0 && at[k] < o->nVertices && p.x == q.x && p.y == q.y && p.z == q.z;
                }
                if (!same) badFace = f;
            }
            EXPECT_EQ(badVertex, -1);
            EXPECT_EQ(badFace, -1);
        }
    }
}

// Coordinates written in the forms exporters and hands write (exponent, shortest round trip,
// hexadecimal, a plus sign, many digits, a NUL inside the word) read as strtof reads each word.
TEST_F(OffStl, AsciiNumbersReadAsTheLibraryReadsThem) {
    std::mt19937 random(5);
    const int N = 3000;
    std::string ascii = "solid forms\n";
    std::vector<std::string> words;
    for (int t = 0; t < N; t++) {
        ascii += "facet normal 0 0 1\nouter loop\n";
        for (int k = 0; k < 3; k++) {
            ascii += "vertex";
            for (int a = 0; a < 3; a++) {
                const float v = std::ldexp((float)(random() % 2000000) - 1e6f, (int)(random() % 30) - 25);
                char number[64];
                static const char* const FORMS[] = {"%e", "%.9g", "%a", "%+.3f", "%.12e", "%.2f", "%g"};
                std::snprintf(number, sizeof number, FORMS[(t + k + a) % 7], (double)v);
                words.push_back(number);
                ascii += " " + words.back();
                if (t % 70 == 5 && k == 1 && a == 1) ascii += std::string(1, '\0') + "x";
            }
            ascii += "\n";
        }
        ascii += "endloop\nendfacet\n";
    }
    ascii += "endsolid forms\n";
    WriteText("forms.stl", ascii);
    ASSERT_EQ(Read("forms.stl"), 0);
    CObject3D* o = Only();
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nFaces, N);
    int wrong = 0;
    for (int t = 0; t < N; t++) {
        const CFace& f = o->Faces[t];
        const CVertex* corners[3] = {f.p0, f.p2, f.p1};  // turned to the engine's winding
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++) {
                const float want = std::strtof(words[(size_t)(9 * t + 3 * k + a)].c_str(), nullptr);
                const float got = a == 0 ? corners[k]->Stok.x : a == 1 ? corners[k]->Stok.y : corners[k]->Stok.z;
                wrong += !(want == got);  // the placement makes -0 into +0
            }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(OffStl, DamagedFilesAddNothing) {
    std::string truncated = Bytes(MODELS + "STL/Spider_binary.stl");
    truncated.resize(truncated.size() - 10);
    std::string nan = std::string(80, ' ');
    Put(nan, (uint32_t)1);
    for (int i = 0; i < 12; i++) Put(nan, std::nanf(""));
    nan += std::string(2, '\0');
    // A text that fills its last page exactly and stops inside a number the library parses.
    std::string pageEnd = "solid x\nouter loop\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 ";
    pageEnd += std::string(8192 - pageEnd.size() - 5, ' ') + "0x1p3";
    const struct {
        const char* what;
        std::string file, text;
    } cases[] = {
        {"faces of no corners", MODELS + "OFF/invalid.off", ""},
        {"assimp's memory trap", MODELS + "invalid/OutOfMemory.off", ""},
        {"empty", MODELS + "invalid/empty.off", ""},
        {"a count past the file", "", "OFF\n999999999 1 0\n0 0 0\n"},
        {"a corner past the vertices", "", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"},
        {"a short vertex", "", "OFF\n3 1 0\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n"},
        {"a polygon of a million corners", "", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n1000000 0 1 2\n"},
        {"not an OFF", "", "PLY\n3 1 0\n"},
        {"a cut binary STL", "", truncated},
        {"a vertex outside a loop", "", "solid x\n vertex 0 0 0\nendsolid\n"},
        {"a loop of two corners", "", "solid x\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\nendsolid\n"},
        {"only undefined corners", "", nan},
        {"a number at the end of a full page", "", pageEnd},
        {"a text cut between two facets (no endsolid)", "",
         "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"},
        {"a second solid cut (no endsolid)", "",
         "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
         "endsolid solid\nsolid vertex\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 1 0 1\nvertex 0 1 1\nendloop\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.file;
        if (path.empty()) {
            const bool stl = c.text.rfind("solid", 0) == 0 || c.text.size() > 80;
            path = "damaged" + std::to_string(n++) + (stl ? ".stl" : ".off");
            WriteText(path, c.text);
        }
        EXPECT_NE(Read(path), 0);
        EXPECT_TRUE(Meshes(model).empty());
    }
}

// The bytes the STL, OFF and FBX readers parse: a file read into a buffer or mapped by its size,
// whole and followed by a NUL (a mapped file that fills its last page too), at the sizes about a
// page and about the size where mapping starts; an empty file, a device and a folder as the plain
// read takes them, a missing file refused.
TEST(ModelFileBytes, WholeAndEndedAtEverySize) {
    const size_t page = (size_t)::sysconf(_SC_PAGESIZE), small = MappedText::SMALL_BYTES;
    for (const size_t bytes : {(size_t)0, (size_t)1, page - 1, page, page + 1, small - 1, small, small + 1, 2 * small,
                               2 * small + 3}) {
        SCOPED_TRACE(bytes);
        std::string text(bytes, 'x');
        for (size_t i = 0; i < bytes; i++) text[i] = (char)('a' + i * 7919 % 26);  // no NUL inside
        const std::string path = "file_bytes_" + std::to_string(bytes) + ".txt";
        WriteText(path, text);
        const MappedText file(path.c_str());
        ASSERT_TRUE(file.ok());
        ASSERT_EQ(file.size(), bytes);
        EXPECT_EQ(std::memcmp(file.data(), text.data(), bytes), 0);
        EXPECT_EQ(file.data()[bytes], 0);
    }
    const MappedText device("/dev/null");
    EXPECT_TRUE(device.ok());
    EXPECT_EQ(device.size(), 0u);
    EXPECT_EQ(device.data()[0], 0);
    EXPECT_FALSE(MappedText(".").ok());
    EXPECT_FALSE(MappedText("no_such_model_file.stl").ok());
}
