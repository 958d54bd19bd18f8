// Projected light textures: the stage-0 texture thrown from a point light, as a rectangle across
// the light's direction or as an emitter object's textured triangles, onto the faces of an object
// or the coplanar face groups of a collision mesh. Each receiving face or group cuts what is
// thrown to the cone from the light through it, projects the pieces onto its plane and writes
// them into the projection buffer, which is drawn at once or left with index groups for the
// scene's lightmap preparation.
//
// Capacities (projection.h): every operation checks every append to the projection buffer, and
// the work arrays grow with the grid or the emitter; grids of more than 256 subdivisions are
// refused (nothing is written).
#include "render/3d_api_base.h"

#include "collision/collisionmesh.h"
#include "render/placement.h"
#include "render/projection.h"

#include <algorithm>
#include <unordered_map>

using namespace projection;

namespace {

// Largest value of e that is carried out. At 256 a grid holds 257 * 257 = 66049 records and 131072
// short faces; the callers turn a larger e, or one below 1, into g = 0, which makes them skip
// every receiving face.
constexpr int MAX_GRID = 256;

bool immediateOn(C3DAPIBASE* api) { return api->States.getState(69) != 0; }

// The projection grid: (e + 1)^2 records over the rectangle c0 + a j/e + b k/e and 2 e^2 short
// faces, cell by cell (column j outer, row k inner).
void grid(Work& w, const CVector& c0, const CVector& a, const CVector& b, int e) {
    // Row k, column j goes to record k (e + 1) + j: with e = 2, j = 1 and k = 2 that is record 7.
    // The corners are world positions already, so Calc is a plain copy of Stok.
    for (int k = 0; k <= e; k++)
        for (int j = 0; j <= e; j++) {
            CCutVertex& r = w.records[(size_t)(k * (e + 1) + j)];
            float fj = (float)j / (float)e, fk = (float)k / (float)e;
            r.Stok = vadd(c0, vadd(vscale(a, fj), vscale(b, fk)));
            r.Calc = r.Stok;
            r.Map.Init(fj, fk);
            r.done = 0;
            r.dist = 0.0f;
            r.source = 0;
        }
    int i = 0;
    for (int j = 0; j < e; j++)
        for (int k = 0; k < e; k++) {
            // b0 is the cell's corner of lowest number, and both faces share the diagonal from b0
            // to b0 + e + 2. With e = 2, cell j = 1, k = 0 gives b0 = 1 and the faces (1, 5, 2)
            // and (1, 4, 5).
            int b0 = j + k * (e + 1);
            w.shortFace(i++, b0, b0 + e + 2, b0 + 1, -1);
            w.shortFace(i++, b0, b0 + e + 1, b0 + e + 2, -1);
        }
}

// Classification R1 with InOut: pieces ending inside get mark 1 and their records too.
int classify(Work& w, CBSPVolumicOld& volume, int records, int faces, float tolerance) {
    // The marks of the previous receiving face must go first: writeFace projects every marked
    // record, so a stale mark would add vertices that belong to no piece.
    std::fill(w.inside.begin(), w.inside.end(), 0);
    w.lend(volume, records, faces);
    volume.InOut(0, 0, volume.root, tolerance);
    // Cutting can change the number of faces, so the count is taken from the volume after InOut
    // and not from the argument. Callers read the record count from volume.NbVertices in the same
    // way, before unlend.
    int n = volume.NbFaces;
    for (int i = 0; i < n; i++) {
        CShortFaceMap& f = w.faces[(size_t)i];
        // InOut's -1 becomes 1 and any other state 0, the form writeFace tests. A record shared by
        // an inside and an outside piece stays marked, since marks are only set here.
        f.state = f.state == -1 ? 1 : 0;
        if (f.state) w.markInside(f);
    }
    return n;
}

// R3 to R6 for one receiving face or group: projection onto F's plane, vertices and triangles.
// receiverMapping: texture set 0 is the receiver's mapping at Q (reference face F of o) and set 1
// the record's pair; colour: write (1, 1, 1). distanceLimit > 0: with the receiver mapping, keep
// only triangles whose records' distances all exceed -distanceLimit.
void writeFace(Work& w, Writer& out, const CObject3D* o, const CFace& F, const CVector& L, int records, int pieces,
               bool receiverMapping, bool colour, float distanceLimit) {
    // The frame and the shadow matrix rest on the receiver's placed positions and normals, so
    // placeReceiver must have run on o before this.
    FaceFrame frame(o, F);
    CMatrix S = shadowMatrix(F.NormCalc, frame.V0, L, false);
    for (int k = 0; k < records; k++) {
        // -1 means that the record got no vertex: it is outside, cannot be projected, or the
        // writer had no room. Without the reset, a number from an earlier face would stay and
        // triangles would join that face's vertices.
        w.map[(size_t)k] = -1;
        if (!w.inside[(size_t)k]) continue;
        const CVector& P = w.records[(size_t)k].Calc;
        CVector Q;
        if (!project(S, P, &Q)) continue;
        // Distance from light to plane minus distance from light to record, along one ray:
        // negative when the record lies behind the plane. A record 10 from the light whose image
        // is 7 away gets -3, which a limit of 5 keeps and a limit of 2 drops.
        if (distanceLimit > 0.0f) w.distance[(size_t)k] = length(vsub(Q, L)) - length(vsub(P, L));
        int v = out.vertex(Q);
        if (v < 0) continue;
        if (receiverMapping) {
            out.vb->SetTexCoo(v, frame.mapping(Q));
            out.vb->SetTexCoo2(v, w.records[(size_t)k].Map);
        } else {
            out.vb->SetTexCoo(v, w.records[(size_t)k].Map);
        }
        if (colour) out.vb->SetColor(v, 1.0f, 1.0f, 1.0f);
        w.map[(size_t)k] = v;
    }
    for (int i = 0; i < pieces; i++) {
        const CShortFaceMap& f = w.faces[(size_t)i];
        if (f.state != 1) continue;
        // One corner too far behind the plane drops the whole triangle. Written as a negated "all
        // exceed", the test also drops a triangle with a NaN distance.
        if (distanceLimit > 0.0f && receiverMapping &&
            !(w.distance[(size_t)f.v0] > -distanceLimit && w.distance[(size_t)f.v1] > -distanceLimit &&
              w.distance[(size_t)f.v2] > -distanceLimit))
            continue;
        // The last two corners are swapped, so the written triangle winds the opposite way to its
        // piece.
        out.triangle(w.map[(size_t)f.v0], w.map[(size_t)f.v2], w.map[(size_t)f.v1]);
    }
}

// Placement of a receiver: world positions, vertex normals and face normals.
void placeReceiver(CObject3D* o) {
    CMatrix M, R;
    objectPlacement(o, &M, &R, false);
    o->Calculate(&M, &R);
}

// The groups of a list sorted into bins by texture number, in first-occurrence order.
void textureBins(CList<CFaceGROUP*>* list, std::vector<int>* order, std::unordered_map<int, std::vector<CFaceGROUP*>>* bins) {
    // Gathering a texture's groups lets one index group cover all their triangles. The order
    // vector is needed because an unordered_map has no fixed order: textures 5, 2, 5 give the
    // order 5, 2 and two groups in bin 5. Groups without faces are left out, so callers may read
    // faces->first unchecked.
    for (CElement<CFaceGROUP*>* e = list ? list->first : nullptr; e; e = e->next) {
        CFaceGROUP* g = e->data;
        if (!g || !g->faces || g->faces->count <= 0) continue;
        auto r = bins->emplace(g->texture, std::vector<CFaceGROUP*>());
        if (r.second) order->push_back(g->texture);
        r.first->second.push_back(g);
    }
}

}  // namespace

