// The patch projection: the reference rendered from above once per reference and size, the patch's
// colours pressed into the texels of the target faces turned towards it, its heights into the
// vertices under covered pixels, one undo record, and what is refused.
#include "modelfixtures.h"

#include "core/editorhooks.h"
#include "core/messages.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/mapping.h"
#include "modelling/patchouli.h"
#include "modelling/replicate.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace mfix;

namespace {

std::vector<int> records;
void keepRecord(int code, int) { records.push_back(code); }
std::vector<std::string> infos;
void keepInfo(const char* text) { infos.push_back(text); }

constexpr int RED = 1, BLUE = 2, GREEN = 3;

// A flat grid of n x n squares of side s in the y = 0 plane from the origin, its faces' normals +y
// (or -y when flipped), mapped over 0..1 by x and z, of texture t.
CObject3D* grid(int n, float s, short t, bool flipped = false) {
    CObject3D* o = new CObject3D;
    o->Init((n + 1) * (n + 1), 2 * n * n);
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            CVertex& v = o->Vertices[j * (n + 1) + i];
            v = CVertex();
            v.Stok = vmake((float)i * s, 0, (float)j * s);
            v.Map.Init((float)i / (float)n, (float)j / (float)n);
        }
    int f = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const int v = j * (n + 1) + i;
            o->Faces[f] = CFace();
            flipped ? o->Faces[f++].Init(v, v + n + 1, v + 1) : o->Faces[f++].Init(v, v + 1, v + n + 1);
            o->Faces[f] = CFace();
            flipped ? o->Faces[f++].Init(v + 1, v + n + 1, v + n + 2) : o->Faces[f++].Init(v + 1, v + n + 2, v + n + 1);
        }
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].nT = t;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = o->Rot = vmake(0, 0, 0);
    return o;
}

// The reference: a box 1 wide (x from -1 to 0), 2 deep and 2 high (y from -1 to 1), in red, and an
// untextured sliver at x = 1 that widens its bounds: the patch is 2 x 2, its left half covered.
CObject3D* reference() {
    CObject3D* box = cube(2.0f);
    for (int i = 0; i < box->nVertices; i++) {
        CVector& p = box->Vertices[i].Stok;
        p.x = p.x < 0 ? -1.0f : 0.0f;
    }
    for (int f = 0; f < box->nFaces; f++) box->Faces[f].nT = RED;
    CObject3D* o = new CObject3D;
    o->Init(box->nVertices + 3, box->nFaces + 1);
    for (int i = 0; i < box->nVertices; i++) o->Vertices[i] = box->Vertices[i];
    for (int f = 0; f < box->nFaces; f++) o->Faces[f] = box->Faces[f];
    const int v = box->nVertices;
    o->Vertices[v] = o->Vertices[v + 1] = o->Vertices[v + 2] = CVertex();
    o->Vertices[v].Stok = vmake(1, 0, 0);
    o->Vertices[v + 1].Stok = vmake(1, 0, 0.01f);
    o->Vertices[v + 2].Stok = vmake(1, 0.01f, 0);
    o->Faces[box->nFaces] = CFace();
    o->Faces[box->nFaces].Init(v, v + 1, v + 2);
    o->Faces[box->nFaces].nT = -1;  // not drawn
    o->SetFaces();
    o->CalculateNormals(-1);
    release(box);
    return o;
}

// With KESTOMAR_TEST_SHOTS set to a folder, the patch image is kept there as NAME.png (colours,
// and the depth as grey from white at the top to black at the bottom) to be looked at.
void shot(const char* name) {
    const char* folder = std::getenv("KESTOMAR_TEST_SHOTS");
    if (!folder || !patchouli.target) return;
    const int W = patchouli.width, H = patchouli.height;
    std::vector<unsigned char> rgba((size_t)2 * W * H * 4);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned v = patchouli.GetValue(x, y);
            const float z = patchouli.GetZ(x, y);
            unsigned char* c = &rgba[4 * ((size_t)y * 2 * W + x)];
            c[0] = (unsigned char)(v >> 16), c[1] = (unsigned char)(v >> 8), c[2] = (unsigned char)v, c[3] = 255;
            unsigned char* d = c + 4 * W;
            const unsigned char g = z < 1.5f ? (unsigned char)(255 * (2 - z)) : z < 2.5f ? (unsigned char)(255 * std::max(0.0f, 2 - z)) : 0;
            d[0] = d[1] = d[2] = g, d[3] = 255;
        }
    IMAGE_DATAS image = {rgba.data(), 2 * W, H, 1, 0};
    QUICKSAVE_PNG((std::string(folder) + "/" + name + ".png").c_str(), &image, 0);
}

