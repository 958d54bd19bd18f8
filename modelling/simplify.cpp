#include "modelling/simplify.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>

namespace {

const char* const SELECT_FACES_MESSAGE = "You must select faces in this edition mode.";

float quadricError(const float* q, float x, float y, float z)
{
    return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
           2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
}

float det3(float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32, float a33)
{
    return a11 * a22 * a33 + a13 * a21 * a32 + a12 * a23 * a31 - a13 * a22 * a31 - a11 * a23 * a32 - a12 * a21 * a33;
}

void clearVertex(CVertex& v)
{
    std::memset(static_cast<void*>(&v), 0, sizeof v);
}

}  // namespace

CVector barycentric(const CVector& p, const CVector& a, const CVector& b, const CVector& c)
{
    const CVector v0 = vsub(b, a), v1 = vsub(c, a), v2 = vsub(p, a);
    const float d00 = vdot(v0, v0), d01 = vdot(v0, v1), d11 = vdot(v1, v1), d20 = vdot(v2, v0), d21 = vdot(v2, v1);
    const float denom = d00 * d11 - d01 * d01;
    const float v = (d11 * d20 - d01 * d21) / denom, w = (d00 * d21 - d01 * d20) / denom;
    return vmake(1.0f - v - w, v, w);
}

CVector interpolate(const CVector& p, const CVector& a, const CVector& b, const CVector& c, const CVector attrs[3])
{
    const CVector bary = barycentric(p, a, b, c);
    return vadd(vadd(vscale(attrs[0], bary.x), vscale(attrs[1], bary.y)), vscale(attrs[2], bary.z));
}

float f_min(float a, float b) { return a < b ? a : b; }

void Simplifyier::load(CObject3D* object, int mode)
{
    triangles.clear();
    vertices.clear();
    refs.clear();
    triangles.reserve((size_t)object->nFaces * 2);
    vertices.reserve((size_t)object->nVertices * 2);
    refs.reserve((size_t)object->nVertices * 16);
    if (mode != 0) object->SetF012();
    for (int i = 0; i < object->nVertices; i++) {
        const CVertex& cv = object->Vertices[i];
        SimplifyierVertex v;
        std::memset(&v, 0, sizeof v);
        v.p = cv.Stok;
        std::memcpy(v.bones, cv.Index, sizeof v.bones);
        for (int k = 0; k < 4; k++) v.colour[k] = cv.Weights[k];
        vertices.push_back(v);
    }
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& f = object->Faces[j];
        SimplifyierTriangle t;
        std::memset(&t, 0, sizeof t);
        t.v[0] = f.v0;
        t.v[1] = f.v1;
        t.v[2] = f.v2;
        t.n = f.Norm;
        t.uvs[0] = vmake(f.mp0.x, f.mp0.y, 0);
        t.uvs[1] = vmake(f.mp1.x, f.mp1.y, 0);
        t.uvs[2] = vmake(f.mp2.x, f.mp2.y, 0);
        t.texture = f.nT;
        t.texture2 = f.nT2;
        t.reflection = f.flag;
        t.locked = mode != 0 && (f.f01 < 0 || f.f12 < 0 || f.f20 < 0) ? 1 : 0;
        triangles.push_back(t);
    }
}

