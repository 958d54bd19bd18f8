// Edge extrusion.
#include "modelling/extrusion.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <vector>

// Extrudes the selected edges of a mesh: vertices with tag2 set are duplicated in place, and each
// face edge with both ends selected gets two triangles joining it to its copy. The copies become
// the new selection, so the strips have no area until they are moved. The overload without
// arguments only picks the current object and hands it on. DistanceMapping stands apart from that
// path and measures the largest u and v steps along the edges of faces that touch the selection.
void DistanceMapping(CObject3D* o, float& du, float& dv)
{
    du = 0;
    dv = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        if (!o->Vertices[v[0]].tag2 && !o->Vertices[v[1]].tag2 && !o->Vertices[v[2]].tag2) continue;
        for (int e = 0; e < 3; e++) {
            const CVector2 &a = o->Vertices[v[e]].Map, &b = o->Vertices[v[(e + 1) % 3]].Map;
            // The absolute step makes the edge's direction irrelevant: u from 0.75 to 0.25 counts
            // as 0.5.
            du = std::fmax(du, std::fabs(b.x - a.x));
            dv = std::fmax(dv, std::fabs(b.y - a.y));
        }
    }
}

void ExtrudeEdges(CObject3D* o)
{
    CleanFacesDegen(o);
    o->SetMappingFacesFromVertices();
    const int n = o->nVertices;
    std::vector<int> dup((size_t)n, -1);
    int s = 0;
    CVector N = vmake(0, 0, 0);
    for (int i = 0; i < n; i++)
        if (o->Vertices[i].tag2) {
            // Copies are numbered after the originals: with n = 8 and vertices 2 and 5 selected,
            // they become 8 and 9.
            dup[(size_t)i] = n + s++;
            vaccum(N, o->Vertices[i].Norm);
        }
    if (s < 2) return;
    // Opposite normals cancel: the strip then faces world up, the system's default direction.
    if (N.Norme2() < 1e-12f) N = up;
    N.Normalise();
    const short tex = o->nFaces > 0 ? o->Faces[0].nT : 0;

    std::vector<int> edges;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int e = 0; e < 3; e++) {
            const int a = v[e], b = v[(e + 1) % 3];
            if (dup[(size_t)a] >= 0 && dup[(size_t)b] >= 0) {
                edges.push_back(a);
                edges.push_back(b);
            }
        }
    }
    const int ne = (int)edges.size() / 2;
    // No selected edge (a point cloud has none): nothing to extrude.
    if (ne == 0) return;
    const int nf = o->nFaces + 2 * ne;

    CVertex* V = new CVertex[(size_t)(n + s)];
    // Old vertices keep their indices, so the existing faces can be copied without renumbering.
    std::memcpy(static_cast<void*>(V), o->Vertices, sizeof(CVertex) * (size_t)n);
    std::vector<int> origin((size_t)(n + s));
    for (int i = 0; i < n; i++) {
        origin[(size_t)i] = i;
        if (dup[(size_t)i] < 0) continue;
        CVertex& d = V[dup[(size_t)i]];
        d = o->Vertices[i];
        d.Norm = N;
        origin[(size_t)dup[(size_t)i]] = i;
    }
    CFace* F = new CFace[(size_t)nf];
    // A point cloud has no face array to copy.
    if (o->nFaces > 0) std::memcpy(static_cast<void*>(F), o->Faces, sizeof(CFace) * (size_t)o->nFaces);
    for (int k = 0; k < ne; k++) {
        const int a = edges[2 * (size_t)k], b = edges[2 * (size_t)k + 1];
        const int a2 = dup[(size_t)a], b2 = dup[(size_t)b];
        const CVector2 ua = o->Vertices[a].Map, ub = o->Vertices[b].Map;
        const float du = ub.x - ua.x, dv = ub.y - ua.y;
        CVector2 ra, rb;
        // With ua = (0, 0) and ub = (1, 0), ra is (0, 1) and rb is (1, 1): the quad maps to a
        // square as wide as the edge.
        ra.Init(ua.x - dv, ua.y + du);  // the copy's corner: a quarter turn beside the edge
        rb.Init(ra.x + du, ra.y + dv);
        CFace& p = F[o->nFaces + 2 * k];
        CFace& q = F[o->nFaces + 2 * k + 1];
        std::memset(static_cast<void*>(&p), 0, sizeof(CFace));
        std::memset(static_cast<void*>(&q), 0, sizeof(CFace));
        // p runs b -> a, against the source face's a -> b, and p and q cross their shared diagonal
        // in opposite directions, so the winding stays consistent.
        p.Init(a, a2, b);
        p.mp0 = ua;
        p.mp1 = ra;
        p.mp2 = ub;
        q.Init(a2, b2, b);
        q.mp0 = ra;
        q.mp1 = rb;
        q.mp2 = ub;
        p.Norm = N;
        q.Norm = N;
        p.nT = tex;
        q.nT = tex;
    }
    for (int j = 0; j < nf; j++) {
        F[j].tag = 0;
        F[j].tag2 = 0;
        F[j].flag = 0;
    }
    for (int i = 0; i < n + s; i++) V[i].tag2 = i >= n ? 1 : 0;

    // The old arrays can go only now: the loops above still read them.
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = V;
    o->Faces = F;
    o->nVertices = n + s;
    o->nFaces = nf;
    RemapKeys(o, origin.data());
    o->SetFaces();
    o->SetMappingVerticesFromFaces();
    o->Modified = 1;
}

void ExtrudeEdges()
{
    const bool added = TOGGLE_ADDED != 0;
    CObject3D** array = added ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    // The index is checked against the count of whichever list was chosen; an empty entry there
    // does nothing.
    const int i = Scene.CurrentWorldObject;
    if (i < 0 || i >= count || !array[i]) return;
    ExtrudeEdges(array[i]);
}
