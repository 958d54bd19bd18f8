// World-object buffers: the group callbacks of the draw passes (context and fixed-context), the
// light masks baked into a floor's faces by its lights' shadow trees and the floor drawn through
// the first light's callback (read back against the shadow a box casts), the mirror and caster
// buffers, the size limit, and the tile-border normals.
#include "render/3d_api_base.h"
#include "scene/groupcallbacks.h"
#include "scene/loadstate.h"
#include "scene/scenefile.h"
#include "scene/tests/bonechain.h"
#include "mesh/tests/cgalmeshes.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace levels;

namespace {

struct Buffers : SceneOnDevice {
    void TearDown() override {
        Render.SetEffectContext(nullptr);
        Render.SetEffect(nullptr);
        SceneOnDevice::TearDown();
    }
    void Light(int n, CVector p) {
        Render.SetLightPoint(n, p, 1, 1, 1, 1, 12);
        if (Render.NumberOfLights < n + 1) Render.NumberOfLights = n + 1;
    }
};

// A wall facing the camera (normal -z) at depth z over -s..s, cut into n x n cells.
CObject3D* Wall(float s, float z, int n) {
    std::vector<Tri> t;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const float a0 = -s + 2 * s * i / n, a1 = -s + 2 * s * (i + 1) / n;
            const float b0 = -s + 2 * s * j / n, b1 = -s + 2 * s * (j + 1) / n;
            Quad(t, vmake(a0, b0, z), vmake(a1, b0, z), vmake(a1, b1, z), vmake(a0, b1, z), vmake(0, 0, -1));
        }
    return Mesh(t, vmake(0, 0, z), 1);
}

const char FLAT_TEXTURE[] = R"EFFECT([VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE SAMPLER;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
[TECHNIQUE]
[PASS0]
	[POSITION]
		tPos = iPos *4 WORLD;
		oPos = tPos *4 VIEWPROJ;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
	[RENDER_STATE]
		Texture[0] SAMPLER
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

// A cleared frame seen from the origin along +z (90 degree view), from states an earlier test
// of the program may have left: colour writes on, stencil test off, depth on, back faces culled
// with clockwise fronts (the device's stencil volumes leave counter-clockwise fronts behind), every
// group selected, full detail.
void ClearedFrameFromTheOrigin() {
    CMatrix id;
    id.Id();
    Render.DrawingEnabled = 1;
    Render.SetParams(9, 20);
    Render.SetParams(1, 1);
    Render.SetParams(4, 1);
    Render.SetParams(4, 5);
    Render.SetFlag(-1);
    Render.SetLOD(false);
    LookWithWideView(id, 100.0f);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
}

// Draws vb from the origin looking along +z with a flat effect sampling `sampler` (a white
// texture), only the groups the first light reaches (the effect context's smoothing_set1, or the
// fixed group test), and compares with the pixels of the wall at depth 10 that the light reaches
// past the box (a one-pixel band allowed at the edges).
void ExpectFirstLightsPixels(CVertexBuffer* vb, CVector position, const char* sampler, int texture, CVector light,
                             CVector lo, CVector hi, bool context) {
    ASSERT_NE(vb, nullptr);
    std::string text = FLAT_TEXTURE;
    text.replace(text.find("SAMPLER"), 7, sampler);
    text.replace(text.find("SAMPLER"), 7, sampler);
    std::unique_ptr<CVertexBuffer> effect(new CVertexBuffer);
    effect->BasicEffect();
    ASSERT_EQ(effect->SetVertexProgram(text.c_str()), nullptr);
    Render.SetTextureContainer(Render.OwnTextures);
    unsigned char white[4 * 4 * 4];
    memset(white, 255, sizeof white);
    texture = Render.AddTexture(4, 4, white, 4, 4, 1);
    CContextEffectParameters ctx;
    ctx.reset();
    ctx.setContextFunction(smoothing_set1);
    TAG_SMOOTH_DECALNT = texture;
    CMatrix world;
    world.Id();
    world.Translation(position.x, position.y, position.z);
    Render.SetTextureContainer(Render.OwnTextures);
    ClearedFrameFromTheOrigin();
    Render.LoadWorldMatrix(world);
    effect->setMatrixWorld("WORLD");
    effect->setMatrixViewProj("VIEWPROJ");
    if (context) {
        Render.SetEffectContext(&ctx);
    } else {
        Render.SetTextureTranslate(texture);
        Render.SetFixedContextParameters(-1, worldpart_test_draw0);
        // Plain objects keep their stored winding and are drawn counter-clockwise, as the frame does.
        Render.SetParams(4, 1);
        Render.SetParams(4, 4);
    }
    Render.SetVertexBuffer(vb);
    Render.SetEffect(effect.get());
    Render.DrawVertexBuffer();
    Render.SetParams(4, 5);
    Render.SetEffect(nullptr);
    Render.SetEffectContext(nullptr);
    Render.SetFixedContextParameters(-1, nullptr);
    Render.SetTextureTranslate(0);
    const int W = GLTest::WIDTH, H = GLTest::HEIGHT;
    const std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
    auto drawnAt = [&](int x, int y) { return px[4 * (y * W + x)] > 128; };
    // The pixel's ray meets the wall at depth 10 (90 degree view: half width 10 there). The light
    // lies on y = 0, so the shadow is symmetric in y and the screen's y sense does not matter.
    auto expected = [&](int x, int y) {
        const float wx = ((x + 0.5f) - W / 2.0f) / (W / 2.0f) * 10, wy = ((y + 0.5f) - H / 2.0f) / (H / 2.0f) * 10;
        if (std::fabs(wx) > 8 || std::fabs(wy) > 8) return false;
        return !SegmentHitsBox(vmake(wx, wy, 10), light, lo, hi);
    };
    int bad = 0, lit = 0, dark = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const bool d = drawnAt(x, y);
            (d ? lit : dark)++;
            if (d == expected(x, y)) continue;
            bool band = false;
            for (int dy = -1; dy <= 1 && !band; dy++)
                for (int dx = -1; dx <= 1 && !band; dx++) {
                    const int X = x + dx, Y = y + dy;
                    if (X >= 0 && Y >= 0 && X < W && Y < H && expected(X, Y) == d) band = true;
                }
            if (!band) bad++;
        }
    EXPECT_EQ(bad, 0) << sampler;
    EXPECT_GT(lit, 1000);
    EXPECT_GT(dark, 1000);
}

}  // namespace

