/*
 * Renders the scene round a point one direction at a time into a capture surface and redraws each
 * picture, bent by a mesh, into a destination surface where the pictures join into one map. For
 * the cube, generateWarp computes the bending once on the CPU, WarpPolaris publishes it through
 * global pointers, and ProbeFace cuts it into one vertex buffer a face; the tetrahedral meshes
 * come from the scene instead. drawProbe is the loop both probes share, taking a direction
 * function and a draw function as parameters. Within a pass the order is fixed: capture, return to
 * the destination, select the captured texture, warp.
 */
#include "editor/realtimeprobe.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/probes.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Counts of vertices and triangles, not of floats or ints: each vertex takes four floats and each
// triangle four ints. They stay 0, and the pointers null, until WarpPolaris has run.
int nv_warp_polaris = 0, nf_warp_polaris = 0;
const float* verts_warp_polaris = nullptr;
const int* faces_warp_polaris = nullptr;
CVertexBuffer* vb_rt_probe[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
CVertexBuffer *vb_shader_rt_probe = nullptr, *vb_shader_rt_probe4 = nullptr;

// The warp effect's text: one tab a level.
const char* shader_hll_quadic_probe =
    "[VERTEXFORMAT]\n"
    "\tXYZ DIFFUSE TEX0\n"
    "[DEFINES]\n"
    "\tTEXTURE Tex;\n"
    "\tMATRIX PROJ;\n"
    "\tVECTOR SCALE;\n"
    "\tVECTOR MAP;\n"
    "\tVECTOR MAPBASE;\n"
    "\tVECTOR DECAL;\n"
    "[TECHNIQUE]\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\ttPos = (iPos * SCALE) + DECAL;\n"
    "\t\ttPos.w = 1.0;\n"
    "\t\toPos = tPos *4 PROJ;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.xy = MAPBASE.xy + iTexture0.xy * MAP.xy;\n"
    "\t[SHADER]\n"
    "\t\tOut = sample(0,Tex0);\n"
    "\t\tOut.a = 1.0;\n"
    "\t[RENDER_STATE]\n"
    "\t\tTexture[0] Tex\n"
    "\t\tTextureCoordinate[0] TexCoo0\n"
    "[END]\n"
    "\n";

namespace {

const double WARP_PI = 3.14159265358979323846;

struct CubeFace {
    CVector direction;
    int mirrorU, mirrorV;
};
// The row number is the face number used by the switch in faceDirection and stored as each
// triangle's fourth int, so the three must be reordered together.
const CubeFace CUBE[6] = {{{0, 0, -1}, 0, 0}, {{1, 0, 0}, 0, 0}, {{0, 0, 1}, 0, 0},
                          {{-1, 0, 0}, 0, 0}, {{0, 1, 0}, 1, 1}, {{0, -1, 0}, 0, 0}};
// Not unit vectors: the first three are about 0.356 long and the last 0.375, hence the Normalise
// in RealtimeProbeDirection4.
const double TETRA[4][3] = {{-1.0 / 6, -0.125, 0.288675}, {-1.0 / 6, -0.125, -0.288675}, {1.0 / 3, -0.125, 0}, {0, 0.375, 0}};

// The direction of the point (u, v) of face f's capture, its component along the face's
// direction 1.
void faceDirection(int f, double u, double v, double d[3]) {
    // Moves 0..1 to -1..1, so the centre (0.5, 0.5) gives the face's own direction; on face 0, (0,
    // 0.5) gives (1, 0, -1), its edge shared with face 1.
    const double a = 2 * u - 1, b = 2 * v - 1;
    switch (f) {
    case 0: d[0] = -a, d[1] = b, d[2] = -1; break;
    case 1: d[0] = 1, d[1] = b, d[2] = -a; break;
    case 2: d[0] = a, d[1] = b, d[2] = 1; break;
    case 3: d[0] = -1, d[1] = b, d[2] = a; break;
    case 4: d[0] = -a, d[1] = 1, d[2] = b; break;
    default: d[0] = a, d[1] = -1, d[2] = b; break;
    }
}

double fiveDecimals(double x) { return std::round(x * 1e5) / 1e5; }

// A point of the map (x, y) and the place in the capture (u, v) it samples. With pole set, x is a
// placeholder, since longitude has no value there.
struct WarpVertex {
    double x, y, u, v;
    bool pole;
};

// Where (u, v) of face f lands in the map. A point on the seam (d.x 0, -d.z below 0) takes the
// longitude its neighbours of larger u have, so that a face's seam column joins one side.
WarpVertex warpVertex(int f, double u, double v) {
    double d[3];
    faceDirection(f, u, v, d);
    WarpVertex w = {0.5, 0, u, v, false};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    w.y = 0.5 + std::asin(d[1] / length) / WARP_PI;
    // Exact comparison works because the grid reaches u = v = 0.5 without rounding; only faces 4
    // and 5 have such a point. It keeps x 0.5, and y is 1 or 0.
    if (d[0] == 0 && d[2] == 0) {
        w.pole = true;
        return w;
    }
    // Longitude 0 is -z, the middle of the map: +x gives x 0.75 and -x gives 0.25, while +z lies
    // on the seam, where x is 0 or 1.
    double longitude = std::atan2(d[0], -d[2]);
    // Here the sign of a zero d[0] alone would decide between +pi and -pi, so a slightly larger u
    // decides instead: the middle column of face 2 gets x 1, that of face 4 x 0.
    if (d[0] == 0 && -d[2] < 0) {
        double e[3];
        faceDirection(f, u + 1e-6, v, e);
        longitude = e[0] > 0 ? WARP_PI : -WARP_PI;
    }
    w.x = 0.5 + longitude / (2 * WARP_PI);
    return w;
}

struct Tables {
    std::vector<float> verts;
    std::vector<int> faces;
};

// Corners are not shared: each triangle appends three vertices of its own, so a seam copy can have
// other x values than its twin. x comes apart from tri because only x differs between copies.
void emitTriangle(Tables& t, const WarpVertex* tri, const double* x, int group) {
    const int first = (int)t.verts.size() / 4;
    for (int k = 0; k < 3; k++)
        for (double value : {x[k], tri[k].y, tri[k].u, tri[k].v}) t.verts.push_back((float)fiveDecimals(value));
    for (int k = 0; k < 3; k++) t.faces.push_back(first + k);
    t.faces.push_back(group);
}

Tables generateWarp() {
    Tables t;
    // Face 4 first: the table's first rows are the +y face's corner cell.
    static const int ORDER[6] = {4, 5, 0, 1, 2, 3};
    for (int f : ORDER)
        for (int j = 0; j < 20; j++)
            for (int i = 0; i < 20; i++) {
                // u runs downwards and v upwards. The ub of one cell and the ua of the next divide
                // the same integers, so neighbouring cells get identical corners and no cracks.
                const double ua = (20 - i) / 20.0, ub = (19 - i) / 20.0, va = j / 20.0, vb = (j + 1) / 20.0;
                // The cells' diagonals run from (ua, va) to (ub, vb), through the pole of its cells.
                const WarpVertex A = warpVertex(f, ua, va), B = warpVertex(f, ub, va), C = warpVertex(f, ub, vb),
                                 D = warpVertex(f, ua, vb);
                const WarpVertex tris[2][3] = {{A, B, C}, {A, C, D}};
                for (const auto& tri : tris) {
                    // Both start outside 0..1, so the first corner that isn't a pole replaces
                    // them. The pole's placeholder x is left out, as it would distort the width.
                    double x[3], lo = 2, hi = -1;
                    bool pole = false;
                    for (int k = 0; k < 3; k++) {
                        x[k] = tri[k].x;
                        pole = pole || tri[k].pole;
                        if (!tri[k].pole) lo = std::min(lo, x[k]), hi = std::max(hi, x[k]);
                    }
                    // A cell covers far less than half the map's width, so a wider span means that
                    // its corners lie at opposite edges. Corners at x 1, 1 and 0.016 become 1, 1
                    // and 1.016, then 0, 0 and 0.016 for the second copy.
                    if (hi - lo <= 0.5) {
                        emitTriangle(t, tri, x, f);
                        continue;
                    }
                    // Across the seam: its left part one width to the right; a triangle at the
                    // pole (x 0.5), drawn once, its part away from the pole moved towards it.
                    double right[3], left[3], spanRight = 0, spanLeft = 0;
                    for (int k = 0; k < 3; k++) {
                        right[k] = !tri[k].pole && x[k] < 0.5 ? x[k] + 1 : x[k];
                        left[k] = !tri[k].pole && x[k] >= 0.5 ? x[k] - 1 : x[k];
                    }
                    for (int k = 0; k < 3; k++)
                        for (int l = 0; l < 3; l++) {
                            spanRight = std::max(spanRight, right[k] - right[l]);
                            spanLeft = std::max(spanLeft, left[k] - left[l]);
                        }
                    // The narrower version wins for a pole triangle. On face 5, x values 0.5
                    // (pole), 0.125 and 1 span 0.625 moved right but 0.5 moved left (0.5, 0.125,
                    // 0), so left is taken.
                    const double* chosen = pole && spanLeft < spanRight ? left : right;
                    for (int k = 0; k < 3; k++) x[k] = chosen[k];
                    emitTriangle(t, tri, x, f);
                    if (pole) continue;
                    for (double& value : x) value -= 1;
                    emitTriangle(t, tri, x, f);
                }
            }
    return t;
}

CVertexBuffer* newWarpEffect() {
    CVertexBuffer* e = new CVertexBuffer;
    e->SetAPI(&Render);
    e->BasicEffect();
    // The returned text is the caller's to free. A failed compile still returns the effect, so the
    // callers' null tests don't compile it again for every face.
    if (char* error = e->SetVertexProgram(shader_hll_quadic_probe)) {
        std::fprintf(stderr, "kestomar: the realtime probe's warp effect does not compile: %s\n", error);
        std::free(error);
    }
    return e;
}

bool secondarySurface(int surface) { return surface >= SURFACE_SECONDARY && surface < SURFACE_SECONDARY + SECONDARY_SURFACES; }

// Draws the mesh with the warp effect over a destination of width x height.
void warp(CVertexBuffer* effect, CVertexBuffer* mesh, int width, int height, int mirrorU, int mirrorV) {
    C3DAPIBASE& R = Render;
    effect->setTexture("Tex", R.StageTextures[0]);
    // The mesh is in map units of 0 to 1; this makes them pixels of the destination. DECAL is
    // added after the scaling, so it is in pixels too.
    effect->setVector("SCALE", vmake((float)width, (float)height, 1));
    effect->setVector("DECAL", vmake(-R.Viewport.m[3][0], -R.Viewport.m[3][1], 0));
    // The effect computes MAPBASE + uv * MAP, so a mirrored axis reads 1 - u: 0.25 samples 0.75.
    effect->setVector("MAP", vmake(mirrorU ? -1.0f : 1.0f, mirrorV ? -1.0f : 1.0f, 0));
    effect->setVector("MAPBASE", vmake(mirrorU ? 1.0f : 0.0f, mirrorV ? 1.0f : 0.0f, 0));
    effect->setMatrix("PROJ", R.Screen2D);
    R.SetVertexBuffer(mesh);
    R.SetEffect(effect);
    R.DrawVertexBuffer();
    R.SetEffect(nullptr);
}

// The camera faces of a probe into capture, each warped into destination at once.
template <class Direction, class Draw>
int drawProbe(int destination, int capture, CVector pos, Fonction* hook, int faces, float fieldScale, Direction direction,
          Draw draw) {
    C3DAPIBASE& R = Render;
    // Comes before the sizes are read, because the surface numbers less SURFACE_SECONDARY index
    // those arrays, and before CaptureState, so that a refusal changes no state.
    if (!secondarySurface(destination) || !secondarySurface(capture)) {
        std::fprintf(stderr, "kestomar: realtime probe surfaces %d and %d are not secondary surfaces\n", destination, capture);
        return 0;
    }
    const int w = R.SecondaryWidth[capture - SURFACE_SECONDARY], h = R.SecondaryHeight[capture - SURFACE_SECONDARY];
    const int dw = R.SecondaryWidth[destination - SURFACE_SECONDARY], dh = R.SecondaryHeight[destination - SURFACE_SECONDARY];
    CaptureState state(false);
    // Cleared once, ahead of the loop: a clear inside it would wipe the faces already warped.
    SelectCaptureSurface(destination);
    R.ClearVideoAndZBuffer(0, 0, 0, 1);
    for (int f = 0; f < faces; f++) {
        int mirrorU = 0, mirrorV = 0;
        const CVector dir = direction(f, &mirrorU, &mirrorV);
        // The last argument is half the height over the tangent of half the field angle: for h
        // 512, 256 at 90 degrees (fieldScale 0) and about 148 at 120 degrees.
        CaptureView(capture, pos, dir, hook, w, h, fieldScale > 0 ? (float)h * fieldScale : (float)(h / 2));
        // CaptureView has drawn into the capture, so the destination must be chosen again before
        // the warp.
        R.SetParams(9, destination);
        R.SetParams(8, 37);
        // Secondary surfaces are selected as textures by negative numbers: the first is -1, the
        // second -2.
        R.SetTexture(SURFACE_SECONDARY - 1 - capture);
        draw(f, dw, dh, mirrorU, mirrorV);
    }
    return 0;
}

}  // namespace

void WarpPolaris() {
    // Generated on the first call only. The static keeps the vectors alive and unchanged, so the
    // global pointers set below stay valid.
    static const Tables tables = generateWarp();
    nv_warp_polaris = (int)tables.verts.size() / 4;
    nf_warp_polaris = (int)tables.faces.size() / 4;
    verts_warp_polaris = tables.verts.data();
    faces_warp_polaris = tables.faces.data();
}

CVector RealtimeProbeDirection(int face, int* mirrorU, int* mirrorV) {
    // A face out of range falls back to face 0. Both mirror pointers are written unconditionally
    // and must not be null.
    const CubeFace& f = CUBE[face >= 0 && face < 6 ? face : 0];
    *mirrorU = f.mirrorU;
    *mirrorV = f.mirrorV;
    return f.direction;
}

CVector RealtimeProbeDirection4(int face) {
    const double* d = TETRA[face >= 0 && face < 4 ? face : 0];
    CVector v = vmake((float)d[0], (float)d[1], (float)d[2]);
    v.Normalise();
    return v;
}

CVertexBuffer* ProbeFace(int face) {
    WarpPolaris();
    // local maps a table vertex to its number in this face's buffer (-1: not taken yet), and order
    // maps back. The buffer thus holds only this face's vertices, numbered from 0.
    std::vector<int> local((size_t)nv_warp_polaris, -1), order;
    std::vector<int> triangles;
    for (int k = 0; k < nf_warp_polaris; k++) {
        const int* t = faces_warp_polaris + 4 * k;
        if (t[3] != face) continue;
        for (int c = 0; c < 3; c++) {
            if (local[(size_t)t[c]] < 0) {
                local[(size_t)t[c]] = (int)order.size();
                order.push_back(t[c]);
            }
            triangles.push_back(local[(size_t)t[c]]);
        }
    }
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = 0x200087;
    vb->Init((int)order.size(), (int)triangles.size());
    vb->LockVertices();
    for (size_t i = 0; i < order.size(); i++) {
        const float* v = verts_warp_polaris + 4 * order[i];
        vb->SetVertex((int)i, v[0], v[1], 0.9f);
        // v is already flipped here, so a mirrorV in warp turns it back: face 4 samples (1 - u,
        // v).
        vb->SetTexCoo((int)i, v[2], 1 - v[3]);
        vb->SetColor((int)i, 1, 1, 1, 1);
    }
    vb->UnlockVertices();
    vb->LockIndices();
    for (size_t k = 0; k < triangles.size() / 3; k++)
        vb->SetIndices((int)k, triangles[3 * k], triangles[3 * k + 1], triangles[3 * k + 2]);
    vb->UnlockIndices();
    return vb;
}

void InitRealtimeProbe() {
    // The effect is the mark that all is built: it is set last, after the six meshes, and that
    // order must stay.
    if (vb_shader_rt_probe) return;
    for (int f = 0; f < 6; f++) vb_rt_probe[f] = ProbeFace(f);
    vb_shader_rt_probe = newWarpEffect();
}

void DrawRealtimeProbeFace(int face, int width, int height, int mirrorU, int mirrorV) {
    InitRealtimeProbe();
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetParams(6, 0);
    R.SetParams(4, 0);
    R.SetParams(4, 5);
    warp(vb_shader_rt_probe, vb_rt_probe[face >= 0 && face < 6 ? face : 0], width, height, mirrorU, mirrorV);
    R.SetParams(1, 1);
}

void DrawRealtimeProbeFace4(int face, int width, int height, int mirrorU, int mirrorV) {
    if (!vb_shader_rt_probe4) vb_shader_rt_probe4 = newWarpEffect();
    C3DAPIBASE& R = Render;
    ZOR& z = *(ActualScene ? ActualScene : &Scene);
    // Has to precede the read of PolarTetraVB, which belongs to the scene in use and not to this
    // code.
    z.CreatePolarMappingTetra();
    CVertexBuffer* mesh = z.PolarTetraVB[face >= 0 && face < 4 ? face : 0];
    R.SetParams(1, 0);
    R.SetParams(6, 0);
    R.SetParams(4, 0);
    // Without a mesh the face is left out, but the render parameters below are still set for what
    // is drawn next.
    if (mesh) warp(vb_shader_rt_probe4, mesh, width, height, mirrorU, mirrorV);
    R.SetParams(1, 1);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
}

int DrawSecondaryProbe(int destination, int capture, CVector pos, Fonction* hook) {
    return drawProbe(destination, capture, pos, hook, 6, 0, RealtimeProbeDirection, DrawRealtimeProbeFace);
}

int DrawSecondaryProbe4(int destination, int capture, CVector pos, Fonction* hook) {
    // 0.288675 is 0.5 / tan(60 degrees), for the 120-degree faces. The lambda supplies the mirror
    // flags that RealtimeProbeDirection4 has no parameters for.
    return drawProbe(
        destination, capture, pos, hook, 4, 0.288675f,
        [](int f, int* mirrorU, int* mirrorV) {
            *mirrorU = *mirrorV = 0;
            return RealtimeProbeDirection4(f);
        },
        DrawRealtimeProbeFace4);
}
