/*
 * Fills, edits and combines voxel cubes on behalf of scripts, then turns a blend of two of them
 * into a mesh to draw or copy into the scene. The script functions resolve their volume number
 * with volume() and voxels(), and share the globals below: the cubes, their common resolution, the
 * working grid, the blend table and the current mesh. The path runs from an init call, which
 * builds the table, through making or loading cubes of one resolution, to a blend, which writes
 * buferls and passes it to polygonise. Drawing and uploading read that last mesh, so an edit to a
 * cube shows only after the next blend.
 */
#include "scriptlib/script_volumes.h"

#include "core/framestate.h"
#include "effects/builtins.h"
#include "io/erl.h"
#include "mesh/object3d.h"
#include "procedural/volum.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/scriptpaths.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/scriptargs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

ERLVolume erls[VOLUMES];
int32_t volum_start = -1;
VoxelBlock buferls;
// Indexed [t][d]: the share of a difference d covered at time t. It is zero until an init call or
// a bank read fills it, and with a zero table VolumeBlend returns the smaller of its two voxels
// whatever t is.
unsigned char interpol[256][256];
float VOLUM_EQ = 15.1f;
CVolum VOLUM;
// These three act at different times. VOLUM_SCALE is multiplied into the vertices by polygonise,
// so it must be set before a blend. VOLUM_COO is overwritten by polygonise with the mesh centre,
// so a script that places the mesh itself must do so after the blend. VOLUM_ROT is read only when
// drawing or uploading.
CVector VOLUM_COO = {0, 0, 0}, VOLUM_ROT = {0, 0, 0}, VOLUM_SCALE = {1, 1, 1};
ERLBank ERLBankList[VOLUME_BANKS];
// Used by the stepwise blend: volum_step adds up the steps taken since step 0, volum_stepmax is
// the largest voxel difference found then. Their ratio places the box between the two volumes.
int32_t volum_step = 0, volum_stepmax = 0;

