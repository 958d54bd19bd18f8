/*
 * Carries mapping or texture colour from one object to another by testing each source face against
 * each chosen target face, with no spatial index. Both entry points calculate the two objects
 * first, drop face pairs through paired, then send a segment along the source normal through
 * IntersectFace, whose hit is read back from source->Rare->HitPoint before the next test
 * overwrites it. ProjectMapping works at the vertices and keeps the nearest hit; PasteTexture3d
 * samples the target triangle densely and writes texels as it goes. For the latter, edgePlanes and
 * bothOutside discard whole rows of samples that cannot reach the source face.
 */
#include "editor/tool_projection.h"

#include "editor/gizmos.h"
#include "editor/tool_spray.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace projection {

constexpr float HALF = 500.0f, PAIRED = 0.05f;

// The absolute value lets faces turned away from each other pair too. For unit normals, 0.05 only
// rejects faces within about 3 degrees of perpendicular.
bool paired(const CFace& s, const CFace& t) { return std::fabs(vdot(s.NormCalc, t.NormCalc)) > PAIRED; }

// The three planes through a source face's edges along its normal n, each with its unit normal
// pointing inward: a segment along n through a point meets the face only where the point lies on
// the inner side of all three. A row of samples lies on one segment; when both its ends lie
// outside one plane by the margin (far past the rounding of the segment test), no sample of it
// meets the face and the row is not walked.
struct EdgePlanes {
    CVector origin[3], inward[3];
    float margin = 0.0f;
    bool usable = false;
};

// Each plane contains one edge and the direction n. The result stays unusable on every early
// return, which makes bothOutside answer false.
EdgePlanes edgePlanes(const CFace& s, const CVector& n) {
    EdgePlanes e;
    const CVector V[3] = {s.p0->Calc, s.p1->Calc, s.p2->Calc};
    float longest = 0.0f;
    for (int i = 0; i < 3; i++) {
        const CVector &a = V[i], &b = V[(i + 1) % 3], &c = V[(i + 2) % 3];
        CVector m = vcross(vsub(b, a), n);
        const float length = m.Norme();
        // The negated comparison also catches a NaN length, which a plain "length <= 1e-12f" would
        // let through.
        if (!(length > 1e-12f)) return e;  // no normal or a degenerate face: every row is walked
        m = vscale(m, 1.0f / length);
        // The third corner decides which way is inward, so the winding of the face does not
        // matter. For corners (0,0,0), (1,0,0), (0,1,0) and n = (0,0,1), the first edge gives m =
        // (0,-1,0) and a height of -1, so inward becomes (0,1,0).
        const float height = vdot(vsub(c, a), m);
        if (!(std::fabs(height) > 1e-6f)) return e;
        e.origin[i] = a;
        e.inward[i] = height > 0.0f ? m : vscale(m, -1.0f);
        longest = std::max(longest, vsub(b, a).Norme());
    }
    // The margin grows with the face: a longest edge of 10 units gives 0.0101.
    e.margin = 1e-3f * longest + 1e-4f;
    e.usable = longest < 1e30f;
    return e;
}

// Both ends must fail the same plane. Ends outside two different planes prove nothing, because the
// row between them can still cross the face.
bool bothOutside(const EdgePlanes& e, const CVector& P, const CVector& Q) {
    if (!e.usable) return false;
    for (int i = 0; i < 3; i++)
        if (vdot(vsub(P, e.origin[i]), e.inward[i]) < -e.margin && vdot(vsub(Q, e.origin[i]), e.inward[i]) < -e.margin)
            return true;
    return false;
}

// A non-null result also proves that the slot is in range, which PasteTexture3d relies on when it
// indexes changed by t.nT.
InfoTexture* pixelsOf(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return nullptr;
    InfoTexture& t = Scene.Textures[slot];
    return t.used && t.pixels && t.width > 0 && t.height > 0 ? &t : nullptr;
}

}  // namespace projection

void ProjectMapping(CObject3D* target, CObject3D* source) {
    if (!target || !source) return;
    bool any = false;
    for (int k = 0; k < target->nFaces; k++) {
        target->Faces[k].tag = target->Faces[k].tag2 ? 1 : 0;
        any = any || target->Faces[k].tag2;
    }
    if (!any)
        for (int k = 0; k < target->nFaces; k++) target->Faces[k].tag = 1;
    target->Calculate();
    source->Calculate();
    // Any real hit beats the starting distance, since with a unit normal a hit lies at most 500
    // from the vertex. The distances are kept per vertex, so a vertex shared by several faces
    // keeps the best hit over all of them.
    std::vector<float> best((size_t)target->nVertices, 1000000.0f);
    for (int i = 0; i < source->nFaces; i++) {
        CFace& s = source->Faces[i];
        const CVector n = s.NormCalc;
        for (int k = 0; k < target->nFaces; k++) {
            const CFace& t = target->Faces[k];
            if (!t.tag || !projection::paired(s, t)) continue;
            for (int c = 0; c < 3; c++) {
                const int vi = c == 0 ? t.v0 : c == 1 ? t.v1 : t.v2;
                CVertex& v = target->Vertices[vi];
                const CVector p = v.Calc;
                CVector A = vsub(p, vscale(n, projection::HALF)), B = vadd(p, vscale(n, projection::HALF));
                if (!source->IntersectFace(A, B, &s)) continue;
                const float d = vsub(source->Rare->HitPoint, p).Norme();
                // The strict comparison keeps the first of two equally near hits, in source face
                // order.
                if (d < best[(size_t)vi]) {
                    best[(size_t)vi] = d;
                    v.Map = FaceMappingAt(s, source->Rare->HitPoint);
                }
            }
        }
    }
    target->Modified = 1;
}

