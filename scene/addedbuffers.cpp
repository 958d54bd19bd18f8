// Added-object vertex buffers: the main grouped buffer of each added object with the built-in
// effect it shares and its sampler names (its lower level of detail carried by the buffer), point
// clouds and splats, and the shadow-volume edge buffer of the stencil method; and their release
// when an object goes. A copy (ImpostorIndex, the object whose mesh it repeats) shares its source's
// edge buffer.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

// Building a slot first edits the mesh in place (arrays, normals, second texture numbers, tags)
// and then has the render device make buffers from it, so an edit placed after
// CreateMultiGroupFrom would come too late for that buffer. Status picks the route: 88 and 99
// write corner offsets into Map2 and return early, while the others go on to effects, samplers and
// the edge buffer. Results go into arrays indexed by the object's slot, which the two release
// methods at the end clear down again.
int DOWNGRADEOBJECTSTOLODS = 0;
int TAG_VERTEXBUFFER_SHADOWS_MERGED = 1;

namespace {

constexpr int FLAG_NO_SHADOW_VOLUME = 8;
constexpr int FLAG_SMOOTHING_GROUPS = 16;
constexpr int NO_SECOND_TEXTURE = 1023;  // a face drawn without second texture

// The face tags carry the texture number only while the grouped normals are computed, then return
// to 0. state remembers which normals the mesh holds (1 grouped, 0 plain), so a repeated call with
// the same wish does no work.
void SmoothingGroups(CObject3D* o, bool grouped, unsigned char& state) {
    if (grouped && state == 0) {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = o->Faces[i].nT;
        o->CalculateNormalsSmoothingGroups2();
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
        state = 1;
    } else if (!grouped && state == 1) {
        o->CalculateNormals(-1);
        state = 0;
    }
}

// A null buffer is accepted, so callers can pass a low-detail buffer that was not made. A null
// effect skips only the cloning; the sampler stages are still set.
void Samplers(CVertexBuffer* vb, CVertexBuffer* effect, std::initializer_list<std::pair<const char*, int>> stages) {
    if (!vb) return;
    if (effect) vb->CloneVertexProgram(effect);
    vb->resetAssignation();
    for (const auto& s : stages) vb->setTextureAssociation(s.first, s.second);
}

}  // namespace

void ZOR::CreateVertexBufferAdded(int n) { CreateVertexBufferAdded(n, 0); }