namespace {

constexpr const char* NOT_INITIALIZED = "Parameters not initialized.";

// A number out of range gives null, which the script functions turn into -1 before they touch any
// state.
ERLVolume* volume(int n) { return n >= 0 && n < VOLUMES ? &erls[n] : nullptr; }
// A volume's voxels when it has storage of its resolution.
unsigned char* voxels(ERLVolume* v) {
    if (!v || !v->data || v->rez <= 0) return nullptr;
    const size_t n = (size_t)v->rez * v->rez * v->rez;
    // The size check is what lets callers index with any x, y, z below rez without testing the
    // block again.
    return v->data->size() == n ? v->data->data() : nullptr;
}
bool rezOk(int rez) { return rez >= 1 && rez <= VOLUME_MAX_RESOLUTION; }
size_t cube(int n) { return (size_t)n * n * n; }

// A new block of n^3 bytes (zero), or none when the allocation fails.
VoxelBlock block(int n) {
    // Allocation failure becomes a null block, so callers can test it before they change a
    // descriptor or a global.
    try {
        return std::make_shared<std::vector<unsigned char>>(cube(n), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void releaseMesh() {
    VOLUM.Free();
    FreeVB(VB_VOLUM);
    // The draw functions test this pointer to know whether there is a mesh, so it must not keep
    // the freed address.
    VB_VOLUM = nullptr;
}

// The curve is (t / 255) squared, or to the fourth power, and products are cut down to whole
// bytes. For t = 128 and d = 100 the entry is 25 with the square and 6 with the fourth power; t =
// 255 gives d itself, so a blend ends exactly on its target.
void buildTable(bool fourth) {
    for (int t = 0; t < 256; t++) {
        float s = (float)t * (1.0f / 255.0f);
        s = s * s;
        if (fourth) s = s * s;
        for (int d = 0; d < 256; d++) interpol[t][d] = (unsigned char)(int)((float)d * s);
    }
}

int initVolumes(bool fourth) {
    VOLUM.Free();
    volum_start = -1;
    buferls.reset();
    buildTable(fourth);
    // Only the voxels go: rez, mini and maxi keep their old values, and it is the missing block
    // that makes voxels() return null. The banks are untouched, so their snapshots can still be
    // read back.
    for (ERLVolume& v : erls) v.data.reset();
    FreeVB(VB_VOLUM);
    VB_VOLUM = nullptr;
    VOLUM_ROT = {0, 0, 0};
    VOLUM_COO = {0, 0, 0};
    VOLUM_SCALE = {1, 1, 1};
    return 0;
}

CVector truncated(const CVector& p) { return CVector{std::trunc(p.x), std::trunc(p.y), std::trunc(p.z)}; }

// Writes outside the grid or to a volume without storage are dropped silently. The value keeps its
// low eight bits: 300 is stored as 44 and -1 as 255.
void poke(ERLVolume* v, int x, int y, int z, int val) {
    unsigned char* d = voxels(v);
    const int N = v ? v->rez : 0;
    if (d && x >= 0 && y >= 0 && z >= 0 && x < N && y < N && z < N) d[(size_t)x + (size_t)N * ((size_t)y + (size_t)N * z)] = (unsigned char)(val & 0xFF);
}
int peek(ERLVolume* v, int x, int y, int z) {
    unsigned char* d = voxels(v);
    const int N = v ? v->rez : 0;
    // The answer 0 covers an outside position and a missing block as well as an empty voxel;
    // callers cannot tell them apart.
    if (!d || x < 0 || y < 0 || z < 0 || x >= N || y >= N || z >= N) return 0;
    return d[(size_t)x + (size_t)N * ((size_t)y + (size_t)N * z)];
}
int clampIndex(int c, int N) { return c < 0 ? 0 : c >= N ? N - 1 : c; }

// The voxel-wise combination of a and b into n; sources of another resolution are refused.
template <class Op>
int combine(Variable* a, Op op) {
    ERLVolume *n = volume(a[0].intValue), *A = volume(a[1].intValue), *B = volume(a[2].intValue);
    unsigned char *d = voxels(n), *pa = voxels(A), *pb = voxels(B);
    if (!n || !A || !B) return -1;
    if (!d || !pa || !pb) return 0;  // a volume without storage: nothing
    if (A->rez != n->rez || B->rez != n->rez) return -1;
    const size_t count = cube(n->rez);
    // Each voxel is read before the same index is written, so the destination may also be one of
    // the sources. The result is cast to a byte, so op has to stay within 0 to 255 itself.
    for (size_t i = 0; i < count; i++) d[i] = (unsigned char)op(pa[i], pb[i]);
    return 0;
}

// The two blended volumes of the working grid: both with storage of the common resolution.
int sources(const char* fn, int k1, int k2, unsigned char** a, unsigned char** b) {
    ERLVolume *A = volume(k1), *B = volume(k2);
    *a = voxels(A);
    *b = voxels(B);
    if (!*a || !*b) return ScriptRuntimeError(fn, NOT_INITIALIZED);
    // A value below 1 means no common resolution: -1 after init or free, 0 after reading a bank
    // that was never stored. Both volumes must match it because the callers walk A, B and the
    // working grid with one count.
    if (volum_start < 1 || A->rez != volum_start || B->rez != volum_start) return -1;
    return 0;
}

// The working grid as the blend's mesh (VOLUM's, VB_VOLUM), placed in the box blended by f.
void polygonise(int k1, int k2, float f, float division, int nt) {
    const int N = volum_start;
    VOLUM.Free();
    VOLUM.SetVolum(buferls->data(), N);
    VOLUM.SetEquipotentielle(VOLUM_EQ, 0.0001f);
    VOLUM.step = division;
    VOLUM.Init();
    VOLUM.Calculate();
    CObject3D& m = VOLUM.Object;
    FreeVB(VB_VOLUM);
    // Cleared at once because the function may return below without building a new buffer.
    VB_VOLUM = nullptr;
    const ERLVolume &A = erls[k1], &B = erls[k2];
    const CVector mini = {A.mini.x + (B.mini.x - A.mini.x) * f, A.mini.y + (B.mini.y - A.mini.y) * f, A.mini.z + (B.mini.z - A.mini.z) * f};
    const CVector maxi = {A.maxi.x + (B.maxi.x - A.maxi.x) * f, A.maxi.y + (B.maxi.y - A.maxi.y) * f, A.maxi.z + (B.maxi.z - A.maxi.z) * f};
    // Size of one grid unit in the blended box. With N = 32 and a box from -1 to 1 it is 0.0625,
    // so a vertex at 16 lands at -1 + 16 * 0.0625 = 0.
    const CVector s = {(maxi.x - mini.x) / N, (maxi.y - mini.y) / N, (maxi.z - mini.z) / N};
    for (int i = 0; i < m.nVertices; i++) {
        CVector& p = m.Vertices[i].Stok;
        p = CVector{mini.x + p.x * s.x, mini.y + p.y * s.y, mini.z + p.z * s.z};
    }
    for (int i = 0; i < m.nFaces; i++) m.Faces[i].tag2 = 0;
    // The centre is taken before Centered() moves the vertices, as it is what puts the mesh back
    // in its place through the world matrix.
    VOLUM_COO = m.nVertices > 0 ? m.Center() : CVector{0, 0, 0};
    if (m.nVertices > 0) m.Centered();
    if (m.nFaces > 0) m.SphericalMapping();
    // Scaling comes last, after the centre is recorded and the mapping made, so it stretches the
    // mesh about its own centre and leaves VOLUM_COO unscaled.
    for (int i = 0; i < m.nVertices; i++) {
        CVector& p = m.Vertices[i].Stok;
        p = CVector{p.x * VOLUM_SCALE.x, p.y * VOLUM_SCALE.y, p.z * VOLUM_SCALE.z};
    }
    // A blend that never crosses the threshold leaves VB_VOLUM null; the draw functions then
    // report an error and the upload answers -1.
    if (m.nFaces <= 0) return;
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = 0x88d;  // positions, normals, one pair of mapping coordinates
    vb->Init(m.nVertices, 3 * m.nFaces);
    vb->LockVertices();
    for (int i = 0; i < m.nVertices; i++) {
        vb->SetVertex(i, m.Vertices[i].Stok);
        vb->SetNormal(i, m.Vertices[i].Norm);
        vb->SetTexCoo(i, m.Vertices[i].Map);
    }
    vb->UnlockVertices();
    vb->LockIndices();
    for (int i = 0; i < m.nFaces; i++) vb->SetIndices(i, m.Faces[i].v0, m.Faces[i].v1, m.Faces[i].v2);
    vb->UnlockIndices();
    vb->nVerticesActif = m.nVertices;
    vb->nIndicesActif = 3 * m.nFaces;
    vb->Grouped = 1;
    // One group covers the whole index range, so the mesh is drawn with a single pair of texture
    // numbers, the second being nt shifted by SCENE_TEXTURES.
    CIndicesSE* g = vb->Groups.InsertLast();
    g->First = 0;
    g->End = 3 * m.nFaces;
    g->LowVertex = 0;
    g->HighVertex = m.nVertices;
    g->Texture = (int16_t)nt;
    g->Texture2 = (int16_t)(nt + SCENE_TEXTURES);
    VB_VOLUM = vb;
}

bool workingGrid(int N) {
    // A block of the right size is reused with its old contents, so the caller has to overwrite
    // all of it. A bank that shares the block sees those writes too.
    if (buferls && buferls->size() == cube(N)) return true;
    buferls = block(N);
    return buferls != nullptr;
}

// The range 50038 to 50058 is mapped onto -1 to -21 (50038 gives -1, 50058 gives -21); other
// numbers pass through unchanged.
int textureNumber(int env) { return env >= 50038 && env <= 50058 ? 50037 - env : env; }

// The volume mesh with effect on the render device (the draw of volumDraw and volumDrawShader).
void drawVolume(ZOR& z, CVertexBuffer* effect, int env) {
    // Expects VB_VOLUM and effect to be non-null; both callers check them first.
    C3DAPIBASE& R = ScriptRenderDevice();
    R.SetParams(1, 1);
    CMatrix W;
    W.Id();
    W.RotationDegre(VOLUM_ROT.x, VOLUM_ROT.y, VOLUM_ROT.z);
    W.Translation(VOLUM_COO.x, VOLUM_COO.y, VOLUM_COO.z);
    R.LoadWorldMatrix(W);
    VB_VOLUM->RefPosition = Camera;
    R.SetTexture(textureNumber(env));
    CMatrix I;
    I.Id();
    effect->setMatrix("REFLEC", I);
    effect->setMatrixViewProj("VIEWPROJ");
    effect->setMatrix("WORLD", W);
    effect->setVector("CAMERA", Camera);
    // The daylight position negated, a vector pointing from the light toward the origin.
    effect->setVector("VECLIGHT", CVector{-z.DaylightPosition.x, -z.DaylightPosition.y, -z.DaylightPosition.z});
    R.SetParams(6, 0);
    effect->setRGB("Ambient", z.Ambient);
    effect->setRGB("Color", z.DaylightColor[0], z.DaylightColor[1], z.DaylightColor[2]);
    effect->setTextureAssociation("Tex", 1);
    effect->setTextureAssociation("Bump", 5);
    effect->setTextureAssociation("Env", 6);
    R.SetEffect(effect);
    R.SetVertexBuffer(VB_VOLUM);
    R.DrawVertexBuffer();
    // The effect is taken off the device so that later draws do not inherit it.
    R.SetEffect(nullptr);
}

}  // namespace

std::vector<unsigned char> SmoothVolum(int N, const unsigned char* grid) {
    // The result goes to a separate buffer, so the kernel reads original neighbours and not ones
    // already smoothed. This allocation may throw std::bad_alloc, which both callers in this file
    // catch.
    std::vector<unsigned char> out(cube(N));
    VoxelBallSmooth(grid, N, out.data(), 0.5f);
    return out;
}

int VolumeBlend(int a, int b, int t) {
    t = std::max(0, std::min(t, 255));
    // Falling voxels use the mirrored row 255 - t, so they move fast at first while rising ones
    // start slowly. With the squared table at t = 128, a rise from 100 to 200 gives 100 + 25 =
    // 125, and a fall from 200 to 100 gives 100 + 24 = 124. At t = 0 a fall reads row 255 and
    // returns a unchanged.
    return a == b ? a : b > a ? a + interpol[t][b - a] : b + interpol[255 - t][a - b];
}

void ResetVolumes() {
    releaseMesh();
    // Unlike the init calls, this replaces whole descriptors, box and resolution included, and
    // empties the banks as well.
    for (ERLVolume& v : erls) v = ERLVolume();
    for (ERLBank& b : ERLBankList) b = ERLBank();
    buferls.reset();
    volum_start = -1;
    std::memset(interpol, 0, sizeof interpol);
    VOLUM_EQ = 15.1f;
    VOLUM_K_ITERATIONS = 3;
    VOLUM_COO = VOLUM_ROT = CVector{0, 0, 0};
    VOLUM_SCALE = {1, 1, 1};
    volum_step = volum_stepmax = 0;
}

// ------------------------------------------------------------------ store, banks, life cycle
int script_init_volum(Variable*) { return initVolumes(false); }
int script_init_volum2(Variable*) { return initVolumes(true); }
int script_free_volum(Variable*) {
    volum_start = -1;
    for (ERLVolume& v : erls) v.data.reset();
    buferls.reset();
    releaseMesh();
    return 0;
}
// The first volume made fixes the common resolution; later calls must use the same one until an
// init or free call sets it back to -1. Each success also replaces the working grid with a zeroed
// one, which discards a stepwise blend in progress.
int script_new_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    const int rez = a[1].intValue;
    if (!v || !rezOk(rez) || (volum_start >= 0 && rez != volum_start)) return -1;
    // Both blocks are obtained before anything is assigned, so a failure leaves the old volume and
    // grid in place.
    VoxelBlock grid = block(rez), data = block(rez);
    if (!grid || !data) return -1;
    buferls = grid;
    volum_start = rez;
    v->data = data;
    v->mini = CVector{-1, -1, -1};
    v->maxi = CVector{1, 1, 1};
    v->rez = rez;
    return 0;
}
// Accepts any valid resolution and leaves volum_start and buferls alone. Such a volume can be
// edited and combined with others of its size, but it can be blended only if its resolution equals
// volum_start.
int script_create_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    const int rez = a[1].intValue;
    if (!v || !rezOk(rez)) return -1;
    VoxelBlock data = block(rez);
    if (!data) return -1;
    v->data = data;
    v->rez = rez;
    v->mini = ScriptReadVector(a[2]);
    v->maxi = ScriptReadVector(a[3]);
    return 0;
}
int script_getREZ_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    // The resolution outlives the voxels: after a free call this still reports the last value.
    return v ? v->rez : -1;
}
int script_setmin_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    // The box is only read by polygonise, so a new corner moves the surface at the next blend, not
    // the mesh already built.
    v->mini = CVector{a[1].floatValue, a[2].floatValue, a[3].floatValue};
    return 0;
}
int script_setmax_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    v->maxi = CVector{a[1].floatValue, a[2].floatValue, a[3].floatValue};
    return 0;
}
int script_getmin_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    ScriptWriteVector(a[1], v->mini);
    return 0;
}
int script_getmax_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    ScriptWriteVector(a[1], v->maxi);
    return 0;
}
int script_seteq_volum(Variable* a) {
    // The added tenth keeps the threshold between two byte values, so no voxel of the grid lies
    // exactly on the surface. Passing 15 gives the default 15.1. The mesher receives it at the
    // next blend.
    VOLUM_EQ = (float)a[0].intValue + 0.1f;
    return 0;
}
int script_volum_iter(Variable* a) {
    // The mesher's crossing search: a count beyond a few dozen steps refines nothing more.
    VOLUM_K_ITERATIONS = std::max(0, std::min(a[0].intValue, 64));
    return 0;
}
int script_volum_xyz(Variable* a) {
    VOLUM_COO = CVector{a[0].floatValue, a[1].floatValue, a[2].floatValue};
    return 0;
}
int script_volum_rotxyz(Variable* a) {
    VOLUM_ROT = CVector{a[0].floatValue, a[1].floatValue, a[2].floatValue};
    return 0;
}
int script_scale_volum(Variable* a) {
    VOLUM_SCALE = CVector{a[0].floatValue, a[1].floatValue, a[2].floatValue};
    return 0;
}
int script_store_volum(Variable* a) {
    const int n = a[0].intValue;
    if (n < 0 || n >= VOLUME_BANKS) return -1;
    ERLBank& b = ERLBankList[n];
    // Copies share their blocks: a later poke, line or ball in the live volume also shows in the
    // bank. Smoothing, creating or loading puts a new block in the live volume and leaves the
    // bank's alone.
    for (int k = 0; k < VOLUMES; k++) b.volumes[k] = erls[k];
    b.buferls = buferls;
    b.interpol.assign(&interpol[0][0], &interpol[0][0] + sizeof interpol);
    b.volum_start = volum_start;
    b.VOLUM_EQ = VOLUM_EQ;
    return 0;
}
int script_read_volum(Variable* a) {
    const int n = a[0].intValue;
    if (n < 0 || n >= VOLUME_BANKS) return -1;
    const ERLBank& b = ERLBankList[n];
    for (int k = 0; k < VOLUMES; k++) erls[k] = b.volumes[k];
    buferls = b.buferls;
    // A bank that was never stored has an empty table, so the live one is cleared rather than read
    // past the vector's end.
    if (b.interpol.size() == sizeof interpol) std::memcpy(interpol, b.interpol.data(), sizeof interpol);
    else std::memset(interpol, 0, sizeof interpol);
    volum_start = b.volum_start;
    VOLUM_EQ = b.VOLUM_EQ;
    return 0;
}

