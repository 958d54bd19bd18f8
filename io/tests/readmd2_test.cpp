// MD2 and MD3 import: real models against their headers and Debian's `assimp`, the frame and
// mapping rules on small MD2 files, and the refusal of damaged files.
#include "iofixtures.h"

#include "io/bytes.h"
#include "io/readers.h"
#include "io/readmd2.h"
#include "mesh/vecops.h"

#include <map>

using namespace iofix;

namespace {

double Area(const CObject3D& o) {
    double a = 0;
    for (int f = 0; f < o.nFaces; f++) {
        const CVector &p = o.Vertices[o.Faces[f].v0].Stok, &q = o.Vertices[o.Faces[f].v1].Stok,
                      &r = o.Vertices[o.Faces[f].v2].Stok;
        a += 0.5 * vcross(vsub(q, p), vsub(r, p)).Norme();
    }
    return a;
}

double Area(const Triangles& t) {
    double a = 0;
    auto p = [&](int i) { return vmake(t.points[(size_t)i][0], t.points[(size_t)i][1], t.points[(size_t)i][2]); };
    for (const auto& f : t.faces) a += 0.5 * vcross(vsub(p(f[1]), p(f[0])), vsub(p(f[2]), p(f[0]))).Norme();
    return a;
}

// The file's bytes in one read (a stream iterator, byte by byte, took a fifth of the archive sweep
// in the unoptimised test build); none for a file that does not open.
std::vector<unsigned char> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? (std::streamoff)in.tellg() : -1;
    if (size <= 0) return {};
    std::vector<unsigned char> d((size_t)size);
    in.seekg(0);
    in.read((char*)d.data(), (std::streamsize)size);
    d.resize((size_t)in.gcount());
    return d;
}

// The members of the game's first archive whose names end with `suffix`, extracted into `folder`
// (each test its own folder, so that two test processes at once never rewrite a file the other is
// reading). Only what the test reads: the whole archive is 84 MB, its models 6 MB.
bool ExtractFromPak(const std::string& folder, const std::string& suffix) {
    const std::string command =
        "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "[z.extract(n, sys.argv[2]) for n in z.namelist() if n.endswith(sys.argv[3])]\" "
        "/usr/share/games/openarena/baseoa/pak0.pk3 '" + folder + "' '" + suffix + "'";
    return std::system(command.c_str()) == 0;
}

int32_t I32(const std::vector<unsigned char>& d, size_t at) {
    int32_t v;
    std::memcpy(&v, d.data() + at, 4);
    return v;
}

// A small MD2 file: skin 64 x 32, its texture pairs, triangles and frames of 4-byte vertices.
struct Md2 {
    struct Tri {
        int v[3], t[3];
    };
    struct Frame {
        float scale[3] = {1, 1, 1}, move[3] = {0, 0, 0};
        std::string name;
        std::vector<std::array<unsigned char, 3>> vertices;
    };
    std::vector<std::array<int, 2>> st = {{{0, 0}}, {{32, 0}}, {{64, 32}}};
    std::vector<Tri> tris;
    std::vector<Frame> frames;
    int version = 8;

    std::vector<unsigned char> Bytes() const {
        const int nv = frames.empty() ? 0 : (int)frames[0].vertices.size();
        const int frameSize = 40 + 4 * nv;
        ByteWriter w;
        w.text("IDP2", 4);
        const int ofsST = 68, ofsTris = ofsST + 4 * (int)st.size(), ofsFrames = ofsTris + 12 * (int)tris.size();
        const int end = ofsFrames + frameSize * (int)frames.size();
        for (int v : {version, 64, 32, frameSize, 0, nv, (int)st.size(), (int)tris.size(), 0, (int)frames.size(), 68,
                      ofsST, ofsTris, ofsFrames, end, end})
            w.i32(v);
        for (const auto& p : st) {
            w.u16((uint16_t)p[0]);
            w.u16((uint16_t)p[1]);
        }
        for (const Tri& t : tris) {
            for (int v : t.v) w.u16((uint16_t)v);
            for (int v : t.t) w.u16((uint16_t)v);
        }
        for (const Frame& f : frames) {
            for (float x : f.scale) w.f32(x);
            for (float x : f.move) w.f32(x);
            char name[16] = {0};
            std::snprintf(name, sizeof name, "%s", f.name.c_str());
            w.text(name, 16);
            for (const auto& v : f.vertices) {
                for (unsigned char c : v) w.byte(c);
                w.byte(0);
            }
        }
        return w.b;
    }
    void Save(const std::string& path) const {
        const auto b = Bytes();
        std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    }
};