struct Patch : ::testing::Test {
    void (*keptUndo)(int, int) = nullptr;
    void (*keptInfo)(const char*) = nullptr;
    void slot(int t, int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
        InfoTexture& s = Scene.Textures[t];
        std::free(s.pixels);
        s.pixels = (unsigned char*)std::malloc((size_t)w * h * 4);
        for (int i = 0; i < w * h; i++) {
            unsigned char* p = s.pixels + 4 * i;
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
        s.width = w;
        s.height = h;
        s.used = 1;
        Scene.TextureUpdate[t] = Scene.BumpUpdate[t] = 0;
    }
    void SetUp() override {
        keptUndo = backup_undo;
        backup_undo = keepRecord;
        keptInfo = POK_INFO;
        POK_INFO = keepInfo;
        records.clear();
        infos.clear();
        slot(RED, 8, 8, 255, 0, 0, 255);
        slot(BLUE, 16, 16, 0, 0, 255, 200);
        slot(GREEN, 4, 4, 0, 255, 0, 255);
        RADIUS_IMPOSTORS_PATCHSILLY = 1;
        TAG_BUMP_TEXTURE = 0;
        PatchouliTexture(nullptr, -1, -1);  // nothing cached from another test
    }
    void TearDown() override {
        PatchouliTexture(nullptr, -1, -1);
        for (int t : {RED, BLUE, GREEN}) {
            std::free(Scene.Textures[t].pixels);
            Scene.Textures[t] = InfoTexture();
        }
        backup_undo = keptUndo;
        POK_INFO = keptInfo;
        TAG_BUMP_TEXTURE = 0;
    }
    // The patch over the middle of a 16 x 16 grid of side 0.5 (x and z from 3 to 5), above it.
    static void place() {
        __patchouli_obj->Coo = vmake(4, -3, 4);
        __patchouli_obj->Rot = vmake(0, 0, 0);
    }
    static const unsigned char* texel(int t, float u, float v) {
        const InfoTexture& s = Scene.Textures[t];
        return s.pixels + 4 * ((size_t)(v * (float)s.height) * s.width + (size_t)(u * (float)s.width));
    }
};

// Rendered once per reference and size: the same call twice keeps the image (a mark written
// into it stays) and the plane; a change of H alone renders again and builds a new plane.
TEST_F(Patch, RenderedOncePerReferenceAndSize) {
    CObject3D* ref = reference();
    PatchouliTexture(ref, 64, 64);
    ASSERT_NE(__patchouli_obj, nullptr);
    EXPECT_NEAR(__patchouli_dy, 2.0f, 1e-6f);
    EXPECT_EQ(__patchouli_obj->nVertices, 4);
    EXPECT_STREQ(__patchouli_obj->Name, "OBJ");
    EXPECT_EQ(patchouli.GetValue(10, 32), 0xFFFF0000u);  // the left half: red, opaque
    EXPECT_NEAR(patchouli.GetZ(10, 32), 1.0f, 0.001f);   // the reference's top
    EXPECT_EQ(patchouli.GetValue(50, 32), 0u);           // the right half: uncovered
    shot("patch-half-box");
    CObject3D* plane = __patchouli_obj;
    patchouli.SetValue(10, 32, 0x12345678u);
    PatchouliTexture(ref, 64, 64);
    EXPECT_EQ(__patchouli_obj, plane);
    EXPECT_EQ(patchouli.GetValue(10, 32), 0x12345678u);
    PatchouliTexture(ref, 64, 32);
    EXPECT_EQ(patchouli.height, 32);
    EXPECT_EQ(patchouli.GetValue(10, 16), 0xFFFF0000u);
    ASSERT_NE(__patchouli_obj, nullptr);
    const CVector c2 = __patchouli_obj->Vertices[2].Stok;
    EXPECT_NEAR(c2.x, 1.0f, 1e-6f);
    EXPECT_NEAR(c2.z, 1.0f, 1e-6f);
    release(ref);
}

// The texture pass: under the covered half the target's texels take the patch's colour (their
// alpha kept), elsewhere and on faces not turned towards the patch they stay bit for bit; the
// slot's colour flag is set, or with TAG_BUMP_TEXTURE 1 its bump flag only; one record 111999.
TEST_F(Patch, TexturePassByFacing) {
    CObject3D* ref = reference();
    PatchouliTexture(ref, 64, 64);
    ASSERT_NE(__patchouli_obj, nullptr);
    place();
    struct Case {
        const char* name;
        bool flipped, vertical;
        bool changed;
    } cases[] = {
        {"turned towards the patch", false, false, true},
        {"turned away", true, false, false},
        {"edge on (dot 0)", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slot(BLUE, 16, 16, 0, 0, 255, 200);
        const std::vector<unsigned char> before(Scene.Textures[BLUE].pixels, Scene.Textures[BLUE].pixels + 16 * 16 * 4);
        CObject3D* target = grid(16, 0.5f, BLUE, c.flipped);
        if (c.vertical)
            for (int i = 0; i < target->nVertices; i++) {
                CVector& p = target->Vertices[i].Stok;
                p = vmake(4, -p.z + 4, p.x);  // the grid stood up in the x = 4 plane
            }
        records.clear();
        Patchouli(target, 2);
        EXPECT_EQ(records, std::vector<int>{111999});
        const std::vector<unsigned char> after(Scene.Textures[BLUE].pixels, Scene.Textures[BLUE].pixels + 16 * 16 * 4);
        if (!c.changed) {
            EXPECT_EQ(after, before);
        } else {
            const unsigned char* in = texel(BLUE, 3.5f / 8, 4.0f / 8);   // under the covered half
            const unsigned char* out = texel(BLUE, 4.5f / 8, 4.0f / 8);  // under the uncovered half
            const unsigned char* far = texel(BLUE, 1.0f / 8, 1.0f / 8);  // outside the patch
            EXPECT_EQ(std::vector<int>(in, in + 4), (std::vector<int>{255, 0, 0, 200}));
            EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 255, 200}));
            EXPECT_EQ(std::vector<int>(far, far + 4), (std::vector<int>{0, 0, 255, 200}));
            EXPECT_EQ(Scene.TextureUpdate[BLUE].load(), 1);
            EXPECT_EQ(Scene.BumpUpdate[BLUE].load(), 0);
        }
        release(target);
    }
    // The bump flag only.
    TAG_BUMP_TEXTURE = 1;
    slot(BLUE, 16, 16, 0, 0, 255, 200);
    CObject3D* target = grid(16, 0.5f, BLUE);
    Patchouli(target, 2);
    EXPECT_EQ(Scene.BumpUpdate[BLUE].load(), 1);
    EXPECT_EQ(Scene.TextureUpdate[BLUE].load(), 0);
    release(target);
    release(ref);
}