void C3DAPI::LightProjectTexture(int light, CVector target, float sx, float sy, CObject3D* receiver, int e) {
    // Flags 1 starts the buffer afresh and leaves out the receiver mapping, so the result is one
    // closing group with the stage-0 texture.
    if (DrawingEnabled) LightProjectTexture(light, target, sx, sy, receiver, e, 1);
}

// Flag bit 1 restarts the projection buffer, otherwise the result is added behind its contents;
// bit 2 adds the receiver's own mapping and makes one index group per receiving face.
void C3DAPI::LightProjectTexture(int light, CVector target, float sx, float sy, CObject3D* receiver, int e,
                                 int flags) {
    if (!DrawingEnabled || !receiver || !ProjectionBuffer || !validLight(light)) return;
    CVertexBuffer* vb = ProjectionBuffer;
    const CVector L = Lights[light].Position;
    const bool mapping = (flags & 2) != 0;
    placeReceiver(receiver);
    const int g = e > 0 && e <= MAX_GRID ? e : 0;
    Work w(g > 0 ? (g + 1) * (g + 1) : 0, 2 * g * g);
    vb->LockVertices();
    vb->LockIndices();
    if (flags & 1) emptyGroups(vb);
    // The writer counts triangles, the buffer indices: 90 active indices make it go on at triangle
    // 30. cStart and tStart keep where this call's output begins.
    Writer out(vb, (flags & 1) ? 0 : vb->nVerticesActif, (flags & 1) ? 0 : vb->nIndicesActif / 3);
    const int cStart = out.c, tStart = out.t;
    vb->Grouped = 1;
    const int stage0 = StageTextures[0] & 0xFFFF;
    CVector d = unit(vsub(target, L)), u, v;
    u.Base(d, 0);
    v.Base(d, 1);
    u = vscale(u, sx);
    v = vscale(v, sy);
    // The rectangle runs from target - u - v to target + u + v, so sx and sy are half extents.
    const CVector c0 = vsub(vsub(target, u), v), a = vscale(u, 2.0f), b = vscale(v, 2.0f);
    for (int j = 0; j < receiver->nFaces && g > 0; j++) {
        const CFace& F = receiver->Faces[j];
        if (vdot(F.NormCalc, d) >= 0.0f) continue;
        int t0 = out.t;
        CBSPVolumicOld volume;
        volume.BuildVolumeFace(receiver, j, -1.0f, -1.0f, L);
        if (volume.root) {
            // The grid is built again for every face because classification works on these arrays
            // in place and leaves cut pieces and states in them.
            grid(w, c0, a, b, g);
            int n = classify(w, volume, (g + 1) * (g + 1), 2 * g * g, 1.0f);
            int records = volume.NbVertices;
            // The volume gives the work arrays back before writeFace reads them from w, and on
            // both branches before volume.Free(), so the volume no longer holds them when it is
            // freed.
            Work::unlend(volume);
            writeFace(w, out, receiver, F, L, records, n, mapping, true, 0.0f);
        } else {
            Work::unlend(volume);
        }
        volume.Free();
        // With the receiver mapping, set 0 needs the face's own texture, so each face gets its own
        // group. Triangles 10 to 14 become the index range 30 to 42; a face that produced nothing
        // adds no group.
        if (mapping && out.t > t0) appendGroup(vb, 3 * t0, 3 * out.t, -1, -1, F.nT, stage0, -1, 0, 0);
    }
    finishProjection(vb, out.c, out.t, tStart, cStart, !mapping, false, 4, -1, -1);
}