bool PasteTexture3d(CObject3D* target, CObject3D* source) {
    if (!target || !source) return false;
    target->Calculate();
    source->Calculate();
    std::vector<unsigned char> changed(SCENE_TEXTURES, 0);
    for (int i = 0; i < source->nFaces; i++) {
        CFace& s = source->Faces[i];
        const InfoTexture* from = projection::pixelsOf(s.nT);
        if (!from) continue;
        const CVector n = s.NormCalc;
        // The segment through a sample runs from sample - reach to sample + reach.
        const CVector reach = vscale(n, projection::HALF);
        const projection::EdgePlanes planes = projection::edgePlanes(s, n);
        const int Ws = from->width, Hs = from->height;
        for (int k = 0; k < target->nFaces; k++) {
            const CFace& t = target->Faces[k];
            if (!projection::paired(s, t)) continue;
            InfoTexture* to = projection::pixelsOf(t.nT);
            if (!to) continue;
            const int W = to->width, H = to->height;
            const CVector2 ma = t.p0->Map, mb = t.p1->Map, mc = t.p2->Map;
            const CVector PA = t.p0->Calc, PB = t.p1->Calc, PC = t.p2->Calc;
            // A sample is PA + tt * (AB + ss * BC): tt runs from corner A to the opposite edge, ss
            // along the row from the AB side to the AC side. The mapping below uses the same tt
            // and ss, so position and texel stay matched.
            const CVector AB = vsub(PB, PA), BC = vsub(PC, PB);
            // Enough rows for about one per texel: a mapping difference of 0.25 on a slot 256 wide
            // gives 65. The added 1 keeps N above zero for the division.
            const int N = std::max({(int)(std::fabs(mb.x - ma.x) * W + 1), (int)(std::fabs(mb.y - ma.y) * H + 1),
                                    (int)(std::fabs(mc.x - ma.x) * W + 1), (int)(std::fabs(mc.y - ma.y) * H + 1)});
            for (int a = -4; a <= N + 4; a++) {
                const float tt = (float)a / (float)N;
                // The row narrows toward corner A, where M falls to 1, so samples near the tip are
                // not needlessly repeated.
                const int M = std::max((int)(std::fabs(tt * (mc.x - mb.x)) * W + 1),
                                       (int)(std::fabs(tt * (mc.y - mb.y)) * H + 1));
                // The row's first and last samples.
                const CVector first = vadd(PA, vscale(vadd(AB, vscale(BC, -4.0f / (float)M)), tt));
                // These ends use the same ss as b = -4 and b = M + 4 below; changing the overshoot
                // in one place only would make the row test skip samples that count.
                const CVector last = vadd(PA, vscale(vadd(AB, vscale(BC, (float)(M + 4) / (float)M)), tt));
                if (projection::bothOutside(planes, first, last)) continue;
                for (int b = -4; b <= M + 4; b++) {
                    const float ss = (float)b / (float)M;
                    const CVector Q = vadd(PA, vscale(vadd(AB, vscale(BC, ss)), tt));
                    CVector A = vsub(Q, reach), B = vadd(Q, reach);
                    if (!source->IntersectFace(A, B, &s)) continue;
                    // The texel written, for a sample that meets the face only.
                    const float u = ma.x + tt * ((mb.x - ma.x) + ss * (mc.x - mb.x));
                    const float v = ma.y + tt * ((mb.y - ma.y) + ss * (mc.y - mb.y));
                    // A mapping of exactly 1 would give column W, one past the end, and is held at
                    // W - 1. Coordinates outside 0 to 1 stick to the border instead of wrapping.
                    const int col = std::clamp((int)(u * (float)W), 0, W - 1);
                    const int row = std::clamp((int)(v * (float)H), 0, H - 1);
                    const CVector2 m = FaceMappingAt(s, source->Rare->HitPoint);
                    const int sc = std::clamp((int)(m.x * (float)Ws), 0, Ws - 1);
                    const int sr = std::clamp((int)(m.y * (float)Hs), 0, Hs - 1);
                    const unsigned char* src = from->pixels + ((size_t)sr * Ws + sc) * 4;
                    unsigned char* dst = to->pixels + ((size_t)row * W + col) * 4;
                    dst[0] = src[0];
                    dst[1] = src[1];
                    dst[2] = src[2];
                }
            }
            AddNT(t.nT);
            changed[(size_t)t.nT] = 1;
        }
    }
    // Done after all the writing, so a slot painted through many faces is handled once.
    for (int n = 0; n < SCENE_TEXTURES; n++)
        if (changed[(size_t)n]) DropEncodedCopies(n);
    return true;
}