// The height pass: a vertex under the covered half (the reference's top) moves up by the
// reference's height against its normal, once though it lies under both patch faces' shared
// edge; one under the uncovered half or outside stays. Flags 3 run both under one record 111999,
// flags 1 open 616616.
TEST_F(Patch, HeightPassAndRecords) {
    CObject3D* ref = reference();
    PatchouliTexture(ref, 64, 64);
    ASSERT_NE(__patchouli_obj, nullptr);
    place();
    for (int flags : {1, 3}) {
        SCOPED_TRACE(flags);
        slot(BLUE, 16, 16, 0, 0, 255, 200);
        CObject3D* target = grid(16, 0.5f, BLUE);
        records.clear();
        Patchouli(target, flags);
        EXPECT_EQ(records, std::vector<int>{flags == 3 ? 111999 : 616616});
        const auto at = [&](float x, float z) { return target->Vertices[(int)(z * 2) * 17 + (int)(x * 2)].Stok; };
        const float top = (2.0f - (1.0f + 0.001f / 2.002f)) * 2.0f;  // depth of the top, the full height
        EXPECT_NEAR(at(3.5f, 4).y, -top, 1e-3f);
        EXPECT_NEAR(at(3.5f, 3.5f).y, -top, 1e-3f);  // on the diagonal both faces share: moved once
        EXPECT_EQ(at(4.5f, 4).y, 0.0f);
        EXPECT_EQ(at(1, 1).y, 0.0f);
        EXPECT_EQ(at(3.5f, 4).x, 3.5f);
        const unsigned char* in = texel(BLUE, 3.5f / 8, 4.0f / 8);
        EXPECT_EQ(in[0], flags == 3 ? 255 : 0);  // the texture pass with bit 2 only
        EXPECT_EQ(target->Modified, 1);
        release(target);
    }
    release(ref);
}