float Simplifyier::calculate_error(int a, int b, CVector& point)
{
    const SimplifyierVertex &va = vertices[(size_t)a], &vb = vertices[(size_t)b];
    float q[10];
    for (int k = 0; k < 10; k++) q[k] = va.q[k] + vb.q[k];
    const bool border = (va.border & vb.border) != 0;
    const float det = det3(q[0], q[1], q[2], q[1], q[4], q[5], q[2], q[5], q[7]);
    if (det != 0 && !border) {
        // The point where the quadric is smallest: A p = -(a14, a24, a34), by Cramer's rule.
        const float b0 = -q[3], b1 = -q[6], b2 = -q[8];
        point.x = det3(b0, q[1], q[2], b1, q[4], q[5], b2, q[5], q[7]) / det;
        point.y = det3(q[0], b0, q[2], q[1], b1, q[5], q[2], b2, q[7]) / det;
        point.z = det3(q[0], q[1], b0, q[1], q[4], b1, q[2], q[5], b2) / det;
        return quadricError(q, point.x, point.y, point.z);
    }
    const CVector p1 = va.p, p2 = vb.p, p3 = vscale(vadd(p1, p2), 0.5f);
    const float e1 = quadricError(q, p1.x, p1.y, p1.z), e2 = quadricError(q, p2.x, p2.y, p2.z),
                e3 = quadricError(q, p3.x, p3.y, p3.z);
    const float error = f_min(e1, f_min(e2, e3));
    if (e1 == error) point = p1;
    if (e2 == error) point = p2;
    if (e3 == error) point = p3;
    return error;
}

bool Simplifyier::flipped(const CVector& p, int, int i1, SimplifyierVertex& v0, SimplifyierVertex&, std::vector<int>& deleted)
{
    for (int k = 0; k < v0.tcount; k++) {
        const SimplifyierRef& r = refs[(size_t)(v0.tstart + k)];
        const SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted) continue;
        const int s = r.tvertex, id1 = t.v[(s + 1) % 3], id2 = t.v[(s + 2) % 3];
        if (id1 == i1 || id2 == i1) {
            deleted[(size_t)k] = 1;
            continue;
        }
        const CVector d1 = vdirection(vsub(vertices[(size_t)id1].p, p)), d2 = vdirection(vsub(vertices[(size_t)id2].p, p));
        if (std::fabs(vdot(d1, d2)) > 0.999f) return true;
        const CVector n = vdirection(vcross(d1, d2));
        deleted[(size_t)k] = 0;
        if (!(vdot(n, t.n) >= 0.1f)) return true;  // folded, or not a number
    }
    return false;
}

void Simplifyier::update_uvs(int, const SimplifyierVertex& v, const CVector& p, std::vector<int>& deleted)
{
    for (int k = 0; k < v.tcount; k++) {
        const SimplifyierRef& r = refs[(size_t)(v.tstart + k)];
        SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted || deleted[(size_t)k]) continue;
        t.uvs[r.tvertex] = interpolate(p, vertices[(size_t)t.v[0]].p, vertices[(size_t)t.v[1]].p,
                                       vertices[(size_t)t.v[2]].p, t.uvs);
    }
}

void Simplifyier::update_triangles(int i0, SimplifyierVertex& v, std::vector<int>& deleted, int& deleted_triangles)
{
    CVector p;
    for (int k = 0; k < v.tcount; k++) {
        const SimplifyierRef r = refs[(size_t)(v.tstart + k)];
        SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted) continue;
        if (deleted[(size_t)k]) {
            t.deleted = 1;
            deleted_triangles++;
            continue;
        }
        t.v[r.tvertex] = i0;
        t.dirty = 1;
        t.err[0] = calculate_error(t.v[0], t.v[1], p);
        t.err[1] = calculate_error(t.v[1], t.v[2], p);
        t.err[2] = calculate_error(t.v[2], t.v[0], p);
        t.err[3] = f_min(t.err[0], f_min(t.err[1], t.err[2]));
        refs.push_back(r);
    }
}

