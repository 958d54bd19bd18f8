// Forms into scene objects: the sweep of the selected form along the old form, the extrusions,
// and the copy of the selected form into the shaping outline.
#include "scriptlib/script_forms.h"

#include "animation/keyframes.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/triangularisation.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "scriptlib/form.h"
#include "scriptlib/script_objects.h"

#include <cmath>
#include <algorithm>
#include <vector>

float AMPLITUDE = 1.0f, PERIOD = 1.0f, AMPLITUDE2 = 1.0f, PERIOD2 = 1.0f, BASE2 = 1.0f;

float f_mod(float t) {
    // The table's period by subtraction alone never ends for a huge or non-finite t.
    if (!std::isfinite(t)) return 0.0f;
    if (t < 0.0f || t > 64.0f) {
        t = std::fmod(t, 64.0f);
        if (t < 0.0f) t += 64.0f;
    }
    return t;
}

namespace {

float profile(const float* table, float u, float period) {
    const float t = f_mod(u * 63.0f * period);
    const int i = (int)t;
    const float f = t - (float)i;
    return (1.0f - f) * table[i & 63] + f * table[(i + 1) & 63];
}

}  // namespace

float getHeightValue(float u) { return profile(HEIGHTS, u, PERIOD) * AMPLITUDE; }
float getHeightValue2(float u) { return profile(HEIGHTS2, u, PERIOD2) * AMPLITUDE2 + BASE2; }
void SetAmplitude(float v) { AMPLITUDE = v; }
void SetAmplitude2(float v) { AMPLITUDE2 = v; }
void SetBase2(float v) { BASE2 = v; }
void SetPeriod(float v) { PERIOD = v; }
void SetPeriod2(float v) { PERIOD2 = v; }

namespace {

constexpr int BUILDER_VERTICES = 150000, BUILDER_FACES = 50000;

// The builder of one upload and the triangles of its caps.
struct Build {
    CGenerator gen{BUILDER_VERTICES, BUILDER_FACES};
    std::vector<CShortFace> tris;
    int ntris = 0;

    explicit Build(int triangles) : tris((size_t)triangles) {}

    int vertex(const CVector& p) {
        CVertex& v = gen.Vertices[gen.nVertices];
        v.Stok = p;
        v.group = 0;
        v.Diffuse.Init(1.0f, 1.0f, 1.0f, 1.0f);
        return gen.nVertices++;
    }
    void face(int a, int b, int c) {
        CFace& f = gen.Faces[gen.nFaces++];
        f.Init(a, b, c);
        f.tag = 0;
        f.nT = 0;
        f.nL = 0;
    }
    // The outline over builder vertices, triangulated in the plane of n: the copies go to the end
    // of the builder's vertices, the triangles after those already made.
    void cap(const std::vector<int>& outline, const CVector& n) {
        CList<CFigure> figures;
        CFigure* f = figures.InsertLast();
        for (int i : outline) f->List.Add(i);
        Triangularisation(gen.Vertices, &figures, n, gen.Vertices, tris.data(), &gen.nVertices, &ntris, 0, 0, 0, 0);
        figures.Free();
    }
};

// A cap of b points copies at most b vertices and makes at most b - 2 triangles.
bool fits(int vertices, int faces) { return vertices <= BUILDER_VERTICES && faces <= BUILDER_FACES; }

// The finished object appended to the world objects of the edited scene; its number, or -1 when
// nothing was made or the list is full.
int finish(Build& b) {
    if (b.gen.nFaces == 0) return -1;
    CObject3D* o = b.gen.pResObjet();
    o->SetFaces();
    o->CalculateNormals(-1);
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.nT = 0;
        f.nT2 = 0;
        f.ref = 0;
        f.tag = 0;
        f.tag2 = 0;
    }
    o->PlanarMappingBound();
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Status = 0;
    o->Status2 = 0;
    o->Env = 0;
    return AppendSceneObject(&Scene, o, true);
}

// The extrusion of one form of n points into the builder: bottom cap, bottom ring, top cap,
// top ring and sides (the single extrusion makes its caps first, then both rings).
void extrude(Build& b, const CForm* f, const CVector2& at, bool rings_after_caps) {
    const int n = f->nb;
    std::vector<CVertex> V((size_t)n * 2);
    for (int i = 0; i < n; i++) {
        V[i].Stok = vmake(f->pt[i].x + at.x, -1.0f, f->pt[i].y + at.y);
        V[n + i].Stok = vmake(f->pt[i].x + at.x, 1.0f, f->pt[i].y + at.y);
    }
    auto capOf = [&](bool top) {
        std::vector<int> outline;
        for (int i = 0; i < n; i++) outline.push_back(top ? n + i : n - 1 - i);
        // the cap's vertices are copied from V, then its triangles become faces
        CList<CFigure> figures;
        CFigure* fig = figures.InsertLast();
        for (int i : outline) fig->List.Add(i);
        const int from = b.ntris;
        Triangularisation(V.data(), &figures, vmake(0, top ? 1.0f : -1.0f, 0), b.gen.Vertices, b.tris.data(),
                          &b.gen.nVertices, &b.ntris, 0, 0, 0, 0);
        for (int t = from; t < b.ntris; t++) b.face(b.tris[t].v0, b.tris[t].v2, b.tris[t].v1);
    };
    auto ring = [&](float y) {
        const int g = b.gen.nVertices;
        for (int i = 0; i < n; i++) b.vertex(vmake(f->pt[i].x + at.x, y, f->pt[i].y + at.y));
        return g;
    };
    int g, t;
    if (rings_after_caps) {
        capOf(true);
        capOf(false);
        g = ring(-1.0f);
        t = ring(1.0f);
    } else {
        capOf(false);
        g = ring(-1.0f);
        capOf(true);
        t = ring(1.0f);
    }
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        b.face(g + i, t + j, g + j);
        b.face(g + i, t + i, t + j);
    }
}

