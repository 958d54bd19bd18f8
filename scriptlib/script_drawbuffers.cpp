/*
 * Turns object numbers, vectors and planes from script arguments into buffers, answers and
 * matrices. Built-ins that take an object number check it against the running scene first, through
 * added or worldIn, and a bad number raises a script error and gives 0. The diffuse buffer stays
 * in the scene's AddedDiffuseVB slot, where the draw set picks it up. The projection built-ins
 * write only into a matrix block the script supplies.
 */
#include "scriptlib/script_drawbuffers.h"

#include "mesh/object3d.h"
#include "render/vertexbuffer.h"
#include "scriptlib/scriptargs.h"

#include <cmath>

namespace {

const char* const DB_ADDED_RANGE = "Number of -Additionnals- is overpassed.";
const char* const DB_WORLD_RANGE = "Number of -World Objects- is overpassed.";

// An empty slot inside the range raises the same error as a number outside it, so callers need
// only test for null.
CObject3D* added(const char* fn, int n) {
    ZOR& z = ScriptRunScene();
    if (n < 0 || n >= z.NbAddedObjects || n >= SCENE_OBJECTS || !z.AddedObjects[n]) {
        ScriptRuntimeError(fn, DB_ADDED_RANGE);
        return nullptr;
    }
    return z.AddedObjects[n];
}

// Checks the number only: the slot may still be null, which the callers test for themselves.
bool worldIn(const char* fn, int n) {
    ZOR& z = ScriptRunScene();
    if (n < 0 || n >= z.NbWorldObjects || n >= SCENE_OBJECTS) {
        ScriptRuntimeError(fn, DB_WORLD_RANGE);
        return false;
    }
    return true;
}

// Texel column (row) of a wrapped coordinate: negatives brought up by whole turns, then the
// remainder of trunc(c * size) by size.
int texel(float c, int size) {
    if (!std::isfinite(c)) return 0;
    double d = c;
    // With size 256, c = -0.25 becomes 0.75 and gives texel 192; c = 1.25 gives 320, which wraps
    // to 64.
    if (d < 0) d -= std::trunc(d) - 1.0;
    const double t = std::fmod(std::trunc(d * size), (double)size);
    return t < 0 ? 0 : (int)t;
}

// The near-plane projection from light onto the plane through the camera's near distance + 0.1,
// facing along the view; with the side test the plane is turned so that light is on its front.
CMatrix nearProjection(CVector light, bool sideTest) {
    const C3DAPIBASE& R = ScriptRenderDevice();
    const CMatrix I = R.View.Inverse4x4();
    const CVector P = I.row(3);
    CVector D = I.row(2);
    D.Normalise();
    const float k = R.Near + 0.1f;
    const CVector Q{P.x + D.x * k, P.y + D.y * k, P.z + D.z * k};
    CPlane plane;
    plane.Init(D.x, D.y, D.z, -(Q.x * D.x + Q.y * D.y + Q.z * D.z));
    // Negating all four coefficients keeps the same plane and swaps its front and back.
    if (sideTest && !(plane.Distance(light) >= 0)) plane.Init(-plane.a, -plane.b, -plane.c, -plane.d);
    CVector4 l;
    l.Init(light);
    CMatrix m;
    m.Id();
    m.ShadowProjection(l, plane);
    return m;
}

}  // namespace

CRGBA GetColorTexture(const ZOR& z, int nt, float u, float v) {
    CRGBA c{0, 0, 0, 0};
    if (nt < 0 || nt >= SCENE_TEXTURES) return c;
    const InfoTexture& t = z.Textures[nt];
    if (!t.used || !t.pixels || t.width <= 0 || t.height <= 0) return c;
    const int x = texel(u, t.width), y = texel(v, t.height);
    // Four bytes a texel, row after row: x = 64, y = 2 in a texture 256 wide starts at byte 2304.
    const unsigned char* p = t.pixels + 4 * ((size_t)y * (size_t)t.width + (size_t)x);
    c.r = p[0] * 0.003921569f;
    c.g = p[1] * 0.003921569f;
    c.b = p[2] * 0.003921569f;
    c.a = p[3] * 0.003921569f;
    return c;
}

