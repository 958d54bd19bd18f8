// Quads replaced by oriented meshes and vertical orientation of groups (see quadreplace.h).
#include "modelling/quadreplace.h"

#include "animation/bones/marker.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/degen.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Groups numbered from 1 in the order of their first selected face; the count.
int numberGroups(CObject3D* o)
{
    o->SetF012();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    int g = 0;
    // A face the fill has already numbered is passed over, so g grows once per connected piece and
    // the numbers run from 1 without gaps.
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2 && o->Faces[f].tag == 0) TagCloseToClose(o, f, ++g);
    return g;
}

// The quad of faces j and i (see QuadFromSelectedTag).
bool quadOf(CObject3D* o, int j, int i, CVector* p, CVector2* offset)
{
    const CFace &J = o->Faces[j], &I = o->Faces[i];
    const int jv[3] = {J.v0, J.v1, J.v2}, iv[3] = {I.v0, I.v1, I.v2};
    int s[4] = {J.v0, J.v1, J.v2, -1};
    int at = -1;  // where the opposite corner goes
    const int across[3] = {J.f01, J.f12, J.f20};
    for (int e = 0; e < 3; e++)
        if (across[e] == i) at = e;
    if (at < 0) return false;
    // The shared edge a -> b of j is b -> a in i; the corner following it there is the opposite.
    const int a = jv[at], b = jv[(at + 1) % 3];
    int opposite = -1;
    for (int k = 0; k < 3; k++)
        if (iv[k] == b && iv[(k + 1) % 3] == a) opposite = iv[(k + 2) % 3];
    CVector pos[4];
    CVector2 map[4];
    // The opposite corner goes between the two ends of the shared edge, which puts the four
    // corners in order round the quad: for at = 0 (edge v0-v1) they run v0, opposite, v1, v2, so
    // s[1] takes slot 2 and the opposite corner slot 1.
    const int order[3][4] = {{0, 2, 3, 1}, {0, 1, 3, 2}, {0, 1, 2, 3}};  // quad slot of s[k]
    int corner[4];
    for (int k = 0; k < 4; k++) corner[order[at][k]] = k;
    for (int q = 0; q < 4; q++) {
        const int k = corner[q];
        const int v = k < 3 ? s[k] : opposite;
        if (v < 0) {
            pos[q] = vmake(0, 0, 0);
            map[q].Init(0, 0);
        } else {
            pos[q] = o->Vertices[v].Stok;
            map[q] = o->Vertices[v].Map;
        }
    }
    float mu = 0, mv = 0;
    for (int q = 0; q < 4; q++) {
        mu += map[q].x / 4;
        mv += map[q].y / 4;
    }
    // The mean picks the tile. Corners at v = 1, 1, 2, 2 have mean 1.5, so the offset is 1 and
    // they come down to 0, 0, 1, 1; without that the 0.5 tests below would find no low corner.
    // Those tests do not read u, so it stays as it is.
    offset->Init(mu > 1 ? 1.0f : 0.0f, mv > 1 ? 1.0f : 0.0f);
    if (mv > 1)
        for (int q = 0; q < 4; q++) map[q].y -= 1;
    // Corners at v = 1, 0, 0, 1 match at r = 1, so p starts with pos[1] and ends with pos[0]. A
    // corner at exactly 0.5 counts as neither low nor high, and then no rotation matches.
    for (int r = 0; r < 4; r++) {
        if (map[r].y < 0.5f && map[(r + 1) % 4].y < 0.5f && map[(r + 2) % 4].y > 0.5f && map[(r + 3) % 4].y > 0.5f) {
            for (int q = 0; q < 4; q++) p[q] = pos[(r + q) % 4];
            return true;
        }
    }
    return false;
}

}  // namespace

bool QuadFromSelectedTag(CObject3D* obj, int tag, CVector* p0, CVector* p1, CVector* p2, CVector* p3, CVector2* offset)
{
    int j = -1, i = -1;
    // The first face with the tag becomes j and the second i, which ends the search; with fewer
    // than two, i stays -1.
    for (int f = 0; f < obj->nFaces && i < 0; f++) {
        if (obj->Faces[f].tag != tag) continue;
        if (j < 0)
            j = f;
        else
            i = f;
    }
    if (i < 0) return false;
    CVector p[4];
    if (!quadOf(obj, j, i, p, offset)) return false;
    *p0 = p[0];
    *p1 = p[1];
    *p2 = p[2];
    *p3 = p[3];
    return true;
}

