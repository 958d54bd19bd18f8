// Stencil shadow volumes of objects: a box's volume over a wall marks the stencil exactly inside
// the analytic shadow (with and without the caps of the cone test), the cone test itself, the
// edge buffers' sharing and release, the weighted volume without its effect, and the switch of
// shadow method with a secondary scene.
#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/secondary.h"
#include "scene/tests/bonechain.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/tests/shadowwall.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace levels;
using namespace shadowwall;

namespace {

struct Volumes : SceneOnDevice {
    // The box [-1, 1] x [-1, 1] x [4, 6] as an added object with its buffers.
    int Box() {
        CObject3D* o = new CObject3D;
        o->Cube(2, 2, 2);
        o->Coo = vmake(0, 0, 5);
        const int n = AddAdded(*z, o);
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
        z->CreateVertexBufferAdded(n);
        return n;
    }
};

}  // namespace

TEST_F(Volumes, ABoxMarksItsShadowWithAndWithoutCaps) {
    ASSERT_EQ(Render.StencilAvailable, 1);
    const int n = Box();
    ASSERT_NE(z->AddedEdgesVB[n], nullptr);
    z->ShadowVolumeLength = 60.0f;
    CMatrix world;
    world.Id();
    world.Translation(0, 0, 5);
    Wall();
    DrawBox(z->AddedObjects[n]);
    z->DrawAddedShadowVolume(n, 0, world);
    Render.SetParams(9, 20);
    ExpectShadowMarks();
    // The camera (origin) outside the cone behind the box: side quads only, same marks, and the
    // full index count back afterwards.
    CVertexBuffer* vb = z->AddedEdgesVB[n];
    z->SceneCamera = vmake(0, 0, 0);
    z->ConeCapTest = 1;
    Wall();
    DrawBox(z->AddedObjects[n]);
    z->DrawAddedShadowVolumeConic(n, 0, z->AddedObjects[n], world, z.get());
    Render.SetParams(9, 20);
    ExpectShadowMarks();
    EXPECT_EQ(vb->nIndicesActif, vb->nIndices);
    // A non-caster draws nothing.
    const int draws = Render.Counters[3];
    z->AddedEdgeEffect[n] = nullptr;
    z->DrawAddedShadowVolume(n, -1, world);
    EXPECT_EQ(Render.Counters[3], draws);
    // The weighted volume needs an effect taking "Len" and "PALETTE": the plain buffer draws none.
    CMatrix palette[6];
    for (CMatrix& m : palette) m.Id();
    z->DrawAddedWeightedShadowVolume(n, vmake(0, 0, 5), palette, 0, 10.0f);
    EXPECT_EQ(Render.Counters[3], draws);
}

// The morphing box: its two keys are the box moved 1.5 left and 1.5 right, drawn half-way
// between them (streams 0 and 1, interpolant 0.5) through the morph volume effect.
TEST_F(Volumes, AMorphingBoxMarksTheShadowOfItsBlend) {
    ASSERT_EQ(Render.StencilAvailable, 1);
    z->shaders_init();
    CObject3D* o = new CObject3D;
    o->Cube(2, 2, 2);
    o->Coo = vmake(0, 0, 5);
    o->nKeys = 2;
    for (int k = 0; k < 2; k++) {
        o->Keys[k] = new float[(size_t)(6 * o->nVertices)];
        for (int v = 0; v < o->nVertices; v++) {
            const CVertex& x = o->Vertices[v];
            const float r[6] = {x.Stok.x + (k == 0 ? -1.5f : 1.5f), x.Stok.y, x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z};
            std::copy(r, r + 6, o->Keys[k] + 6 * v);
        }
    }
    const int n = AddAdded(*z, o);
    o->Radius = o->CalculateRadius();
    o->BoundingRadius = o->CalculateOptimalRadius();
    z->CreateVertexBufferAdded(n);
    CVertexBuffer* vb = z->AddedEdgesVB[n];
    ASSERT_NE(vb, nullptr);
    vb->Morph1 = 0;
    vb->Morph2 = 1;
    vb->Interpolant = 0.5f;
    CMatrix world;
    world.Id();
    world.Translation(0, 0, 5);
    Wall();
    DrawBox(o);
    Render.LoadWorldMatrix(world);
    z->DrawObjMorphShadowVolume(vb, o, vmake(0, 0, 5), LIGHT, 60.0f);
    Render.SetParams(9, 20);
    ExpectShadowMarks();
    z->shaders_kill();
}