void Simplifyier::update_mesh(int pass)
{
    if (pass > 0) {
        size_t dst = 0;
        for (size_t i = 0; i < triangles.size(); i++)
            if (!triangles[i].deleted) triangles[dst++] = triangles[i];
        triangles.resize(dst);
    }
    if (pass == 0) {
        for (SimplifyierVertex& v : vertices) std::memset(v.q, 0, sizeof v.q);
        for (SimplifyierTriangle& t : triangles) {
            const CVector p0 = vertices[(size_t)t.v[0]].p, p1 = vertices[(size_t)t.v[1]].p, p2 = vertices[(size_t)t.v[2]].p;
            const CVector n = vdirection(vcross(vsub(p1, p0), vsub(p2, p0)));
            t.n = n;
            const float plane[4] = {n.x, n.y, n.z, -vdot(n, p0)};
            for (int j = 0; j < 3; j++) {
                float* q = vertices[(size_t)t.v[j]].q;
                int k = 0;
                for (int r = 0; r < 4; r++)
                    for (int c = r; c < 4; c++) q[k++] += plane[r] * plane[c];
            }
        }
        CVector p;
        for (SimplifyierTriangle& t : triangles) {
            for (int j = 0; j < 3; j++) t.err[j] = calculate_error(t.v[j], t.v[(j + 1) % 3], p);
            t.err[3] = f_min(t.err[0], f_min(t.err[1], t.err[2]));
        }
    }
    for (SimplifyierVertex& v : vertices) {
        v.tstart = 0;
        v.tcount = 0;
    }
    for (const SimplifyierTriangle& t : triangles)
        for (int j = 0; j < 3; j++) vertices[(size_t)t.v[j]].tcount++;
    int tstart = 0;
    for (SimplifyierVertex& v : vertices) {
        v.tstart = tstart;
        tstart += v.tcount;
        v.tcount = 0;
    }
    refs.resize(triangles.size() * 3);
    for (size_t i = 0; i < triangles.size(); i++) {
        const SimplifyierTriangle& t = triangles[i];
        for (int j = 0; j < 3; j++) {
            SimplifyierVertex& v = vertices[(size_t)t.v[j]];
            refs[(size_t)(v.tstart + v.tcount)] = SimplifyierRef{(int)i, j};
            v.tcount++;
        }
    }
    if (pass == 0) {
        // A vertex on an open border has a neighbour that only one of its triangles holds.
        std::vector<int> vcount, vids;
        for (SimplifyierVertex& v : vertices) v.border = 0;
        for (SimplifyierVertex& v : vertices) {
            vcount.clear();
            vids.clear();
            for (int j = 0; j < v.tcount; j++) {
                const SimplifyierTriangle& t = triangles[(size_t)refs[(size_t)(v.tstart + j)].tid];
                for (int k = 0; k < 3; k++) {
                    size_t ofs = 0;
                    while (ofs < vids.size() && vids[ofs] != t.v[k]) ofs++;
                    if (ofs == vids.size()) {
                        vids.push_back(t.v[k]);
                        vcount.push_back(1);
                    } else {
                        vcount[ofs]++;
                    }
                }
            }
            for (size_t j = 0; j < vids.size(); j++)
                if (vcount[j] == 1) vertices[(size_t)vids[j]].border = 1;
        }
    }
}

void Simplifyier::compact_mesh()
{
    for (SimplifyierVertex& v : vertices) v.tcount = 0;
    size_t dst = 0;
    for (size_t i = 0; i < triangles.size(); i++) {
        if (triangles[i].deleted) continue;
        triangles[dst++] = triangles[i];
        for (int j = 0; j < 3; j++) vertices[(size_t)triangles[i].v[j]].tcount = 1;
    }
    triangles.resize(dst);
    dst = 0;
    for (size_t i = 0; i < vertices.size(); i++) {
        if (!vertices[i].tcount) continue;
        vertices[i].tstart = (int)dst;
        vertices[dst].p = vertices[i].p;
        std::memcpy(vertices[dst].bones, vertices[i].bones, sizeof vertices[dst].bones);
        std::memcpy(vertices[dst].colour, vertices[i].colour, sizeof vertices[dst].colour);
        dst++;
    }
    for (SimplifyierTriangle& t : triangles)
        for (int j = 0; j < 3; j++) t.v[j] = vertices[(size_t)t.v[j]].tstart;
    vertices.resize(dst);
}

