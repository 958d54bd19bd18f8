// Projected shadows: the shadow of one object from one point light onto an infinite plane (flat
// and dark, or with the plane's own mapping), onto the triangles of a second object, and onto the
// faces or face groups of a collision mesh within reach of the caster. All geometry is computed on
// the processor in world space, written into a work buffer of the render object and drawn with
// the identity world matrix.
//
// Mends beside the capacity checks of projection.h: the group variants keep each record's
// projected point apart instead of writing it over the record's world position, so a caster
// vertex projected onto one group is not moved for the next group's cut.
#include "render/3d_api_base.h"

#include "collision/collisionmesh.h"
#include "render/placement.h"
#include "render/projection.h"

#include <algorithm>
#include <unordered_map>

using namespace projection;

namespace {

// When state 69 is zero, the mapped variants only fill ProjectionBuffer and leave drawing to the
// caller. The flat plane shadow does not ask and draws at once.
bool immediateOn(C3DAPIBASE* api) { return api->States.getState(69) != 0; }

// Light-facing marks of the caster's faces from its local data and placement: 1 when the face is
// turned away from the light.
void facingFromLocal(CObject3D* o, const CMatrix& M, const CMatrix& R, const CVector& L) {
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        CVector Cw = placePoint(centre(f.p0->Stok, f.p1->Stok, f.p2->Stok), M);
        // placePoint also adds the matrix's fourth row, so this gives a pure direction only while
        // that row of R is zero.
        CVector Nw = placePoint(f.Norm, R);
        // With the light at (0, 10, 0), a face centred on the origin with normal (0, -1, 0) gives
        // 10 and is marked 1; with normal (0, 1, 0) it gives -10 and is marked 0. A face seen
        // exactly edge-on gives 0 and counts as turned away. The shadows are built from the faces
        // marked 1.
        f.tag = vdot(vsub(Cw, L), Nw) >= 0.0f ? 1 : 0;
    }
}

// The same from world data (after Calculate).
void facingFromWorld(CObject3D* o, const CVector& L) {
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        // Reads Calc and NormCalc, so the object's Calculate must have run with the current
        // placement first.
        f.tag = vdot(vsub(centre(f.p0->Calc, f.p1->Calc, f.p2->Calc), L), f.NormCalc) >= 0.0f ? 1 : 0;
    }
}

// World positions of every vertex (and normals of vertices and faces when asked).
void placeWorld(CObject3D* o, const CMatrix& M, const CMatrix& R, bool normals) {
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Calc = placePoint(v.Stok, M);
        if (normals) v.NormCalc = placePoint(v.Norm, R);
    }
    if (normals)
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].NormCalc = placePoint(o->Faces[j].Norm, R);
}

// Record i stands for caster vertex i, so the faces' vertex numbers index the records directly.
// Calc must already hold world positions, and points added by cutting come after these first
// nVertices records.
void fillRecords(Work& w, const CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) {
        CCutVertex& r = w.records[(size_t)i];
        r.Stok = o->Vertices[i].Stok;
        r.Calc = o->Vertices[i].Calc;
        r.Map = o->Vertices[i].Map;
        r.done = 0;
        r.dist = 0.0f;
        r.source = i;
    }
}

// How one receiving face writes its shadow: lifted off the face, flat on it, or grown (the mesh
// variants).
enum class FaceMode { LIFTED, FLAT, GROWN };

}  // namespace

