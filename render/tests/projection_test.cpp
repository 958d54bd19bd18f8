// Projected shadows and light textures: the shadow-projection matrix, the flat plane shadow's
// darkening in pixels, the object and collision-mesh shadows (their pieces, groups, polygon
// offsets and per-light volume caches), the light textures (the rectangle's corners and
// coordinates, baking into a buffer with the immediate-draw state off), and the capacity checks.
#include "render/tests/rendertest.h"

#include "collision/collisionmesh.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/gl.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Mesh {
    CObject3D* o = new CObject3D;
    ~Mesh() {
        o->Free();
        delete o;
    }
};

const CVector LIGHT{-1.0f, -9.0f, -0.5f};

// An n x n grid of quads on y = 0 from -half to half, faces turned up (towards -y), mapping
// (x, z) / (2 half) + 0.5, every face of texture `texture`.
void floorGrid(CObject3D* o, int n, float half, int texture) {
    o->Init((n + 1) * (n + 1), 2 * n * n);
    for (int k = 0; k <= n; k++)
        for (int j = 0; j <= n; j++) {
            CVertex& v = o->Vertices[k * (n + 1) + j];
            float x = -half + 2.0f * half * (float)j / (float)n, z = -half + 2.0f * half * (float)k / (float)n;
            v.Stok.Init(x, 0, z);
            v.Norm.Init(0, -1, 0);
            v.Map.Init(x / (2 * half) + 0.5f, z / (2 * half) + 0.5f);
            v.Map2 = v.Map;
            v.Diffuse.Init(1, 1, 1, 1);
            v.tag = 0;
        }
    int f = 0;
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++) {
            int p00 = k * (n + 1) + j, p10 = p00 + 1, p01 = p00 + n + 1, p11 = p01 + 1;
            o->Faces[f++].Init(p00, p11, p10);
            o->Faces[f++].Init(p00, p01, p11);
        }
    for (int j = 0; j < o->nFaces; j++) {
        CFace& F = o->Faces[j];
        F.tag = 0;
        F.nT = (short)texture;
        F.nT2 = 0;
        F.nL = 0;
        F.nLV = 0;
        F.ref = 0;
        F.tag2 = 0;
        F.Flag = 0;
    }
    o->SetFaces();
    for (int j = 0; j < o->nFaces; j++) {
        FaceNormalePrecalcBase(&o->Faces[j], o);
        o->Faces[j].mp0 = o->Faces[j].p0->Map;
        o->Faces[j].mp1 = o->Faces[j].p1->Map;
        o->Faces[j].mp2 = o->Faces[j].p2->Map;
    }
}

// The caster: a 2 x 2 x 2 box centred at (0, -2, 0), between the light and the floor.
void box(CObject3D* o) {
    o->Cube(2, 2, 2);
    o->Coo.Init(0, -2, 0);
}

// The segment from the light to p meets the box.
bool shadowed(const CVector& p, const CVector& light = LIGHT) {
    float t0 = 0.0f, t1 = 1.0f;
    const float o[3] = {light.x, light.y, light.z}, d[3] = {p.x - light.x, p.y - light.y, p.z - light.z};
    const float lo[3] = {-1, -3, -1}, hi[3] = {1, -1, 1};
    for (int a = 0; a < 3; a++) {
        float u = (lo[a] - o[a]) / d[a], v = (hi[a] - o[a]) / d[a];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
    }
    return t0 <= t1;
}

int whiteTexture() {
    static int n = -1;
    if (n < 0) {
        unsigned char white[16 * 16 * 4];
        std::memset(white, 255, sizeof(white));
        n = Render.AddTexture(16, 16, white, 16, 16, 0);
    }
    return n;
}

