/*
 * Builds a new object whose selected faces sit on duplicated vertices, tied to the old ones by a
 * band that has no area yet. Extrude gathers the directed edges of the selected faces and
 * borderEdges cancels those met in both directions; the count left fixes the array sizes before
 * the result is allocated. Vertices and faces are then written front to back in a fixed order,
 * because later steps find the copies and the band by position. Vertex tag is scratch on both
 * objects, while tag2 carries the selection.
 */
#include "modelling/faceextrude.h"

#include "core/framestate.h"
#include "mesh/object3d.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The border of a set of faces: every directed edge, an edge met in both directions closing the
// earliest open record of its reverse. The open records that are left come in the order they were
// opened, as a directed edge table's open list keeps them.
std::vector<std::pair<int, int>> borderEdges(const std::vector<std::pair<int, int>>& edges)
{
    // First-in, first-out chain of the open records of one directed edge, held as indices into
    // edges and linked through next; -1 means empty. A chain is needed because an edge shared by
    // more than two faces can be opened twice in the same direction.
    struct Queue {
        int head = -1, tail = -1;
    };
    std::unordered_map<uint64_t, Queue> open;
    std::vector<int> next(edges.size(), -1);
    std::vector<char> closed(edges.size(), 0);
    // Direction counts: a fills the high 32 bits and b the low ones, so a->b and b->a are separate
    // entries.
    auto key = [](int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; };
    for (size_t i = 0; i < edges.size(); i++) {
        const int a = edges[i].first, b = edges[i].second;
        // Faces 0,1,2 and 0,2,3 give 0->1, 1->2, 2->0, 0->2, 2->3, 3->0. The fourth finds 2->0
        // open, both are closed, and 0->1, 1->2, 2->3, 3->0 remain.
        auto rev = open.find(key(b, a));
        if (rev != open.end() && rev->second.head >= 0) {
            const int r = rev->second.head;
            closed[(size_t)r] = closed[i] = 1;
            rev->second.head = next[(size_t)r];
            if (rev->second.head < 0) rev->second.tail = -1;
            continue;
        }
        Queue& q = open[key(a, b)];
        if (q.tail >= 0) next[(size_t)q.tail] = (int)i;
        else q.head = (int)i;
        q.tail = (int)i;
    }
    std::vector<std::pair<int, int>> border;
    for (size_t i = 0; i < edges.size(); i++)
        if (!closed[i]) border.push_back(edges[i]);
    return border;
}

}  // namespace