int script_create_vb_diffuse(Variable* a) {
    const int n = ScriptWhole(a[0]), step = ScriptWhole(a[1]);
    CObject3D* o = added("drawCreateVertexBufferDiffuse", n);
    if (!o) return 0;
    ZOR& z = ScriptRunScene();
    CObject3D* T = o->Duplicate2();
    if (step != 0) {
        // The sign of step picks the measure, its size the number of passes: -2 makes two passes
        // at half the largest face length. L is taken once from the untouched object, so it does
        // not shrink from pass to pass.
        const float L = 0.5f * (step > 0 ? o->CalculateAverageFaceLength() : o->CalculateLargestFaceLength());
        const int passes = step > 0 ? step : -step;
        for (int i = 0; i < passes && T && L > 0.0f; i++) {
            CObject3D* next = T->TesselateLength2(L);
            if (!next) break;
            // T is owned here, so the former mesh is freed before the new one takes its place; a
            // null result keeps the last good mesh.
            T->Free();
            delete T;
            T = next;
        }
    }
    if (!T) return 0;
    // The texture belongs to the face, not the vertex, so a vertex shared by several faces ends
    // with the colour of the last one that lists it.
    for (int f = 0; f < T->nFaces; f++)
        for (int k = 0; k < 3; k++) {
            const int vi = k == 0 ? T->Faces[f].v0 : k == 1 ? T->Faces[f].v1 : T->Faces[f].v2;
            if (vi < 0 || vi >= T->nVertices) continue;
            CVertex& x = T->Vertices[vi];
            x.Diffuse = GetColorTexture(z, T->Faces[f].nT, x.Map.x, x.Map.y);
        }
    const int V = T->nVertices;
    CObject3D* Q = new CObject3D;
    Q->Init(4 * V, 2 * V);
    const float maps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // All four corners share the vertex's position, normal and colour; only Map tells them apart.
    // Vertex 1 gets corners 4 to 7 and the faces 4-5-6 and 4-6-7.
    for (int i = 0; i < V; i++) {
        for (int k = 0; k < 4; k++) {
            CVertex& q = Q->Vertices[4 * i + k];
            q.Stok = T->Vertices[i].Stok;
            q.Norm = T->Vertices[i].Norm;
            q.Diffuse = T->Vertices[i].Diffuse;
            q.Map.x = maps[k][0];
            q.Map.y = maps[k][1];
        }
        Q->Faces[2 * i].Init(4 * i, 4 * i + 1, 4 * i + 2);
        Q->Faces[2 * i + 1].Init(4 * i, 4 * i + 2, 4 * i + 3);
        Q->Faces[2 * i].nT = Q->Faces[2 * i + 1].nT = 0;
    }
    Q->SetFaces();
    // The former buffer is released first, so calling again for the same object replaces it.
    ReleaseSceneBuffer(z.AddedDiffuseVB[n]);
    if (V > 0) {
        CVertexBuffer* vb = new CVertexBuffer;
        vb->CreateFrom2(Q, 0x200087);
        z.AddedDiffuseVB[n] = vb;
    }
    // Both meshes are scratch copies; only the vertex buffer outlives the call, held by the scene.
    Q->Free();
    delete Q;
    T->Free();
    delete T;
    return 0;
}

int script_free_vb_diffuse(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (!added("drawFreeVertexBufferDiffuse", n)) return 0;
    ReleaseSceneBuffer(ScriptRunScene().AddedDiffuseVB[n]);
    return 0;
}

int script_draw_added_is_morph(Variable* a) {
    const CObject3D* o = added("drawAddedIsMorph", ScriptWhole(a[0]));
    return o && o->nKeys > 0 ? 1 : 0;
}
int script_draw_added_is_envmapping(Variable* a) {
    const CObject3D* o = added("drawAddedIsEnvMapping", ScriptWhole(a[0]));
    return o ? o->Env : 0;
}
int script_is_added_envmapping(Variable* a) {
    const CObject3D* o = added("isAddedEnvMapping", ScriptWhole(a[0]));
    return o ? o->Env : 0;
}
int script_draw_added_is_glass(Variable* a) {
    const CObject3D* o = added("drawAddedIsGlass", ScriptWhole(a[0]));
    // Glass is the value 4 in the low three bits: a Status2 of 12 counts, 5 does not.
    return o && (o->Status2 & 7) == 4 ? 1 : 0;
}
int script_draw_world_is_morph(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (!worldIn("drawWorldIsMorph", n)) return 0;
    const CObject3D* o = ScriptRunScene().WorldObjects[n];
    // An empty world slot answers 0 without an error, unlike an empty added slot.
    return o && o->nKeys > 0 ? 1 : 0;
}
int script_draw_world_is_tree(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (!worldIn("drawWorldIsTree", n)) return 0;
    return ScriptRunScene().WorldTrees[n] ? 1 : 0;
}

int script_matrix_project1(Variable* a) {
    if (float* m = ScriptBlock(a[1], 1)) ScriptMatrixToScript(nearProjection(ScriptReadVector(a[0]), true), m);
    return 0;
}

// The script gives the plane's four coefficients in a[1] to a[4], and the plane is used as given,
// without being turned towards the light.
int script_matrix_project2(Variable* a) {
    float* m = ScriptBlock(a[5], 1);
    if (!m) return 0;
    CVector4 l;
    l.Init(ScriptReadVector(a[0]));
    CPlane plane;
    plane.Init(ScriptNumber(a[1]), ScriptNumber(a[2]), ScriptNumber(a[3]), ScriptNumber(a[4]));
    CMatrix r;
    r.Id();
    r.ShadowProjection(l, plane);
    ScriptMatrixToScript(r, m);
    return 0;
}

int script_matrix_project3(Variable* a) {
    // The scene's camera position stands in for the light, and the plane keeps facing along the
    // view.
    if (float* m = ScriptBlock(a[0], 1)) ScriptMatrixToScript(nearProjection(ScriptRunScene().SceneCamera, false), m);
    return 0;
}