void ReplaceQuadsByMeshOriented(CObject3D* obj, CObject3D* model, int scaleHeights, int invert)
{
    CVector lo, hi;
    Box(model, lo, hi);
    // The negated tests also catch a NaN width. Returning before the object is turned over keeps
    // the two InverseOrientation calls paired.
    if (!(hi.x - lo.x > 0) || !(hi.z - lo.z > 0)) return;  // no frame to stretch the model over
    if (invert > 0) obj->InverseOrientation();
    const float diag2 = vdist2(hi, lo);
    CObject3D* copy = model->Duplicate2();
    // DuplicateSelected2(0) at the end keeps the faces of tag 0, so the copies must carry 0 while
    // the quads they replace keep their group number.
    for (int f = 0; f < copy->nFaces; f++) copy->Faces[f].tag = copy->Faces[f].tag2 = 0;
    std::vector<CVector2> map0((size_t)copy->nVertices);
    for (int v = 0; v < copy->nVertices; v++) {
        // Stok and Map are rewritten for each quad, so the model's own positions and mapping are
        // set aside as the source for all of them.
        copy->Vertices[v].Stok2 = copy->Vertices[v].Stok;
        map0[(size_t)v] = copy->Vertices[v].Map;
    }
    bool any = false;
    for (int f = 0; f < obj->nFaces && !any; f++) any = obj->Faces[f].tag2 != 0;
    if (obj->nFaces > 0 && any) {
        const int groups = numberGroups(obj);
        std::vector<std::vector<int>> members((size_t)groups + 1);
        for (int f = 0; f < obj->nFaces; f++)
            if (obj->Faces[f].tag > 0) members[(size_t)obj->Faces[f].tag].push_back(f);
        int quads = 0;
        for (int g = 1; g <= groups; g++) quads += members[(size_t)g].size() == 2;
        // Room for the copies there are to make, not for a copy per face of the object.
        CGenerator gen(std::max(1, quads * copy->nVertices), std::max(1, quads * copy->nFaces));
        for (int g = 1; g <= groups; g++) {
            const std::vector<int>& m = members[(size_t)g];
            // A piece of one triangle, or of three and more, has its tags cleared and so stays in
            // the object.
            if (m.size() != 2) {
                for (int f : m) obj->Faces[f].tag = 0;
                continue;
            }
            CVector P[4];
            CVector2 offset;
            if (!quadOf(obj, m[0], m[1], P, &offset)) {
                for (int f : m) obj->Faces[f].tag = 0;  // no order for its corners: the quad stays
                continue;
            }
            if (TabKeys[329]) {
                // The model's origin goes to the mean x and z of the corners, at the height of the
                // highest one.
                const CVector to = vmake((P[0].x + P[1].x + P[2].x + P[3].x) / 4, std::fmax(std::fmax(P[0].y, P[1].y), std::fmax(P[2].y, P[3].y)),
                                         (P[0].z + P[1].z + P[2].z + P[3].z) / 4);
                for (int v = 0; v < copy->nVertices; v++) copy->Vertices[v].Stok = vadd(copy->Vertices[v].Stok2, to);
            } else {
                // The normal comes from the triangle P3, P2, P1 alone, so on a quad that is not
                // flat the lift ignores the bend towards P0.
                const CVector e1 = vsub(P[1], P[3]), e2 = vsub(P[2], P[3]);
                const CVector n = vdirection(vcross(e2, e1));
                float h = 1;
                if (scaleHeights) {
                    // The larger of the diagonal P3-P1 and the side P3-P2, squared, over the
                    // squared diagonal of the model's box: lengths 4 and 2 give 16 / 4 = 4, so h =
                    // 2. The width check above keeps diag2 from being zero.
                    const float q = std::fmax(vdot(e1, e1), vdot(e2, e2)) / diag2;
                    h = q > 0 ? std::sqrt(q) : 0;
                }
                for (int v = 0; v < copy->nVertices; v++) {
                    const CVector& q = copy->Vertices[v].Stok2;
                    // The model's box corner at low x and low z lands on P3, high x on P2, both
                    // high on P1, high z on P0. Height counts from y = 0 and not from the box's
                    // floor, so model points at y = 0 lie on the quad.
                    const float s = (q.x - lo.x) / (hi.x - lo.x), t = (q.z - lo.z) / (hi.z - lo.z);
                    const CVector A = vadd(P[3], vscale(vsub(P[0], P[3]), t));
                    const CVector B = vadd(P[2], vscale(vsub(P[1], P[2]), t));
                    copy->Vertices[v].Stok = vadd(vadd(A, vscale(vsub(B, A), s)), vscale(n, q.y * h));
                    copy->Vertices[v].Map.Init(map0[(size_t)v].x + offset.x, map0[(size_t)v].y + offset.y);
                }
            }
            gen.Add(copy);
        }
        CObject3D* made = gen.pResObjet();
        obj->Add(made);
        ReleaseObject(made);
        // This filter has to run after the copies are added, or they would be missing from the
        // result. If no object comes back, obj keeps the quads beside their copies.
        if (CObject3D* kept = obj->DuplicateSelected2(0)) {
            TakeArraysOf(obj, kept);
            obj->Modified = 1;
        }
    }
    ReleaseObject(copy);
    if (invert > 0) obj->InverseOrientation();
}