// The shadow on receiver face `face`: the caster's back faces cut by the
// cone from the light through the face, projected onto its plane. Returns the triangles written.
int C3DAPI::shadowOnFace(CObject3D* receiver, int face, CObject3D* caster, void* workIn, void* writerIn,
                         const CVector& L, int mode) {
    // The casts are unchecked: workIn must point to a Work and writerIn to a Writer. The
    // receiver's Calc and NormCalc, the caster's Calc and face tags, and the records in w must all
    // be filled before the call.
    Work& w = *static_cast<Work*>(workIn);
    Writer& out = *static_cast<Writer*>(writerIn);
    const CFace& F = receiver->Faces[face];
    const CVector V0 = F.p0->Calc, V1 = F.p1->Calc, V2 = F.p2->Calc, N = F.NormCalc;
    const int m = caster->nVertices;
    // 6.1 A caster vertex strictly between the light and the face's plane, and the face lit.
    bool between = false;
    for (int i = 0; i < m && !between; i++) {
        // Ratio of the plane's distance from the light to the vertex's, both measured along N.
        // With the light at height 10 over a plane at 0, a vertex at height 4 gives -10 / -6 =
        // 1.67 and lies between; one at -5 gives 0.67 and lies behind the plane; one at 12 gives
        // -5 and lies beyond the light.
        float s = vdot(N, vsub(V0, L)) / vdot(N, vsub(caster->Vertices[i].Calc, L));
        between = s > 1.0f;
    }
    // Written as a negated comparison, so a result that is not a number is also rejected.
    // Returning here avoids building a volume for a face that can receive nothing.
    if (!between || !(vdot(vsub(centre(V0, V1, V2), L), N) < 0.0f)) return 0;
    // 6.2 to 6.5.
    std::fill(w.inside.begin(), w.inside.begin() + m, 0);
    CBSPVolumicOld volume;
    volume.BuildVolumeFace(receiver, face, -1.0f, -1.0f, L);
    int count = 0;
    // Only the faces marked as turned away from the light are taken, and those beyond the work
    // area's face capacity are left out.
    for (int j = 0; j < caster->nFaces && count < w.faceCapacity(); j++) {
        const CFace& c = caster->Faces[j];
        if (c.tag == 1) w.shortFace(count++, c.v0, c.v1, c.v2, j);
    }
    int written = 0;
    if (count > 0 && volume.root) {
        // From here until unlend the volume works directly on w's arrays: the cut pieces come back
        // in w.faces and the new points in w.records.
        w.lend(volume, m, 0);
        volume.ListePlans(volume.root);
        // The count restarts at the caster's own vertices for each receiver face. CutFaces may
        // raise it, and the loops below use the raised value as the number of records.
        volume.NbVertices = m;
        int n = volume.CutFaces(0, w.faces.data(), count, -1.0f);
        // Cutting may have added points after the first m, whose marks were not cleared above, so
        // the marks are cleared again up to the new count.
        std::fill(w.inside.begin(), w.inside.begin() + volume.NbVertices, 0);
        bool any = false;
        for (int i = 0; i < n; i++) {
            CShortFaceMap& f = w.faces[(size_t)i];
            f.state = volume.ShortFaceInside(volume.root, &f) ? 1 : 0;
            if (f.state) {
                w.markInside(f);
                any = true;
            }
        }
        if (any) {
            FaceFrame frame(receiver, F);
            // Moving the shadow slightly along the normal keeps it from lying at the same depth as
            // the face it covers. The flat mode leaves this out.
            const float lift = SMALLF2 * 0.2f;
            const float NL = vdot(N, L), NV0 = vdot(N, V0);
            // The projected points first (the grown mode needs their centre).
            std::vector<int> kept;
            CVector sum = vmake(0, 0, 0);
            for (int k = 0; k < volume.NbVertices; k++) {
                // -1 means that the record has no vertex in the output buffer. It has to be reset
                // for each receiver face, since w is shared between calls.
                w.map[(size_t)k] = -1;
                if (!w.inside[(size_t)k]) continue;
                const CVector& P = w.records[(size_t)k].Calc;
                // Scales the ray from the light through P until it meets the plane. With the light
                // at height 10, the plane at 0 and P at height 4, s is -10 / -6 = 1.67, and the
                // drop of 6 from the light becomes 10.
                float s = (NV0 - NL) / (vdot(N, P) - NL);
                w.projected[(size_t)k] = vadd(L, vscale(vsub(P, L), s));
                sum = vadd(sum, w.projected[(size_t)k]);
                kept.push_back(k);
            }
            // The mean of the projected points, from which the grown mode pushes outward; with no
            // points kept the division is avoided.
            CVector c0 = kept.empty() ? sum : vscale(sum, 1.0f / (float)kept.size());
            CVector E0, E1;
            // E0 and E1 are the two axes in which the grown mode measures a point's offset from
            // the centre.
            E0.Base(N, 0);
            E1.Base(N, 1);
            for (int k : kept) {
                CVector Q = w.projected[(size_t)k];
                if (mode == (int)FaceMode::GROWN) {
                    const float g = SMALLF2 * 0.5f;
                    float e0 = vdot(vsub(Q, c0), E0), e1 = vdot(vsub(Q, c0), E1);
                    // Each coordinate moves away from the centre by g whatever its size, so the
                    // shadow widens by a fixed margin rather than by a proportion. A coordinate of
                    // exactly 0 moves to the positive side.
                    e0 += e0 >= 0.0f ? g : -g;
                    e1 += e1 >= 0.0f ? g : -g;
                    Q = vadd(c0, vadd(vscale(E0, e0), vscale(E1, e1)));
                }
                // The texture position is taken before the lift but after the growth, so the
                // mapping matches the widened outline.
                CVector2 uv = frame.mapping(Q);
                CVector at = mode == (int)FaceMode::FLAT ? Q : vadd(Q, vscale(N, lift));
                int v = out.vertex(at);
                // A negative result means that no vertex was written, and map stays at -1 for this
                // record.
                if (v < 0) continue;
                out.vb->SetTexCoo(v, uv);
                out.vb->SetColor(v, Ambient[0], Ambient[1], Ambient[2]);
                w.map[(size_t)k] = v;
            }
            for (int i = 0; i < n; i++) {
                const CShortFaceMap& f = w.faces[(size_t)i];
                // The last two corners are swapped because the caster's face is turned away from
                // the light: its winding is reversed when seen from the lit side, and the swap
                // turns the shadow triangle back.
                if (f.state == 1 && out.triangle(w.map[(size_t)f.v0], w.map[(size_t)f.v2], w.map[(size_t)f.v1]))
                    written++;
            }
        }
        volume.Plans.Free();
    }
    // The arrays are taken back before Free, so that the volume does not release memory that
    // belongs to w. This also runs when nothing was lent.
    Work::unlend(volume);
    volume.Free();
    return written;
}