// A boned world box (local corners at +-1) whose vertices follow palette entries 131, 161 and
// 191 of a 192-entry tree, each of them the shift to z = 5 (every other entry is far to the
// side): its tree volume marks the box's shadow.
TEST_F(Volumes, ABonedBoxMarksItsShadowThroughItsPalette) {
    ASSERT_EQ(Render.StencilAvailable, 1);
    z->shaders_init();
    const int w = AddWorld(*z, Solid(vmake(-1, -1, -1), vmake(1, 1, 1)));
    CObject3D* o = z->WorldObjects[w];
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Weights[0] = 1;
        o->Vertices[v].Weights[1] = o->Vertices[v].Weights[2] = o->Vertices[v].Weights[3] = 0;
        for (int k = 0; k < 4; k++) o->Vertices[v].Index[k] = (unsigned short)(k == 0 ? 191 - 30 * (v % 3) : 0);
    }
    CTree* tree = BoneChain(BONE_PALETTE_LIMIT);
    for (int e = 0; e < BONE_PALETTE_LIMIT; e++) {
        const bool used = e == 131 || e == 161 || e == 191;
        tree->Palette[e].Translation(used ? 0.0f : 40.0f, 0, 5);
    }
    z->WorldTrees[w] = tree;
    z->shadowMethod = 0;
    z->CalculateBonesDrawingVertexBuffer(w);
    ASSERT_NE(z->WorldEdgesVB[w], nullptr);
    Wall();
    CObject3D* drawn = o->Duplicate2();
    drawn->Coo = vmake(0, 0, 5);
    DrawBox(drawn);
    drawn->Free();
    delete drawn;
    Render.LoadWorldMatrixId();
    z->DrawObjTreeShadowVolume(w, vmake(0, 0, 5), LIGHT, 60.0f);
    Render.SetParams(9, 20);
    ExpectShadowMarks();
    z->shaders_kill();
}

// The stencil volume of an added box skinned by six matrices: every vertex follows entry 5, the
// shift to z = 5 (the others are far to the side). The light stands in front of the near plane,
// on the box's side of it, where the volume is drawn.
const char WEIGHTED_VOLUME[] = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL BLEND TEX0
[DEFINES]
	CONST zero;
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	MATRIX VIEW;
	MATRIX PROJNEARPLANE;
	MATRIX PALETTE[6];
	VECTOR Light;
	VECTOR Len;
	VECTOR ZNear;
	VECTOR VSParams;
	PSVECTOR PSParams;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		pos = iPos *4 PALETTE[iWIndices.x];
		N = iNorm *3 PALETTE[iWIndices.x];
		u = pos - Light;
		u = normalize(u);
		s = zero;
		s.x = u | N;
		s.x = slt( s.x , zero.x );
		s = s.xxxx * Len.xxxx;
		s = s * iTexture0.xxxx;
		pos = pos + s * u;
		v = pos *4 VIEW;
		if (v.z>ZNear.x) { p = pos; } else { p = pos *4 PROJNEARPLANE; }
		oPos = p *4 VIEWPROJ;
	[RENDER_STATE]
		ShadeMode Flat
		ZBuffer True
		ZBufferWrite False
		RenderTarget TwoSided
		TextureCoordinate[0] TexCoo0
[END]
)EFFECT";

TEST_F(Volumes, ASkinnedAddedBoxMarksItsShadow) {
    ASSERT_EQ(Render.StencilAvailable, 1);
    const CVector light{-3.0f, -2.0f, 1.0f};
    const int n = Box();
    CObject3D* o = z->AddedObjects[n];
    for (int v = 0; v < o->nVertices; v++)
        for (int k = 0; k < 4; k++) {
            o->Vertices[v].Weights[k] = k == 0 ? 1.0f : 0.0f;
            o->Vertices[v].Index[k] = (unsigned short)(k == 0 ? 5 : 0);
        }
    ReleaseSceneBuffer(z->AddedEdgesVB[n]);
    z->AddedEdgesVB[n] = z->NewEdgeBuffer(o, VB_EDGES_BONES, true, nullptr);
    CVertexBuffer* vb = z->AddedEdgesVB[n];
    const char* error = vb->SetVertexProgram(WEIGHTED_VOLUME);
    ASSERT_EQ(error, nullptr) << error;
    CMatrix palette[6];
    for (int e = 0; e < 6; e++) {
        palette[e].Id();
        palette[e].Translation(e == 5 ? 0.0f : 40.0f, 0, 5);
    }
    Wall(light);
    DrawBox(o);
    z->DrawAddedWeightedShadowVolume(n, vmake(0, 0, 5), palette, 0, 60.0f);
    Render.SetParams(9, 20);
    ExpectShadowMarks(light);
}