// Bits 1 and 2 of the flags work as for an object. Bit 4 takes only the groups in a pyramid from
// the light around the target, instead of all groups of the mesh.
void C3DAPI::LightProjectTextureMesh(int light, CVector target, float sx, float sy, CCollisionMesh* mesh, int e,
                                     int flags) {
    if (!DrawingEnabled || !mesh || !mesh->Object || !ProjectionBuffer || !validLight(light)) return;
    CVertexBuffer* vb = ProjectionBuffer;
    const CVector L = Lights[light].Position;
    const bool mapping = (flags & 2) != 0;
    mesh->Actualise(0);
    CObject3D* owner = mesh->Object;
    placeReceiver(owner);
    const int g = e > 0 && e <= MAX_GRID ? e : 0;
    Work w(g > 0 ? (g + 1) * (g + 1) : 0, 2 * g * g);
    vb->LockVertices();
    vb->LockIndices();
    if (flags & 1) emptyGroups(vb);
    Writer out(vb, (flags & 1) ? 0 : vb->nVerticesActif, (flags & 1) ? 0 : vb->nIndicesActif / 3);
    const int cStart = out.c, tStart = out.t;
    vb->Grouped = 1;
    const int stage0 = StageTextures[0] & 0xFFFF;

    CVector d = unit(vsub(target, L)), u, v;
    u.Base(d, 0);
    v.Base(d, 1);
    u = vscale(u, sx);
    v = vscale(v, sy);
    // Half the rectangle's diagonal: 3 and 4 give 5. It sizes the pyramid below and is the
    // distance limit of writeFace; 0 switches that limit off.
    const float R = sx == 0.0f && sy == 0.0f ? 0.0f : std::sqrt(sx * sx + sy * sy);
    const CVector uh = unit(u), vh = unit(v);
    // True when the unit direction is within about 26 degrees of the vertical, up or down.
    const bool overhead = std::fabs(d.y) > 0.9f;
    CList<CFaceGROUP*>* list;
    if (flags & 4) {
        CVector p[5];
        p[0] = L;
        // A point at target + R (kd d + ku uh + kv vh). The four base corners lie R beyond the
        // target; overhead they surround it, otherwise they reach from 0 to 2R along u, to one
        // side of it.
        auto at = [&](float kd, float ku, float kv) {
            return vadd(target, vscale(vadd(vscale(d, kd), vadd(vscale(uh, ku), vscale(vh, kv))), R));
        };
        if (overhead) {
            p[1] = at(1, -1, 1);
            p[2] = at(1, -1, -1);
            p[3] = at(1, 1, -1);
            p[4] = at(1, 1, 1);
        } else {
            p[1] = at(1, 0, 1);
            p[2] = at(1, 0, -1);
            p[3] = at(1, 2, -1);
            p[4] = at(1, 2, 1);
        }
        list = mesh->Bsp.FrustumGetGroupList(p, mesh->Mat);
    } else {
        list = mesh->Bsp.GetGroupList();
    }
    // The rectangle shifts with the pyramid: in the sideways case it starts at the target and
    // extends 2u from it, instead of being centred.
    const CVector c0 = (flags & 4) && !overhead ? vsub(target, v) : vsub(vsub(target, u), v);
    const CVector a = vscale(u, 2.0f), b = vscale(v, 2.0f);
    std::vector<int> order;
    std::unordered_map<int, std::vector<CFaceGROUP*>> bins;
    textureBins(list, &order, &bins);
    for (int tex : order) {
        const int t0 = out.t, cb = out.c;
        for (CFaceGROUP* G : bins[tex]) {
            // The group's faces are coplanar, so its first face supplies plane, normal and mapping
            // for the whole group.
            const int f0 = G->faces->first->data;
            if (g <= 0 || f0 < 0 || f0 >= owner->nFaces) continue;
            const CFace& F0 = owner->Faces[f0];
            const CVector N = F0.NormCalc, V0 = F0.p0->Calc;
            if (vdot(N, d) >= 0.0f) continue;
            // The test above uses the central direction only; this one requires that the light
            // itself lies in front of the group's plane.
            if (vdot(vsub(centre(V0, F0.p1->Calc, F0.p2->Calc), L), N) >= 0.0f) continue;
            CBSPVolumicOld volume;
            volume.BuildGroupVolume(owner, G, -1.0f, -1.0f, L);
            grid(w, c0, a, b, g);
            // Reach marks: every grid point must lie before 0.9 of the way to the group's plane.
            bool reached = true;
            const float NL = vdot(N, L), NV0 = vdot(N, V0);
            for (int k = 0; k < (g + 1) * (g + 1); k++) {
                // The plane's distance along the ray through the point, in units of the
                // light-to-point distance: 2 when the plane is twice as far, 0.5 when it is
                // halfway to the point, negative when the ray leads away from it. One point at 0.9
                // or less skips the whole group.
                float s = (NV0 - NL) / (vdot(N, w.records[(size_t)k].Calc) - NL);
                w.reach[(size_t)k] = s > 0.9f ? 1 : 0;
                reached = reached && w.reach[(size_t)k];
            }
            if (reached && volume.root) {
                int n = classify(w, volume, (g + 1) * (g + 1), 2 * g * g, -1.0f);
                int records = volume.NbVertices;
                Work::unlend(volume);
                // R is passed only with the receiver mapping, and the white colour only without
                // it.
                writeFace(w, out, owner, F0, L, records, n, mapping, !mapping, mapping ? R : 0.0f);
            } else {
                Work::unlend(volume);
            }
            volume.Free();
        }
        if (mapping && out.t > t0) appendGroup(vb, 3 * t0, 3 * out.t, cb, out.c, tex, stage0, -1, 0, 0);
    }
    finishProjection(vb, out.c, out.t, tStart, cStart, !mapping, false, 4, cStart, out.c);
}

