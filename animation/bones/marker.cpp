/*
 * Finds where a marker mesh meets an object mesh by comparing the bounding boxes of their faces,
 * gathers the marker faces that hit into connected patches, and grows face selections over a mesh.
 * The intersection leaves its result in tag2 of both meshes and the grouping reads it there, so
 * the intersection has to run first. The growing functions follow the neighbour indices f01, f12
 * and f20 and compare coef, which the depth tagging fills. Marks such as tag, Tag3 and visited
 * live in the faces themselves, so one call can overwrite the marks of another.
 */
#include "animation/bones/marker.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

float KF_IMF = 1.1f;

namespace {

int neighbour(const CFace& f, int e) { return e == 0 ? f.f01 : (e == 1 ? f.f12 : f.f20); }

// The flood of the two tag fills: a face of tag 0 (and, with needTag3, a non-zero Tag3) is tagged
// and its three neighbours are pushed.
void tagFlood(CObject3D* o, int face, int tag, bool needTag3)
{
    if (face < 0 || face >= o->nFaces) return;
    std::vector<int> stack{face};
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        if (i < 0 || i >= o->nFaces) continue;
        CFace& f = o->Faces[i];
        // A non-zero tag marks a face as done, and that is what ends the flood: tag must not be 0,
        // and old tags have to be cleared beforehand.
        if (f.tag != 0) continue;
        if (needTag3 && f.Tag3 == 0) continue;
        f.tag = tag;
        for (int e = 2; e >= 0; e--) stack.push_back(neighbour(f, e));
    }
}

void widen(CVector& mn, CVector& mx, const CVector& p)
{
    if (p.x < mn.x) mn.x = p.x;
    if (p.y < mn.y) mn.y = p.y;
    if (p.z < mn.z) mn.z = p.z;
    if (p.x > mx.x) mx.x = p.x;
    if (p.y > mx.y) mx.y = p.y;
    if (p.z > mx.z) mx.z = p.z;
}

CVector faceMean(const CObject3D* o, const CFace& f)
{
    const CVertex* V = o->Vertices;
    CVector s = vadd(vadd(V[f.v0].Stok, V[f.v1].Stok), V[f.v2].Stok);
    return vscale(s, 1.0f / 3.0f);
}

float boxVolume(const CVector& mn, const CVector& mx) { return (mx.x - mn.x) * (mx.y - mn.y) * (mx.z - mn.z); }

}  // namespace

void TagCloseToClose(CObject3D* object, int face, int tag) { tagFlood(object, face, tag, false); }

void TagCloseToCloseFaces2(CObject3D* object, int face, int tag) { tagFlood(object, face, tag, true); }

void MarkerBox(CFace* face, CVector* min, CVector* max)
{
    // The box starts inside out so that the first corner sets both ends, which holds for
    // coordinates between -10000 and 10000.
    min->Init(10000, 10000, 10000);
    max->Init(-10000, -10000, -10000);
    for (int k = 0; k < 3; k++) widen(*min, *max, face->vp[k]->Stok2);
}

void MarkerBoxObj(CFace* face, CVector* min, CVector* max)
{
    min->Init(10000, 10000, 10000);
    max->Init(-10000, -10000, -10000);
    for (int k = 0; k < 3; k++) widen(*min, *max, face->vp[k]->Stok);
}

bool MarkerBoxBox(CVector& min1, CVector& max1, CVector& min2, CVector& max2)
{
    return min1.x <= max2.x && min2.x <= max1.x && min1.y <= max2.y && min2.y <= max1.y && min1.z <= max2.z &&
           min2.z <= max1.z;
}

