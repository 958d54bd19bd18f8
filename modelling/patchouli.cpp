#include "modelling/patchouli.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

CSoftwareRenderer patchouli;
CObject3D* __patchouli = nullptr;
int __patchouli_w = -1, __patchouli_h = -1;
CObject3D* __patchouli_obj = nullptr;
float __patchouli_dy = 0.0f;
int TAG_BUMP_TEXTURE = 0;

namespace {

constexpr float CLEAR_DEPTH = 100.0f;

bool slotInUse(int t) {
    return t >= 0 && t < SCENE_TEXTURES && Scene.Textures[t].used && Scene.Textures[t].pixels &&
           Scene.Textures[t].width > 0 && Scene.Textures[t].height > 0;
}

// A patch pixel that the reference covered: its alpha byte at least 17.
bool counts(unsigned value) { return value >= 0x11000000u; }

// The patch plane's world vertices and face normals for this projection.
void placePatch() {
    CObject3D* P = __patchouli_obj;
    CMatrix R, M;
    R.Id();
    R.RotationDegre(P->Rot);
    const float s = RADIUS_IMPOSTORS_PATCHSILLY;
    M.Id();
    M.m[0][0] = M.m[1][1] = M.m[2][2] = s;
    M = M * R;
    M.Translation(P->Coo);
    for (int i = 0; i < P->nVertices; i++) {
        P->Vertices[i].Calc = vmulPoint(P->Vertices[i].Stok, M);
        P->Vertices[i].NormCalc = vmulDir(P->Vertices[i].Norm, R);
    }
    for (int f = 0; f < P->nFaces; f++) P->Faces[f].NormCalc = vmulDir(P->Faces[f].Norm, R);
}

// The patch pixel under segment a-b through patch face P: false on a miss. The weights of the
// hit in P's triangle are taken in its plane, so a plane through the origin is no singular case; a
// face without area or a weight that is not a number is a miss.
bool lookup(CVector a, CVector b, CFace* P, int* px, int* py) {
    CObject3D* O = __patchouli_obj;
    if (!O->IntersectFace(a, b, P)) return false;
    const CVector X = O->Rare->HitPoint;
    const CVector V0 = P->p0->Calc, E1 = vsub(P->p1->Calc, V0), E2 = vsub(P->p2->Calc, V0), D = vsub(X, V0);
    const float d11 = vdot(E1, E1), d12 = vdot(E1, E2), d22 = vdot(E2, E2);
    const float det = d11 * d22 - d12 * d12;
    if (!(std::fabs(det) > 1e-12f)) return false;
    const float l1 = (d22 * vdot(D, E1) - d12 * vdot(D, E2)) / det;
    const float l2 = (d11 * vdot(D, E2) - d12 * vdot(D, E1)) / det;
    const float l0 = 1.0f - l1 - l2;
    if (!std::isfinite(l0) || !std::isfinite(l1) || !std::isfinite(l2)) return false;
    const float u = l0 * P->p0->Map.x + l1 * P->p1->Map.x + l2 * P->p2->Map.x;
    const float v = l0 * P->p0->Map.y + l1 * P->p1->Map.y + l2 * P->p2->Map.y;
    if (!std::isfinite(u) || !std::isfinite(v)) return false;
    // A coordinate of exactly 1 falls on the last pixel, never past the surface.
    const int W = patchouli.width, H = patchouli.height;
    *px = std::min(std::max((int)((float)W * u), 0), W - 1);
    *py = std::min(std::max((int)((float)H * v), 0), H - 1);
    return true;
}

// The samples of one target face F of slot t under patch face P (normal n), written into the
// slot's texels.
void textureFace(CFace* F, int t, CFace* P, CVector n) {
    InfoTexture& slot = Scene.Textures[t];
    const int W = slot.width, H = slot.height;
    const CVector L = vscale(n, 500.0f);
    const CVector A = F->p0->Calc, B = F->p1->Calc, C = F->p2->Calc;
    const CVector2 mA = F->p0->Map, mB = F->p1->Map, mC = F->p2->Map;
    auto span = [](float d, int size) { return (int)(std::fabs(d) * (float)size + 1.0f); };
    // About 1.5 samples a texel, bounded to a face spanning its texture three times over (a
    // mapping far outside 0..1 would otherwise ask for billions of samples).
    const int most = 3 * std::max(W, H) + 1;
    const int E = std::max(std::max(span(mB.x - mA.x, W), span(mB.y - mA.y, H)),
                           std::max(span(mC.x - mA.x, W), span(mC.y - mA.y, H)));
    const int S = std::min(std::max((int)(1.5f * (float)E), 1), most);
    unsigned char* texels = slot.pixels;
    for (int i = -4; i <= S + 4; i++) {
        const float a = (float)i / (float)S;
        const CVector r0 = vadd(A, vscale(vsub(B, A), a)), r1 = vadd(A, vscale(vsub(C, A), a));
        const float u0 = mA.x + (mB.x - mA.x) * a, v0 = mA.y + (mB.y - mA.y) * a;
        const float u1 = mA.x + (mC.x - mA.x) * a, v1 = mA.y + (mC.y - mA.y) * a;
        const float du = (mC.x - mB.x) * a, dv = (mC.y - mB.y) * a;
        const int T = std::min(std::max((int)(1.5f * (float)std::max(span(du, W), span(dv, H))), 1), most);
        for (int j = -4; j <= T + 4; j++) {
            const float b = (float)j / (float)T;
            const CVector Q = vadd(r0, vscale(vsub(r1, r0), b));
            const float u = u0 + (u1 - u0) * b, v = v0 + (v1 - v0) * b;
            const int tx = std::min(std::max((int)(u * (float)W), 0), W - 1);
            const int ty = std::min(std::max((int)(v * (float)H), 0), H - 1);
            int px, py;
            if (!lookup(vsub(Q, L), vadd(Q, L), P, &px, &py)) continue;
            const unsigned c = patchouli.GetValue(px, py);
            if (!counts(c)) continue;
            unsigned char* texel = texels + 4 * ((size_t)ty * W + tx);
            texel[0] = (unsigned char)((c >> 16) & 255);
            texel[1] = (unsigned char)((c >> 8) & 255);
            texel[2] = (unsigned char)(c & 255);
        }
    }
    // The slot's upload flag, as the painting tools set it.
    if (TAG_BUMP_TEXTURE == 1) Scene.BumpUpdate[t] = 1;
    else Scene.TextureUpdate[t] = 1;
}

}  // namespace