// ---------------------------------------------------------------------------------------------
// Shadows on planes and objects.

void C3DAPI::LightShadowsPlaneFlat(int light, CObject3D* object, float a, float b, float c, float d) {
    planeShadow(light, object, a, b, c, d, nullptr);
}

void C3DAPI::LightShadowsPlaneMapping(int light, CObject3D* object, float a, float b, float c, float d, CVector origin,
                                      CVector uPoint, CVector vPoint, float uScale, float vScale) {
    // planeShadow reads these eleven values by position: origin at 0 to 2, uPoint at 3 to 5,
    // vPoint at 6 to 8, then the two scales. The order must stay the same in both places.
    const float mapping[11] = {origin.x, origin.y, origin.z, uPoint.x, uPoint.y, uPoint.z,
                               vPoint.x, vPoint.y, vPoint.z, uScale,   vScale};
    planeShadow(light, object, a, b, c, d, mapping);
}

// Projects the object onto the plane ax + by + cz + d = 0; a null mapping chooses the flat dark
// shadow. It overwrites the object's vertex Calc and tag and its face tag, so values left there by
// other operations are lost.
void C3DAPI::planeShadow(int light, CObject3D* object, float a, float b, float c, float d, const float* mapping) {
    if (!DrawingEnabled || !object || !validLight(light)) return;
    CMatrix M, R, I;
    // The stored matrices are not accepted here: without a physics body, the plane shadow follows
    // the Euler angles and position.
    objectPlacement(object, &M, &R, false);
    I.Id();
    LoadWorldMatrix(I);
    const CVector L = Lights[light].Position;
    facingFromLocal(object, M, R, L);
    const CVector n = vmake(a, b, c);
    for (int i = 0; i < object->nVertices; i++) {
        CVertex& v = object->Vertices[i];
        CVector P = placePoint(v.Stok, M);
        // Factor along the ray from the light. For the plane y = 0 and a light at height 10, a
        // vertex at height 4 gives 10 / 6 = 1.67 and lands on the plane; a vertex at height 12
        // gives 10 / -2 = -5, so its ray moves away from the plane and there is no shadow point.
        float k = (vdot(n, L) + d) / (vdot(n, L) - vdot(n, P));
        if (k >= 0.0f) {
            v.tag = 0;
            v.Calc = vadd(L, vscale(vsub(P, L), k));
        } else {
            // Calc keeps its earlier value here. The vertex is still written to the buffer so that
            // numbering stays equal to the object's, but the face loop skips every face that uses
            // it.
            v.tag = 1;
        }
    }
    CVertexBuffer* vb;
    if (!mapping) {
        SetParams(5, 0);
        SetParams(6, 1);
        SetParams(10, 0);
        vb = &WorkBuffers[1];
    } else {
        SetParams(6, 0);
        SetParams(10, 0);
        vb = ProjectionBuffer;
    }
    if (!vb) return;
    CVector origin, U, V;
    float du = 0.0f, dv = 0.0f;
    if (mapping) {
        origin = vmake(mapping[0], mapping[1], mapping[2]);
        CVector up = vmake(mapping[3], mapping[4], mapping[5]), vp = vmake(mapping[6], mapping[7], mapping[8]);
        U = unit(vsub(up, origin));
        V = unit(vsub(vp, origin));
        // Makes the coordinate reach uScale at uPoint. With the origin at 0, uPoint 4 units away
        // and uScale 2, du is 0.5, so a point 4 units along U gets 2. uPoint and vPoint must
        // differ from the origin, or the length is zero.
        du = mapping[9] / length(vsub(up, origin));
        dv = mapping[10] / length(vsub(vp, origin));
    }
    vb->LockVertices();
    const int n0 = std::min(object->nVertices, vb->nVertices);  // vertices beyond the buffer: not written
    for (int j = 0; j < n0; j++) {
        const CVector& X = object->Vertices[j].Calc;
        // The projected point itself: mirroring it across y = 0 would only be right for planes
        // through y = 0.
        if (!mapping) {
            vb->SetColor(j, 0.0f, 0.0f, 0.0f, 0.6f);
            vb->SetVertex(j, X.x, X.y, X.z);
        } else {
            vb->SetVertex(j, X.x, X.y, X.z);
            CVector o = vsub(X, origin);
            vb->SetTexCoo(j, vdot(o, U) * du, vdot(o, V) * dv);
            vb->SetColor(j, Ambient[0], Ambient[1], Ambient[2], 1.0f);
        }
    }
    vb->UnlockVertices();
    vb->LockIndices();
    int f = 0;
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& F = object->Faces[j];
        // A face is kept if it is turned away from the light and its three corners have a
        // projection; a face with even one corner beyond the light is left out rather than cut.
        if (F.tag != 1 || F.p0->tag != 0 || F.p1->tag != 0 || F.p2->tag != 0) continue;
        if (F.v0 >= n0 || F.v1 >= n0 || F.v2 >= n0 || 3 * (f + 1) > vb->nIndices) continue;  // dropped whole
        vb->SetIndices(f++, F.v0, F.v2, F.v1);
    }
    // The active counts limit drawing to what was written now; entries left from an earlier,
    // larger shadow stay in the buffer beyond them.
    vb->nVerticesActif = n0;
    vb->nIndicesActif = 3 * f;
    vb->UnlockIndices();
    if (!mapping) {
        SetVertexBuffer(vb);
        DrawVertexBuffer();
        // Undoes the value 1 set for the flat shadow, so that it does not carry over into later
        // drawing.
        SetParams(6, 0);
    } else if (immediateOn(this)) {
        SetVertexBuffer(vb);
        DrawVertexBuffer();
    }
}

