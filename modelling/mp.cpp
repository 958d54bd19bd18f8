/*
 * Relaxes a mesh's texture mapping on a private copy and writes it back only at the end. The copy
 * is filled from the object with a group number per face and per vertex, act then alternates a
 * gentle spreading of short edges with a shrinking of long ones, and storeCentred returns the
 * result. Edges are handled one after another on the live coordinates, so each sees the moves made
 * before it and face order affects the outcome. The cached member list holds for one group and
 * goes stale when the group numbers change.
 */
#include "modelling/mp.h"

#include "mesh/object3d.h"

#include <cmath>

namespace {

// Calls edge(p, q) for the three edges (v0, v1), (v1, v2), (v2, v0) of every face of the group,
// in face order.
template <class Edge>
void forGroupEdges(const MP& mp, int group, Edge edge)
{
    for (int j = 0; j < mp.nFaces; j++) {
        const int* f = &mp.F[(size_t)j * 4];
        if (f[3] != group) continue;
        for (int e = 0; e < 3; e++) edge(f[e], f[(e + 1) % 3]);
    }
}

}  // namespace

void MP::fill(CObject3D* o, bool selection)
{
    nVertices = o->nVertices;
    nFaces = o->nFaces;
    V.assign((size_t)nVertices * 6, 0.0f);
    G.assign((size_t)nVertices, 0);
    F.assign((size_t)nFaces * 4, 0);
    for (int i = 0; i < nVertices; i++) {
        const CVertex& x = o->Vertices[i];
        float* r = &V[(size_t)i * 6];
        r[0] = x.Stok.x;
        r[1] = x.Stok.y;
        r[2] = x.Stok.z;
        r[3] = x.Map.x;
        r[4] = x.Map.y;
    }
    for (int j = 0; j < nFaces; j++) {
        const CFace& f = o->Faces[j];
        int g = selection ? (int)f.tag2 : f.tag;
        int* r = &F[(size_t)j * 4];
        r[0] = f.v0;
        r[1] = f.v1;
        r[2] = f.v2;
        r[3] = g;
        // A vertex shared by faces of different groups takes the group of the last of them, and
        // decal, the final fit and storeCentred treat it as belonging to that one alone.
        G[f.v0] = G[f.v1] = G[f.v2] = g;
    }
    membersOf_ = -1;
}

void MP::init(CObject3D* o) { fill(o, false); }

void MP::init2(CObject3D* o) { fill(o, true); }

// The vertices of a group, listed once per act so that each shift walks only them.
void MP::collect(int group)
{
    if (membersOf_ == group) return;
    members_.clear();
    for (int i = 0; i < nVertices; i++)
        if (G[i] == group) members_.push_back(i);
    membersOf_ = group;
}

void MP::decal(CVector2 a, CVector2 b, float amount, int group)
{
    collect(group);
    // The end of the edge with the smaller u stays put while everything beyond it shifts together;
    // SMALLF keeps that end itself below the threshold. The same is decided separately for v.
    float umin = std::fmin(a.x, b.x) + SMALLF, vmin = std::fmin(a.y, b.y) + SMALLF;
    for (int i : members_) {
        if (u(i) > umin) u(i) += amount;
        if (v(i) > vmin) v(i) += amount;
    }
}

void MP::linear(float length, float factor, int group)
{
    forGroupEdges(*this, group, [&](int p, int q) {
        CVector2 P, Q;
        P.Init(u(p), v(p));
        Q.Init(u(q), v(q));
        float d = std::sqrt((P.x - Q.x) * (P.x - Q.x) + (P.y - Q.y) * (P.y - Q.y));
        // The push is small: length 0.9, an edge of 0.4 and factor 0.002 move the vertices beyond
        // by 0.001.
        if (d < length) decal(P, Q, (length - d) * factor, group);
    });
}

void MP::iterrelax(float length, float factor, int group)
{
    forGroupEdges(*this, group, [&](int p, int q) {
        float dx = u(p) - u(q), dy = v(p) - v(q);
        float g = std::sqrt(dx * dx + dy * dy);
        // As length is not negative here, going on only with longer edges also keeps the division
        // below from a zero g.
        if (!(g > length)) return;
        float nx = dx / g, ny = dy / g;
        float mx = (u(p) + u(q)) * 0.5f, my = (v(p) + v(q)) * 0.5f;
        // With length 1 and factor 1, p at u = 2 and q at 0 give px = (1 + 2 + 0.5) / 2 = 1.75 and
        // q at 0.75: the edge is exactly 1 long and its midpoint has moved towards p.
        float h = 0.5f * length * factor;
        float px = (mx + u(p) + nx * h) * 0.5f, py = (my + v(p) + ny * h) * 0.5f;
        u(p) = px;
        v(p) = py;
        u(q) = px - nx * length * factor;
        v(q) = py - ny * length * factor;
    });
}

void MP::act(int passes, int relaxations, int group, float left, float top, float right, float bottom)
{
    membersOf_ = -1;
    // Measured once before the passes, so they all aim at the starting longest edge.
    L = 0.0f;
    forGroupEdges(*this, group, [&](int p, int q) {
        float dx = u(p) - u(q), dy = v(p) - v(q);
        L = std::fmax(L, std::sqrt(dx * dx + dy * dy));
    });
    for (int k = 0; k < passes; k++) {
        linear(0.9f * L, 0.002f, group);
        for (int r = 0; r < relaxations; r++) iterrelax(L, 1.0f, group);
    }
    if (group < 1) return;
    collect(group);
    float u0 = 1e7f, u1 = -1e7f, v0 = 1e7f, v1 = -1e7f;
    for (int i : members_) {
        u0 = std::fmin(u0, u(i));
        u1 = std::fmax(u1, u(i));
        v0 = std::fmin(v0, v(i));
        v1 = std::fmax(v1, v(i));
    }
    // No spread along a direction: the low end of the rectangle.
    for (int i : members_) {
        u(i) = u1 > u0 ? (u(i) - u0) / (u1 - u0) * (right - left) + left : left;
        v(i) = v1 > v0 ? (v(i) - v0) / (v1 - v0) * (bottom - top) + top : top;
    }
}

void MP::storeCentred(CObject3D* o, bool grouped)
{
    if (nVertices <= 0) return;
    double su = 0, sv = 0;
    for (int i = 0; i < nVertices; i++) {
        su += u(i);
        sv += v(i);
    }
    float mu = (float)(su / nVertices), mv = (float)(sv / nVertices);
    for (int i = 0; i < nVertices; i++)
        if (!grouped || G[i] != 0) o->Vertices[i].Map.Init(u(i) - mu, v(i) - mv);
}

void MappingParadizePartial(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    MP mp;
    // The groups come from tag2, so clearing the tags above does not disturb them.
    mp.init2(o);
    mp.act(16, 4, 1, 0, 0, 1, 1);
    mp.storeCentred(o, true);
}