TEST(GroupCallbacks, ContextCallbacksDrawTheGroupsOfTheirLight) {
    struct Case {
        bool (*f)(CVertexBuffer*, int, int, int);
        bool tag0, tag5, tag2;
    } cases[] = {
        {smoothing_set00, true, true, true},  {smoothing_settex, true, true, true},
        {smoothing_set_ambient, true, true, true}, {smoothing_set1, false, true, false},
        {smoothing_set2, false, false, true}, {smoothing_set4, false, true, false},
    };
    CVertexBuffer effect;  // no program: the texture setters do nothing
    for (const Case& c : cases) {
        EXPECT_EQ(c.f(&effect, 3, 0, 0), c.tag0);
        EXPECT_EQ(c.f(&effect, 3, 0, 5), c.tag5);
        EXPECT_EQ(c.f(&effect, 3, 0, 2), c.tag2);
    }
    for (int t = 0; t < 8; t++) {
        EXPECT_EQ(worldpart_test_draw0(0, 0, 0, 0, t), t & 1);
        EXPECT_EQ(worldpart_test_draw1(0, 0, 0, 0, t), (t >> 1) & 1);
        EXPECT_EQ(worldpart_test_draw2(0, 0, 0, 0, t), (t >> 2) & 1);
        EXPECT_EQ(envmapping_shadow(0, 0, 5, 0, t), 1024);
    }
}

TEST(GroupCallbacks, LightmapWithoutALight) {
    const int a = 40;
    struct Case {
        int (*f)(int, int, int, int, int);
        int expected[8];
    } cases[] = {
        {worldpart_without_light_0, {a, 0, a, a - 1, a, a - 1, a, a - 1}},
        {worldpart_without_light_1, {a, a, 0, a - 3, a, a, a - 2, a - 2}},
        {worldpart_without_light_2, {a, a, a, a, 0, a - 5, a - 4, a - 4}},
        {worldpart_without_light_01, {a, 0, 0, 0, a, a - 1, a - 2, a - 3}},
        {worldpart_without_light_0a, {a, 3, a, a - 1, a, a - 1, a, a - 1}},
        {worldpart_without_light_1a, {a, a, 3, a - 3, a, a, a - 2, a - 2}},
        {worldpart_without_light_2a, {a, a, a, a, 3, a - 5, a - 4, a - 4}},
        {worldpart_without_light_01a, {a, 3, 3, 3, a, a - 1, a - 2, a - 3}},
    };
    for (size_t c = 0; c < sizeof cases / sizeof *cases; c++)
        for (int t = 0; t < 8; t++) EXPECT_EQ(cases[c].f(0, 0, a, 0, t), cases[c].expected[t]) << c << " tag " << t;
    for (int t = 0; t < 8; t++) {
        // No lightmap stays none; 3 stands for none in the a variants.
        for (auto f : {worldpart_without_light_0, worldpart_without_light_1, worldpart_without_light_2,
                       worldpart_without_light_01})
            EXPECT_EQ(f(0, 0, 0, 0, t), 0);
        for (auto f : {worldpart_without_light_0a, worldpart_without_light_1a, worldpart_without_light_2a,
                       worldpart_without_light_01a}) {
            EXPECT_EQ(f(0, 0, 0, 0, t), 3);
            EXPECT_EQ(f(0, 0, 3, 0, t), 3);
        }
    }
    // A computed 0 reads as none in the 1a variant (tag 3 with lightmap 3 is covered above; 6 - 3).
    EXPECT_EQ(worldpart_without_light_1a(0, 0, 3 + 3, 0, 3), 3);
    EXPECT_EQ(worldpart_without_light_01a(0, 0, 4, 0, 7), 3);  // 4 - 1 = 3 after light 0
}