void C3DAPI::LightShadowsObjectMapping(int light, CObject3D* caster, CObject3D* receiver) {
    objectShadow(light, caster, receiver, false);
}

void C3DAPI::LightShadowsObjectMapping_nT(int light, CObject3D* caster, CObject3D* receiver) {
    objectShadow(light, caster, receiver, true);
}

// Fills ProjectionBuffer with the caster's shadow on each receiver face. With byTexture the faces
// are taken texture by texture, one buffer group is recorded per texture and the shadow lies flat
// on the face; otherwise it is lifted and no groups are made.
void C3DAPI::objectShadow(int light, CObject3D* caster, CObject3D* receiver, bool byTexture) {
    if (!DrawingEnabled || !caster || !receiver || !ProjectionBuffer || !validLight(light)) return;
    CVertexBuffer* vb = ProjectionBuffer;
    emptyGroups(vb);
    const CVector L = Lights[light].Position;
    CMatrix M, R, I;
    objectPlacement(receiver, &M, &R, false);
    // The receiver needs world normals because shadowOnFace tests and projects with them; for the
    // caster, positions are enough.
    placeWorld(receiver, M, R, true);
    // M and R are reused from here on for the caster. The receiver must already be placed, and
    // facingFromLocal below depends on these being the caster's matrices.
    objectPlacement(caster, &M, &R, true);
    I.Id();
    LoadWorldMatrix(I);
    placeWorld(caster, M, R, false);
    facingFromLocal(caster, M, R, L);

    Work w(caster->nVertices, caster->nFaces);
    SetParams(6, 0);
    SetParams(10, 0);
    // Must follow placeWorld for the caster, since it copies the world positions into the records.
    fillRecords(w, caster);
    vb->LockVertices();
    vb->LockIndices();
    Writer out(vb, 0, 0);
    const int mode = byTexture ? (int)FaceMode::FLAT : (int)FaceMode::LIFTED;
    if (!byTexture) {
        for (int j = 0; j < receiver->nFaces; j++) shadowOnFace(receiver, j, caster, &w, &out, L, mode);
    } else {
        // Groups of faces by texture number, in the order each number first occurs.
        std::vector<int> order;
        // The map has no useful order of its own, so order keeps the sequence. Faces with textures
        // 5, 2, 5 give order 5, 2, with faces 0 and 2 under texture 5 and face 1 under texture 2.
        std::unordered_map<int, std::vector<int>> groups;
        for (int j = 0; j < receiver->nFaces; j++) {
            int t = receiver->Faces[j].nT;
            auto r = groups.emplace(t, std::vector<int>());
            if (r.second) order.push_back(t);
            r.first->second.push_back(j);
        }
        for (int tex : order) {
            int t0 = out.t;
            for (int j : groups[tex]) shadowOnFace(receiver, j, caster, &w, &out, L, mode);
            // A group covers the indices written since t0: if out.t goes from 4 to 10, it spans 12
            // to 30. A texture whose faces received nothing gets no group.
            if (out.t > t0) appendGroup(vb, 3 * t0, 3 * out.t, -1, -1, tex, 0, 0, 0, 0);
        }
        vb->Grouped = 1;
    }
    vb->nVerticesActif = out.c;
    vb->nIndicesActif = 3 * out.t;
    vb->UnlockVertices();
    vb->UnlockIndices();
    if (out.t > 0 && immediateOn(this)) {
        SetVertexBuffer(vb);
        DrawVertexBuffer();
    }
}