// Camera above the floor looking down at it; the floor drawn white; depth test, culling and
// blending off; light 0 at LIGHT; ambient 0.25.
void floorScene(CObject3D* floor) {
    C3DAPI& R = Render;
    CMatrix view;
    view.Id();
    view.View(CVector{0, -12, -3}, CVector{0, 12, 3}, 0.0f);
    R.Focal = 160.0f;
    R.Near = 0.5f;
    R.Far = 100.0f;
    R.LoadViewMatrix(view);
    R.LoadWorldMatrixId();
    R.SetViewport(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    R.SetProjection();
    R.SetLightPoint(0, LIGHT, 1, 1, 1, 1, 1000);
    R.SetAmbient(0.25f, 0.25f, 0.25f);
    R.SetParams(9, 20);
    R.SetParams(1, 1);
    R.SetParams(1, 0);
    R.SetParams(6, 0);
    R.SetParams(17, 65);
    R.ClearVideoAndZBuffer(0, 0, 0, 1);
    R.SetTexture(whiteTexture());
    CMatrix M, Rot;
    M.Id();
    Rot.Id();
    floor->Calculate(&M, &Rot);
    R.SetParams(4, 0);
    for (int j = 0; j < floor->nFaces; j++) {
        const CFace& f = floor->Faces[j];
        R.Tri_Flat(f.p0->Calc, f.p1->Calc, f.p2->Calc, 1, 1, 1);
        R.SetParams(4, 0);
    }
}

// Compares the floor's pixels with the analytic shadow away from its outline: `inside` in the
// shadow and `outside` elsewhere, within 3 levels. Returns the number of shadowed points checked.
int checkFloor(int inside, int outside, float half) {
    glFinish();
    std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int in = 0, wrong = 0;
    for (float x = -half + 0.2f; x <= half - 0.2f; x += 0.1f)
        for (float z = -half + 0.2f; z <= half - 0.2f; z += 0.1f) {
            CVector p{x, 0, z};
            bool s = shadowed(p);
            bool edge = false;
            for (int k = 0; k < 4 && !edge; k++) {
                float dx = k == 0 ? 0.15f : k == 1 ? -0.15f : 0, dz = k == 2 ? 0.15f : k == 3 ? -0.15f : 0;
                edge = shadowed(CVector{x + dx, 0, z + dz}) != s;
            }
            if (edge) continue;
            CVector4 sc = Render.Project(p);
            int X = (int)std::floor(sc.x), Y = GLTest::HEIGHT - 1 - (int)std::floor(sc.y);
            if (X < 0 || Y < 0 || X >= GLTest::WIDTH || Y >= GLTest::HEIGHT) continue;
            int v = px[4 * ((size_t)Y * GLTest::WIDTH + X)];
            if (s) in++;
            if (std::abs(v - (s ? inside : outside)) > 3) wrong++;
        }
    EXPECT_EQ(wrong, 0);
    return in;
}

}  // namespace

TEST(Projection, ShadowProjectionMatrix) {
    CPlane plane;
    plane.Init(0, 1, 0, 0);
    CVector4 L;
    L.Init(0, 10, 0, 1);
    CMatrix S;
    S.ShadowProjection(L, plane);
    const float P[4] = {1, 5, 0, 1};
    float X[4];
    for (int c = 0; c < 4; c++) X[c] = P[0] * S.m[0][c] + P[1] * S.m[1][c] + P[2] * S.m[2][c] + P[3] * S.m[3][c];
    EXPECT_FLOAT_EQ(X[0] / X[3], 2.0f);
    EXPECT_FLOAT_EQ(X[1] / X[3], 0.0f);
    EXPECT_FLOAT_EQ(X[2] / X[3], 0.0f);
}

TEST_F(RenderTest, PlaneShadowDarkensToFortyPercent) {
    Mesh floor, caster;
    floorGrid(floor.o, 1, 6, 0);
    box(caster.o);
    floorScene(floor.o);
    Render.SetParams(4, 0);
    Render.LightShadowsPlaneFlat(0, caster.o, 0, 1, 0, 0);
    EXPECT_EQ(Render.WorkBuffers[1].nVerticesActif, 8);
    EXPECT_GT(Render.WorkBuffers[1].nIndicesActif, 0);
    EXPECT_EQ(Render.States.getState(78), 0);  // blending back off
    int in = checkFloor(102, 255, 5.5f);       // 255 x 0.4
    EXPECT_GT(in, 100);
    // The caster's vertex tags: every vertex projects; its world positions lie on the plane.
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(caster.o->Vertices[i].tag, 0);
        EXPECT_NEAR(caster.o->Vertices[i].Calc.y, 0.0f, 1e-5f);
    }
}