// Room of one extrusion of n points: two caps (n copies, n - 2 triangles each), two rings, 2n
// sides.
int extrusionVertices(int n) { return 4 * n; }
int extrusionFaces(int n) { return 2 * (n > 2 ? n - 2 : 0) + 2 * n; }

}  // namespace

int script_forms_uploadobjectrev(Variable*) {
    CForm* path = OldCF;
    CForm* section = SelectedCF;
    if (!section || !path) return -1;
    const int n = path->nb, B = section->nb;
    const bool open = path->tag != 0;
    auto S = [&](int k) {
        k = ((k % n) + n) % n;
        return vmake(path->pt[k].x, 0.0f, path->pt[k].y);
    };
    // A path of fewer than two distinct points has no direction to sweep along.
    int distinct = 0;
    for (int k = 1; k < n && !distinct; k++)
        if (path->pt[k].x != path->pt[0].x || path->pt[k].y != path->pt[0].y) distinct = 1;
    if (n < 2 || !distinct || B < 1) return -1;
    const long long rings = (long long)n * B;
    const long long sides = open ? 2LL * (n - 1) * B : 2LL * n * B;
    const long long caps = open && B > 2 ? 2LL * (B - 2) : 0;
    if (rings + (open ? 2LL * B : 0) > BUILDER_VERTICES || sides + caps > BUILDER_FACES) return -1;

    // The frames: a side vector that a repeated path point leaves zero takes its neighbour's.
    std::vector<CVector> side((size_t)n);
    std::vector<bool> made((size_t)n, false);
    for (int k = 0; k < n; k++) {
        CVector T;
        if (open && k == 0) T = vsub(S(1), S(0));
        else if (open && k == n - 1) T = vsub(S(n - 1), S(n - 2));
        else T = vscale(vsub(S(k + 1), S(k - 1)), 0.5f);
        CVector s = vmake(-T.z, 0.0f, T.x);
        const float l = std::sqrt(s.x * s.x + s.z * s.z);
        if (l > 0.0f) {
            side[k] = vmake(s.x / l, 0.0f, s.z / l);
            made[k] = true;
        }
    }
    for (int pass = 0; pass < 2; pass++)
        for (int k = 0; k < n; k++) {
            const int j = pass == 0 ? k : n - 1 - k, from = pass == 0 ? j - 1 : j + 1;
            if (!made[j] && from >= 0 && from < n && made[from]) side[j] = side[from], made[j] = true;
        }

    Build b(BUILDER_VERTICES);
    for (int k = 0; k < n; k++) {
        const float u = (float)k / (float)n;
        const CVector c = vmake(path->pt[k].x, getHeightValue(u), path->pt[k].y);
        const float m = path->len[k] * getHeightValue2(u);
        for (int j = 0; j < B; j++) {
            const float a = section->pt[j].x * m, h = section->pt[j].y * m;
            b.vertex(vmake(c.x + side[k].x * a, c.y + h, c.z + side[k].z * a));
        }
    }
    for (int r = 0; r < (open ? n - 1 : n); r++) {
        const int r2 = (r + 1) % n;
        for (int j = 0; j < B; j++) {
            const int j2 = (j + 1) % B;
            b.face(r * B + j, r2 * B + j2, r * B + j2);
            b.face(r * B + j, r2 * B + j, r2 * B + j2);
        }
    }
    if (open) {
        std::vector<int> start, end;
        for (int j = 0; j < B; j++) start.push_back(j);
        for (int j = n * B - 1; j >= n * B - B; j--) end.push_back(j);
        b.cap(start, vdirection(vsub(S(n - 1), S(0))));
        b.cap(end, vdirection(vsub(S(n - 2), S(n - 1))));
        for (int t = 0; t < b.ntris; t++) b.face(b.tris[t].v0, b.tris[t].v1, b.tris[t].v2);
    }
    return finish(b);
}

int script_forms_uploadobjectextrude(Variable*) {
    CForm* f = SelectedCF;
    if (!f) return -1;
    if (!fits(extrusionVertices(f->nb), extrusionFaces(f->nb))) return -1;
    Build b(10000);
    CVector2 none;
    none.Init(0.0f, 0.0f);
    extrude(b, f, none, true);
    return finish(b);
}

int script_forms_uploadobjectextrudeall(Variable*) {
    if (!Formes.first) return -1;
    long long vertices = 0, faces = 0;
    for (CElement<CLForm>* g = Formes.first; g; g = g->next)
        for (CElement<CForm>* e = g->data.List.first; e; e = e->next) {
            vertices += extrusionVertices(e->data.nb);
            faces += extrusionFaces(e->data.nb);
        }
    if (!fits((int)std::min<long long>(vertices, BUILDER_VERTICES + 1LL), (int)std::min<long long>(faces, BUILDER_FACES + 1LL)))
        return -1;
    Build b(100000);
    for (CElement<CLForm>* g = Formes.first; g; g = g->next)
        for (CElement<CForm>* e = g->data.List.first; e; e = e->next) extrude(b, &e->data, e->data.pos, false);
    return finish(b);
}

int script_forms_uploadshape(Variable*) {
    CForm* f = SelectedCF;
    if (!f) return 0;
    SHAPING.Free();
    for (int i = 0; i < f->nb; i++) SHAPING.Add(vmake(f->pt[i].x, 0.0f, f->pt[i].y));
    if (f->tag == 0 && f->nb > 0) SHAPING.Add(vmake(f->pt[0].x, 0.0f, f->pt[0].y));
    return 0;
}
