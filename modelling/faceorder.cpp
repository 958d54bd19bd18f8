// Face ordering, volume selection and separation of selected vertices (see faceorder.h).
#include "modelling/faceorder.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// The faces in the order of the sorted entries (whole records).
void reorder(CObject3D* o, const std::vector<sort_value_hi>& e)
{
    // Entry k holds the old index of the face that goes to place k. The faces pass through a
    // scratch array because writing straight into Faces would overwrite records still to be read.
    // The entries must name every face once, or a face is lost.
    std::vector<CFace> faces((size_t)o->nFaces);
    for (size_t k = 0; k < e.size(); k++) faces[k] = o->Faces[e[k].index];
    for (size_t k = 0; k < e.size(); k++) o->Faces[k] = faces[k];
    o->SetFaces();
    o->Modified = 1;
}

// The key of every face; sorted and applied.
template <class Key>
void sortFaces(CObject3D* o, Key key)
{
    std::vector<sort_value_hi> e((size_t)o->nFaces);
    for (int f = 0; f < o->nFaces; f++) e[(size_t)f] = {key(f), f};
    // Both bounds are inclusive. The keys are complete before a face moves, so a key may read
    // Faces[f] by its old index.
    QuickSort(e.data(), 0, o->nFaces - 1);
    reorder(o, e);
}

// Face centres stored; the mean centre of the selected faces, false when none is selected.
bool selectionCentre(CObject3D* o, CVector& C)
{
    C = vmake(0, 0, 0);
    int n = 0;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        // Centre is written for unselected faces too, since sortByDepth measures every face from
        // it.
        F.Centre = vscale(vadd(vadd(o->Vertices[F.v0].Stok, o->Vertices[F.v1].Stok), o->Vertices[F.v2].Stok), 1.0f / 3);
        if (F.tag2) {
            vaccum(C, F.Centre);
            n++;
        }
    }
    if (n == 0) return false;
    C = vscale(C, 1.0f / (float)n);
    return true;
}

void sortByDepth(CObject3D* o, bool wave)
{
    CVector C;
    if (o->nFaces == 0 || !selectionCentre(o, C)) return;
    float D = 0;
    // Distances stay squared. Larger keys come first, so D - d2 puts the nearest face in front:
    // with D = 100, a face at squared distance 25 gets 75 and the farthest gets 0.
    for (int f = 0; f < o->nFaces; f++) D = std::fmax(D, vdist2(o->Faces[f].Centre, C));
    CVector lo = vmake(0, 0, 0), hi = lo;
    if (wave) Box(o, lo, hi);
    // An axis of no extent gives the wave no phase along it.
    const float ex = hi.x - lo.x, ez = hi.z - lo.z;
    sortFaces(o, [&](int f) {
        const CVector& c = o->Faces[f].Centre;
        float k = D - vdist2(c, C);
        if (wave) {
            // Along an axis with extent the phase runs from 0 to 9.424778, one and a half sine
            // periods, and the two axes add up. With D = 100 the wave shifts a key by at most 20.
            const double phase = (ez > 0 ? 9.424778 * (c.z - lo.z) / ez : 0.0) + (ex > 0 ? 9.424778 * (c.x - lo.x) / ex : 0.0);
            k += 0.2f * D * (float)std::sin(phase);
        }
        return k;
    });
}

bool refuseVolume(const CObject3D* volume)
{
    if (volume->nFaces <= VOLUME_SELECT_MAX_FACES) return false;
    POK_INFO("You must select a primitive object for selection");
    return true;
}

// The solid of the simplified volume (turned inside out when invert > 0).
std::unique_ptr<CBSPVolumic> volumeSolid(CObject3D* volume, int invert)
{
    // The volume loses its face tags here. Turning inside out is done on V, which is released once
    // the solid is built.
    for (int f = 0; f < volume->nFaces; f++) volume->Faces[f].tag = 0;
    CObject3D* V = volume->OptimizeMeshBoolean();
    if (invert > 0) V->InverseOrientation();
    auto bsp = std::make_unique<CBSPVolumic>();
    bsp->Build(V, 1.0f, 1.0f);
    ReleaseObject(V);
    return bsp;
}

}  // namespace

void QuickSort(sort_value_hi* entries, int first, int last) { Scene.QuickSortB(entries, first, last); }