CVector IntersectMarkerFaces(CVector& centre, CVector& direction, float size, CObject3D* marker, CObject3D* object)
{
    (void)direction;
    CObject3D* K = marker;
    CObject3D* O = object;
    CVector sum = vmake(0, 0, 0);
    int count = 0;
    for (int i = 0; i < O->nFaces; i++) O->Faces[i].tag2 = 0;
    for (int i = 0; i < K->nVertices; i++) {
        CVertex& v = K->Vertices[i];
        // The marker is scaled by size and moved to centre, with x and z stretched by KF_IMF: at
        // size 10, factor 1.1 and a centre of 2, a local 0.5 becomes 0.5 x 10 x 1.1 + 2 = 7.5 in x
        // but 7 in y.
        CVector p = vmake(v.Stok.x * size * KF_IMF + centre.x, v.Stok.y * size + centre.y,
                          v.Stok.z * size * KF_IMF + centre.z);
        v.Stok2 = p;
        v.Calc = p;
    }
    for (int i = 0; i < O->nVertices; i++) O->Vertices[i].Calc = O->Vertices[i].Stok;

    // Candidates with their boxes (the boxes are of local positions, which a probe never moves).
    std::vector<int> cand;
    std::vector<CVector> cmin, cmax;
    // A first cut by height leaves fewer boxes to test for each marker face: at size 10 and
    // centre.y 5, faces wholly outside -7 to 17 drop out.
    float lo = centre.y - 1.2f * size, hi = centre.y + 1.2f * size;
    for (int i = 0; i < O->nFaces; i++) {
        CFace& f = O->Faces[i];
        if (f.Flag2 != 1) continue;
        CVector mn, mx;
        MarkerBoxObj(&f, &mn, &mx);
        if (mx.y >= lo && mn.y <= hi) {
            cand.push_back(i);
            cmin.push_back(mn);
            cmax.push_back(mx);
        }
    }

    std::vector<int> tagged, lastTagged;
    for (int i = 0; i < K->nFaces; i++) {
        CFace& kf = K->Faces[i];
        kf.tag2 = 0;
        CVector bmin, bmax;
        MarkerBox(&kf, &bmin, &bmax);
        for (int t : lastTagged) O->Faces[t].tag = 0;
        tagged.clear();
        CVector umin = vmake(100000, 100000, 100000), umax = vmake(-100000, -100000, -100000);
        for (size_t c = 0; c < cand.size(); c++) {
            if (!MarkerBoxBox(cmin[c], cmax[c], bmin, bmax)) continue;
            O->Faces[cand[c]].tag = 1;
            tagged.push_back((int)c);
            widen(umin, umax, cmin[c]);
            widen(umin, umax, cmax[c]);
        }
        lastTagged.clear();
        for (int c : tagged) lastTagged.push_back(cand[c]);
        if (tagged.empty()) continue;
        // A marker face that meets candidates counts towards the returned mean even if the volume
        // test below refuses it.
        count++;
        vaccum(sum, vscale(vadd(umin, umax), 0.5f));
        // The marker face claims its candidates when its box has less than 4 times the volume of
        // their common box: 8 against 3 passes (8 < 12), 8 against 1.5 does not (4 x 1.5 = 6). A
        // flat common box has volume 0 and is refused.
        if (boxVolume(bmin, bmax) < 4.0f * boxVolume(umin, umax)) {
            // Marker face i is stored as i + 1, which leaves 0 for unclaimed; a later marker face
            // overwrites an earlier claim.
            for (int c : tagged) O->Faces[cand[c]].tag2 = (short)(i + 1);
            kf.tag2 = 1;
        }
    }
    // The object's tags are those of the last marker face's overlap; clear the others.
    for (int i = 0; i < O->nFaces; i++) O->Faces[i].tag = 0;
    for (int t : lastTagged) O->Faces[t].tag = 1;
    if (count == 0) return centre;
    return vscale(sum, 1.0f / (float)count);
}

