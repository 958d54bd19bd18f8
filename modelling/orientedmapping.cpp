#include "modelling/mapping.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"

#include <cmath>
#include <deque>

void (*UploadVertexBufferPOB)(int slot, CObject3D* o, CPOB* box) = nullptr;

namespace {

const float TWO_PI = 6.28318531f;
const float PI = 3.14159265f;

CVector2* corner(CFace& f, int k) { return k == 0 ? &f.mp0 : k == 1 ? &f.mp1 : &f.mp2; }

// Steps 1 to 3 of both projections; markVertices: the vertices of the selected faces get tag 1.
// Returns true when some face was selected.
bool prepare(CObject3D* o, bool markVertices)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    bool any = false;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.tag = (int)f.tag2;
        if (f.tag == 0) continue;
        any = true;
        if (markVertices) o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
    }
    if (!any) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    }
    return any;
}

// Seam repair of each mapped face, then the corners scaled onto 0..1 (a zero range gives 0),
// then the corners moved onto the vertices.
void finish(CObject3D* o)
{
    float u0 = 10000, u1 = -10000, v0 = 10000, v1 = -10000;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        float hi = -1000, lo = 1000;
        for (int k = 0; k < 3; k++) {
            hi = std::fmax(hi, corner(f, k)->x);
            lo = std::fmin(lo, corner(f, k)->x);
        }
        if (hi - lo > 0.9f)
            for (int k = 0; k < 3; k++)
                if (corner(f, k)->x < 0.5f) corner(f, k)->x += 1.0f;
        for (int k = 0; k < 3; k++) {
            const CVector2* m = corner(f, k);
            u0 = std::fmin(u0, m->x);
            u1 = std::fmax(u1, m->x);
            v0 = std::fmin(v0, m->y);
            v1 = std::fmax(v1, m->y);
        }
    }
    float su = u1 > u0 ? 1.0f / (u1 - u0) : 0.0f, sv = v1 > v0 ? 1.0f / (v1 - v0) : 0.0f;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector2* m = corner(f, k);
            m->Init((m->x - u0) * su, (m->y - v0) * sv);
        }
    }
    o->SetMappingVerticesFromFaces();
    o->Modified = 1;
}

float angleOf(float K, float L)
{
    float t;
    if (L > 0) {
        t = std::atan(K / L);
        if (t < 0) t += TWO_PI;
    } else if (L < 0) {
        t = PI - std::atan(K / -L);
    } else {
        t = K > 0 ? PI * 0.5f : PI * 1.5f;
    }
    while (t > TWO_PI) t -= TWO_PI;
    while (t < 0) t += TWO_PI;
    return t;
}

float heightRange(float h, float lo, float hi) { return hi > lo ? (h - lo) / (hi - lo) : 0.0f; }

// The group search shared by the two group tools: calls act(k) for every matching group.
template <class Act>
void sameForms(CObject3D* o, Act act)
{
    o->SetF012Near();
    int s = 0;
    for (int j = 0; j < o->nFaces; j++) {
        if (o->Faces[j].tag2 != 0) s++;
        o->Faces[j].tag = 0;
    }
    int t = s / 20;
    int seed = 0;
    for (int k = 1;; k++) {
        // Faces before the seed are filled or never usable: the scan goes on from it.
        for (; seed < o->nFaces; seed++) {
            const CFace& f = o->Faces[seed];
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
    prepare(o, false);
    CPOBGenerator gen;
    CPOB* box = gen.POBFrom2(o, 1, 0);
    float e1 = box->upper[0], e2 = box->upper[1], e3 = box->upper[2];
    CVector A = box->axis1;
    if (e1 >= e2 && e1 >= e3) A = box->axis1;
    if (e1 <= e2 && e2 >= e3) A = box->axis2;
    if (e2 <= e3 && e1 <= e3) A = box->axis3;
    if (UploadVertexBufferPOB) UploadVertexBufferPOB(0, o, box);
    o->SetMappingFacesFromVertices();
    CVector B0, B1;
    B0.Base(A, 0);
    B1.Base(A, 1);
    CVector C = box->centre;
    float hmin = 10000000.0f, hmax = -10000000.0f, m = 0.0f, E = 0.0f;
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag != 1) continue;
        CVector d = vsub(o->Vertices[i].Stok, C);
        float h = vdot(d, A);
        hmin = std::fmin(hmin, h);
        hmax = std::fmax(hmax, h);
        float L = vdot(d, B1);
        if (L > m) {
            m = L;
            E = angleOf(vdot(d, B0), L);
        }
    }
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector d = vsub(f.vp[k]->Stok, C);
            float v = heightRange(vdot(d, A), hmin, hmax);
            float u = corner(f, k)->x;
            if (!keepU) {
                float a = angleOf(vdot(d, B0), vdot(d, B1)) - E;
                if (a < 0) a += TWO_PI;
                u = a * 0.15915494f;
            }
            corner(f, k)->Init(u, v);
        }
    }
    finish(o);
    delete box;  // a single node
}

void OrientedBox(CObject3D* o)
{
    bool any = prepare(o, true);
    CVector C = vmake(0, 0, 0);
    if (any) {
        int n = 0;
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag == 1) {
                vaccum(C, o->Vertices[i].Stok);
                n++;
            }
        if (n > 0) C = vscale(C, 1.0f / n);
    }
    o->SetMappingFacesFromVertices();
    CVector mn = vmake(10000000.0f, 10000000.0f, 10000000.0f), mx = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag != 1) continue;
        CVector d = vsub(o->Vertices[i].Stok, C);
        mn = vmake(std::fmin(mn.x, d.x), std::fmin(mn.y, d.y), std::fmin(mn.z, d.z));
        mx = vmake(std::fmax(mx.x, d.x), std::fmax(mx.y, d.y), std::fmax(mx.z, d.z));
    }
    float rx = mx.x - mn.x, ry = mx.y - mn.y, rz = mx.z - mn.z;
    CVector A = vmake(1, 0, 0);
    if (ry >= rx && ry >= rz) A = vmake(0, 1, 0);
    if (rz >= rx && rz >= ry) A = vmake(0, 0, 1);
    CVector B0, B1;
    B0.Base(A, 0);
    B1.Base(A, 1);
    float hmin = 10000000.0f, hmax = -10000000.0f;
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag != 1) continue;
        float h = vdot(vsub(o->Vertices[i].Stok, C), A);
        hmin = std::fmin(hmin, h);
        hmax = std::fmax(hmax, h);
    }
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector d = vsub(f.vp[k]->Stok, C);
            float a = vdot(d, B0), b = vdot(d, B1);
            float r = std::sqrt(a * a + b * b);
            float th = r > 0.0f ? std::acos(std::fmax(-1.0f, std::fmin(1.0f, a / r))) : 0.0f;
            if (b < 0) th = TWO_PI - th;
            if (std::fabs(a) < SMALLF) th = b > 0 ? PI * 0.5f : PI * 1.5f;
            corner(f, k)->Init(th * 0.15915494f, heightRange(vdot(d, A), hmin, hmax));
        }
    }
    finish(o);
}

void TagCloseToCloseFacesTagTag(CObject3D* o, int f, int value)
{
    if (f < 0 || f >= o->nFaces) return;
    std::deque<int> queue;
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
            f.tag2 = f.tag == k ? 1 : 0;
            f.nL = f.tag;
        }
        if (mode == 1) OrientedCyl(o, false);
        else OrientedBox(o);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].nL;
    });
}