void SortByCloseClose(CObject3D* o)
{
    if (o->nFaces == 0) return;
    // This must come before the tags are set, since it clears every face's tag. It matches
    // neighbours by position, so rings also cross between faces that share no vertex index.
    o->SetF012Near();
    // Faces by their starting tag (the selection mark): a mark k joins ring k.
    std::unordered_map<int, std::vector<int>> marked;
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].tag = o->Faces[f].tag2;
        if (o->Faces[f].tag > 0) marked[o->Faces[f].tag].push_back(f);
    }
    if (marked.empty()) {
        bool any = false;
        for (int f = 0; f < o->nFaces && !any; f++) any = o->Faces[f].tag != 0;
        if (!any) return;
    }
    // Ring k + 1: the untagged neighbours of the faces of tag k, ring by ring.
    std::vector<int> ring = marked.count(1) ? marked[1] : std::vector<int>(), next;
    int k = 1;
    for (;; k++) {
        next.clear();
        for (int f : ring) {
            const CFace& F = o->Faces[f];
            for (int h : {F.f01, F.f12, F.f20})
                if (h >= 0 && h < o->nFaces && o->Faces[h].tag == 0) {
                    // Only faces of tag 0 are entered, so a face is tagged once and the growth
                    // must end.
                    o->Faces[h].tag = k + 1;
                    next.push_back(h);
                }
        }
        if (next.empty()) break;
        auto more = marked.find(k + 1);
        // Faces that started with mark k + 1 are already tagged and would not be found as
        // neighbours, so they are added by hand to pass the growth on.
        if (more != marked.end()) next.insert(next.end(), more->second.begin(), more->second.end());
        ring.swap(next);
    }
    // When the farthest ring is 4, the loop stops at k = 4 and K is 5: the keys are 0.8, 0.6 and
    // 0.4, then 0.2 for mark 1 and 0 for unreached faces.
    const float K = (float)(k + 1);
    sortFaces(o, [&](int f) { return (float)o->Faces[f].tag / K; });
}

void SortByDepth(CObject3D* o) { sortByDepth(o, false); }

void SortByDepthAlea(CObject3D* o) { sortByDepth(o, true); }

void SelectFacesVolum(CObject3D* object, CObject3D* volume, int invert, int outside)
{
    if (refuseVolume(volume)) return;
    object->Calculate();
    volume->Calculate();
    auto bsp = volumeSolid(volume, invert);
    for (int f = 0; f < object->nFaces; f++) {
        CFace& F = object->Faces[f];
        if (F.tag2) continue;
        int in = 0;
        for (int v : {F.v0, F.v1, F.v2}) in += bsp->Inside(object->Vertices[v].Calc) ? 1 : 0;
        // Only corners are tested, and a face with one or two of them inside is taken by neither
        // setting.
        if (outside ? in == 0 : in == 3) F.tag2 = 1;
    }
}

void SelectVerticesVolum(CObject3D* object, CObject3D* volume, int invert, int outside)
{
    if (refuseVolume(volume)) return;
    object->Calculate();
    volume->Calculate();
    // The selection waits in group while the solid is built and is put back below; earlier group
    // values are overwritten.
    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].group = (short)object->Vertices[v].tag2;
    auto bsp = volumeSolid(volume, invert);
    for (int v = 0; v < object->nVertices; v++) {
        CVertex& V = object->Vertices[v];
        V.tag2 = V.group;
        if (V.tag2) continue;
        if (bsp->Inside(V.Calc) != (outside != 0)) V.tag2 = 1;
    }
}