// A wall behind a floating box, three lights in front: every baked face carries bit k exactly
// when light k reaches its centre; the wall drawn through smoothing_set1 covers exactly the
// pixels the first light reaches (a one-pixel band allowed at the shadow's edges).
TEST_F(Buffers, BakedLightMasksAndTheFirstLightsPixels) {
    const CVector lo = vmake(-1, -1, 6), hi = vmake(1, 1, 7);
    const CVector lights[3] = {vmake(0.7f, 0, 2), vmake(-2, 1.5f, 3), vmake(3, -3, 1)};
    // A plain object (kind 1) is stored turned over: its faces wound away from the lights.
    CObject3D* front = Wall(8, 10, 4);
    CObject3D* stored = front->Inverse2();
    front->Free();
    delete front;
    const int wall = AddWorld(*z, stored);
    AddWorld(*z, Solid(lo, hi));
    for (int k = 0; k < 3; k++) Light(k, lights[k]);
    Prepare(*z);
    z->Boxes(-1);
    for (int k = 0; k < 3; k++) z->CalculeBSPLight(k);
    CObject3D* o = z->WorldObjects[wall];
    for (int k = 0; k < 3; k++) o->LightSlots[k] = k;
    z->WorldSmoothing[wall] = 0;
    z->CreateVertexBuffer(wall, 1);
    CObject3D* drawn = z->WorldParts[wall];
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(z->WorldBonesVB[wall], nullptr);
    EXPECT_EQ(z->WorldEdgesVB[wall], z->WorldBonesVB[wall]);  // no mirror
    EXPECT_GT(drawn->nFaces, o->nFaces);  // cut along the shadows
    drawn->Calculate();
    int checked[3] = {0, 0, 0};
    for (int f = 0; f < drawn->nFaces; f++) {
        const CFace& F = drawn->Faces[f];
        const CVector c = vscale(vadd(vadd(drawn->Vertices[F.v0].Calc, drawn->Vertices[F.v1].Calc), drawn->Vertices[F.v2].Calc),
                                 1.0f / 3);
        // A face of no area (corners on one line, closing a T-junction of the cut) draws no
        // pixel: its centre may lie on either side of a shadow's edge.
        const CVector n = vcross(vsub(drawn->Vertices[F.v2].Calc, drawn->Vertices[F.v0].Calc),
                                 vsub(drawn->Vertices[F.v1].Calc, drawn->Vertices[F.v0].Calc));
        for (int k = 0; k < 3 && vdot(n, n) > 0; k++) {
            const bool lit = !SegmentHitsBox(c, lights[k], lo, hi);
            EXPECT_EQ((F.tag >> k) & 1, lit ? 1 : 0) << "face " << f << " light " << k;
            checked[k] += lit ? 0 : 1;
        }
        static const int GROUP[8] = {0, 0, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(F.nL, F.tag == 0 ? 0 : F.nLV - 1 + GROUP[F.tag & 7]);
    }
    for (int k = 0; k < 3; k++) EXPECT_GT(checked[k], 0) << "light " << k << " shadows part of the wall";

    unsigned char white[4 * 4 * 4];
    memset(white, 255, sizeof white);
    const int texture = Render.AddTexture(4, 4, white, 4, 4, 1);
    // Smoothing 0 makes a lightmapped buffer, whose groups the device's fixed group test filters;
    // smoothing 1 a plain one, filtered by the effect context's callback.
    ExpectFirstLightsPixels(z->WorldBonesVB[wall], drawn->Coo, "tex", texture, lights[0], lo, hi, false);
    z->WorldSmoothing[wall] = 1;  // the drawn copy is turned back: the camera sees its front
    z->CreateVertexBuffer(wall, 1);
    ExpectFirstLightsPixels(z->WorldBonesVB[wall], z->WorldParts[wall]->Coo, "Tex", texture, lights[0], lo, hi, true);
}

// Sizes and side buffers: an object above 32,768 faces gets new buffers as a smaller one does (its
// buffers index 32-bit vertices; the builder's 50,000 faces are no bound); a mirror whose faces
// all lie on or below its plane gets no mirror buffer, one partly above gets its own; without
// reflections none is made; the caster buffer follows the dynamic-lighting switch.
TEST_F(Buffers, SizeLimitMirrorsAndCasters) {
    const int big = AddWorld(*z, Wall(8, 10, 128));  // 32,768 faces
    ASSERT_EQ(z->WorldObjects[big]->nFaces, 32768);
    z->WorldSmoothing[big] = 0;
    z->CreateVertexBuffer(big, 0);
    EXPECT_NE(z->WorldBonesVB[big], nullptr);
    // One face more, and a copy of more faces than the builder holds: each is drawn whole.
    CObject3D* o = z->WorldObjects[big];
    CObject3D* more = new CObject3D;
    more->Init(o->nVertices, o->nFaces + 1);
    for (int i = 0; i < o->nVertices; i++) more->Vertices[i] = o->Vertices[i];
    for (int i = 0; i < o->nFaces; i++) more->Faces[i] = o->Faces[i];
    more->Faces[o->nFaces] = o->Faces[0];
    more->Coo = o->Coo;
    more->SetFaces();
    DeleteSceneMesh(z->WorldObjects[big]);
    z->WorldObjects[big] = more;
    z->CreateVertexBuffer(big, 1);
    z->FinalizeVertexBuffer(big);
    ASSERT_NE(z->WorldParts[big], nullptr);
    EXPECT_NE(z->WorldBonesVB[big], nullptr);
    EXPECT_EQ(z->WorldParts[big]->nFaces, 32769);
    const int huge = AddWorld(*z, Wall(8, 10, 170));  // 57,800 faces
    z->WorldSmoothing[huge] = 0;
    z->CreateVertexBuffer(huge, 1);
    ASSERT_NE(z->WorldParts[huge], nullptr);
    EXPECT_EQ(z->WorldParts[huge]->nFaces, 57800);
    EXPECT_NE(z->WorldBonesVB[huge], nullptr);

    struct Case {
        const char* what;
        float d;          // plane 0 is z = d (0 0 1 -d): faces above have z > d
        int reflections;
        bool mirror;
    } cases[] = {{"wholly below its plane", 10.0f, 1, false},
                 {"wholly above", 9.0f, 1, true},
                 {"reflections off", 9.0f, 0, false}};
    const int m = AddWorld(*z, Wall(2, 10, 2));
    for (const Case& c : cases) {
        z->Reflections = c.reflections;
        CObject3D* w = z->WorldObjects[m];
        w->Status3 = 1;
        w->Rare->Planes[0].a = 0;
        w->Rare->Planes[0].b = 0;
        w->Rare->Planes[0].c = 1;
        w->Rare->Planes[0].d = -c.d;
        w->Rare->nPlanes = 1;
        for (int smoothing : {0, 1}) {
            z->WorldSmoothing[m] = (unsigned char)smoothing;
            z->CreateVertexBuffer(m, 0);
            if (smoothing) z->FinalizeVertexBuffer(m);
            ASSERT_NE(z->WorldBonesVB[m], nullptr) << c.what;
            EXPECT_EQ(z->WorldEdgesVB[m] != z->WorldBonesVB[m], c.mirror) << c.what << " smoothing " << smoothing;
            EXPECT_EQ(z->WorldMirror[m], c.mirror ? 1 : 0) << c.what;
        }
    }
    z->Reflections = 1;
    // Caster buffers: made in the rendered view with dynamic lighting, released without it.
    z->WorldSmoothing[m] = 0;
    z->RenderMode = 1;
    z->DynamicLighting = 1;
    z->CreateVertexBuffer(m, 0);
    z->FinalizeVertexBuffer(m);
    EXPECT_NE(z->WorldDynamicVB[m], nullptr);
    z->DynamicLighting = 0;
    z->FinalizeVertexBuffer(m);
    EXPECT_EQ(z->WorldDynamicVB[m], nullptr);
    z->DynamicLighting = 1;
    z->SetWordObjectDynamicDataRenderStuffs(m, 0);
    EXPECT_NE(z->WorldDynamicVB[m], nullptr);
    z->FreeWordObjectDynamicDataRenderStuffs(m);
    EXPECT_EQ(z->WorldDynamicVB[m], nullptr);
}

// The load's buffer stage in real time: a wall of 8 faces, the first 4 on texture 3, the others
// on texture 5. When slot 5 (or 3) is an animated texture in use on faces of attribute 0, the
// main buffer leaves its faces out (drawn apart); when every face has it there are no main and
// mirror buffers.
TEST_F(Buffers, AnimatedTextureFacesLeftOutAfterLoad) {
    struct Case {
        const char* what;
        int animatedSlot;   // slot of kind 1, -1 none
        bool slotUsed;
        unsigned char attribute;  // of the faces on texture 5
        bool allOnFive;
        int faces;          // in the main buffer, -1 no buffer
    } cases[] = {
        {"no animated texture", -1, true, 0, false, 8},
        {"texture 5 animated", 5, true, 0, false, 4},
        {"texture 3 animated", 3, true, 0, false, 4},
        {"slot not in use", 5, false, 0, false, 8},
        {"faces of attribute 1", 5, true, 1, false, 8},
        {"every face animated", 5, true, 0, true, -1},
    };
    const int m = AddWorld(*z, Wall(2, 10, 2));
    ASSERT_EQ(z->WorldObjects[m]->nFaces, 8);
    z->VideoMode = 1;
    z->WorldSmoothing[m] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObject3D* w = z->WorldObjects[m];
        for (int f = 0; f < w->nFaces; f++) {
            const bool five = c.allOnFive || f >= 4;
            w->Faces[f].nT = (short)(five ? 5 : 3);
            w->Faces[f].ref = five ? c.attribute : 0;
        }
        for (int s : {3, 5}) {
            z->Textures[s].used = s == c.animatedSlot ? c.slotUsed : 1;
            z->Textures[s].kind = s == c.animatedSlot ? 1 : 0;
        }
        DeleteSceneMesh(z->WorldParts[m]);
        z->WorldParts[m] = w->Duplicate2();
        VertexBuffersAfterLoad(*z, SCENE_LOAD_NO_EFFECTS);
        if (c.faces < 0) {
            EXPECT_EQ(z->WorldBonesVB[m], nullptr);
            EXPECT_EQ(z->WorldEdgesVB[m], nullptr);
        } else {
            ASSERT_NE(z->WorldBonesVB[m], nullptr);
            EXPECT_EQ(z->WorldBonesVB[m]->nIndices, 3 * c.faces);
        }
        // The first copy keeps every face.
        EXPECT_EQ(z->WorldParts[m]->nFaces, 8);
    }
    for (int s : {3, 5}) z->Textures[s] = InfoTexture();
}