void OrientationVertical(CObject3D* obj)
{
    bool any = false;
    for (int f = 0; f < obj->nFaces && !any; f++) any = obj->Faces[f].tag2 != 0;
    if (!any)
        for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].tag2 = 1;
    const int groups = numberGroups(obj);
    CVector a = vmake(1.5707964f, 1.5707964f, 1.5707964f), b = a;
    for (int k = 1; k <= groups; k++) {
        {
            CPOBGenerator gen;
            // The loops over tagged vertices below depend on this call having marked the vertices
            // of group k, so the box must be built before them, once per group.
            std::unique_ptr<CPOB> box(gen.POBFrom2(obj, k, 0));
            const float ex = std::fabs(box->upper[0]), ey = std::fabs(box->upper[1]), ez = std::fabs(box->upper[2]);
            if (ex > ey && ex > ez) {
                a = box->axis2;
                b = box->axis3;
            } else if (ey > ex && ey > ez) {
                a = box->axis3;
                b = box->axis1;
            } else if (ez > ex && ez > ey) {
                a = box->axis1;
                b = box->axis2;
            }
        }
        // The cross product of the two shorter axes lies along the longest one. It is made to
        // point down, so -n.y is not negative and the angle from straight down stays within
        // 0..pi/2.
        CVector n = vdirection(vcross(a, b));
        if (n.y > 0) n = vscale(n, -1);
        // A horizontal axis at right angles to n, since (-n.z, 0, n.x) . n = 0.
        const CVector r = vdirection(vmake(-n.z, 0, n.x));
        // Rounding can put -n.y just above 1, where acos has no value; the clamp prevents that.
        const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, -n.y)));
        if (!(std::fabs(angle) > 0.001f)) continue;
        CMatrix M;
        M.Id();
        M.RotationAngleVecteur(r, 1.5707964f - angle);
        CVector c = vmake(0, 0, 0);
        int count = 0;
        for (int v = 0; v < obj->nVertices; v++)
            if (obj->Vertices[v].tag) {
                vaccum(c, obj->Vertices[v].Stok);
                count++;
            }
        if (count == 0) continue;
        // The mean is complete before a vertex moves, and turning about it leaves the group's
        // centre in place.
        c = vscale(c, 1.0f / (float)count);
        for (int v = 0; v < obj->nVertices; v++)
            if (obj->Vertices[v].tag) obj->Vertices[v].Stok = vadd(c, vmulPoint(vsub(obj->Vertices[v].Stok, c), M));
    }
    obj->Modified = 1;
}

bool fv(CObject3D* obj, int a, int b) { return vdist2(obj->Vertices[a].Stok, obj->Vertices[b].Stok) < SMALLF; }

// A face without area has a zero cross product and therefore passes.
bool normie(CObject3D* obj, int face)
{
    const CFace& F = obj->Faces[face];
    const CVector &a = obj->Vertices[F.v0].Stok, &b = obj->Vertices[F.v1].Stok, &c = obj->Vertices[F.v2].Stok;
    return vdot(F.Norm, vcross(vsub(b, a), vsub(c, a))) >= 0;
}