// Faults: a reference without depth (z extent 0) makes no patch and Patchouli changes nothing,
// with a message and no record; a vertex at the patch's far corner (coordinate 1) reads the last
// pixel; a patch squeezed to a point (degenerate faces) misses everything.
TEST_F(Patch, RefusalsAndBounds) {
    CObject3D* flat = grid(2, 1, RED);  // in the y = 0 plane: x and z extents, no height
    for (int i = 0; i < flat->nVertices; i++) flat->Vertices[i].Stok.z = 0;
    PatchouliTexture(flat, 32, 32);
    EXPECT_EQ(__patchouli_obj, nullptr);
    ASSERT_FALSE(infos.empty());
    EXPECT_NE(infos.back().find("no patch"), std::string::npos);
    CObject3D* target = grid(4, 1, BLUE);
    const std::vector<unsigned char> before(Scene.Textures[BLUE].pixels, Scene.Textures[BLUE].pixels + 16 * 16 * 4);
    infos.clear();
    Patchouli(target, 3);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(infos.size(), 1u);
    for (int i = 0; i < target->nVertices; i++) EXPECT_EQ(target->Vertices[i].Stok.y, 0.0f);
    EXPECT_EQ(std::vector<unsigned char>(Scene.Textures[BLUE].pixels, Scene.Textures[BLUE].pixels + 16 * 16 * 4), before);
    release(flat);
    release(target);
    // A fully covered reference (the box alone): its far corner's pixel is W - 1.
    CObject3D* box = cube(2.0f);
    for (int f = 0; f < box->nFaces; f++) box->Faces[f].nT = RED;
    PatchouliTexture(box, 16, 16);
    ASSERT_NE(__patchouli_obj, nullptr);
    __patchouli_obj->Coo = vmake(1, -3, 1);  // over x and z from 0 to 2
    target = grid(2, 1, BLUE);               // its far corner (2, 0, 2) at patch coordinate (1, 1)
    Patchouli(target, 1);
    EXPECT_NEAR(target->Vertices[8].Stok.y, -2.0f, 0.01f);
    release(target);
    // Squeezed to a point: no face to hit.
    RADIUS_IMPOSTORS_PATCHSILLY = 0;
    target = grid(2, 1, BLUE);
    Patchouli(target, 3);
    for (int i = 0; i < target->nVertices; i++) EXPECT_EQ(target->Vertices[i].Stok.y, 0.0f);
    RADIUS_IMPOSTORS_PATCHSILLY = 1;
    release(target);
    release(box);
}

// A real scan as the target (libcgal-demo's bunny, mapped by the world mapper): the patch over its
// middle keeps its faces, gives no position that is not a number, and moves some vertices.
TEST_F(Patch, RealScanTarget) {
    CObject3D* bunny = cgalmesh::Load("bunny00");
    ASSERT_NE(bunny, nullptr);
    WorldMapperSingle(bunny, 0.5f);
    for (int f = 0; f < bunny->nFaces; f++) bunny->Faces[f].nT = BLUE;
    const int faces = bunny->nFaces;
    std::vector<CVector> start;
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < bunny->nVertices; i++) {
        const CVector& p = bunny->Vertices[i].Stok;
        start.push_back(p);
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    CObject3D* box = cube(1.0f);
    for (int f = 0; f < box->nFaces; f++) box->Faces[f].nT = RED;
    for (int i = 0; i < box->nVertices; i++) box->Vertices[i].Stok = vscale(box->Vertices[i].Stok, 0.01f);
    PatchouliTexture(box, 128, 128);
    ASSERT_NE(__patchouli_obj, nullptr);
    shot("patch-box");
    // The patch (0.01 wide) scaled to half the scan's width, above its middle.
    RADIUS_IMPOSTORS_PATCHSILLY = 0.5f * (hi.x - lo.x) / 0.01f;
    __patchouli_obj->Coo = vmake((lo.x + hi.x) / 2, lo.y - 1, (lo.z + hi.z) / 2);
    Patchouli(bunny, 3);
    EXPECT_EQ(bunny->nFaces, faces);
    EXPECT_TRUE(allFinite(bunny));
    int moved = 0;
    for (int i = 0; i < bunny->nVertices; i++) moved += vdist2(bunny->Vertices[i].Stok, start[(size_t)i]) > 0;
    EXPECT_GT(moved, 0);
    RADIUS_IMPOSTORS_PATCHSILLY = 1;
    release(box);
    release(bunny);
}

}  // namespace