// Open-edge marks over shapes with and without open edges; every vertex starts tagged, so a
// vertex off the open edges must be cleared. An unwelded box (a vertex per face corner) is closed
// too: faces meeting at the same positions are neighbours.
TEST(TileBorders, EdgesSelectMarksOpenEdgeVertices) {
    using namespace levels;
    auto unwelded = [](CObject3D* o) {
        CObject3D* u = new CObject3D;
        u->Init(3 * o->nFaces, o->nFaces);
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            const int corners[3] = {F.v0, F.v1, F.v2};
            for (int k = 0; k < 3; k++) u->Vertices[3 * f + k] = o->Vertices[corners[k]];
            u->Faces[f] = F;
            u->Faces[f].Init(3 * f, 3 * f + 1, 3 * f + 2);
        }
        u->SetFaces();
        o->Free();
        delete o;
        return u;
    };
    const struct {
        const char* shape;
        CObject3D* object;
        int tagged;
    } cases[] = {
        {"one triangle", Mesh({{vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1)}}, vmake(0, 0, 0), 1), 3},
        {"closed box", Solid(vmake(-1, -1, -1), vmake(1, 1, 1)), 0},
        {"unwelded box", unwelded(Solid(vmake(-1, -1, -1), vmake(1, 1, 1))), 0},
        {"2 x 2 ground", Ground(0, 10, 0, 10, 0, 2, 2), 8},  // all but the centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        for (int v = 0; v < c.object->nVertices; v++) c.object->Vertices[v].tag = 1;
        EdgesSelect(c.object);
        int tagged = 0;
        for (int v = 0; v < c.object->nVertices; v++) {
            EXPECT_TRUE(c.object->Vertices[v].tag == 0 || c.object->Vertices[v].tag == 1);
            tagged += c.object->Vertices[v].tag;
        }
        EXPECT_EQ(tagged, c.tagged);
        c.object->Free();
        delete c.object;
    }
}