// What is thrown here is the emitter's own triangles with their mapping, taken at their world
// positions. The groups of the mesh receive them, gathered by texture.
void C3DAPI::LightProjectMesh(int light, CObject3D* emitter, CCollisionMesh* mesh, int flags) {
    if (!DrawingEnabled || !emitter || !mesh || !mesh->Object || !ProjectionBuffer || !validLight(light)) return;
    CVertexBuffer* vb = ProjectionBuffer;
    const CVector L = Lights[light].Position;
    const bool mapping = (flags & 2) != 0;
    mesh->Actualise(0);
    CObject3D* owner = mesh->Object;
    placeReceiver(owner);
    placeReceiver(emitter);  // world positions and normals
    Work w(emitter->nVertices, emitter->nFaces);
    vb->LockVertices();
    vb->LockIndices();
    if (flags & 1) emptyGroups(vb);
    Writer out(vb, (flags & 1) ? 0 : vb->nVerticesActif, (flags & 1) ? 0 : vb->nIndicesActif / 3);
    vb->Grouped = 1;
    const int stage0 = StageTextures[0] & 0xFFFF;
    const CVector D = unit(vsub(emitter->Coo, L));
    std::vector<int> order;
    std::unordered_map<int, std::vector<CFaceGROUP*>> bins;
    textureBins(mesh->Bsp.GetGroupList(), &order, &bins);
    const int m = emitter->nVertices;
    for (int tex : order) {
        const int t0 = out.t, cb = out.c;
        for (CFaceGROUP* G : bins[tex]) {
            const int f0 = G->faces->first->data;
            if (f0 < 0 || f0 >= owner->nFaces || m <= 0) continue;
            const CFace& F0 = owner->Faces[f0];
            // D leads from the light to the emitter's origin. For unit normals, -0.1 also refuses
            // groups seen nearly edge-on, more than about 84 degrees from facing the light.
            if (!(vdot(F0.NormCalc, D) < -0.1f)) continue;
            CBSPVolumicOld volume;
            volume.BuildGroupVolume(owner, G, -1.0f, -1.0f, L);
            // Records and short faces are filled anew for each group, since the previous group's
            // cut worked on them. All reach marks are set because there is no distance test here.
            for (int i = 0; i < m; i++) {
                CCutVertex& r = w.records[(size_t)i];
                r.Stok = r.Calc = emitter->Vertices[i].Calc;
                r.Map = emitter->Vertices[i].Map;
                r.done = 0;
                r.source = i;
                w.reach[(size_t)i] = 1;
            }
            for (int j = 0; j < emitter->nFaces; j++) {
                const CFace& f = emitter->Faces[j];
                w.shortFace(j, f.v0, f.v1, f.v2, j);
            }
            if (volume.root) {
                int n = classify(w, volume, m, emitter->nFaces, -1.0f);
                int records = volume.NbVertices;
                Work::unlend(volume);
                writeFace(w, out, owner, F0, L, records, n, mapping, true, 0.0f);
            } else {
                Work::unlend(volume);
            }
            volume.Free();
        }
        // Both modes add a group per texture, so finishProjection is told to add no closing one.
        // Without the receiver mapping the group carries the stage-0 texture.
        if (out.t > t0)
            appendGroup(vb, 3 * t0, 3 * out.t, cb, out.c, mapping ? tex : stage0, stage0, -1, 0, 0);
    }
    finishProjection(vb, out.c, out.t, 0, 0, false, false, 4, -1, -1);
}