CObject3D* PlaneForPatchouli(float width, float depth) {
    CObject3D* o = new CObject3D;
    o->Init(4, 2);
    std::memset(o->Name, 0, sizeof o->Name);
    std::strcpy(o->Name, "OBJ");
    const float x = width / 2, z = depth / 2;
    const CVector corners[4] = {vmake(-x, 0, -z), vmake(x, 0, -z), vmake(x, 0, z), vmake(-x, 0, z)};
    const float maps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; k++) {
        o->Vertices[k].Stok = corners[k];
        o->Vertices[k].Map.Init(maps[k][0], maps[k][1]);
    }
    o->Carre(0, 0, 1, 2, 3);
    o->Faces[0].tag = o->Faces[1].tag = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Radius = o->CalculateRadius();
    return o;
}

void PatchouliTexture(CObject3D* reference, int W, int H) {
    if (reference == __patchouli && W == __patchouli_w && H == __patchouli_h) return;
    __patchouli = reference;
    __patchouli_w = W;
    __patchouli_h = H;
    ReleaseObject(__patchouli_obj);
    __patchouli_obj = nullptr;
    patchouli.Free();
    if (!reference || reference->nVertices <= 0) return;
    CVector lo = vmake(10000, 10000, 10000), hi = vmake(-10000, -10000, -10000);
    for (int i = 0; i < reference->nVertices; i++) {
        const CVector& p = reference->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float sx = hi.x - lo.x, sz = hi.z - lo.z;
    // The screen mapping divides by the horizontal extents: a reference flat in x or z (or with
    // positions that are not numbers) gives no patch.
    if (!(sx > 0 && sz > 0) || !std::isfinite(sx) || !std::isfinite(sz)) {
        POK_INFO("The patch reference has no width or depth: no patch made.");
        return;
    }
    __patchouli_dy = hi.y - lo.y;
    const float y0 = lo.y - SMALLF2, y1 = hi.y + SMALLF2;
    __patchouli_obj = PlaneForPatchouli(sx, sz);
    patchouli.zfar = CLEAR_DEPTH;
    patchouli.SetScreen(W, H);
    if (patchouli.AddSurface() < 0) {
        POK_INFO("The patch image could not be made at that size: no patch made.");
        ReleaseObject(__patchouli_obj);
        __patchouli_obj = nullptr;
        return;
    }
    patchouli.SetRenderTarget(0);
    patchouli.Clear(0, CLEAR_DEPTH);
    patchouli.SetParams(1, 0);
    for (int f = 0; f < reference->nFaces; f++) {
        const CFace& F = reference->Faces[f];
        const int t = F.nT;
        if (!slotInUse(t)) continue;
        const InfoTexture& slot = Scene.Textures[t];
        patchouli.texture = slot.pixels;
        patchouli.texture_width = slot.width;
        patchouli.texture_height = slot.height;
        const int order[3] = {F.v0, F.v2, F.v1};
        CVector s[3];
        CVector2 m[3];
        for (int k = 0; k < 3; k++) {
            const CVertex& v = reference->Vertices[order[k]];
            s[k] = vmake((v.Stok.x - lo.x) * (float)W / sx, (v.Stok.z - lo.z) * (float)H / sz,
                         (v.Stok.y - y0) / (y1 - y0) + 1.0f);
            m[k] = v.Map;
        }
        patchouli.PrimitiveFlatMappingRGBBlend(s[0], s[1], s[2], m[0], m[1], m[2], -1);
    }
    patchouli.texture = nullptr;
}

void Patchouli(CObject3D* target, int flags) {
    if (!target) return;
    if (!__patchouli_obj || !patchouli.target || patchouli.width <= 0 || patchouli.height <= 0) {
        POK_INFO("No patch to project: the patch image is not made.");
        return;
    }
    backup_undo((flags & 2) ? 111999 : 616616, 0);
    target->CalculateNormals(-1);
    target->Calculate();
    placePatch();
    CObject3D* P = __patchouli_obj;
    if (flags & 2) {
        for (int p = 0; p < P->nFaces; p++) {
            const CVector n = P->Faces[p].NormCalc;
            for (int f = 0; f < target->nFaces; f++) {
                CFace& F = target->Faces[f];
                if (!(vdot(F.NormCalc, n) > 0.1f) || !slotInUse(F.nT)) continue;
                textureFace(&F, F.nT, &P->Faces[p], n);
            }
        }
    }
    if (flags & 1) {
        // A vertex under the patch's shared edge lies under both faces: it moves once.
        std::vector<unsigned char> moved((size_t)target->nVertices, 0);
        for (int p = 0; p < P->nFaces; p++) {
            const CVector L = vscale(P->Faces[p].NormCalc, 500.0f);
            for (int i = 0; i < target->nVertices; i++) {
                if (moved[(size_t)i]) continue;
                CVertex& v = target->Vertices[i];
                int px, py;
                if (!lookup(vsub(v.Calc, L), vadd(v.Calc, L), &P->Faces[p], &px, &py)) continue;
                if (!counts(patchouli.GetValue(px, py))) continue;
                const float z = patchouli.GetZ(px, py);
                v.Stok = vsub(v.Stok, vscale(v.Norm, (2.0f - z) * __patchouli_dy));
                moved[(size_t)i] = 1;
            }
        }
    }
    target->CalculateNormals(-1);
    target->Modified = 1;
}