void ReplaceVolum(CObject3D* object, CObject3D* volume, int mode, int inside)
{
    object->Calculate();
    volume->Calculate();
    for (int f = 0; f < volume->nFaces; f++) volume->Faces[f].tag = 0;
    {
        CBSPVolumic bsp;
        bsp.Build(volume, 1.0f, mode > 0 ? 1.0f : -1.0f);
        for (int v = 0; v < object->nVertices; v++) {
            const bool in = bsp.Inside(object->Vertices[v].Calc);
            object->Vertices[v].tag = (inside ? in : !in) ? 1 : 0;
        }
    }
    // An empty volume gives no box to flatten onto, so the marks are wiped and Modified stays as
    // it was.
    if (volume->nFaces == 0) {
        for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 0;
        return;
    }
    CObject3D* copy = volume->Tesselate2();
    CPOBGenerator gen;
    std::unique_ptr<CPOB> box(gen.POBFrom2(copy, 0, 0));
    ReleaseObject(copy);
    const float ext[3] = {box->upper[0], box->upper[1], box->upper[2]};
    const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
    // On a tie the later axis wins because of <=: extents 1, 1, 3 give a = 1, and a cube gives 2.
    int a = 0;
    for (int k = 0; k < 3; k++)
        if (ext[k] <= ext[(k + 1) % 3] && ext[k] <= ext[(k + 2) % 3]) a = k;
    // The box is measured in the volume's local frame, so its axis takes the rotation alone, its
    // centre the rotation and the position.
    CMatrix R;
    R.Id();
    R.RotationDegre(volume->Rot.x, volume->Rot.y, volume->Rot.z);
    const CVector n = vdirection(vmulDir(axes[a], R));
    const CVector centre = vadd(vmulDir(box->centre, R), volume->Coo);
    CPlane plane;
    plane.Init(n.x, n.y, n.z, -vdot(n, centre));
    CMatrix M;
    M.Id();
    M.RotationDegre(object->Rot.x, object->Rot.y, object->Rot.z);
    M.Translation(object->Coo.x, object->Coo.y, object->Coo.z);
    const CMatrix inv = M.Inverse4x4();
    for (int v = 0; v < object->nVertices; v++) {
        CVertex& V = object->Vertices[v];
        if (!V.tag) continue;
        const CVector W = V.Calc;
        // n has unit length, so taking away n times the signed distance drops W squarely onto the
        // plane.
        const CVector P = vsub(W, vscale(n, plane.Distance(W)));
        CVector to;
        // A vertex 6 units from the plane ends at 0 for mode 1 or -1, at 3 for the half way and at
        // 4 with the key held.
        if (mode == 1 || mode == -1)
            to = P;
        else if (TabKeys[329])
            to = vscale(vadd(P, vscale(W, 2)), 1.0f / 3);
        else
            to = vscale(vadd(P, W), 0.5f);
        V.Calc = to;
        V.Stok = vmulPoint(to, inv);
    }
    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 0;
    object->Modified = 1;
}

CObject3D* DoubleVerticesSelected(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        F.tag = o->Vertices[F.v0].tag2 && o->Vertices[F.v1].tag2 && o->Vertices[F.v2].tag2 ? 1 : 0;
    }
    // The two parts are duplicated apart, so a vertex on the border between them exists twice once
    // they are joined.
    CObject3D* U = o->DuplicateSelected2(0);
    CObject3D* S = o->DuplicateSelected2(1);
    // With one part missing there is nothing to separate; the other must be released before the
    // plain copy goes back.
    if (!U || !S) {
        if (U) ReleaseObject(U);
        if (S) ReleaseObject(S);
        return o->Duplicate2();
    }
    CObject3D* r;
    {
        CGenerator gen(U->nVertices + S->nVertices, U->nFaces + S->nFaces);
        // U has to go in first: the loop below takes the faces from index U->nFaces on as the
        // selected ones.
        gen.Add(U);
        gen.Add(S);
        r = gen.pResObjet();
    }
    for (int v = 0; v < r->nVertices; v++) r->Vertices[v].tag = r->Vertices[v].tag2 = 0;
    for (int f = 0; f < r->nFaces; f++) {
        CFace& F = r->Faces[f];
        F.tag = F.tag2 = F.visited = F.Tag3 = 0;
        if (f < U->nFaces) continue;
        F.tag = F.tag2 = 1;
        for (int v : {F.v0, F.v1, F.v2}) r->Vertices[v].tag = r->Vertices[v].tag2 = 1;
    }
    for (int v = 0; v < r->nVertices; v++) {
        r->Vertices[v].Stok2.x = r->Vertices[v].Map.x;
        r->Vertices[v].Stok2.y = r->Vertices[v].Map.y;
    }
    CarryRebuildSettings(r, o, CARRY_STATUS2);
    r->Mode = o->Mode;
    r->Modified = 1;
    ReleaseObject(U);
    ReleaseObject(S);
    return r;
}