// Takes no flags: it always restarts the buffer, writes the emitter's mapping alone and leaves the
// buffer ungrouped.
void C3DAPI::LightProjectObject(int light, CObject3D* emitter, CObject3D* receiver) {
    if (!DrawingEnabled || !emitter || !receiver || !ProjectionBuffer || !validLight(light)) return;
    CVertexBuffer* vb = ProjectionBuffer;
    const CVector L = Lights[light].Position;
    vb->LockVertices();
    vb->LockIndices();
    emptyGroups(vb);
    Writer out(vb, 0, 0);
    placeReceiver(receiver);
    CMatrix M, R;
    objectPlacement(emitter, &M, &R, false);
    // Only the emitter's vertex positions are placed; its normals are not refreshed, and nothing
    // below reads them.
    for (int i = 0; i < emitter->nVertices; i++) emitter->Vertices[i].Calc = placePoint(emitter->Vertices[i].Stok, M);
    const int m = emitter->nVertices;
    Work w(m, emitter->nFaces);
    for (int i = 0; i < m; i++) {
        CCutVertex& r = w.records[(size_t)i];
        r.Stok = emitter->Vertices[i].Stok;
        r.Calc = emitter->Vertices[i].Calc;
        r.Map = emitter->Vertices[i].Map;
        r.done = 0;
        r.source = i;
    }
    for (int j = 0; j < receiver->nFaces; j++) {
        const CFace& F = receiver->Faces[j];
        const CVector V0 = F.p0->Calc, N = F.NormCalc;
        bool between = false;
        const float NL = vdot(N, L), NV0 = vdot(N, V0);
        // The same ratio as in the mesh version, but one vertex is enough: above 1 the vertex is
        // nearer to the light than the plane. At 1.5 it lies two thirds of the way there.
        for (int i = 0; i < m && !between; i++) between = (NV0 - NL) / (vdot(N, emitter->Vertices[i].Calc) - NL) > 1.0f;
        if (!between || !(vdot(vsub(centre(V0, F.p1->Calc, F.p2->Calc), L), N) < 0.0f)) continue;
        std::fill(w.inside.begin(), w.inside.begin() + m, 0);
        CBSPVolumicOld volume;
        volume.BuildVolumeFace(receiver, j, -1.0f, -1.0f, L);
        for (int k = 0; k < emitter->nFaces; k++) {
            const CFace& f = emitter->Faces[k];
            w.shortFace(k, f.v0, f.v1, f.v2, k);
        }
        if (volume.root && emitter->nFaces > 0) {
            w.lend(volume, m, 0);
            // Unlike classify, this collects the volume's planes, cuts the faces by them and then
            // tests each piece as a whole. NbVertices is set to m so that the cut starts from the
            // emitter's records.
            volume.ListePlans(volume.root);
            volume.NbVertices = m;
            int n = volume.CutFacesMap(0, w.faces.data(), emitter->nFaces, -1.0f);
            // Cleared again over the new count, as the cut may have added records beyond the first
            // m.
            std::fill(w.inside.begin(), w.inside.begin() + volume.NbVertices, 0);
            for (int i = 0; i < n; i++) {
                CShortFaceMap& f = w.faces[(size_t)i];
                f.state = volume.ShortFaceInside(volume.root, &f) ? 1 : 0;
                if (f.state) w.markInside(f);
            }
            int records = volume.NbVertices;
            volume.Plans.Free();
            Work::unlend(volume);
            writeFace(w, out, receiver, F, L, records, n, false, true, 0.0f);
        } else {
            Work::unlend(volume);
        }
        volume.Free();
    }
    vb->Grouped = 0;
    finishProjection(vb, out.c, out.t, 0, 0, false, true, 2, -1, -1);
}