// Tile borders: with "QUARTER NORMALS" a vertex of the left border takes the normal of the
// vertex facing it on the right border; without the text nothing changes.
TEST(TileBorders, QuarterNormalsPairOppositeBorders) {
    for (bool text : {false, true}) {
        CObject3D* o = Ground(0, 10, 0, 10, 0, 4, 2);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Norm = vmake(o->Vertices[v].Stok.x, -1, o->Vertices[v].Stok.z);
        if (text) {
            o->KeyNames = static_cast<char*>(malloc(32));
            strcpy(o->KeyNames, "QUARTER NORMALS\n");
        }
        std::vector<CVector> before;
        for (int v = 0; v < o->nVertices; v++) before.push_back(o->Vertices[v].Norm);
        TestAndNormalize(o);
        int changed = 0;
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& n = o->Vertices[v].Norm;
            if (n.x != before[v].x || n.z != before[v].z) changed++;
            EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
        }
        if (!text) EXPECT_EQ(changed, 0);
        else EXPECT_GT(changed, 0);
        o->Free();
        delete o;
    }
}

// A boned world object: the tree restore rebuilds its skinned buffer (WorldBonesVB) with the
// skinning streams; a tree of 192 entries keeps the vertices' own weights, one of 193 binds every
// vertex to matrix 0; with the stencil method it gets an edge buffer, with another method its old
// edge slot stays; an object without faces is left alone.
TEST_F(Buffers, SkinnedBuffersOfBonedObjects) {
    for (int entries : {192, 193}) {
        z->Clean();
        z->RenderDevice = &Render;
        const int w = AddWorld(*z, Solid(vmake(-1, -1, -1), vmake(1, 1, 1)));
        CObject3D* o = z->WorldObjects[w];
        for (int v = 0; v < o->nVertices; v++) {
            o->Vertices[v].Weights[0] = 0.25f;
            o->Vertices[v].Weights[1] = 0.75f;
            o->Vertices[v].Weights[2] = o->Vertices[v].Weights[3] = 0;
            o->Vertices[v].Index[0] = 5;
            o->Vertices[v].Index[1] = 7;
            o->Vertices[v].Index[2] = o->Vertices[v].Index[3] = 0;
        }
        z->WorldTrees[w] = BoneChain(entries);
        z->shadowMethod = 0;
        z->CalculateBonesDrawingVertexBuffer(w);
        CVertexBuffer* vb = z->WorldBonesVB[w];
        ASSERT_NE(vb, nullptr);
        EXPECT_TRUE(vb->Type & VB_SKINNING);
        ASSERT_NE(z->WorldEdgesVB[w], nullptr);
        EXPECT_NE(z->WorldEdgesVB[w], vb);
        EXPECT_GT(z->WorldEdgesVB[w]->SideTriangles, 0);
        ASSERT_NE(vb->Weights, nullptr);
        for (int v = 0; v < vb->nVertices; v++) {
            const float w0 = vb->Weights[4 * v], w1 = vb->Weights[4 * v + 1];
            EXPECT_FLOAT_EQ(w0, entries > BONE_PALETTE_LIMIT ? 1.0f : 0.25f) << entries;
            EXPECT_FLOAT_EQ(w1, entries > BONE_PALETTE_LIMIT ? 0.0f : 0.75f) << entries;
        }
        // Another method: the edge slot keeps what it held.
        CVertexBuffer* edges = z->WorldEdgesVB[w];
        z->shadowMethod = 2;
        z->CalculateBonesDrawingVertexBuffer(w);
        EXPECT_EQ(z->WorldEdgesVB[w], edges);
        EXPECT_NE(z->WorldBonesVB[w], nullptr);
        z->shadowMethod = 0;
    }
    // The tree restore of a script run rebuilds the skinned buffer (one bone, weight 1).
    z->StartTreePropsDuplicates();
    const int w = 0;
    CTree* saved = z->WorldTrees[w];
    z->WorldTrees[w] = BoneChain(3);
    CTree* temporary = z->WorldTrees[w];
    // A mark in the old buffer's weights: the rebuilt one has the restored weights (1, 0, 0, 0).
    z->WorldBonesVB[w]->Weights[0] = 0.5f;
    z->ResetTreePropsDuplicates();
    EXPECT_EQ(z->WorldTrees[w], saved);
    ASSERT_NE(z->WorldBonesVB[w], nullptr);
    ASSERT_NE(z->WorldBonesVB[w]->Weights, nullptr);
    EXPECT_FLOAT_EQ(z->WorldBonesVB[w]->Weights[0], 1.0f);
    DeleteSceneTree(temporary);
    // No faces: nothing happens.
    CObject3D* empty = new CObject3D;
    empty->Init(3, 0);
    const int e = AddWorld(*z, empty);
    z->CalculateBonesDrawingVertexBuffer(e);
    EXPECT_EQ(z->WorldBonesVB[e], nullptr);
}

namespace {

// Four-bone skinning with a 192-matrix palette, drawn white.
const char SKINNED_WHITE[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL BLEND TEX0
[DEFINES]
	MATRIX VIEWPROJ;
	MATRIX PALETTE[192];
	PSCONST white=1.0,1.0,1.0,1.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];
		tmp2 = iWeights.zzzz*iPos*4PALETTE[iWIndices.z] + iWeights.wwww*iPos*4PALETTE[iWIndices.w];
		pos+=tmp2;
		oPos = pos *4 VIEWPROJ;
	[SHADER]
		Out = white;
	[RENDER_STATE]
		ZBuffer True
[END]
)EFFECT";