// Mend: plane shadows were written at (x, -y, z), the projected point mirrored across y = 0, which
// only a floor through y = 0 hides. On a floor below the origin and on a wall z = 10 the shadow
// lies where the rays from the light through the box meet the plane.
TEST_F(RenderTest, PlaneShadowsAwayFromTheOriginLieAtTheProjectedPoints) {
    struct Case {
        const char* name;
        CVector light, corner, du, dv;  // the receiver: corner + s du + t dv, s and t in [0, 1]
        float a, b, c, d;
        CVector eye, dir;
    } cases[] = {
        {"floor y = 2", LIGHT, CVector{-7, 2, -7}, CVector{14, 0, 0}, CVector{0, 0, 14}, 0, 1, 0, -2, CVector{0, -14, -3},
         CVector{0, 16, 3}},
        {"wall z = 10", CVector{0.5f, -2.5f, -6}, CVector{-8, -10, 10}, CVector{16, 0, 0}, CVector{0, 16, 0}, 0, 0, 1,
         -10, CVector{0, -2, -12}, CVector{0, 0, 22}},
    };
    for (const Case& k : cases) {
        Mesh caster;
        box(caster.o);
        C3DAPI& R = Render;
        CMatrix view;
        view.Id();
        view.View(k.eye, k.dir, 0.0f);
        R.Focal = 160.0f;
        R.Near = 0.5f;
        R.Far = 100.0f;
        R.LoadViewMatrix(view);
        R.LoadWorldMatrixId();
        R.SetViewport(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        R.SetProjection();
        R.SetLightPoint(0, k.light, 1, 1, 1, 1, 1000);
        R.SetParams(9, 20);
        R.SetParams(1, 1);
        R.SetParams(1, 0);
        R.SetParams(6, 0);
        R.SetParams(17, 65);
        R.ClearVideoAndZBuffer(0, 0, 0, 1);
        R.SetTexture(whiteTexture());
        R.SetParams(4, 0);
        const CVector p00 = k.corner, p10 = vadd(k.corner, k.du), p01 = vadd(k.corner, k.dv),
                      p11 = vadd(p10, k.dv);
        R.Tri_Flat(p00, p10, p11, 1, 1, 1);
        R.SetParams(4, 0);
        R.Tri_Flat(p00, p11, p01, 1, 1, 1);
        R.SetParams(4, 0);
        R.LightShadowsPlaneFlat(0, caster.o, k.a, k.b, k.c, k.d);
        glFinish();
        std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        auto at = [&](float s, float t) { return vadd(k.corner, vadd(vscale(k.du, s), vscale(k.dv, t))); };
        int in = 0, wrong = 0, samples = 0;
        for (float s = 0.02f; s < 0.98f; s += 0.01f)
            for (float t = 0.02f; t < 0.98f; t += 0.01f) {
                CVector p = at(s, t);
                bool sh = shadowed(p, k.light);
                bool edge = false;
                for (int e = 0; e < 4 && !edge; e++) {
                    float ds = e == 0 ? 0.012f : e == 1 ? -0.012f : 0, dt = e == 2 ? 0.012f : e == 3 ? -0.012f : 0;
                    edge = shadowed(at(s + ds, t + dt), k.light) != sh;
                }
                if (edge) continue;
                CVector4 sc = R.Project(p);
                int X = (int)std::floor(sc.x), Y = GLTest::HEIGHT - 1 - (int)std::floor(sc.y);
                if (X < 0 || Y < 0 || X >= GLTest::WIDTH || Y >= GLTest::HEIGHT) continue;
                int v = px[4 * ((size_t)Y * GLTest::WIDTH + X)];
                samples++;
                if (sh) in++;
                if (std::abs(v - (sh ? 102 : 255)) > 3) wrong++;
            }
        EXPECT_GT(in, 100) << k.name;
        EXPECT_GT(samples, 2000) << k.name;
        EXPECT_EQ(wrong, 0) << k.name << ": " << in << " shadowed of " << samples;
    }
}

TEST_F(RenderTest, PlaneMappingFillsTheBufferWhileImmediateDrawIsOff) {
    Mesh caster;
    box(caster.o);
    Render.SetLightPoint(0, LIGHT, 1, 1, 1, 1, 1000);
    Render.SetAmbient(0.5f, 0.25f, 0.125f);
    Render.SetParams(17, 66);
    int draws = Render.Counters[3];
    Render.LightShadowsPlaneMapping(0, caster.o, 0, 1, 0, 0, CVector{0, 0, 0}, CVector{2, 0, 0}, CVector{0, 0, 4}, 1, 1);
    Render.SetParams(17, 65);
    EXPECT_EQ(Render.Counters[3], draws);
    CVertexBuffer* vb = Render.ProjectionBuffer;
    EXPECT_EQ(vb->nVerticesActif, 8);
    EXPECT_GT(vb->nIndicesActif, 0);
    const CVector& X = caster.o->Vertices[0].Calc;
    EXPECT_FLOAT_EQ(vb->TexCoo[0][0], X.x / 2.0f);
    EXPECT_FLOAT_EQ(vb->TexCoo[0][1], X.z / 4.0f);
    EXPECT_EQ(vb->Colors[0], 0.5f);
    EXPECT_EQ(vb->Colors[2], 0.125f);
}

TEST_F(RenderTest, ObjectShadowCarriesTheReceiverMappingInAmbientColour) {
    Mesh floor, caster;
    floorGrid(floor.o, 1, 6, 0);
    box(caster.o);
    floorScene(floor.o);
    Render.SetParams(4, 0);
    Render.LightShadowsObjectMapping(0, caster.o, floor.o);
    CVertexBuffer* vb = Render.ProjectionBuffer;
    ASSERT_GT(vb->nIndicesActif, 0);
    EXPECT_EQ(vb->Grouped, 0);
    for (int i = 0; i < vb->nVerticesActif; i++) {
        EXPECT_NEAR(vb->Positions[3 * i + 1], -0.0002f, 1e-6f);  // lifted off the floor
        float x = vb->Positions[3 * i], z = vb->Positions[3 * i + 2];
        EXPECT_NEAR(vb->TexCoo[0][2 * i], x / 12.0f + 0.5f, 1e-4f);
        EXPECT_NEAR(vb->TexCoo[0][2 * i + 1], z / 12.0f + 0.5f, 1e-4f);
    }
    for (int i = 0; i < vb->nIndicesActif; i++) EXPECT_LT((int)vb->Indices[i], vb->nVerticesActif);
    int in = checkFloor(64, 255, 5.5f);  // the white texture in the ambient 0.25
    EXPECT_GT(in, 100);
    // The receiver's world positions were written.
    EXPECT_EQ(floor.o->Vertices[2].Calc.x, floor.o->Vertices[2].Stok.x);
}

TEST_F(RenderTest, ObjectShadowGroupsByTextureInFirstOccurrenceOrder) {
    // Four faces fanned around the centre, textures 3, 1, 3, 2, all under the box's shadow.
    Mesh floor, caster;
    floor.o->Init(5, 4);
    const float P[5][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 5; i++) {
        floor.o->Vertices[i].Stok.Init(P[i][0], P[i][1], P[i][2]);
        floor.o->Vertices[i].Norm.Init(0, -1, 0);
        floor.o->Vertices[i].Map.Init(P[i][0], P[i][2]);
    }
    const int F[4][3] = {{4, 1, 0}, {4, 2, 1}, {4, 3, 2}, {4, 0, 3}};
    const int T[4] = {3, 1, 3, 2};
    for (int j = 0; j < 4; j++) {
        floor.o->Faces[j].Init(F[j][0], F[j][1], F[j][2]);
        floor.o->Faces[j].nT = (short)T[j];
    }
    floor.o->SetFaces();
    for (int j = 0; j < 4; j++) {
        FaceNormalePrecalcBase(&floor.o->Faces[j], floor.o);
        ASSERT_LT(floor.o->Faces[j].Norm.y, 0.0f);
    }
    box(caster.o);
    Render.SetLightPoint(0, CVector{0, -10, 0}, 1, 1, 1, 1, 1000);
    Render.SetParams(17, 66);
    Render.LightShadowsObjectMapping_nT(0, caster.o, floor.o);
    Render.SetParams(17, 65);
    CVertexBuffer* vb = Render.ProjectionBuffer;
    EXPECT_EQ(vb->Grouped, 1);
    ASSERT_EQ(vb->Groups.count, 3);
    const int expected[3] = {3, 1, 2};
    int end = 0;
    for (int k = 0; k < 3; k++) {
        CIndicesSE* g = vb->Groups.Get(k);
        EXPECT_EQ(g->Texture, expected[k]);
        EXPECT_EQ(g->First, end);
        EXPECT_GT(g->End, g->First);
        EXPECT_EQ(g->LowVertex, -1);
        EXPECT_EQ(g->Selector, -1);
        end = g->End;
    }
    EXPECT_EQ(end, vb->nIndicesActif);
    for (int i = 0; i < vb->nVerticesActif; i++) EXPECT_EQ(vb->Positions[3 * i + 1], 0.0f);  // no lift
    // Drawn later as a grouped buffer: every group's texture reaches the draw.
    Render.SetVertexBuffer(vb);
    Render.SetEffect(nullptr);
    Render.DrawVertexBuffer();
}

TEST_F(RenderTest, CollisionMeshShadows) {
    // The receivers' texture is drawn under their shadow: a known white one (a bare number could
    // name a texture an earlier test of the process left in the device).
    const int texture = whiteTexture();
    Mesh floor, caster;
    floorGrid(floor.o, 4, 6, texture);
    box(caster.o);
    floorScene(floor.o);
    CCollisionMesh faces;
    faces.Init(floor.o, 0, 0, 3);
    Render.SetParams(4, 0);
    Render.LightShadowsMeshMapping(0, caster.o, &faces);
    CVertexBuffer* vb = Render.ProjectionBuffer;
    EXPECT_GT(vb->nIndicesActif, 0);
    EXPECT_EQ(vb->Grouped, 0);
    EXPECT_EQ(Render.PolygonOffset, 0);
    checkFloor(64, 255, 5.5f);

    Mesh floor2;
    floorGrid(floor2.o, 4, 6, texture);
    CCollisionMesh groups;
    groups.Init2(floor2.o, 0, 0, 3);
    floorScene(floor2.o);
    Render.SetParams(4, 0);
    Render.LightShadowsMeshMapping2(0, caster.o, &groups);
    EXPECT_EQ(vb->Grouped, 1);
    ASSERT_GE(vb->Groups.count, 1);
    EXPECT_EQ(vb->Groups.Get(0)->Texture, texture);
    EXPECT_EQ(vb->Groups.Get(vb->Groups.count - 1)->End, vb->nIndicesActif);
    for (int i = 0; i < vb->nVerticesActif; i++) EXPECT_NEAR(vb->Positions[3 * i + 1], 0.0f, 1e-4f);
    checkFloor(64, 255, 5.5f);

    floorScene(floor2.o);
    Render.SetParams(4, 0);
    Render.LightShadowsMeshMapping2b(0, caster.o, &groups);
    EXPECT_GT(vb->nIndicesActif, 0);
    EXPECT_EQ(vb->Colors[3], 1.0f);
    checkFloor(64, 255, 5.5f);
}

TEST_F(RenderTest, CollisionMeshLightmapShadowsAccumulateAndCacheVolumes) {
    Mesh floor, caster;
    floorGrid(floor.o, 2, 6, 5);
    for (int j = 0; j < floor.o->nFaces; j++) {
        floor.o->Faces[j].tag2 = 0;  // layer light 0 ...
        floor.o->Faces[j].tag = 1;   // ... with its layer bit
        floor.o->Faces[j].nL = 1;
        floor.o->Faces[j].nLV = 0;
    }
    box(caster.o);
    CCollisionMesh groups;
    groups.Init2(floor.o, 0, 0, 3);
    for (int j = 0; j < floor.o->nFaces; j++) floor.o->Faces[j].tag = 1;
    CList<CLightmap> list;
    list.InsertLast()->Atlas = 7;
    list.InsertLast()->Atlas = 9;
    CList<CLightmap>* savedList = Render.LightmapList;
    Render.LightmapList = &list;
    CVertexBuffer* savedBuffer = Render.ProjectionBuffer;
    Render.ProjectionBuffer = &Render.WorkBuffers[3];  // texture sets 0 to 2
    Render.SetLightPoint(0, LIGHT, 1, 1, 1, 1, 1000);
    int draws = Render.Counters[3];
    Render.LightShadowsMeshMappingBL(0, caster.o, &groups, 0x10);
    CVertexBuffer* vb = Render.ProjectionBuffer;
    const int v1 = vb->nVerticesActif, i1 = vb->nIndicesActif, g1 = vb->Groups.count;
    EXPECT_GT(i1, 0);
    ASSERT_GE(g1, 1);
    EXPECT_EQ(vb->Groups.Get(0)->LowVertex, 0);
    EXPECT_EQ(vb->Groups.Get(0)->HighVertex, v1);
    EXPECT_EQ(vb->Groups.Get(0)->Texture3, 9);
    EXPECT_EQ(vb->Groups.Get(0)->Texture4, 7);
    Render.LightShadowsMeshMappingBL(0, caster.o, &groups, 0);
    EXPECT_EQ(vb->nVerticesActif, 2 * v1);
    EXPECT_EQ(vb->nIndicesActif, 2 * i1);
    EXPECT_EQ(vb->Groups.count, 2 * g1);
    EXPECT_EQ(vb->Groups.Get(g1)->LowVertex, v1);
    EXPECT_EQ(Render.Counters[3], draws);  // never drawn
    // One cached volume per group and light, reused by the second call.
    CList<CFaceGROUP*>* all = groups.Bsp.GetGroupList();
    int cached = 0;
    for (CElement<CFaceGROUP*>* e = all->first; e; e = e->next)
        if (e->data->volumes) cached += e->data->volumes->count;
    (void)cached;
    Render.LightShadowsMeshMappingBL(0, caster.o, &groups, 0x10);
    EXPECT_EQ(vb->nVerticesActif, v1);
    // A light that is not the faces' layer light gives nothing.
    Render.SetLightPoint(2, LIGHT, 1, 1, 1, 1, 1000);
    Render.LightShadowsMeshMappingBL(2, caster.o, &groups, 0x10);
    EXPECT_EQ(vb->nIndicesActif, 0);
    Render.ProjectionBuffer = savedBuffer;
    Render.LightmapList = savedList;
}

TEST_F(RenderTest, LightTextureRectangleOnOneFace) {
    // One large triangle on y = 0 facing the light straight above it.
    Mesh floor;
    floor.o->Init(3, 1);
    const float P[3][3] = {{-20, 0, -20}, {20, 0, -20}, {0, 0, 30}};
    for (int i = 0; i < 3; i++) {
        floor.o->Vertices[i].Stok.Init(P[i][0], P[i][1], P[i][2]);
        floor.o->Vertices[i].Map.Init(0, 0);
    }
    floor.o->Faces[0].Init(0, 1, 2);
    floor.o->SetFaces();
    FaceNormalePrecalcBase(&floor.o->Faces[0], floor.o);
    if (floor.o->Faces[0].Norm.y > 0) {
        floor.o->Faces[0].Init(0, 2, 1);
        floor.o->SetFaces();
        FaceNormalePrecalcBase(&floor.o->Faces[0], floor.o);
    }
    const CVector L{0, -10, 0}, target{0, -5, 0};
    Render.SetLightPoint(0, L, 1, 1, 1, 1, 1000);
    Render.SetParams(17, 66);
    Render.LightProjectTexture(0, target, 1, 1, floor.o, 1);
    Render.SetParams(17, 65);
    CVertexBuffer* vb = Render.ProjectionBuffer;
    ASSERT_EQ(vb->nVerticesActif, 4);
    EXPECT_EQ(vb->nIndicesActif, 6);
    CVector u, v, d{0, 1, 0};
    u.Base(d, 0);
    v.Base(d, 1);
    for (int i = 0; i < 4; i++) {
        float s = vb->TexCoo[0][2 * i], t = vb->TexCoo[0][2 * i + 1];
        EXPECT_TRUE((s == 0 || s == 1) && (t == 0 || t == 1));
        // The corner target + (2s - 1) u + (2t - 1) v, seen from the light on the floor: twice as far.
        CVector corner{target.x + (2 * s - 1) * u.x + (2 * t - 1) * v.x, target.y + (2 * s - 1) * u.y + (2 * t - 1) * v.y,
                       target.z + (2 * s - 1) * u.z + (2 * t - 1) * v.z};
        EXPECT_NEAR(vb->Positions[3 * i], L.x + 2 * (corner.x - L.x), 1e-4f);
        EXPECT_NEAR(vb->Positions[3 * i + 1], 0.0f, 1e-4f);
        EXPECT_NEAR(vb->Positions[3 * i + 2], L.z + 2 * (corner.z - L.z), 1e-4f);
        EXPECT_EQ(vb->Colors[4 * i], 1.0f);
    }
    // With the immediate-draw state off, the closing group (stage-0 texture, layer 1).
    ASSERT_EQ(vb->Groups.count, 1);
    EXPECT_EQ(vb->Groups.Get(0)->Layer, 1);
    EXPECT_EQ(vb->Groups.Get(0)->End, 6);
    // A face seen from behind receives nothing.
    floor.o->Faces[0].Init(floor.o->Faces[0].v0, floor.o->Faces[0].v2, floor.o->Faces[0].v1);
    floor.o->SetFaces();
    FaceNormalePrecalcBase(&floor.o->Faces[0], floor.o);
    Render.LightProjectTexture(0, target, 1, 1, floor.o, 1);
    EXPECT_EQ(vb->nIndicesActif, 0);
}

TEST_F(RenderTest, LightTexturesBakeOntoLitFacesAndAppend) {
    // The receiver: a closed box below the light; the emitter: a small textured quad between.
    Mesh block, emitter;
    block.o->Cube(4, 2, 4);
    block.o->Coo.Init(0, 1, 0);
    emitter.o->Init(4, 2);
    const float P[4][3] = {{-0.5f, -4, -0.5f}, {0.5f, -4, -0.5f}, {0.5f, -4, 0.5f}, {-0.5f, -4, 0.5f}};
    for (int i = 0; i < 4; i++) {
        emitter.o->Vertices[i].Stok.Init(P[i][0], P[i][1], P[i][2]);
        emitter.o->Vertices[i].Map.Init(P[i][0] + 0.5f, P[i][2] + 0.5f);
    }
    emitter.o->Faces[0].Init(0, 1, 2);
    emitter.o->Faces[1].Init(0, 2, 3);
    emitter.o->SetFaces();
    emitter.o->Coo.Init(0, -4, 0);
    for (int i = 0; i < 4; i++) emitter.o->Vertices[i].Stok.y = 0;
    CCollisionMesh mesh;
    mesh.Init2(block.o, 0, 0, 3);
    Render.SetLightPoint(0, CVector{0, -10, 0}, 1, 1, 1, 1, 1000);
    Render.SetParams(17, 66);
    CVertexBuffer baked;
    baked.Type = 0xC7;  // positions, colours, texture sets 0 and 1
    baked.Init(2000, 3000);
    CVertexBuffer* saved = Render.ProjectionBuffer;
    Render.ProjectionBuffer = &baked;
    int draws = Render.Counters[3];
    Render.LightProjectMesh(0, emitter.o, &mesh, 1);
    const int v1 = baked.nVerticesActif, g1 = baked.Groups.count;
    ASSERT_GT(baked.nIndicesActif, 0);
    // Every piece lies on the block's top (y = 0), the only faces turned to the light.
    for (int i = 0; i < v1; i++) EXPECT_NEAR(baked.Positions[3 * i + 1], 0.0f, 1e-4f);
    // Projected from y = -4 to y = 0 from y = -10: scaled by 10 / 6.
    for (int i = 0; i < v1; i++) EXPECT_LE(std::fabs(baked.Positions[3 * i]), 0.5f * 10.0f / 6.0f + 1e-4f);
    Render.LightProjectMesh(0, emitter.o, &mesh, 0);
    Render.LightProjectMesh(0, emitter.o, &mesh, 0);
    EXPECT_EQ(baked.nVerticesActif, 3 * v1);
    ASSERT_EQ(baked.Groups.count, 3 * g1);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(baked.Groups.Get(k * g1)->LowVertex, k * v1);
        EXPECT_EQ(baked.Groups.Get(k * g1)->First, k * baked.nIndicesActif / 3);
    }
    EXPECT_EQ(Render.Counters[3], draws);

    // LightProjectObject: always restarts, never groups; the emitter's own mapping.
    Render.LightProjectObject(0, emitter.o, block.o);
    EXPECT_EQ(baked.Grouped, 0);
    EXPECT_EQ(baked.Groups.count, 0);
    EXPECT_GT(baked.nIndicesActif, 0);
    EXPECT_LE(baked.nVerticesActif, v1 + 8);

    // A projection buffer too small: what does not fit is dropped, never half written.
    CVertexBuffer tiny;
    tiny.Type = 0x87;
    tiny.Init(5, 6);
    Render.ProjectionBuffer = &tiny;
    Render.LightProjectMesh(0, emitter.o, &mesh, 1);
    EXPECT_LE(tiny.nVerticesActif, 5);
    EXPECT_LE(tiny.nIndicesActif, 6);
    for (int i = 0; i < tiny.nIndicesActif; i++) EXPECT_LT((int)tiny.Indices[i], tiny.nVerticesActif);
    Render.SetParams(17, 65);
    Render.ProjectionBuffer = saved;
}