void Simplifyier::simplify_mesh(int target, float aggressiveness)
{
    for (SimplifyierTriangle& t : triangles) t.deleted = 0;
    int deleted_triangles = 0;
    std::vector<int> deleted0, deleted1;
    deleted0.reserve(triangles.size());
    deleted1.reserve(triangles.size());
    const int triangle_count = (int)triangles.size();
    // Most edges under a late threshold keep folding a face in pass after pass: an edge is tried
    // again only once a collapse (counted by collapses) has touched a vertex sharing a triangle
    // with either of its ends (changed: the count of that vertex's last such collapse).
    int collapses = 0;
    std::vector<int> changed(vertices.size(), 0);
    for (SimplifyierTriangle& t : triangles) t.folded[0] = t.folded[1] = t.folded[2] = -1;
    auto touch = [&](const SimplifyierVertex& v) {
        for (int k = 0; k < v.tcount; k++) {
            const SimplifyierTriangle& t = triangles[(size_t)refs[(size_t)(v.tstart + k)].tid];
            if (t.deleted) continue;
            for (int c = 0; c < 3; c++) changed[(size_t)t.v[c]] = collapses;
        }
    };
    int collapsesAtUpdate = 0;
    for (int pass = 0; pass < 100 && triangle_count - deleted_triangles > target; pass++) {
        // After a pass without collapse the arrays are as the last update left them: it would
        // rebuild the same records.
        if (pass == 0 || collapses != collapsesAtUpdate) update_mesh(pass);
        collapsesAtUpdate = collapses;
        for (SimplifyierTriangle& t : triangles) t.dirty = 0;
        const float threshold = 1e-9f * std::pow((float)(pass + 3), aggressiveness);
        for (size_t i = 0; i < triangles.size(); i++) {
            SimplifyierTriangle& t = triangles[i];
            if (t.err[3] > threshold || t.deleted || t.dirty || t.locked) continue;
            for (int j = 0; j < 3; j++) {
                if (!(t.err[j] < threshold)) continue;
                const int i0 = t.v[j], i1 = t.v[(j + 1) % 3];
                SimplifyierVertex &v0 = vertices[(size_t)i0], &v1 = vertices[(size_t)i1];
                if (v0.border != v1.border) continue;
                if (t.folded[j] >= 0 && changed[(size_t)i0] <= t.folded[j] && changed[(size_t)i1] <= t.folded[j]) continue;
                CVector p;
                calculate_error(i0, i1, p);
                deleted0.assign((size_t)v0.tcount, 0);
                deleted1.assign((size_t)v1.tcount, 0);
                if (flipped(p, i0, i1, v0, v1, deleted0) || flipped(p, i1, i0, v1, v0, deleted1)) {
                    t.folded[j] = collapses;
                    continue;
                }
                collapses++;
                touch(v0);
                touch(v1);
                update_uvs(i0, v0, p, deleted0);
                update_uvs(i0, v1, p, deleted1);
                v0.p = p;
                for (int k = 0; k < 10; k++) v0.q[k] += v1.q[k];
                const int tstart = (int)refs.size();
                update_triangles(i0, v0, deleted0, deleted_triangles);
                update_triangles(i0, v1, deleted1, deleted_triangles);
                const int tcount = (int)refs.size() - tstart;
                if (tcount <= v0.tcount) {
                    if (tcount)
                        std::memmove(&refs[(size_t)v0.tstart], &refs[(size_t)tstart], sizeof(SimplifyierRef) * (size_t)tcount);
                } else {
                    v0.tstart = tstart;
                }
                v0.tcount = tcount;
                break;
            }
            if (triangle_count - deleted_triangles <= target) break;
        }
    }
    compact_mesh();
}