TEST(Cone, ConicAnswersByDistanceAndCone) {
    struct Case {
        CVector c;
        float r;
        bool inside;
    } cases[] = {
        {{0, 0, -1}, 1, false},    // behind the apex
        {{0, 0, 5}, 1, false},     // in the cone but short of the object's sphere end
        {{0, 0, 9.5f}, 1, true},   // in the cone, the sphere reaches past |d|
        {{0, 0, 20}, 1, true},     // far beyond, in the cone
        {{5, 0, 20}, 1, true},     // outside the cone but beyond |d|
        {{5, 0, 5}, 1, false},     // outside, short
    };
    for (const Case& c : cases) {
        CVector a{0, 0, 0}, d{0, 0, 10}, p = c.c;
        EXPECT_EQ(Conic(a, d, p, c.r), c.inside) << c.c.x << " " << c.c.z;
        EXPECT_FLOAT_EQ(d.z, c.c.z);  // d becomes the projection of c - a on its axis
    }
    CVector a{0, 0, 0}, d{0, 0, 0}, p{1, 1, 1};
    EXPECT_FALSE(Conic(a, d, p, 1));  // no axis
}

TEST_F(Volumes, EdgeBuffersAreSharedByCopiesAndReleasedOnce) {
    const int a = Box(), b = Box();
    z->AddedObjects[b]->ImpostorIndex = a;
    ReleaseSceneBuffer(z->AddedEdgesVB[b]);
    ReleaseSceneBuffer(z->AddedVB[b]);
    // Building over a slot that holds a buffer releases it first (LeakSanitizer would tell).
    z->InitEdgesVertexBuffers(z.get());
    ASSERT_NE(z->AddedEdgesVB[a], nullptr);
    EXPECT_EQ(z->AddedEdgesVB[b], z->AddedEdgesVB[a]);
    EXPECT_EQ(z->AddedVB[b], z->AddedVB[a]);
    ZOR::FreeEdgesVertexBuffers(z.get());
    EXPECT_EQ(z->AddedEdgesVB[a], nullptr);
    EXPECT_EQ(z->AddedEdgesVB[b], nullptr);
    z->AddedVB[b] = nullptr;  // the copy only held its source's
    // With shadows off nothing is built.
    z->ShadowsOn = 0;
    z->InitEdgesVertexBuffers(z.get());
    EXPECT_EQ(z->AddedEdgesVB[a], nullptr);
}

// 0 -> 2 -> 0 with a secondary scene: the edge buffers go and come back in both scenes, the
// secondary scene follows the method and holds the main scene's effects.
TEST_F(Volumes, SwitchingTheMethodBuildsAndFreesEdgeBuffers) {
    std::unique_ptr<ZOR> second{new ZOR};
    second->RenderDevice = &Render;
    second->IsSecondaryScene = 1;
    SecondaryScene record;
    record.Scene = second.get();
    z->registerSecondaryScene(&record);
    const int a = Box();
    const int s = AddAdded(*second, Solid(vmake(-1, -1, 4), vmake(1, 1, 6), 1));
    second->CreateVertexBufferAdded(s);
    z->shaders_init();
    ASSERT_NE(z->AddedEdgesVB[a], nullptr);
    ASSERT_NE(second->AddedEdgesVB[s], nullptr);
    z->UpdateVertexBufferInChangeOfShadowsMethod(2);
    EXPECT_EQ(z->shadowMethod, 2);
    EXPECT_EQ(second->shadowMethod, 2);
    EXPECT_EQ(z->AddedEdgesVB[a], nullptr);
    EXPECT_EQ(second->AddedEdgesVB[s], nullptr);
    EXPECT_EQ(second->EffectSlots[effect_BUMP], z->EffectSlots[effect_BUMP]);
    z->UpdateVertexBufferInChangeOfShadowsMethod(0);
    EXPECT_EQ(second->shadowMethodDynamic, 0);
    EXPECT_NE(z->AddedEdgesVB[a], nullptr);
    EXPECT_NE(second->AddedEdgesVB[s], nullptr);
    // The same method again: nothing rebuilt.
    CVertexBuffer* kept = z->AddedEdgesVB[a];
    z->UpdateVertexBufferInChangeOfShadowsMethod(0);
    EXPECT_EQ(z->AddedEdgesVB[a], kept);
    // The interior switch compiles for its method but leaves the main one.
    z->UpdateVertexBufferInChangeOfShadowsMethodInterior(1);
    EXPECT_EQ(z->shadowMethod, 0);
    EXPECT_EQ(z->shadowMethodInterior, 1);
    z->deleteSecondaryScene(&record);
    record.Scene = nullptr;
    second->Clean();
    second->RenderDevice = nullptr;
    z->shaders_kill();
}