// The skinned buffer of world object w drawn from the origin along +z with `palette` (192
// entries); the red channel of the picture read back.
std::vector<unsigned char> DrawSkinned(ZOR& z, int w, const CMatrix* palette) {
    std::unique_ptr<CVertexBuffer> effect(new CVertexBuffer);
    effect->BasicEffect();
    const char* error = effect->SetVertexProgram(SKINNED_WHITE);
    EXPECT_EQ(error, nullptr) << (error ? error : "");
    ClearedFrameFromTheOrigin();
    effect->setMatrixViewProj("VIEWPROJ");
    for (int e = 0; e < BONE_PALETTE_LIMIT; e++) effect->setMatrixArrayElement("PALETTE", e, palette[e]);
    Render.SetVertexBuffer(z.WorldBonesVB[w]);
    Render.SetEffect(effect.get());
    Render.DrawVertexBuffer();
    Render.SetEffect(nullptr);
    const std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    std::vector<unsigned char> red(rgba.size() / 4);
    for (size_t i = 0; i < red.size(); i++) red[i] = rgba[4 * i] > 128;
    return red;
}

// Pixels of a that differ from b with no pixel of b's value within one pixel: what rounding of
// the vertex positions cannot explain.
int Unexplained(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    const int W = GLTest::WIDTH, H = GLTest::HEIGHT;
    int bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char v = a[(size_t)(y * W + x)];
            if (v == b[(size_t)(y * W + x)]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; dy++)
                for (int dx = -1; dx <= 1 && !near; dx++) {
                    const int X = x + dx, Y = y + dy;
                    near = X >= 0 && Y >= 0 && X < W && Y < H && b[(size_t)(Y * W + X)] == v;
                }
            if (!near) bad++;
        }
    return bad;
}

}  // namespace

// A boned wall of 8 x 8 cells whose vertices take four bones each from all over a 192-entry
// palette (up to entry 191), every entry its own turn and shift: the skinned buffer drawn by the
// palette effect covers the same pixels as the pose skinned here on the processor, drawn from a
// buffer whose vertices all follow entry 0 = identity.
TEST_F(Buffers, A192EntryPaletteDrawsLikeThePoseSkinnedOnTheProcessor) {
    const int w = AddWorld(*z, Wall(5, 10, 8));
    CObject3D* o = z->WorldObjects[w];
    const int weights[3][4] = {{4, 3, 2, 1}, {7, 3, 0, 0}, {10, 0, 0, 0}};
    for (int v = 0; v < o->nVertices; v++) {
        const int* wt = weights[v % 3];
        for (int k = 0; k < 4; k++) {
            o->Vertices[v].Weights[k] = wt[k] / 10.0f;
            o->Vertices[v].Index[k] = (unsigned short)((v * 37 + k * 61 + 191) % BONE_PALETTE_LIMIT);
        }
    }
    o->Vertices[0].Index[0] = BONE_PALETTE_LIMIT - 1;
    z->WorldTrees[w] = BoneChain(BONE_PALETTE_LIMIT);
    CMatrix* palette = z->WorldTrees[w]->Palette;
    for (int e = 0; e < BONE_PALETTE_LIMIT; e++) {
        CMatrix turn, shift;
        turn.Id();
        shift.Id();
        turn.Rotation(0, 0, 0.004f * (float)e - 0.3f);
        shift.Translation(0.01f * (float)(e % 17) - 0.08f, 0.012f * (float)(e % 13) - 0.07f, 10.0f);
        palette[e] = turn * shift;
    }
    z->shadowMethod = 2;
    z->CalculateBonesDrawingVertexBuffer(w);
    ASSERT_NE(z->WorldBonesVB[w], nullptr);
    const std::vector<unsigned char> skinned = DrawSkinned(*z, w, palette);

    // The pose on the processor, into a copy bound wholly to entry 0.
    CObject3D* pose = o->Duplicate2();
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& s = o->Vertices[v];
        CVector p = vmake(0, 0, 0);
        for (int k = 0; k < 4; k++) p = vadd(p, vscale(vmulPoint(s.Stok, palette[s.Index[k]]), s.Weights[k]));
        pose->Vertices[v].Stok = p;
        for (int k = 0; k < 4; k++) {
            pose->Vertices[v].Weights[k] = k == 0 ? 1.0f : 0.0f;
            pose->Vertices[v].Index[k] = 0;
        }
    }
    std::vector<CMatrix> identity((size_t)BONE_PALETTE_LIMIT);
    for (CMatrix& m : identity) m.Id();
    z->CalculateBonesDrawingVertexBuffer(w, pose);
    ASSERT_NE(z->WorldBonesVB[w], nullptr);
    const std::vector<unsigned char> processor = DrawSkinned(*z, w, identity.data());
    // The rest pose (every entry the same shift), to be sure the palette moved the picture.
    z->CalculateBonesDrawingVertexBuffer(w);
    for (CMatrix& m : identity) {
        m.Id();
        m.Translation(0, 0, 10);
    }
    const std::vector<unsigned char> rest = DrawSkinned(*z, w, identity.data());
    pose->Free();
    delete pose;

    int covered = 0, moved = 0;
    for (size_t i = 0; i < skinned.size(); i++) {
        covered += skinned[i];
        moved += skinned[i] != rest[i];
    }
    EXPECT_GT(covered, 5000);
    EXPECT_GT(moved, 1000);
    EXPECT_EQ(Unexplained(skinned, processor), 0);
    EXPECT_EQ(Unexplained(processor, skinned), 0);
}