// ------------------------------------------------------------------ editing
int script_poke_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    poke(v, a[1].intValue, a[2].intValue, a[3].intValue, a[4].intValue);
    return 0;
}
int script_patch_volum(Variable* a) { return script_poke_volum(a); }
int script_peek_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    return v ? peek(v, a[1].intValue, a[2].intValue, a[3].intValue) : -1;
}
int script_poke_volumV(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    // Truncation is toward zero, so a coordinate of -0.5 addresses voxel 0 and not a position
    // outside the grid.
    const CVector p = truncated(ScriptReadVector(a[1]));
    poke(v, (int)p.x, (int)p.y, (int)p.z, a[2].intValue);
    return 0;
}
int script_peek_volumV(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    const CVector p = truncated(ScriptReadVector(a[1]));
    return peek(v, (int)p.x, (int)p.y, (int)p.z);
}
int script_line_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    const CVector p = ScriptReadVector(a[1]), q = ScriptReadVector(a[2]);
    // Ends far outside any grid would make the walk endless: a line is at most 4 grids long.
    const float far = 4.0f * VOLUME_MAX_RESOLUTION;
    for (float c : {p.x, p.y, p.z, q.x, q.y, q.z})
        if (!(std::fabs(c) <= far)) return 0;
    const int ax = (int)p.x, ay = (int)p.y, az = (int)p.z;
    const int dx = (int)q.x - ax, dy = (int)q.y - ay, dz = (int)q.z - az;
    // The longest axis sets the number of voxels, so the line has no gaps along it. The end point
    // is left out: from (0, 0, 0) to (4, 2, 0) it writes (0, 0, 0), (1, 0, 0), (2, 1, 0) and (3,
    // 1, 0). Two ends in the same voxel give S = 0, so nothing is written and the divisions by S
    // are never reached.
    const int S = std::max(std::abs(dx), std::max(std::abs(dy), std::abs(dz)));
    for (int i = 0; i < S; i++) poke(v, ax + (i * dx) / S, ay + (i * dy) / S, az + (i * dz) / S, a[3].intValue);
    return 0;
}
int script_cube_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    unsigned char* d = voxels(v);
    if (!d) return 0;
    const int N = v->rez;
    // The corners may come in any order, as range() sorts them on each axis.
    const CVector p = truncated(ScriptReadVector(a[1])), q = truncated(ScriptReadVector(a[2]));
    // Each end clamped into the grid (the floats first, so that no conversion overflows).
    auto range = [N](float s, float t, int* lo, int* hi) {
        auto grid = [N](float c) { return clampIndex((int)std::max(-1.0f, std::min(c, (float)N)), N); };
        *lo = grid(std::min(s, t));
        *hi = grid(std::max(s, t));
    };
    int x0, x1, y0, y1, z0, z1;
    range(p.x, q.x, &x0, &x1);
    range(p.y, q.y, &y0, &y1);
    range(p.z, q.z, &z0, &z1);
    const unsigned char val = (unsigned char)(a[3].intValue & 0xFF);
    // The upper bounds are excluded: corners at 2 and 5 fill 2, 3 and 4, and a box whose corners
    // share a coordinate on some axis fills nothing.
    for (int z = z0; z < z1; z++)
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) d[(size_t)x + (size_t)N * ((size_t)y + (size_t)N * z)] = val;
    return 0;
}
int script_ball_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    unsigned char* d = voxels(v);
    if (!d) return 0;
    const int N = v->rez, R = a[2].intValue;
    const CVector c = ScriptReadVector(a[1]);
    // Written as a negated "less than" so that a NaN centre fails the test too. The limit also
    // keeps the conversions to int below in range.
    if (R <= 0 || !(std::fabs(c.x) < 1e6f && std::fabs(c.y) < 1e6f && std::fabs(c.z) < 1e6f)) return 0;
    const int cx = (int)c.x, cy = (int)c.y, cz = (int)c.z;
    // The sums are made in 64 bits because R comes straight from the script and may be near the
    // limit of an int.
    auto lo = [N, R](int k) { return clampIndex((int)std::max(-1000000LL, (long long)k - R), N); };
    auto hi = [N, R](int k) { return clampIndex((int)std::min(1000000LL, (long long)k + R), N); };
    const unsigned char val = (unsigned char)(a[3].intValue & 0xFF);
    for (int z = lo(cz); z < hi(cz); z++)
        for (int y = lo(cy); y < hi(cy); y++)
            for (int x = lo(cx); x < hi(cx); x++) {
                const float ox = (float)(x - cx), oy = (float)(y - cy), oz = (float)(z - cz);
                // The comparison is strict, so R = 1 writes the centre voxel alone and R = 2 the
                // 27 voxels around it, whose farthest corner is 1.73 away. A voxel at distance R
                // is out, which is why the loops may stop before the centre plus R.
                if (std::sqrt(ox * ox + oy * oy + oz * oz) < (float)R) d[(size_t)x + (size_t)N * ((size_t)y + (size_t)N * z)] = val;
            }
    return 0;
}
int script_clear_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    if (unsigned char* d = voxels(v)) std::memset(d, 0, cube(v->rez));
    return 0;
}
int script_bool_add_volum(Variable* a) {
    // Saturates: 200 + 100 gives 255 instead of wrapping to 44.
    return combine(a, [](int A, int B) { return A + B < 255 ? A + B : 255; });
}
int script_bool_sub_volum(Variable* a) {
    return combine(a, [](int A, int B) { return A > B ? A - B : 0; });
}
int script_bool_adds_volum(Variable* a) {
    // The mean of the two, rounded down: 255 and 0 give 127.
    return combine(a, [](int A, int B) { return (A + B) >> 1; });
}
int script_bool_subs_volum(Variable* a) {
    // B acts as a mask: A survives only where B is exactly 0, and a B of 1 removes it as fully as
    // 255 does.
    return combine(a, [](int A, int B) { return A != 0 && B == 0 ? A : 0; });
}