CVector IntersectMarkerFacesRelax(CVector& centre, CVector& direction, float size, CObject3D* marker,
                                  CObject3D* object)
{
    CVector Q = IntersectMarkerFaces(centre, direction, size, marker, object);
    float move = vsub(centre, Q).Norme();
    float limit = 0.1f * size;
    // Each round starts from the last mean and the loop stops when the step falls below a tenth of
    // size or no longer shrinks: at size 10, steps of 4, 2.5 and 0.8 end at 0.8, and steps of 4,
    // 2.5 and 2.6 end at 2.6. The second test also ends the loop at size 0, where no step can be
    // below the limit.
    while (!(move < limit)) {
        CVector prev = Q;
        Q = IntersectMarkerFaces(prev, direction, size, marker, object);
        float m = vsub(prev, Q).Norme();
        if (m < limit || !(m < move)) break;
        move = m;
    }
    return Q;
}

int GetSelectedGroupNodes(CObject3D* marker, CObject3D* object, CVector* directions, CVector* hitCentres,
                          float* extents, CVector&, float)
{
    CObject3D* K = marker;
    CObject3D* O = object;
    // Tag3 is a working copy that the loop uses up patch by patch, so the marker's tag2 survives
    // the call.
    for (int i = 0; i < K->nFaces; i++) K->Faces[i].Tag3 = K->Faces[i].tag2;
    // Object faces by the marker face that claimed them, in face order.
    std::vector<std::vector<int>> claimed((size_t)K->nFaces);
    for (int m = 0; m < O->nFaces; m++) {
        O->Faces[m].tag = 0;
        int l = O->Faces[m].tag2 - 1;
        if (l >= 0 && l < K->nFaces) claimed[(size_t)l].push_back(m);
    }
    int groups = 0;
    int first = 0;
    for (;;) {
        while (first < K->nFaces && K->Faces[first].Tag3 == 0) first++;
        if (first >= K->nFaces) return groups;
        if (groups >= MARKER_GROUPS) {
            // More separate hit patches than the callers hold: the rest are dropped.
            for (int i = first; i < K->nFaces; i++) K->Faces[i].Tag3 = 0;
            return groups;
        }
        for (int i = 0; i < K->nFaces; i++) K->Faces[i].tag = 0;
        TagCloseToCloseFaces2(K, first, 1);
        CVector bmin = vmake(10000, 10000, 10000), bmax = vmake(-10000, -10000, -10000);
        CVector msum = vmake(0, 0, 0), hsum = vmake(0, 0, 0);
        int mcount = 0, hcount = 0;
        for (int l = 0; l < K->nFaces; l++) {
            CFace& kf = K->Faces[l];
            if (kf.tag != 1) continue;
            kf.tag = 0;
            kf.Tag3 = 0;
            for (int k = 0; k < 3; k++) widen(bmin, bmax, kf.vp[k]->Stok);
            vaccum(msum, faceMean(K, kf));
            mcount++;
            for (int m : claimed[(size_t)l]) {
                O->Faces[m].tag = groups + 1;
                vaccum(hsum, faceMean(O, O->Faces[m]));
                hcount++;
            }
        }
        // mcount is at least 1, as the flood tags face first itself. The mean is in the marker's
        // local coordinates, so x and z still need the stretch that the placed marker had. hcount
        // can be 0 when other marker faces have taken over the claims.
        CVector dir = vscale(msum, 1.0f / (float)mcount);
        dir.x *= KF_IMF;
        dir.z *= KF_IMF;
        directions[groups] = dir;
        hitCentres[groups] = hcount > 0 ? vscale(hsum, 1.0f / (float)hcount) : vmake(0, 0, 0);
        extents[groups] = vsub(bmax, bmin).Norme();
        groups++;
    }
}

void recursFacesSeuil(CObject3D* object, int face, int, float ratio, CVector&, float, float, float, float, float, int)
{
    CObject3D* O = object;
    if (face < 0 || face >= O->nFaces) return;
    // Each entry carries the ratio its neighbours must exceed (the start's is the one passed).
    std::vector<std::pair<int, float>> stack{{face, ratio}};
    while (!stack.empty()) {
        auto [i, r] = stack.back();
        stack.pop_back();
        CFace& f = O->Faces[i];
        if (f.visited) continue;
        f.visited = 1;
        for (int e = 2; e >= 0; e--) {
            int n = neighbour(f, e);
            if (n < 0 || n >= O->nFaces) continue;
            // A neighbour must exceed the coef of the face it is reached from, so the walk climbs:
            // from a ratio of 0.2 it takes 0.3, then 0.5, but not 0.4 from there. visited is not
            // cleared here, so a face still marked from an earlier walk blocks the way.
            if (O->Faces[n].coef > r) stack.push_back({n, O->Faces[n].coef});
        }
    }
}