// Welded world objects keep their creases: every face corner of the drawn copy has a normal within
// 60 degrees of its face's (the corners of a box, a slab and a CAD part's sharp edges take their
// own faces' normals; averaged with the sides and the bottom, a closed slab's top went unlit),
// and a smooth mesh keeps shared, averaged normals.
TEST_F(Buffers, WeldedObjectsKeepTheirCreases) {
    struct Case {
        const char* name;
        CObject3D* o;
        bool flat;    // every corner's normal is its face's
        bool smooth;  // most corners' normals differ from their faces' (shared and averaged)
    };
    auto primitive = [](int kind) {
        CObject3D* o = new CObject3D;
        if (kind == 0) o->Cube(2, 2, 2);
        else if (kind == 1) o->Cube(20, 0.2f, 20);
        else o->Sphere(2, 16);
        o->Coo = vmake(0, 0, 5);
        o->Status = 1;
        return o;
    };
    std::vector<Case> cases = {{"cube", primitive(0), true, false},
                               {"slab", primitive(1), true, false},
                               {"sphere", primitive(2), false, true}};
    CObject3D* fandisk = cgalmesh::Load("fandisk");
    ASSERT_NE(fandisk, nullptr);
    fandisk->Coo = vmake(0, 0, 5);
    fandisk->Status = 1;
    cases.push_back({"fandisk", fandisk, false, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = AddWorld(*z, c.o);
        z->WorldSmoothing[n] = 2;
        c.o->Calculate();
        z->CreateVertexBuffer(n, 1);
        CObject3D* d = z->WorldParts[n];
        ASSERT_NE(d, nullptr);
        ASSERT_NE(z->WorldBonesVB[n], nullptr);
        int wide = 0, own = 0, corners = 0;
        for (int f = 0; f < d->nFaces; f++) {
            const CFace& F = d->Faces[f];
            CVector fn = vcross(vsub(d->Vertices[F.v2].Stok, d->Vertices[F.v0].Stok), vsub(d->Vertices[F.v1].Stok, d->Vertices[F.v0].Stok));
            if (vdot(fn, fn) < 1e-12f) continue;
            fn.Normalise();
            for (int v : {F.v0, F.v1, F.v2}) {
                CVector vn = d->Vertices[v].Norm;
                vn.Normalise();
                const float cosine = std::fabs(vdot(vn, fn));
                corners++;
                wide += cosine < 0.5f - 1e-3f;
                own += cosine > 1 - 1e-4f;
            }
        }
        EXPECT_EQ(wide, 0) << "of " << corners << " corners";
        if (c.flat) {
            EXPECT_EQ(own, corners);
        }
        if (c.smooth) {
            EXPECT_LT(own, corners / 10);
        }
    }
}

namespace {

// The triangles of world objects first to end - 1 of z in world positions.
std::vector<CVector> Soup(ZOR& z, int first, int end) {
    std::vector<CVector> soup;
    for (int i = first; i < end; i++) {
        CObject3D* o = z.WorldObjects[i];
        for (int f = 0; f < o->nFaces; f++)
            for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2}) soup.push_back(o->Vertices[v].Calc);
    }
    return soup;
}

// The segment from p to the light crosses one of the soup's triangles strictly between its ends.
bool Blocked(const std::vector<CVector>& soup, CVector p, CVector light) {
    for (size_t k = 0; k < soup.size(); k += 3) {
        const CVector d = vsub(light, p), e1 = vsub(soup[k + 1], soup[k]), e2 = vsub(soup[k + 2], soup[k]);
        const CVector q = vcross(d, e2);
        const float det = vdot(e1, q);
        if (std::fabs(det) < 1e-9f) continue;
        const CVector t = vsub(p, soup[k]);
        const float u = vdot(t, q) / det;
        const CVector r = vcross(t, e1);
        const float v = vdot(d, r) / det, s = vdot(e2, r) / det;
        if (u >= 0 && v >= 0 && u + v <= 1 && s > 1e-4f && s < 1 - 1e-4f) return true;
    }
    return false;
}

// A drawn copy against the rays to the light: its faces with an area whose bit 1 differs from
// whether the ray from their centre reaches the light (facing it, crossing no triangle of the
// soup; the cut leaves a few faces without area, which show nothing), its area, the area carrying
// the bit and the area the rays light.
struct RayCheck {
    int wrong = 0;
    double area = 0, lit = 0, expected = 0;
    bool finite = true;
};
RayCheck CheckRays(CObject3D* drawn, CVector light, const std::vector<CVector>& soup) {
    RayCheck r;
    drawn->Calculate();
    for (int f = 0; f < drawn->nFaces; f++) {
        const CFace& F = drawn->Faces[f];
        const CVector p0 = drawn->Vertices[F.v0].Calc, p1 = drawn->Vertices[F.v1].Calc, p2 = drawn->Vertices[F.v2].Calc;
        for (const CVector& p : {p0, p1, p2}) r.finite = r.finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        const CVector c = vscale(vadd(vadd(p0, p1), p2), 1.0f / 3);
        const CVector n = vcross(vsub(p2, p0), vsub(p1, p0));
        const double area = 0.5 * std::sqrt(vdot(n, n));
        const bool lit = vdot(n, vsub(light, c)) > 0 && !Blocked(soup, c, light);
        r.wrong += (F.tag & 1) != (lit ? 1 : 0) && area > 1e-5;
        r.area += area;
        r.lit += (F.tag & 1) ? area : 0;
        r.expected += lit ? area : 0;
    }
    return r;
}

}  // namespace

// Two rooms joined along one wall plane, with and without a doorway in it, under a light in the
// first: every face baked into either room carries the light's bit exactly when the segment from
// its centre to the light meets neither room (the second room's back of the wall, on the first
// room's lit wall's own plane, shadowed that wall whole; and with the doorway the second room's
// walls kept only the first tree's shadow, the re-triangulation after the next being refused).
TEST_F(Buffers, RoomsSharingAWallBakeTheRayCastsLight) {
    const CVector light = vmake(4, 4, 6);
    for (int door = 0; door < 2; door++) {
        SCOPED_TRACE(door ? "doorway" : "closed");
        z->Clean();
        std::vector<Opening> a, b;
        if (door) {
            a.push_back({0, 1, 3, 10, 4, 6});
            b.push_back({0, -1, 3, 10, 4, 6});
        }
        const int first = AddWorld(*z, Room(vmake(0, 0, 0), vmake(10, 10, 10), a));
        AddWorld(*z, Room(vmake(10, 0, 0), vmake(20, 10, 10), b));
        Light(0, light);
        Prepare(*z);
        z->Boxes(-1);
        z->CalculeBSPLight(0);
        const std::vector<CVector> soup = Soup(*z, first, first + 2);
        for (int i = first; i < first + 2; i++) {
            SCOPED_TRACE(i);
            z->WorldSmoothing[i] = 0;
            z->CreateVertexBuffer(i, 1);
            CObject3D* drawn = z->WorldParts[i];
            ASSERT_NE(drawn, nullptr);
            const RayCheck r = CheckRays(drawn, light, soup);
            EXPECT_EQ(r.wrong, 0);
            EXPECT_NEAR(r.lit, r.expected, 1e-3);
            // The first room is lit whole: five walls and its side of the shared one.
            if (i == first) {
                EXPECT_NEAR(r.lit, door ? 600 - 14 : 600, 1e-2);
            }
        }
    }
}