// The end of every projection: counts, unlock, the immediate draw with polygon offset, or the closing
// group of the rectangle operations without the receiver mapping.
void C3DAPI::finishProjection(CVertexBuffer* vb, int c, int t, int tStart, int, bool closing, bool ungrouped,
                              int offset, int low, int high) {
    // The written vertices are world positions, so the world matrix has to be the identity when
    // they are drawn.
    CMatrix I;
    I.Id();
    LoadWorldMatrix(I);
    vb->nVerticesActif = c;
    vb->nIndicesActif = 3 * t;
    vb->UnlockVertices();
    vb->UnlockIndices();
    // Leaves only after the counts are stored and the buffer unlocked, so an empty result still
    // ends the locks. t includes triangles kept from earlier calls, and an immediate draw shows
    // those too.
    if (t <= 0) return;
    // The closing group also before an immediate draw:
    // the grouped buffer then draws its triangles with the stage-0 texture.
    if (closing && t > tStart)
        appendGroup(vb, 3 * tStart, 3 * t, low, high, StageTextures[0] & 0xFFFF, 0, -1, 0, 1);
    if (immediateOn(this)) {
        if (ungrouped) vb->Grouped = 0;
        SetVertexBuffer(vb);
        // The triangles lie in the receiver's planes, so without an offset they would fight with
        // its faces for depth. It is set back to 0 so that later draws are not shifted.
        SetParams(11, offset);
        DrawVertexBuffer();
        SetParams(11, 0);
    }
}