// ------------------------------------------------------------------ blending, smoothing
int script_interpol_volum(Variable* a) {
    const int t = std::max(0, std::min(a[0].intValue, 255)), k1 = a[1].intValue, k2 = a[2].intValue;
    unsigned char *A, *B;
    if (sources("volumInterpol", k1, k2, &A, &B) < 0) return -1;
    const int N = volum_start;
    VoxelBlock grid = block(N);
    if (!grid) return -1;
    // A new block is used instead of the old one, so a bank holding the previous grid keeps its
    // contents.
    buferls = grid;
    unsigned char* g = grid->data();
    const size_t count = cube(N);
    for (size_t i = 0; i < count; i++) g[i] = (unsigned char)VolumeBlend(A[i], B[i], t);
    // The box moves linearly with t while the voxels follow the table: at t = 128 with the squared
    // table the box is halfway and rising voxels have covered about a quarter.
    polygonise(k1, k2, (float)t * (1.0f / 255.0f), a[3].floatValue, a[4].intValue);
    // The mesh is finished and the grid is dropped. A following stepwise blend must therefore
    // begin again with step 0 or 255; other steps answer -1.
    buferls.reset();
    return 0;
}
// Moves the working grid toward the second volume a little per call. Step 0 loads the first
// volume, 255 loads the second, and other positive steps change each voxel by at most that amount.
// The answer is 1 after step 0 or when some voxel still had to move, so a script can repeat the
// call until it gets 0. The table interpol plays no part here.
int script_interpol_volum_step1(Variable* a) {
    const int step = a[0].intValue, k1 = a[1].intValue, k2 = a[2].intValue;
    unsigned char *A, *B;
    if (sources("volumIncrementDecrementOne", k1, k2, &A, &B) < 0) return -1;
    const int N = volum_start;
    const size_t count = cube(N);
    int result = 0;
    if (step == 0 || step == 255) {
        if (!workingGrid(N)) return -1;
        std::memcpy(buferls->data(), step == 0 ? A : B, count);
        if (step == 0) {
            volum_stepmax = 0;
            // The largest difference is the distance the slowest voxel has to travel, so the box
            // arrives when that voxel does.
            for (size_t i = 0; i < count; i++) volum_stepmax = std::max(volum_stepmax, std::abs((int)B[i] - (int)A[i]));
            volum_step = 0;
            result = 1;
        }
    } else {
        // Without a working grid started by step 0 (or of another size) there is nothing to step.
        if (step < 0 || !buferls || buferls->size() != count) return -1;
        unsigned char* c = buferls->data();
        for (size_t i = 0; i < count; i++) {
            const int v = c[i], T = B[i];
            if (v == T) continue;
            result = 1;
            // Capped at the target, so no voxel overshoots. With A = 10, B = 25 and step 10 the
            // voxel goes 20, then 25, and the third call finds it equal and leaves result at 0.
            c[i] = (unsigned char)(v < T ? std::min(v + step, T) : std::max(v - step, T));
        }
        volum_step += step;
    }
    // Two equal volumes: nothing to travel, the box stands at the first.
    const float f = volum_stepmax > 0 ? (float)volum_step / (float)volum_stepmax : 0.0f;
    // The cap is needed because volum_step passes volum_stepmax when the last step is cut short:
    // in the case of 10 to 25, two steps of 10 give 20 / 15.
    polygonise(k1, k2, std::min(f, 1.0f), a[3].floatValue, a[4].intValue);
    return result;
}
int script_smooth_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    if (!v) return -1;
    unsigned char* d = voxels(v);
    if (!d) return 0;
    try {
        // The new block is complete before it replaces the old one, so d stays valid during the
        // smoothing and a failed allocation leaves the volume as it was.
        v->data = std::make_shared<std::vector<unsigned char>>(SmoothVolum(v->rez, d));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

// ------------------------------------------------------------------ drawing and upload
int script_draw_volum(Variable* a) {
    // Without this test drawVolume would dereference a null buffer, for instance after an init
    // call or a blend that gave no faces.
    if (!VB_VOLUM) return ScriptRuntimeError("volumDraw", NOT_INITIALIZED);
    ZOR& z = ScriptRunScene();
    CVertexBuffer* effect = z.EffectSlots[effect_BUMP_ENVMAP_BASIC];
    if (!effect) return ScriptRuntimeError("volumDraw", "Error shader not loaded.");
    drawVolume(z, effect, a[0].intValue);
    // The effect's own bindings back.
    effect->setTextureAssociation("Tex", 1);
    effect->setTextureAssociation("Bump", 5);
    effect->setTextureAssociation("Env", 2);
    return 0;
}
int script_draw_volum_shader(Variable* a) {
    if (!VB_VOLUM) return ScriptRuntimeError("volumDrawShader", NOT_INITIALIZED);
    const int shd = a[1].intValue;
    if (shd < 0 || shd >= SCENE_USER_SHADERS) return ScriptRuntimeError("volumDrawShader", "Error not a shader.");
    ZOR& z = ScriptRunScene();
    CVertexBuffer* effect = z.UserShaders[shd];
    if (!effect) return ScriptRuntimeError("volumDrawShader", "Error shader not loaded.");
    drawVolume(z, effect, a[0].intValue);
    return 0;
}
int script_upload_volum(Variable* a) {
    // No mesh was ever made: nothing to copy.
    if (VOLUM.Object.nVertices <= 0 || VOLUM.Object.nFaces <= 0) return -1;
    // The scene gets a duplicate, placed with the current VOLUM_COO and VOLUM_ROT. VOLUM_SCALE
    // needs no field here because it is already in the vertices.
    CObject3D* o = VOLUM.Object.Duplicate2();
    if (!o) return -1;
    o->Coo = VOLUM_COO;
    o->Rot = VOLUM_ROT;
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].nT = (short)a[0].intValue;
        o->Faces[i].nT2 = (short)a[1].intValue;
        o->Faces[i].tag = 0;
    }
    return AppendSceneObject(ActualScene, o, false);
}