// Special values of mode: -1 recentres the mesh, 1 gives the faces no second texture unless Status
// is 4 or Env is set, and 666 builds a non-morphing object as VB_ADDED_LOCAL.
void ZOR::CreateVertexBufferAdded(int n, int mode) {
    if (n < 0 || n >= NbAddedObjects || !AddedObjects[n]) return;
    CObject3D* o = AddedObjects[n];
    if (!RenderDevice) {
        fprintf(stderr, "scene: added object %d: no render device for its buffers\n", n);
        return;
    }
    if (DOWNGRADEOBJECTSTOLODS && o->Lod) {
        CObject3D* lod = o->Lod;
        delete[] o->Vertices;
        delete[] o->Faces;
        o->Vertices = lod->Vertices;
        o->Faces = lod->Faces;
        o->nVertices = lod->nVertices;
        o->nFaces = lod->nFaces;
        // The arrays now belong to o; the low-detail mesh must let go of them before it is
        // deleted, or they would be freed under o.
        lod->Vertices = nullptr;
        lod->Faces = nullptr;
        lod->nVertices = lod->nFaces = 0;
        o->Lod = nullptr;
        DeleteSceneMesh(lod);
        o->SetFaces();
    }
    o->RefObject = WO_w_added(o->Coo);
    const int kind = o->Status;
    if (kind == 88) {
        // Each three vertices form one triangle whose Map2 corners circumscribe the unit circle:
        // its edges all lie at distance 1 from the origin, its corners at distance 2.
        for (int v = 0; v + 2 < o->nVertices; v += 3) {
            o->Vertices[v].Map2.Init(0, -2);
            o->Vertices[v + 1].Map2.Init(1.7320508f, 1);
            o->Vertices[v + 2].Map2.Init(-1.7320508f, 1);
        }
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].nT2 = 0;
        AddedVB[n] = RenderDevice->CreateMultiGroupFrom(o, VB_POINT_TRIANGLES);
        return;
    }
    if (kind == 99) {
        static const float PAIRS[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // Five vertices make one splat, the centre followed by the four corners of a square. With
        // 12 vertices the loop fills 0 to 4 and 5 to 9 and leaves the last two alone.
        for (int v = 0; v + 4 < o->nVertices; v += 5)
            for (int k = 0; k < 5; k++) o->Vertices[v + k].Map2.Init(PAIRS[k][0], PAIRS[k][1]);
        AddedVB[n] = RenderDevice->CreateMultiGroupFrom(o, VB_SPLAT_QUADS);
        return;
    }
    if (mode == -1 && o->nVertices > 0) {
        CMatrix r;
        r.Id();
        r.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        // The centre offset is turned by the object's rotation before it is added to the position,
        // and is read before Centered() is called.
        o->Coo = vadd(o->Coo, vmulDir(o->Center(), r));
        o->Centered();
    }
    if (AddedSmoothingGroups) {
        SmoothingGroups(o, (o->Status2 & FLAG_SMOOTHING_GROUPS) != 0, AddedNormalsGrouped[n]);
        if (o->Lod) {
            unsigned char lodState = AddedNormalsGrouped[n];
            SmoothingGroups(o->Lod, (o->Status2 & FLAG_SMOOTHING_GROUPS) != 0, lodState);
        }
        TestAndNormalize(o);
    }
    // Second textures: the environment map, the bump map of each face's texture, or none.
    if (kind == 4) {
        for (CObject3D* m : {o, o->Lod})
            if (m)
                for (int i = 0; i < m->nFaces; i++) m->Faces[i].nT2 = (short)EnvironmentTexture;
    } else if (!o->Env) {
        for (int i = 0; i < o->nFaces; i++)
            o->Faces[i].nT2 = (short)(mode == 1 ? NO_SECOND_TEXTURE : o->Faces[i].nT + TEXTURE_BUMP);
        if (o->Lod)
            for (int i = 0; i < o->Lod->nFaces; i++) o->Lod->Faces[i].nT2 = NO_SECOND_TEXTURE;
    }
    const bool tagObject = strcmp(o->Name, "TAG") == 0 || strstr(o->Name, "NAV") != nullptr;
    for (int i = 0; i < o->nFaces; i++) {
        // Runs after the second textures are chosen, so it overrides them for these objects.
        if (tagObject) o->Faces[i].nT = o->Faces[i].nT2 = NO_SECOND_TEXTURE;
        o->Faces[i].tag = 0;
    }
    AddedVBKind[n] = 0;
    const bool morph = o->nKeys > 0;
    if (kind == 4) {
        AddedVBKind[n] = -1;
        AddedVB[n] = RenderDevice->CreateMultiGroupFrom(o, morph ? VB_ADDED_REF_MORPH : VB_ADDED_REF);
        Samplers(AddedVB[n], EffectSlots[morph ? effect_REF_MORPH : effect_REF], {{"Tex", 1}, {"Phong", 6}});
    } else {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0;
        if (morph) {
            AddedVB[n] = RenderDevice->CreateMultiGroupFrom(o, VB_ADDED_MORPH);
        } else {
            AddedVB[n] = RenderDevice->CreateMultiGroupFrom(o, mode == 666 ? VB_ADDED_LOCAL : VB_ADDED);
            if (AddedVB[n] && o->Lod) AddedVB[n]->LowDetail = RenderDevice->CreateMultiGroupFrom(o->Lod, VB_ADDED);
        }
        CVertexBuffer* lod = AddedVB[n] ? AddedVB[n]->LowDetail : nullptr;
        if (o->Env) {
            AddedVBKind[n] = -1;
            Samplers(AddedVB[n], EffectSlots[morph ? effect_BUMP_ENVMAP_MORPH_BASIC : effect_BUMP_ENVMAP_BASIC],
                     {{"Tex", 1}, {"Bump", 5}, {"Env", 2}});
            if (!morph) Samplers(lod, EffectSlots[effect_BUMP_ENVMAP_BASIC], {{"Tex", 1}, {"Bump", 5}, {"Env", 2}});
        } else {
            // One flagged face is enough to make the whole buffer kind 1.
            for (int i = 0; i < o->nFaces; i++)
                if (o->Faces[i].Flag) AddedVBKind[n] = 1;
            // Status is tested as a bit here, the exact value 4 having gone the other way above: 6
            // puts Bump on stage 2, 3 puts it on stage 5.
            Samplers(AddedVB[n], EffectSlots[effect_BUMP], {{"Tex", 1}, {"Bump", (o->Status & 4) ? 2 : 5}});
            Samplers(lod, EffectSlots[effect_BUMP], {{"Tex", 1}, {"Bump", 5}});
        }
    }
    const int c = o->RefObject;
    // The order of the tests matters: the index c is checked for range and the slot for null
    // before its Status is read.
    AddedExteriorInInterior[n] = kind == 2 && NbWorldObjects > 0 && c >= 0 && c < NbWorldObjects && WorldObjects[c] &&
                                         WorldObjects[c]->Status == 0
                                     ? -1.0f
                                     : 0.0f;
    // Edge buffer of the stencil method.
    if (TAG_VERTEXBUFFER_SHADOWS_MERGED != 1 || shadowMethod != 0) {
        AddedEdgesVB[n] = nullptr;
        return;
    }
    const int source = o->ImpostorIndex;
    // A copy takes the pointer its source holds at this moment, so the source's edge buffer has to
    // be built first. The null owner marks the buffer as borrowed. An object naming itself as
    // source is treated as an original.
    if (source >= 0 && source < NbAddedObjects && source != n) {
        AddedEdgesOwner[n] = nullptr;
        AddedEdgesVB[n] = AddedEdgesVB[source];
    } else if (o->Status2 & FLAG_NO_SHADOW_VOLUME) {
        AddedEdgesOwner[n] = nullptr;
        AddedEdgesVB[n] = nullptr;
    } else if (RenderDevice->DeviceObjectsCreated) {
        AddedEdgesOwner[n] = o;
        AddedEdgesVB[n] = NewEdgeBuffer(o, morph ? VB_EDGES_MORPH : VB_EDGES_STATIC, true,
                                        morph ? EffectSlots[effect_SHADOW_MORPH] : nullptr);
    }
}

// The bound is the slot capacity, not NbAddedObjects, so slots past the current count can be
// released too. Both clean-up calls must precede the releases, since they deal with buffers shared
// between slots.
void ZOR::KillAddedVB(int n) {
    if (n < 0 || n >= SCENE_OBJECTS) return;
    // Buffers another added object still holds are only forgotten here.
    CleanAdded(n);
    CleanAddedEdgesDG(n);
    ReleaseSceneBuffer(AddedEdgesVB[n]);
    ReleaseSceneBuffer(AddedVB[n]);
}

void ZOR::KillAdded(int n) {
    if (n < 0 || n >= SCENE_OBJECTS) return;
    DeleteSceneMesh(AddedObjects[n]);
    KillAddedVB(n);
}