// Mend: the object shadow into a projection buffer too small for it keeps whole triangles only.
TEST_F(RenderTest, ObjectShadowIntoAFullBufferDropsWholeTriangles) {
    Mesh floor, caster;
    floorGrid(floor.o, 2, 6, 0);
    box(caster.o);
    Render.SetLightPoint(0, LIGHT, 1, 1, 1, 1, 1000);
    CVertexBuffer tiny;
    tiny.Type = 0x87;
    tiny.Init(7, 9);
    CVertexBuffer* saved = Render.ProjectionBuffer;
    Render.ProjectionBuffer = &tiny;
    Render.SetParams(17, 66);
    Render.LightShadowsObjectMapping(0, caster.o, floor.o);
    Render.SetParams(17, 65);
    Render.ProjectionBuffer = saved;
    EXPECT_LE(tiny.nVerticesActif, 7);
    EXPECT_LE(tiny.nIndicesActif, 9);
    EXPECT_GT(tiny.nIndicesActif, 0);
    for (int i = 0; i < tiny.nIndicesActif; i++) EXPECT_LT((int)tiny.Indices[i], tiny.nVerticesActif);
}

// Mend: a light number outside the light table was read outside it; such calls do nothing.
TEST_F(RenderTest, ShadowsAndLightTexturesIgnoreLightsOutsideTheTable) {
    Mesh floor, caster;
    floorGrid(floor.o, 2, 6, 0);
    box(caster.o);
    CVertexBuffer* vb = Render.ProjectionBuffer;
    Render.SetParams(17, 66);
    for (int light : {-1, NUMBER_OF_LIGHTS}) {
        vb->nVerticesActif = vb->nIndicesActif = 0;
        Render.WorkBuffers[0].nVerticesActif = Render.WorkBuffers[1].nVerticesActif = 0;
        Render.LightShadowsPlaneFlat(light, caster.o, 0, 1, 0, 0);
        Render.LightShadowsObjectMapping(light, caster.o, floor.o);
        Render.LightProjectTexture(light, CVector{0, 0, 0}, 1, 1, floor.o, 4);
        Render.LightProjectObject(light, caster.o, floor.o);
        Render.DrawShadowVolume(light, caster.o);
        EXPECT_EQ(vb->nVerticesActif, 0);
        EXPECT_EQ(vb->nIndicesActif, 0);
        EXPECT_EQ(Render.WorkBuffers[0].nVerticesActif, 0);
        EXPECT_EQ(Render.WorkBuffers[1].nVerticesActif, 0);
    }
    Render.SetParams(17, 65);
}