// ------------------------------------------------------------------ files
int script_load_volum(Variable* a) {
    ERLVolume* v = volume(a[0].intValue);
    const char* name = a[1].text;
    if (!v || !name) return -1;
    std::string bytes;
    // A file carried by the current scene takes precedence over one of the same name on disk.
    ZORFile* inside = ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr;
    if (inside && inside->data) {
        bytes.assign(inside->data, (size_t)std::max(inside->size, 0));
    } else {
        const std::string path = std::string(str_directory_zor[0] ? str_directory_zor : current_path) + "/" + name;
        // Cleared first so that an ENOENT left by an earlier call is not reported as this file
        // missing. Other read failures answer -1 without the message.
        errno = 0;
        if (!ScriptReadFile("volumLoad", path, &bytes)) {
            if (errno == ENOENT) {
                char message[1100];
                std::snprintf(message, sizeof message, "Error file %s not found.", path.c_str());
                ScriptRuntimeError("volumLoad", message);
            }
            return -1;
        }
    }
    const unsigned char* b = (const unsigned char*)bytes.data();
    ERLHeader h;
    if (!ERLReadHeader(b, bytes.size(), &h)) return -1;
    const int N = h.R;
    // Checked before any block is allocated, since N comes from the file. A load must also match
    // the common resolution if one is already set.
    if (!rezOk(N) || (volum_start >= 0 && N != volum_start)) return -1;
    const ERLLayout layout = std::memcmp(h.magic, ERL_MAGIC_12, 13) == 0   ? ERL_LAYOUT_12
                             : std::memcmp(h.magic, ERL_MAGIC_10, 13) == 0 ? ERL_LAYOUT_10
                                                                             : ERL_LAYOUT_11;
    VoxelBlock solid = block(N);
    if (!solid) return -1;
    unsigned char* s = solid->data();
    const bool read = ERLReadRows(b, bytes.size(), N, layout, VOLUME_FILE_CROSSINGS, true,
                                  [&](int x, int y, const int* depth, const int*, int kept) {
        // Crossings are taken in pairs, entry and exit, and the exit is excluded: depths 3 and 7
        // fill z = 3 to 6. A last crossing without a partner is ignored.
        for (int k = 0; k + 1 < kept; k += 2) {
            const int z0 = std::min(depth[k], N - 1), z1 = std::min(depth[k + 1], N - 1);
            for (int z = z0; z < z1; z++) s[(size_t)x + (size_t)N * ((size_t)y + (size_t)N * z)] = 255;
        }
    });
    if (!read) return -1;  // shorter than its rows, or a ray of too many crossings: nothing changed
    VoxelBlock grid = block(N);
    if (!grid) return -1;
    VoxelBlock smooth;
    try {
        // The solid holds only 0 and 255; smoothing gives it graded densities near its border, and
        // this result is what the volume stores.
        smooth = std::make_shared<std::vector<unsigned char>>(SmoothVolum(N, s));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Nothing below can fail, so the globals and the volume change together or not at all. As in
    // script_new_volum, the load installs a zeroed working grid and fixes the common resolution.
    buferls = grid;
    volum_start = N;
    v->data = smooth;
    v->mini = CVector{h.box[0], h.box[1], h.box[2]};
    // The writer puts its N rays and depths 1/(N - 1) of the box apart, the mesher its N samples
    // 1/N apart: the box the samples span, so that the surface lands where the file's crossings are.
    const float span = N > 1 ? (float)N / (float)(N - 1) : 1.0f;
    // For N = 65 and a box from 0 to 64, span is 65 / 64 and the far side becomes 65; polygonise
    // then divides by 65 and gets a spacing of 1, the same as 64 / 64 in the file.
    v->maxi = CVector{h.box[0] + (h.box[3] - h.box[0]) * span, h.box[1] + (h.box[4] - h.box[1]) * span,
                      h.box[2] + (h.box[5] - h.box[2]) * span};
    v->rez = N;
    return 0;
}