void recursFacesSpikeSeuil(CObject3D* object, int face, int, float ratio, CVector&, float nx, float ny, float nz,
                           float d, float size, int)
{
    CObject3D* O = object;
    if (face < 0 || face >= O->nFaces) return;
    float t = 0.1f * size;
    auto beyond = [&](const CVertex* v) { return nx * v->Stok.x + ny * v->Stok.y + nz * v->Stok.z + d > t; };
    std::vector<int> stack{face};
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        CFace& f = O->Faces[i];
        if (f.visited) continue;
        f.visited = 1;
        for (int e = 2; e >= 0; e--) {
            int n = neighbour(f, e);
            if (n < 0 || n >= O->nFaces) continue;
            CFace& g = O->Faces[n];
            // Here the threshold stays fixed along the walk and an equal coef passes. In addition,
            // at least one corner must have a plane value above a tenth of size.
            if (g.coef < ratio) continue;
            if (beyond(g.p0) || beyond(g.p1) || beyond(g.p2)) stack.push_back(n);
        }
    }
}

void TagDepthSelectFaces(CObject3D* object)
{
    CObject3D* O = object;
    O->SetF012NearInv();
    std::vector<std::vector<int>> level(2);
    int top = 0;
    for (int i = 0; i < O->nFaces; i++) {
        int t = O->Faces[i].tag2;
        O->Faces[i].tag = t;
        if (t >= 1) {
            if ((int)level.size() <= t + 1) level.resize((size_t)t + 2);
            level[(size_t)t].push_back(i);
            if (t > top) top = t;
        }
    }
    int M = 1;
    for (int L = 1;; L++) {
        M = L;
        // The next level is created before the inner loop, because growing the outer vector while
        // level[L] is being walked would invalidate the iteration.
        if ((int)level.size() <= L + 1) level.resize((size_t)L + 2);
        bool added = false;
        for (int i : level[(size_t)L]) {
            const CFace& f = O->Faces[i];
            for (int e = 0; e < 3; e++) {
                int n = neighbour(f, e);
                if (n < 0 || n >= O->nFaces || O->Faces[n].tag != 0) continue;
                O->Faces[n].tag = L + 1;
                level[(size_t)L + 1].push_back(n);
                added = true;
            }
        }
        if (!added) break;
    }
    // In a strip of three faces with the first selected, the tags become 1, 2 and 3; the pass at L
    // = 3 adds nothing, so M = 3 and the coefs are 0.2, 0.4 and 0.6. Unselected faces that were
    // not reached get 0.
    for (int i = 0; i < O->nFaces; i++) O->Faces[i].coef = (float)O->Faces[i].tag / (float)(M + 2);
}

void SelectFacesTagDepth(CObject3D* object)
{
    CObject3D* O = object;
    // Pass L spreads from the faces marked L to neighbours of higher coef and marks those L + 1
    // for the next pass. The bound keeps L + 1 within a short.
    for (int L = 1; L < 32767; L++) {
        bool set = false;
        for (int i = 0; i < O->nFaces; i++) {
            const CFace& f = O->Faces[i];
            if (f.tag2 != L) continue;
            for (int e = 0; e < 3; e++) {
                int n = neighbour(f, e);
                if (n < 0 || n >= O->nFaces) continue;
                if (O->Faces[n].coef > f.coef) {
                    O->Faces[n].tag2 = (short)(L + 1);
                    set = true;
                }
            }
        }
        if (!set) break;
    }
    for (int i = 0; i < O->nFaces; i++)
        if (O->Faces[i].tag2 > 0) O->Faces[i].tag2 = 1;
}