Md2 Sample() {
    Md2 m;
    m.tris = {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {1, 2, 0}}, {{0, 3, 1}, {2, 0, 1}}};
    Md2::Frame a, b;
    a.name = "stand01";
    a.vertices = {{{10, 20, 30}}, {{0, 0, 0}}, {{5, 0, 0}}, {{0, 5, 0}}};
    b.name = "run01";
    b.vertices = {{{20, 20, 30}}, {{0, 0, 0}}, {{5, 0, 0}}, {{0, 5, 0}}};
    m.frames = {a, b};
    return m;
}

}  // namespace

TEST(Md2Real, FramesAndTrianglesMatch) {
    const struct {
        std::string source, as;
    } files[] = {
        {"/usr/share/assimp/models/MD2/faerie.md2", "faerie.md2"},
        {"/usr/share/assimp/models/MD2/sydney.md2", "sydney.md2"},
        {"/usr/share/doc/libirrlicht-dev/media/gun.md2.gz", "gun.md2"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.as);
        const std::string path = Scratch(f.source, f.as);
        const std::vector<unsigned char> d = Slurp(path);
        ASSERT_GE(d.size(), 68u);
        const Triangles ref = AssimpTriangles(path);
        CObject3D* o = MD2_Load(path.c_str(), 1.0f);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->nKeys, I32(d, 40));  // frames as the header says
        EXPECT_EQ(o->nFaces, I32(d, 32));
        EXPECT_EQ(o->nFaces, (int)ref.faces.size());
        EXPECT_NEAR(Area(*o), Area(ref), 1e-3 * Area(ref));
        // Each frame's name is a key name; the last one poses the object.
        const char* last = MD2_GetPosName(o, o->nKeys - 1);
        EXPECT_STRNE(last, "UNKNOWN");
        MD2_GetPos(o, std::string(last).c_str());
        EXPECT_EQ(o->Vertices[0].Stok.x, o->Keys[o->nKeys - 1][0]);
        Release(o);
    }
}

// Every model of the game's first archive: the first surface's triangles and the frames of its
// headers, and Debian's assimp finds a mesh of that many triangles.
TEST(Md3Real, OpenArenaModels) {
    ASSERT_TRUE(ExtractFromPak("pak0-models", ".md3"));
    int models = 0, tagsOnly = 0;
    std::vector<std::string> assimpFails;
    for (const auto& e : std::filesystem::recursive_directory_iterator("pak0-models")) {
        if (e.path().extension() != ".md3") continue;
        const std::string path = e.path().string();
        SCOPED_TRACE(path);
        models++;
        const std::vector<unsigned char> d = Slurp(path);
        ASSERT_GE(d.size(), 108u);
        const int frames = I32(d, 76), surfaces = I32(d, 84), surface = I32(d, 100);
        CObject3D* o = MD3_Load(path.c_str(), 1.0f);
        if (surfaces == 0) {  // tags only (the weapons' hand models): nothing to show
            EXPECT_EQ(o, nullptr);
            tagsOnly++;
            continue;
        }
        const int triangles = I32(d, (size_t)surface + 84);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->nKeys, frames);
        EXPECT_EQ(o->nFaces, triangles);
        EXPECT_EQ(o->nVertices, I32(d, (size_t)surface + 80));
        Release(o);
        // The faces assimp writes per mesh (each after its own "usemtl").
        const std::string obj = path + ".ref.obj";
        if (std::system(("assimp export '" + path + "' '" + obj + "' -tri > /dev/null 2>&1").c_str()) != 0) {
            assimpFails.push_back(e.path().filename().string());
            continue;
        }
        std::ifstream in(obj);
        std::vector<int> meshes;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("usemtl ", 0) == 0) meshes.push_back(0);
            else if (line.rfind("f ", 0) == 0 && !meshes.empty()) meshes.back()++;
        }
        EXPECT_NE(std::find(meshes.begin(), meshes.end(), triangles), meshes.end());
    }
    EXPECT_EQ(models, 150);
    EXPECT_LT(tagsOnly, 20);
    // Debian's assimp stops on this one (its second surface is empty); ours reads the first.
    EXPECT_EQ(assimpFails, std::vector<std::string>{"telep.md3"});
}