// A room holding many boxes, under a light below them: its lit copy is cut into cells baked
// apart, and the drawn copy still covers its walls exactly once, each face carrying the light's
// bit exactly when the ray from its centre reaches the light.
TEST_F(Buffers, ARoomHoldingManyBoxesIsBakedInCellsAsTheRaysCastLight) {
    const CVector light = vmake(20.5f, 2.5f, 10.5f);
    z->BoxParameter = 100;
    const int room = AddWorld(*z, Room(vmake(0, 0, 0), vmake(40, 10, 20)));
    for (int b = 0; b < 24; b++) {
        const CVector lo = vmake(1.0f + 5.0f * (b % 8), 6.0f, 1.5f + 6.5f * (b / 8));
        AddWorld(*z, Solid(lo, vadd(lo, vmake(2, 3, 2))));
    }
    Light(0, light);
    Prepare(*z);
    z->Boxes(-1);
    z->CalculeBSPLight(0);
    const std::vector<CVector> soup = Soup(*z, 0, z->NbWorldObjects);
    z->WorldSmoothing[room] = 0;
    z->CreateVertexBuffer(room, 1);
    CObject3D* drawn = z->WorldParts[room];
    ASSERT_NE(drawn, nullptr);
    const RayCheck r = CheckRays(drawn, light, soup);
    EXPECT_TRUE(r.finite);
    EXPECT_NEAR(r.area, 2 * (40 * 10 + 40 * 20 + 10 * 20), 1e-2);
    EXPECT_EQ(r.wrong, 0);
    EXPECT_NEAR(r.lit, r.expected, 1e-2);
    EXPECT_GT(r.expected, 0);
    EXPECT_LT(r.expected, r.area);
}

// Meshes of other programs (libcgal-demo) with small boxes standing around and inside them, cut
// into cells: without a light the drawn copy is the cut faces regrouped, covering the mesh's
// surface exactly, in more faces, every position a number.
TEST_F(Buffers, MeshesCutIntoCellsKeepTheirSurface) {
    auto area = [](CObject3D* o, bool world) {
        double a = 0;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            auto p = [&](int v) { return world ? o->Vertices[v].Calc : o->Vertices[v].Stok; };
            const CVector n = vcross(vsub(p(F.v2), p(F.v0)), vsub(p(F.v1), p(F.v0)));
            a += 0.5 * std::sqrt(vdot(n, n));
        }
        return a;
    };
    for (const char* name : {"anchor", "cactus", "fandisk"}) {
        SCOPED_TRACE(name);
        z->Clean();
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        CVector lo = o->Vertices[0].Stok, hi = lo;
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        o->Coo = vmake(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        o->Status = 1;
        const int n = AddWorld(*z, o);
        for (int b = 0; b < 20; b++) {
            const float u = (b % 5 + 0.5f) / 5, v = (b / 5 + 0.5f) / 4;
            const CVector at = vmake(lo.x + u * (hi.x - lo.x), 0.5f * (lo.y + hi.y), lo.z + v * (hi.z - lo.z));
            const CVector half = vscale(vsub(hi, lo), 0.02f);
            AddWorld(*z, Solid(vsub(at, half), vadd(at, half)));
        }
        Prepare(*z);
        z->Boxes(-1);
        const double before = area(o, false);
        z->WorldSmoothing[n] = 0;
        z->CreateVertexBuffer(n, 1);
        CObject3D* drawn = z->WorldParts[n];
        ASSERT_NE(drawn, nullptr);
        EXPECT_GT(drawn->nFaces, o->nFaces);
        EXPECT_NEAR(area(drawn, false), before, 1e-4 * before);
        bool finite = true;
        for (int i = 0; i < drawn->nVertices; i++) {
            const CVector& p = drawn->Vertices[i].Stok;
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        }
        EXPECT_TRUE(finite);
    }
}

// A load into a scene set up for real time (render mode 1) frees for play at its end, unless its
// options keep the resources: the texture's compressed copy and, with the pixels' retention mode
// 0, its pixels.
TEST_F(Buffers, ALoadForPlayFreesWhatEditingKeeps) {
    const std::string seed = std::string(KESTOMAR_SOURCE_DIR) + "/scene/tests/fuzz/seeds/textures_png.zor";
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "freed");
        z->Clean();
        z->VideoMode = 1;
        ASSERT_NO_FATAL_FAILURE(z->Load(seed.c_str(), SCENE_LOAD_NO_EFFECTS | (keep ? SCENE_LOAD_KEEP_RESOURCES : 0u)));
        int used = 0;
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            const InfoTexture& t = z->Textures[s];
            if (!t.used) continue;
            used++;
            EXPECT_EQ(z->RawRetention, 0);
            EXPECT_EQ(t.png != nullptr, keep) << s;
            EXPECT_EQ(t.pixels != nullptr, keep) << s;
        }
        EXPECT_GT(used, 0);
    }
    z->VideoMode = -1;
}
