/*
 * Projects texture coordinates onto faces as a cylinder round a chosen axis, and finds face groups
 * about as large as the selection so that they can be selected or mapped alike. Both projections
 * tag the faces to map, pick the longest direction as axis, write an angle and a height fraction
 * per face corner, and end in the same seam repair and scaling. Work is done on corners rather
 * than vertices, because a vertex on the seam needs a different u in different faces until the
 * corners are moved back. The face tag is shared by the group search and the projections, so
 * whoever calls a projection inside the search must restore it.
 */
#include "modelling/mapping.h"
#include "modelling/mappingsteps.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"

#include <cmath>
#include <deque>

namespace {

const float TWO_PI = 6.28318531f;

// Seam repair of each mapped face, then the corners scaled onto 0..1 (a zero range gives 0),
// then the corners moved onto the vertices.
void finish(CObject3D* o)
{
    float u0, u1, v0, v1;
    RepairSeams(o, u0, u1, v0, v1);
    float su = u1 > u0 ? 1.0f / (u1 - u0) : 0.0f, sv = v1 > v0 ? 1.0f / (v1 - v0) : 0.0f;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector2* m = FaceCorner(f, k);
            m->Init((m->x - u0) * su, (m->y - v0) * sv);
        }
    }
    o->SetMappingVerticesFromFaces();
    o->Modified = 1;
}

// The group search shared by the two group tools: calls act(k) for every matching group.
template <class Act>
void sameForms(CObject3D* o, Act act)
{
    o->SetF012Near();
    int s = 0;
    // The size of the selection is taken before any group is handled, since the actions rewrite
    // tag2.
    for (int j = 0; j < o->nFaces; j++) {
        if (o->Faces[j].tag2 != 0) s++;
        o->Faces[j].tag = 0;
    }
    // The tolerance is a twentieth of the selection and the comparison is strict: 100 selected
    // faces accept groups of 96 to 104. Below 20 faces it is 0 and no group matches.
    int t = s / 20;
    int seed = 0;
    for (int k = 1;; k++) {
        // Faces before the seed are filled or never usable: the scan goes on from it.
        for (; seed < o->nFaces; seed++) {
            const CFace& f = o->Faces[seed];
            // A face with two equal neighbour entries cannot start a group, though a fill begun
            // elsewhere can still take it in.
            if (f.tag == 0 && f.f01 != f.f12 && f.f12 != f.f20 && f.f01 != f.f20) break;
        }
        if (seed >= o->nFaces) break;
        TagCloseToCloseFacesTagTag(o, seed, k);
        int c = 0;
        for (int j = 0; j < o->nFaces; j++)
            if (o->Faces[j].tag == k) c++;
        if (std::abs(c - s) < t) act(k);
    }
}

}  // namespace

void OrientedCyl(CObject3D* o, bool keepU)
{
    TagMappedFaces(o, false);
    CPOBGenerator gen;
    CPOB* box = gen.POBFrom2(o, 1, 0);
    float e1 = box->upper[0], e2 = box->upper[1], e3 = box->upper[2];
    CVector A = box->axis1;
    // The tests run in order and a later one overrides, so ties go to the later axis: half sizes
    // 5, 5 and 2 choose axis2.
    if (e1 >= e2 && e1 >= e3) A = box->axis1;
    if (e1 <= e2 && e2 >= e3) A = box->axis2;
    if (e2 <= e3 && e1 <= e3) A = box->axis3;
    if (UploadVertexBufferPOB) UploadVertexBufferPOB(0, o, box);
    // Copies the existing mapping to the corners first; with keepU set, that u is what the loop
    // below reads back.
    o->SetMappingFacesFromVertices();
    CVector B0, B1;
    B0.Base(A, 0);
    B1.Base(A, 1);
    CVector C = box->centre;
    float hmin, hmax;
    TaggedHeightRange(o, C, A, hmin, hmax);
    float E = SeamAngle(o, C, B0, B1);
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector d = vsub(f.vp[k]->Stok, C);
            float v = RangeFraction(vdot(d, A), hmin, hmax);
            float u = FaceCorner(f, k)->x;
            if (!keepU) {
                float a = MappingAngle(vdot(d, B0), vdot(d, B1)) - E;
                // Angles before the seam wrap round to the end: an angle of 1 with the seam at 2
                // gives -1, then 5.283, and u = 0.841.
                if (a < 0) a += TWO_PI;
                u = a * 0.15915494f;
            }
            FaceCorner(f, k)->Init(u, v);
        }
    }
    finish(o);
    delete box;  // a single node
}

void OrientedBox(CObject3D* o)
{
    bool any = TagMappedFaces(o, true);
    CVector C = TaggedCentre(o, any);
    o->SetMappingFacesFromVertices();
    CVector ext = TaggedExtent(o, C);
    float rx = ext.x, ry = ext.y, rz = ext.z;
    // Only the coordinate axes are candidates here; equal extents favour y over x and z over both.
    CVector A = vmake(1, 0, 0);
    if (ry >= rx && ry >= rz) A = vmake(0, 1, 0);
    if (rz >= rx && rz >= ry) A = vmake(0, 0, 1);
    CVector B0, B1;
    B0.Base(A, 0);
    B1.Base(A, 1);
    float hmin, hmax;
    TaggedHeightRange(o, C, A, hmin, hmax);
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector d = vsub(f.vp[k]->Stok, C);
            FaceCorner(f, k)->Init(MappingAzimuth(vdot(d, B0), vdot(d, B1)) * 0.15915494f, RangeFraction(vdot(d, A), hmin, hmax));
        }
    }
    finish(o);
}

void TagCloseToCloseFacesTagTag(CObject3D* o, int f, int value)
{
    if (f < 0 || f >= o->nFaces) return;
    std::deque<int> queue;
    // The start face is tagged even if it already had a tag, while neighbours are taken only at
    // tag 0. No normals are compared, so the fill covers everything connected, and value must be
    // non-zero for it to end.
    o->Faces[f].tag = value;
    queue.push_back(f);
    while (!queue.empty()) {
        const CFace& g = o->Faces[queue.front()];
        queue.pop_front();
        const int nb[3] = {g.f01, g.f12, g.f20};
        for (int h : nb) {
            if (h < 0 || h >= o->nFaces || o->Faces[h].tag != 0) continue;
            o->Faces[h].tag = value;
            queue.push_back(h);
        }
    }
}

void SelectGroupSameForms(CObject3D* o)
{
    sameForms(o, [&](int k) {
        for (int j = 0; j < o->nFaces; j++)
            if (o->Faces[j].tag == k) o->Faces[j].tag2 = 1;
    });
}

void MappingGroupSameForms(CObject3D* o, int mode)
{
    sameForms(o, [&](int k) {
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            // The group replaces the selection, because the projections work from the marked
            // faces. After the run the last matching group stays selected.
            f.tag2 = f.tag == k ? 1 : 0;
            // The group number is parked in nL while the projection uses tag, then put back below;
            // without that the search would lose track of the faces already grouped.
            f.nL = f.tag;
        }
        if (mode == 1) OrientedCyl(o, false);
        else OrientedBox(o);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].nL;
    });
}