TEST(Md2Read, FramesMappingAndNames) {
    Sample().Save("s.md2");
    CObject3D* o = MD2_Load("s.md2", 0.05f);
    ASSERT_NE(o, nullptr);
    // Vertex 0 with texture pairs 0, 1 and 2: doubled, then doubled again; the other corners
    // repeat their vertex's pair.
    EXPECT_EQ(o->nVertices, 4 + 2);
    EXPECT_EQ(o->nFaces, 3);
    EXPECT_EQ(o->Faces[0].v0, 0);
    EXPECT_EQ(o->Faces[1].v0, 4);
    EXPECT_EQ(o->Faces[2].v0, 5);
    EXPECT_FLOAT_EQ(o->Vertices[4].Map.x, 0.5f);
    EXPECT_FLOAT_EQ(o->Faces[0].mp1.x, 0.5f);  // (32, 0) on a 64 x 32 skin
    EXPECT_FLOAT_EQ(o->Faces[0].mp2.y, 1.0f);
    // (10, 20, 30) at scale 0.05: (0.5, -1.5, 1.0).
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.x, 0.5f);
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.y, -1.5f);
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.z, 1.0f);
    ASSERT_EQ(o->nKeys, 2);
    EXPECT_STREQ(MD2_GetPosName(o, 1), "run01");
    EXPECT_STREQ(MD2_GetPosName(o, 2), "UNKNOWN");
    EXPECT_STREQ(MD2_GetPosName(o, -1), "UNKNOWN");  // unchanged
    MD2_GetPos(o, "run01");
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.x, 1.0f);
    for (int v = 4; v < o->nVertices; v++) EXPECT_FLOAT_EQ(o->Vertices[v].Stok.x, 1.0f);  // copies follow
    MD2_GetPos(o, "nothing");  // an unknown frame name changes nothing
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.x, 1.0f);
    MD2_GetPos(o, 0);
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.x, 0.5f);
    Release(o);
    // Triangles 0 and 2 left out.
    const int excluded[] = {0, 2, -1};
    o = MD2_LoadExcluding("s.md2", 1.0f, excluded);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nFaces, 1);
    Release(o);
}

TEST(Md2Read, DamagedFilesGiveNoObject) {
    const std::vector<unsigned char> good = Sample().Bytes();
    auto put = [](std::vector<unsigned char> d, size_t at, int32_t v) {
        std::memcpy(d.data() + at, &v, 4);
        return d;
    };
    Md2 badIndex = Sample();
    badIndex.tris[1].v[2] = 9;
    Md2 badPair = Sample();
    badPair.tris[0].t[0] = 3;
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"identifier", put(good, 0, 0x32504449 + 1)},
        {"version", put(good, 4, 7)},
        {"vertices past 10,000", put(good, 24, 10001)},
        {"frames past 1,024", put(good, 40, 1025)},
        {"no triangles", put(good, 32, 0)},
        {"frame size too small", put(good, 16, 8)},
        {"frames past the end", put(good, 56, (int32_t)good.size())},
        {"pairs at a negative offset", put(good, 48, -4)},
        {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 60)},
        {"vertex index", badIndex.Bytes()},
        {"texture index", badPair.Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream("bad.md2", std::ios::binary).write((const char*)c.bytes.data(), (std::streamsize)c.bytes.size());
        EXPECT_EQ(MD2_Load("bad.md2", 1.0f), nullptr);
    }
    EXPECT_EQ(MD2_Load("missing.md2", 1.0f), nullptr);
    EXPECT_EQ(MD3_Load("bad.md2", 1.0f), nullptr);
    // Through the front end: "Error: File invalid." and no model.
    ShowRecorder recorder;
    EXPECT_FALSE(PreLoadImport("bad.md2"));
    EXPECT_EQ(ShownLines(), std::vector<std::string>{"Error: File invalid."});
    EXPECT_EQ(MD2_OBJECT, nullptr);
    // A good file lists its frame names.
    Sample().Save("good.md2");
    ShownLines().clear();
    EXPECT_TRUE(PreLoadImport("good.md2"));
    EXPECT_TRUE(ShownLines().empty());
    ASSERT_EQ(getNumberSub(), 2);
    EXPECT_STREQ(getSubStringAt(1), "run01");
}

// An MD3 cut inside its vertex table, or whose first surface lies past the end, gives nothing.
TEST(Md3Read, DamagedFilesGiveNoObject) {
    ASSERT_TRUE(ExtractFromPak("pak0-grenade", "models/ammo/grenade1.md3"));
    const std::vector<unsigned char> good = Slurp("pak0-grenade/models/ammo/grenade1.md3");
    ASSERT_GE(good.size(), 108u);
    auto put = [](std::vector<unsigned char> d, size_t at, int32_t v) {
        std::memcpy(d.data() + at, &v, 4);
        return d;
    };
    const size_t surface = (size_t)I32(good, 100);
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"identifier", put(good, 0, 0)},
        {"version", put(good, 4, 16)},
        {"frames past 1,024", put(good, 76, 1025)},
        {"no surface", put(good, 84, 0)},
        {"surface past the end", put(good, 100, (int32_t)good.size())},
        {"vertex table past the end", put(good, surface + 100, (int32_t)good.size())},
        {"triangles past 10,000", put(good, surface + 84, 10001)},
        {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream("bad.md3", std::ios::binary).write((const char*)c.bytes.data(), (std::streamsize)c.bytes.size());
        EXPECT_EQ(MD3_Load("bad.md3", 1.0f), nullptr);
    }
}