// ---------------------------------------------------------------------------------------------
// Shadows on collision meshes.

void C3DAPI::LightShadowsMeshMapping(int light, CObject3D* caster, CCollisionMesh* mesh) {
    meshShadow(light, caster, mesh, 0, 0);
}
void C3DAPI::LightShadowsMeshMapping2(int light, CObject3D* caster, CCollisionMesh* mesh) {
    meshShadow(light, caster, mesh, 1, 0);
}
void C3DAPI::LightShadowsMeshMapping2b(int light, CObject3D* caster, CCollisionMesh* mesh) {
    meshShadow(light, caster, mesh, 2, 0);
}
// Without bit 0x10 in flags the result is appended to what ProjectionBuffer already holds, so
// successive calls build up one buffer. This variant does not draw; the caller does.
void C3DAPI::LightShadowsMeshMappingBL(int light, CObject3D* caster, CCollisionMesh* mesh, unsigned int flags) {
    meshShadow(light, caster, mesh, 3, flags);
}

namespace {

// The lightmap record n of the current list, or null.
CLightmap* lightmapRecord(C3DAPIBASE* api, int n) {
    // A face without a lightmap can carry a number outside the list; the null result makes
    // meshShadow skip its group.
    CList<CLightmap>* list = api->LightmapList;
    if (!list || n < 0 || n >= list->count) return nullptr;
    return list->Get(n);
}

// Atlas coordinates of lightmap record L at the face's second mapping (s, t), as the grouped
// conversion writes them (the atlas tiles in units of SIZE_LIGHTMAPS / LightmapAtlasSide()).
CVector2 atlas(const CLightmap* L, const CVector2& st) {
    // r is the size of one atlas tile and q a quarter of it; offsets and width count in quarters.
    // If r were 0.125, TileX 2, OffsetX 1, Width 2 and st.x 0.5 would give 0.25 + 0.03125 +
    // 0.03125 = 0.3125. Width serves both axes, so a record's area is square.
    float r = (float)SIZE_LIGHTMAPS / (float)LightmapAtlasSide(), q = 0.25f * r;
    CVector2 a;
    a.Init(r * (float)L->TileX + q * (float)L->OffsetX + st.x * q * (float)L->Width,
           r * (float)L->TileY + q * (float)L->OffsetY + st.y * q * (float)L->Width);
    return a;
}

}  // namespace