CObject3D* Simplifyier::get()
{
    std::vector<CVertex> out(vertices.size());
    std::vector<char> mapped(vertices.size(), 0);
    for (size_t i = 0; i < vertices.size(); i++) {
        CVertex& cv = out[i];
        clearVertex(cv);
        cv.Stok = vertices[i].p;
        std::memcpy(cv.Index, vertices[i].bones, sizeof cv.Index);
        for (int k = 0; k < 4; k++) cv.Weights[k] = vertices[i].colour[k];
    }
    std::vector<CFace> faces(triangles.size());
    for (size_t j = 0; j < triangles.size(); j++) {
        const SimplifyierTriangle& t = triangles[j];
        int corner[3];
        for (int c = 0; c < 3; c++) {
            int i = t.v[c];
            CVector2 uv;
            uv.Init(t.uvs[c].x, t.uvs[c].y);
            if (mapped[(size_t)i] && std::sqrt(vdist2(out[(size_t)i].Map, uv)) > SMALLF2) {
                CVertex copy = out[(size_t)i];
                copy.tag = copy.tag2 = 0;
                out.push_back(copy);
                mapped.push_back(0);
                i = (int)out.size() - 1;
            }
            out[(size_t)i].Map = uv;
            mapped[(size_t)i] = 1;
            corner[c] = i;
        }
        CFace& f = faces[j];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(corner[0], corner[1], corner[2]);
        f.flag = (unsigned char)t.reflection;
        f.nT = (short)t.texture;
        f.nT2 = (short)t.texture2;
        f.mp0.Init(t.uvs[0].x, t.uvs[0].y);
        f.mp1.Init(t.uvs[1].x, t.uvs[1].y);
        f.mp2.Init(t.uvs[2].x, t.uvs[2].y);
        f.f01 = f.f12 = f.f20 = -1;
    }
    CObject3D* o = new CObject3D;
    if (!out.empty() || !faces.empty()) {
        o->Init((int)(out.empty() ? 1 : out.size()), (int)faces.size());
        o->nVertices = (int)out.size();
        if (!out.empty()) std::memcpy(static_cast<void*>(o->Vertices), out.data(), sizeof(CVertex) * out.size());
        if (!faces.empty()) std::memcpy(static_cast<void*>(o->Faces), faces.data(), sizeof(CFace) * faces.size());
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

void LinearMappingApprox(CObject3D* object)
{
    const float tolerance = TabKeys[329] ? 4.0f * SMALLF3 : 0.5f * SMALLF2;
    CObject3D* W = ConvertLinear(object, SMALLF, tolerance, 1);
    if (!W) return;
    std::swap(object->Vertices, W->Vertices);
    std::swap(object->nVertices, W->nVertices);
    std::swap(object->Faces, W->Faces);
    std::swap(object->nFaces, W->nFaces);
    std::swap(object->nKeys, W->nKeys);
    object->Keys.Swap(W->Keys);
    object->FreeMCV();
    object->NeighboursValid = 0;
    object->SetFaces();
    object->Modified = 1;
    ReleaseObject(W);
}

namespace {

void carry(CObject3D* r, CObject3D* s)
{
    std::memcpy(r->Name, s->Name, sizeof r->Name);
    CarryRebuildSettings(r, s, CARRY_STATUS2);
    r->VertexBufferFlag = s->VertexBufferFlag;
    r->Mode = s->Mode;
}

void faceMappingFromVertices(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.mp0 = o->Vertices[f.v0].Map;
        f.mp1 = o->Vertices[f.v1].Map;
        f.mp2 = o->Vertices[f.v2].Map;
    }
}

// Weld, load, reduce to percent % and rebuild; null when the weld leaves no face.
CObject3D* reduce(CObject3D* s, int percent, int mode, float aggressiveness)
{
    faceMappingFromVertices(s);
    CObject3D* W = ConvertLinear(s, SMALLF, 100.0f, 1);
    if (!W) return nullptr;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    Simplifyier simplifier;
    simplifier.load(W, mode);
    const int target = (int)((long long)percent * W->nFaces / 100);
    simplifier.simplify_mesh(target, aggressiveness);
    CObject3D* R = simplifier.get();
    ReleaseObject(W);
    return R;
}

CObject3D* whole(CObject3D* s, int percent, int mode, float aggressiveness)
{
    CObject3D* R = reduce(s, percent, mode, aggressiveness);
    if (!R) return nullptr;
    LinearMappingApprox(R);
    carry(R, s);
    R->Modified = 1;
    return R;
}

// The selection variants that reduce the selected part through a whole-object front.
CObject3D* selected(CObject3D* s, int percent, CObject3D* (*front)(CObject3D*, int))
{
    if (s->nFaces == 0) {
        POK_INFO(SELECT_FACES_MESSAGE);
        return nullptr;
    }
    bool any = false;
    for (int j = 0; j < s->nFaces; j++) {
        s->Faces[j].tag = s->Faces[j].tag2;
        any = any || s->Faces[j].tag2 != 0;
    }
    CObject3D* U = s->DuplicateSelected2(0);
    if (!any) {
        POK_INFO(SELECT_FACES_MESSAGE);
        if (U) carry(U, s);
        return U;
    }
    CObject3D* S = s->DuplicateSelected2(1);
    if (!S) {
        POK_INFO(SELECT_FACES_MESSAGE);
        if (U) ReleaseObject(U);
        return s->Duplicate2();
    }
    CObject3D* R = front(S, percent);
    ReleaseObject(S);
    if (!R) return U;
    LinearMappingApprox(R);
    if (U) {
        U->Add(R);
        ReleaseObject(R);
        R = U;
    }
    carry(R, s);
    R->Modified = 1;
    return R;
}

}  // namespace

CObject3D* ReduceSimplyfier(CObject3D* object, int percent) { return whole(object, percent, 1, 7.0f); }
CObject3D* ReduceSimplyfierAgressive(CObject3D* object, int percent) { return whole(object, percent, 1, 10.0f); }
CObject3D* ReduceSimplyfierEdges(CObject3D* object, int percent) { return whole(object, percent, 0, 10.0f); }
CObject3D* ReduceSimplyfierSelect(CObject3D* object, int percent) { return selected(object, percent, ReduceSimplyfier); }
CObject3D* ReduceSimplyfierAggressiveSelect(CObject3D* object, int percent)
{
    return selected(object, percent, ReduceSimplyfierAgressive);
}

CObject3D* ReduceSimplyfierEdgesSelect(CObject3D* object, int percent)
{
    bool any = false;
    for (int j = 0; j < object->nFaces; j++) {
        object->Faces[j].tag = object->Faces[j].tag2;
        any = any || object->Faces[j].tag2 != 0;
    }
    CObject3D* U = object->DuplicateSelected2(0);
    // Every face selected takes the case of no selection (nothing to merge the reduction into).
    if (!any || !U) {
        POK_INFO(SELECT_FACES_MESSAGE);
        if (!U) return object->nFaces ? object->Duplicate2() : nullptr;
        LinearMappingApprox(U);
        carry(U, object);
        return U;
    }
    CObject3D* S = object->DuplicateSelected2(1);
    if (S) {
        CObject3D* R = reduce(S, percent, 0, 10.0f);
        ReleaseObject(S);
        if (R) {
            U->Add(R);
            ReleaseObject(R);
        }
    }
    LinearMappingApprox(U);
    carry(U, object);
    U->Modified = 1;
    return U;
}

CObject3D* ReduceSimplyfierAgressiveEdgesSelect(CObject3D* object, int percent)
{
    return Scene.FaceSelectionMode ? ReduceSimplyfierAggressiveSelect(object, percent) : ReduceSimplyfierEdges(object, percent);
}

CObject3D* ReduceSimplyfierAgressiveSelect(CObject3D* object, int percent)
{
    return Scene.FaceSelectionMode ? ReduceSimplyfierAggressiveSelect(object, percent) : ReduceSimplyfierAgressive(object, percent);
}