float DistancePlan(CVector& p, CVector& c, CVector& n)
{
    CVector d = vsub(p, c);
    float t = vdot(n, d);
    float nn = vdot(n, n);
    // The result is 0 once p lies a full length of n or more along the axis, either way. With c at
    // the origin and n = (0, 2, 0), p = (3, 1, 0) gives t = 2, nn = 4 and a distance of 3, while p
    // = (3, 2, 0) gives t = 4 and so 0. A zero n is also turned away here, before the division.
    if (!(std::fabs(t) < nn)) return 0.0f;
    return vsub(d, vscale(n, t / nn)).Norme();
}

float SArea(CFace* face)
{
    CVector a = vsub(face->p1->Stok, face->p0->Stok);
    CVector b = vsub(face->p2->Stok, face->p0->Stok);
    return 0.5f * vcross(a, b).Norme();
}

void SetF012Near(CObject3D* object)
{
    CObject3D* O = object;
    for (int i = 0; i < O->nFaces; i++) O->Faces[i].tag = 0;
    // The weld works on a copy, so the object keeps its own vertices and takes back nothing but
    // neighbour indices; its tags have been cleared above.
    CObject3D* copy = O->Duplicate2();
    // The weld reorders the faces it keeps: each carries its own index in nLV.
    for (int i = 0; i < copy->nFaces; i++) {
        copy->Faces[i].tag = 0;
        copy->Faces[i].nLV = i;
    }
    CObject3D* w = copy->ConvertLinearFull(SMALLF * SMALLF, 0.1f);
    w->SetF012();
    std::vector<int> back((size_t)w->nFaces, -1);
    // A face that the weld drops has no entry in back and keeps -1, meaning no neighbour.
    for (int i = 0; i < O->nFaces; i++) O->Faces[i].f01 = O->Faces[i].f12 = O->Faces[i].f20 = -1;
    for (int i = 0; i < w->nFaces; i++) back[(size_t)i] = w->Faces[i].nLV;
    // Turns a welded face number into the object's: if welded face 2 carries nLV 7 and its f01 is
    // 5, and back[5] is 3, then object face 7 gets f01 = 3.
    auto own = [&](int n) { return n < 0 || n >= w->nFaces ? -1 : back[(size_t)n]; };
    for (int i = 0; i < w->nFaces; i++) {
        int k = back[(size_t)i];
        if (k < 0 || k >= O->nFaces) continue;
        const CFace& f = w->Faces[i];
        O->Faces[k].f01 = own(f.f01);
        O->Faces[k].f12 = own(f.f12);
        O->Faces[k].f20 = own(f.f20);
    }
    w->Free();
    delete w;
    copy->Free();
    delete copy;
}

void ReorderTag10(CObject3D* object)
{
    CObject3D* first = object->DuplicateSelected2(1);
    CObject3D* second = first ? object->DuplicateSelected2(0) : nullptr;
    if (!second) {
        if (first) {
            first->Free();
            delete first;
        }
        return;
    }
    first->Add(second);
    second->Free();
    delete second;
    // The swap gives object the new arrays and first the old ones, which are released with first
    // at the end; object keeps its own address for whoever points to it.
    std::swap(object->Vertices, first->Vertices);
    std::swap(object->nVertices, first->nVertices);
    std::swap(object->Faces, first->Faces);
    std::swap(object->nFaces, first->nFaces);
    // The old keys follow the old vertex order; the combined copy's follow the new one.
    const int keys = std::min(std::max(object->nKeys, first->nKeys), 1024);
    for (int k = 0; k < keys; k++) std::swap(object->Keys[k], first->Keys[k]);
    std::swap(object->nKeys, first->nKeys);
    // The faces have new numbers now, so neighbour indices from before no longer fit, and SetFaces
    // has to run after the swap to work on the new arrays.
    object->NeighboursValid = 0;
    object->FreeMCV();
    object->SetFaces();
    first->Free();
    delete first;
}