// Variant 0 works face by face through shadowOnFace; 1 to 3 work on face groups, each handled
// through its first face. Variant 1 cuts with CutFaces, 2 and 3 with InOutNoMap, and 3 adds
// lightmap coordinates and keeps its volumes between calls. flags is read for variant 3 only.
void C3DAPI::meshShadow(int light, CObject3D* caster, CCollisionMesh* mesh, int variant, unsigned flags) {
    if (!DrawingEnabled || !caster || !mesh || !mesh->Object || !ProjectionBuffer || !validLight(light)) return;
    CVertexBuffer* vb = ProjectionBuffer;
    const bool restart = variant != 3 || (flags & 0x10);
    if (restart) emptyGroups(vb);
    mesh->Actualise(0);
    CObject3D* owner = mesh->Object;
    // A sub-object, when present, supplies the geometry, while the placement below still comes
    // from the caster itself.
    CObject3D* source = caster->SubObject ? caster->SubObject : caster;
    // A negative radius means not yet computed. The source's radius sizes the search pyramid
    // below.
    if (source->Radius < 0.0f) source->Radius = source->CalculateRadius();
    if (owner->Radius < 0.0f) owner->Radius = owner->CalculateRadius();
    const CVector L = Lights[light].Position;
    CMatrix M, R, I;
    objectPlacement(owner, &M, &R, false);
    // The mesh's object must be finished before M and R are reused for the caster; from then on
    // M's fourth row is the caster's position, which the pyramid is built from.
    owner->Calculate(&M, &R);
    objectPlacement(caster, &M, &R, true);
    I.Id();
    LoadWorldMatrix(I);
    source->Calculate(&M, &R);
    facingFromWorld(source, L);
    // These marks last for one call: a caster face that fell whole into one group is not tried
    // against the later ones.
    if (variant >= 2)
        for (int j = 0; j < source->nFaces; j++) source->Faces[j].Flag2 = 0;  // used marks

    Work w(source->nVertices, source->nFaces);
    if (variant != 3) {
        SetParams(6, 0);
        SetParams(10, 0);
    }
    // Per-variant proportions of the search pyramid. A and H are multiplied by the radius, D is
    // not: for variant 1 and a radius of 4 they become 4, 2 and 7.
    static const float A[4] = {1.0f, 1.0f, 0.5f, 1.0f}, H[4] = {1.0f, 0.5f, 1.0f, 0.25f},
                       D[4] = {10.0f, 7.0f, 13.0f, 5.0f};
    const float r = source->Radius;
    CVector points[5];
    const CVector C = vmake(M.m[3][0], M.m[3][1], M.m[3][2]);
    pyramid(C, L, A[variant] * r, H[variant] * r, D[variant], points);
    fillRecords(w, source);
    vb->LockVertices();
    vb->LockIndices();
    // When appending, writing starts after the active vertices and triangles: 36 active indices
    // mean that the next triangle is number 12.
    Writer out(vb, restart ? 0 : vb->nVerticesActif, restart ? 0 : vb->nIndicesActif / 3);

    if (variant == 0) {
        CList<int>* faces = mesh->Bsp.FrustumGetFaceList(points, mesh->Mat);
        // Face numbers from the tree are checked against the object before use, and a null list
        // gives no shadow.
        for (CElement<int>* e = faces ? faces->first : nullptr; e; e = e->next)
            if (e->data >= 0 && e->data < owner->nFaces)
                shadowOnFace(owner, e->data, source, &w, &out, L, (int)FaceMode::GROWN);
        vb->nVerticesActif = out.c;
        vb->nIndicesActif = 3 * out.t;
        vb->UnlockVertices();
        vb->UnlockIndices();
        if (out.t > 0 && immediateOn(this)) {
            SetParams(11, 1);
            SetVertexBuffer(vb);
            DrawVertexBuffer();
            SetParams(11, 0);
        }
        return;
    }

    // Material bins of the groups in the pyramid, in the order each key first occurs.
    CList<CFaceGROUP*>* found = mesh->Bsp.FrustumGetGroupList(points, mesh->Mat);
    std::vector<long long> keys;
    std::unordered_map<long long, std::vector<CFaceGROUP*>> bins;
    for (CElement<CFaceGROUP*>* e = found ? found->first : nullptr; e; e = e->next) {
        CFaceGROUP* g = e->data;
        if (!g || !g->faces || g->faces->count <= 0) continue;
        // Packs the group's properties into one number. Texture 5 with face value 2 gives 2 *
        // 65536 + 5 = 131077; for variant 3 with saved tag 1 it gives 5 + 8192 + 268435456 =
        // 268443653. Keys stay distinct only while the texture is non-negative and below the first
        // multiplier, and for variant 3 while the face value is within 0 to 65535.
        long long key = variant == 3
                            ? (long long)g->texture + (long long)g->faceValue * 4096 + (long long)g->savedTag * 268435456LL
                            : (long long)g->faceValue * 65536 + g->texture;
        auto r2 = bins.emplace(key, std::vector<CFaceGROUP*>());
        if (r2.second) keys.push_back(key);
        r2.first->second.push_back(g);
    }
    const int m = source->nVertices;
    for (long long key : keys) {
        // Remembers where this bin starts in the buffer, so that its group can be recorded once
        // its triangles are written.
        const int t0 = out.t, c0 = out.c;
        CLightmap *record1 = nullptr, *record2 = nullptr;
        int layer = 0;
        for (CFaceGROUP* G : bins[key]) {
            // The group's first face stands for the whole group: its normal, plane, mapping and
            // lightmap numbers are used for every triangle below, so the group's faces must lie in
            // one plane and share one mapping.
            const int f0 = G->faces->first->data;
            if (f0 < 0 || f0 >= owner->nFaces || m <= 0) continue;
            const CFace& F0 = owner->Faces[f0];
            const CVector V0 = F0.p0->Calc, V1 = F0.p1->Calc, V2 = F0.p2->Calc, N = F0.NormCalc;
            // 1. The reference face must face the light.
            if (vdot(vsub(centre(V0, V1, V2), L), N) >= 0.0f) continue;
            CLightmap *g1 = nullptr, *g2 = nullptr;
            if (variant == 3) {
                // Light `light` must be one of the face's three layer lights (low and high byte of
                // tag2, then Flag) with its layer bit set in the face tag; the records are those of
                // the face's two lightmap numbers.
                const int lights[3] = {F0.tag2 & 0xFF, (F0.tag2 >> 8) & 0xFF, F0.Flag};
                int k = -1;
                // The first matching layer wins. With tag2 equal to 0x0305 the first two lights
                // are 5 and 3; light 3 matches at i = 1 and needs bit 2 of the face tag.
                for (int i = 0; i < 3 && k < 0; i++)
                    if (lights[i] == light && (F0.tag & (1 << i))) k = i;
                g1 = lightmapRecord(this, F0.nL);
                g2 = lightmapRecord(this, F0.nLV);
                if (k < 0 || !g1 || !g2) continue;
                record1 = g1;
                record2 = g2;
                layer = F0.ref;
            }
            // 2. Near-light marks.
            const float NL = vdot(N, L), NV0 = vdot(N, V0);
            bool anyNear = false;
            for (int i = 0; i < m; i++) {
                // The ratio is 1 on the plane and above 1 between plane and light. The tolerance
                // lets vertices that touch the plane count as near, which the strict test in
                // shadowOnFace does not.
                float s = (NV0 - NL) / (vdot(N, source->Vertices[i].Calc) - NL);
                source->Vertices[i].tag2 = s > 1.0f - SMALLF ? 1 : 0;
                anyNear = anyNear || source->Vertices[i].tag2;
            }
            if (!anyNear) continue;
            // 3. Crossing marks.
            for (int j = 0; j < source->nFaces; j++) {
                CFace& f = source->Faces[j];
                // A face with at least one near corner may cross the plane and is kept for
                // cutting. tag2 is refreshed only on faces turned away from the light, so later
                // code must test tag first.
                if (f.tag == 1) f.tag2 = (f.p0->tag2 || f.p1->tag2 || f.p2->tag2) ? 1 : 0;
            }
            // 4. The volume (cached per light in BL).
            std::fill(w.inside.begin(), w.inside.end(), 0);
            CBSPVolumicOld local;
            CBSPVolumicOld* volume = &local;
            if (variant == 3) {
                // Variant 3 keeps one volume per light number on the group. It is built at the
                // first use and then reused as it is, for the light and face positions of that
                // moment; nothing here rebuilds it.
                if (!G->volumes) G->volumes = new CMap<int, CBSPVolumicOld>();
                CMapElement<int, CBSPVolumicOld>* e = G->volumes->first;
                while (e && e->key != light) e = e->next;
                if (!e) {
                    G->volumes->Add(light);
                    // Relies on Add placing the new element at the end of the map.
                    e = G->volumes->last;
                    e->data.BuildGroupVolume(owner, G, -1.0f, 1.0f, L);
                }
                volume = &e->data;
            } else {
                volume->BuildGroupVolume(owner, G, -1.0f, variant == 1 ? 1.0f : -1.0f, L);
            }
            // 5. Short faces.
            int count = 0;
            for (int j = 0; j < source->nFaces && count < w.faceCapacity(); j++) {
                const CFace& f = source->Faces[j];
                // Takes faces turned away from the light with a near corner and, for variants 2
                // and 3, not already used whole by an earlier group.
                if (f.tag != 1 || f.tag2 != 1 || (variant >= 2 && f.Flag2)) continue;
                w.shortFace(count++, f.v0, f.v1, f.v2, j);
            }
            if (count > 0 && volume->root) {
                // 6. Cut and classify.
                w.lend(*volume, m, count);
                int n = 0;
                bool any = false;
                if (variant == 1) {
                    volume->ListePlans(volume->root);
                    n = volume->CutFaces(0, w.faces.data(), count, -1.0f);
                    for (int i = 0; i < n; i++) {
                        CShortFaceMap& f = w.faces[(size_t)i];
                        f.state = volume->ShortFaceInside(volume->root, &f) ? 1 : 0;
                    }
                    volume->Plans.Free();
                } else {
                    volume->InOutNoMap(0, 0, volume->root, -1.0f);
                    n = volume->NbFaces;
                    for (int i = 0; i < n; i++) {
                        CShortFaceMap& f = w.faces[(size_t)i];
                        bool in = f.state == -1;
                        // On this path -1 marks a piece inside the volume. If it was not cut, the
                        // whole caster face lies within this group's volume, so its original,
                        // whose number is in nL, is marked as used. A cut face stays available,
                        // because its other pieces may fall on neighbouring groups.
                        if (in && f.Cut == 0 && f.nL >= 0 && f.nL < source->nFaces) source->Faces[f.nL].Flag2 = 1;
                        f.state = in ? 1 : 0;
                    }
                }
                // The record count is read before the arrays are taken back. Taking them back
                // matters most for a cached volume, which outlives w and would otherwise keep
                // pointers to freed memory.
                const int records = volume->NbVertices;
                Work::unlend(*volume);
                for (int i = 0; i < n; i++)
                    if (w.faces[(size_t)i].state == 1) {
                        w.markInside(w.faces[(size_t)i]);
                        any = true;
                    }
                if (any) {
                    // 7 and 8. The group's plane and projection.
                    FaceFrame frame(owner, F0);
                    CMatrix S = shadowMatrix(N, V0, L, true);
                    for (int k = 0; k < records; k++) {
                        w.map[(size_t)k] = -1;
                        if (!w.inside[(size_t)k]) continue;
                        const CVector& P = w.records[(size_t)k].Calc;
                        CVector X;
                        // A point without a projection loses its inside mark and gets distance -1,
                        // so it yields no vertex and triangles using it fail the distance test
                        // below.
                        if (!project(S, P, &X)) {
                            w.inside[(size_t)k] = 0;
                            w.distance[(size_t)k] = -1.0f;
                            continue;
                        }
                        // Positive when the point lies on the light's side of the plane. For a
                        // light at height 10 and a plane at 0, a point straight below at height 4
                        // gives 10 - 6 = 4; one at -5 gives 10 - 15 = -5.
                        w.distance[(size_t)k] = length(vsub(X, L)) - length(vsub(P, L));
                        w.projected[(size_t)k] = X;
                    }
                    // 9. Vertices.
                    for (int k = 0; k < records; k++) {
                        if (!w.inside[(size_t)k]) continue;
                        // Variant 3 writes no vertex for a point behind the plane. The other
                        // variants do write it, but the triangle test below keeps it from being
                        // used.
                        if (variant == 3 && !(w.distance[(size_t)k] > -SMALLF3)) continue;
                        const CVector& X = w.projected[(size_t)k];
                        int v = out.vertex(X);
                        if (v < 0) continue;
                        float al, be;
                        // al and be place X relative to the reference face's corners. The second
                        // mapping is blended with them: 0.25 and 0.5 with corners (0, 0), (1, 0)
                        // and (0, 1) give (0.25, 0.5).
                        frame.coefficients(X, &al, &be);
                        out.vb->SetTexCoo(v, frame.mapping(X));
                        if (variant == 3) {
                            const CVector2 &s0 = F0.p0->Map2, &s1 = F0.p1->Map2, &s2 = F0.p2->Map2;
                            CVector2 st;
                            st.Init(s0.x + al * (s1.x - s0.x) + be * (s2.x - s0.x),
                                    s0.y + al * (s1.y - s0.y) + be * (s2.y - s0.y));
                            out.vb->SetTexCoo2(v, atlas(g1, st));
                            // The second lightmap's coordinates are written only when the buffer
                            // has a third coordinate array.
                            if (out.vb->TexCoo[2]) out.vb->SetTexCoo3(v, atlas(g2, st));
                        } else {
                            out.vb->SetColor(v, Ambient[0], Ambient[1], Ambient[2], 1.0f);
                        }
                        w.map[(size_t)k] = v;
                    }
                    // 10. Triangles whose points all lie on the light's side of the plane.
                    for (int i = 0; i < n; i++) {
                        const CShortFaceMap& f = w.faces[(size_t)i];
                        if (f.state != 1) continue;
                        // The small negative limit keeps triangles whose corners lie on the plane,
                        // where rounding can make the distance slightly negative.
                        const float limit = -SMALLF3;
                        if (!(w.distance[(size_t)f.v0] > limit && w.distance[(size_t)f.v1] > limit &&
                              w.distance[(size_t)f.v2] > limit))
                            continue;
                        out.triangle(w.map[(size_t)f.v0], w.map[(size_t)f.v2], w.map[(size_t)f.v1]);
                    }
                }
            } else {
                Work::unlend(*volume);
            }
            // 11.
            if (volume == &local) local.Free();
        }
        // The bin's texture and second key, taken from its groups (the key's decoding for
        // non-negative values; a negative second key stays whole).
        const CFaceGROUP* first = bins[key].front();
        // A bin that produced no triangles leaves no group behind. Variant 3 also records the
        // vertex range from c0 to out.c; the others pass -1 for it.
        if (out.t > t0) {
            if (variant == 3)
                appendGroup(vb, 3 * t0, 3 * out.t, c0, out.c, first->texture, 0, record1 ? record1->Atlas : 0,
                            record2 ? record2->Atlas : 0, layer);
            else
                appendGroup(vb, 3 * t0, 3 * out.t, -1, -1, first->texture, 0, first->faceValue, 0, 0);
        }
    }
    // When variant 3 appends, these totals include what earlier calls wrote.
    vb->nVerticesActif = out.c;
    vb->nIndicesActif = 3 * out.t;
    vb->UnlockVertices();
    vb->UnlockIndices();
    vb->Grouped = 1;
    // Variant 3 is excluded even when state 69 is on, since its buffer may still be growing over
    // further calls.
    if (variant != 3 && out.t > 0 && immediateOn(this)) {
        SetParams(11, 4);
        SetVertexBuffer(vb);
        DrawVertexBuffer();
        SetParams(11, 0);
    }
}