CObject3D* Extrude(CObject3D* source)
{
    const CVector coo = source->Coo, rot = source->Rot;
    source->SetMappingFacesFromVertices();
    const int nv = source->nVertices, nf = source->nFaces;
    for (int i = 0; i < nv; i++) source->Vertices[i].tag = 0;
    int selected = 0, texture = 0;
    std::vector<std::pair<int, int>> edges;
    for (int j = 0; j < nf; j++) {
        const CFace& f = source->Faces[j];
        if (!f.tag2) continue;
        source->Vertices[f.v0].tag = source->Vertices[f.v1].tag = source->Vertices[f.v2].tag = 1;
        texture = f.nT;
        selected++;
        edges.push_back({f.v0, f.v1});
        edges.push_back({f.v1, f.v2});
        edges.push_back({f.v2, f.v0});
    }
    const std::vector<std::pair<int, int>> border = borderEdges(edges);
    // Copies are numbered after the nv originals, in vertex order; -1 marks a vertex that no
    // selected face uses. Both ends of a border edge belong to a selected face, so the band's
    // lookups never meet -1.
    std::vector<int> copy((size_t)nv, -1);
    int D = 0;
    for (int i = 0; i < nv; i++)
        if (source->Vertices[i].tag) copy[(size_t)i] = nv + D++;
    const int E = (int)border.size();
    CObject3D* r = new CObject3D;
    // A lone square of two selected triangles has nv 4, nf 2, D 4 and E 4: 4 + 4 + 16 = 24
    // vertices and 2 + 8 = 10 faces.
    r->Init(nv + D + 4 * E, nf + 2 * E);
    if (nv) std::memcpy(static_cast<void*>(r->Vertices), source->Vertices, sizeof(CVertex) * (size_t)nv);
    for (int i = 0; i < nv; i++) r->Vertices[i].tag2 = 0;
    for (int i = 0; i < nv; i++)
        if (copy[(size_t)i] >= 0) {
            r->Vertices[copy[(size_t)i]] = source->Vertices[i];
            r->Vertices[copy[(size_t)i]].tag2 = 1;
        }
    int out = 0;
    for (int j = 0; j < nf; j++)
        if (!source->Faces[j].tag2) {
            r->Faces[out] = source->Faces[j];
            r->Faces[out++].tag2 = 0;
        }
    for (int j = 0; j < nf; j++) {
        const CFace& f = source->Faces[j];
        if (!f.tag2) continue;
        CFace& g = r->Faces[out++];
        g = f;
        g.Init(copy[(size_t)f.v0], copy[(size_t)f.v1], copy[(size_t)f.v2]);
        g.tag2 = 1;
    }
    int v = nv + D;
    for (const auto& e : border) {
        const int a = e.first, b = e.second;
        const CVertex &va = source->Vertices[a], &vb = source->Vertices[b];
        const float du = vb.Map.x - va.Map.x, dv = vb.Map.y - va.Map.y;
        // Four vertices of its own per edge let the strip carry a mapping that differs from the
        // faces it joins. The upper two are read back from the copies in r, which must be filled
        // by now.
        const int p = v, q = v + 1, rr = v + 2, s = v + 3;
        r->Vertices[p] = va;
        r->Vertices[q] = vb;
        r->Vertices[rr] = r->Vertices[copy[(size_t)b]];
        r->Vertices[s] = r->Vertices[copy[(size_t)a]];
        r->Vertices[p].tag2 = r->Vertices[q].tag2 = 0;
        r->Vertices[rr].tag2 = r->Vertices[s].tag2 = 1;
        v += 4;
        CVector2 mp, mq, mr, ms;
        mp = va.Map;
        mq = vb.Map;
        // (-dv, du) is the edge given a quarter turn, so the strip is as tall in texture space as
        // the edge is long: an edge mapped from (0, 0) to (1, 0) gets the upper corners (1, 1) and
        // (0, 1).
        mr.Init(mq.x - dv, mq.y + du);
        ms.Init(mp.x - dv, mp.y + du);
        for (int k = 0; k < 2; k++) {
            CFace& f = r->Faces[out++];
            std::memset(static_cast<void*>(&f), 0, sizeof f);
            f.f01 = f.f12 = f.f20 = -1;
            // The two faces run a->b along the foot and copy(b)->copy(a) along the top, against
            // the cap's own copy(a)->copy(b), so band and cap are wound consistently.
            if (k == 0) {
                f.Init(p, q, rr);
                f.mp0 = mp;
                f.mp1 = mq;
                f.mp2 = mr;
            } else {
                f.Init(p, rr, s);
                f.mp0 = mp;
                f.mp1 = mr;
                f.mp2 = ms;
            }
            f.nT = (short)texture;
        }
    }
    r->SetFaces();
    r->Coo = coo;
    r->Rot = rot;
    for (int j = 0; j < r->nFaces; j++) {
        r->Faces[j].tag = 0;
        r->Faces[j].ref = 0;
    }
    for (int i = 0; i < r->nVertices; i++) r->Vertices[i].tag = 0;
    // The normal routine and the mapping split rewrite the vertex selection marks: the selection
    // is made again from the faces afterwards (the cap's corners and the band's upper corners,
    // face tag 1 on the band's first faces and 2 on its second).
    for (int j = out - 2 * E; j < out; j++) r->Faces[j].tag = 1 + (j - (out - 2 * E)) % 2;
    r->SetMappingVerticesFromFaces();
    for (int i = 0; i < r->nVertices; i++) r->Vertices[i].tag2 = 0;
    for (int j = 0; j < r->nFaces; j++) {
        CFace& f = r->Faces[j];
        if (f.tag2) r->Vertices[f.v0].tag2 = r->Vertices[f.v1].tag2 = r->Vertices[f.v2].tag2 = 1;
        if (f.tag == 1) r->Vertices[f.v2].tag2 = 1;
        if (f.tag == 2) r->Vertices[f.v1].tag2 = r->Vertices[f.v2].tag2 = 1;
        f.tag = 0;
    }
    for (int i = 0; i < r->nVertices; i++) r->Vertices[i].tag = 0;
    CopyObjectName(r, source);
    CopyCarriedSettings(r, source);
    r->Coo = coo;
    r->Rot = rot;
    if (TabKeys[332]) {
        // The source's marks go first, so that what Add appends is not selected. The vertex marks
        // of r are held aside across the call and put back by index, with 0 for the appended
        // vertices. All faces of the extruded part become selected here, but its selected vertices
        // stay those of the cap and the band's top.
        for (int i = 0; i < nv; i++) source->Vertices[i].tag2 = 0;
        for (int j = 0; j < nf; j++) source->Faces[j].tag2 = 0;
        for (int j = 0; j < r->nFaces; j++) r->Faces[j].tag2 = 1;
        std::vector<int> selection((size_t)r->nVertices);
        for (int i = 0; i < r->nVertices; i++) selection[(size_t)i] = r->Vertices[i].tag2;
        r->Add(source);
        for (int i = 0; i < r->nVertices; i++) r->Vertices[i].tag2 = i < (int)selection.size() ? selection[(size_t)i] : 0;
    }
    r->Modified = 1;
    return r;
}
