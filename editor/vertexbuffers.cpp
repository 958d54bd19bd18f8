#include "editor/vertexbuffers.h"

#include "animation/anim.h"
#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/hoverpick.h"
#include "editor/init.h"
#include "editor/rendu.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "modelling/subdivision.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/attributetext.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

unsigned char ANIM_Update_Whole = 0;
int toggle_added_nb = 0, toggle_world_nb = 0;
int last_toggle = 0, toggle_added_prev = 0;
int lodie = -1;
int UPDATE_SELECTION = 0, PREV_TOGGLE_SELECTION = 0;
char str_comment_kestomar[256] = "";

namespace {

// Buffer formats of the builds (CreateMultiGroupFrom): colours from the second position slot.
constexpr unsigned WORLD_FORMAT = 0x8A00087, WORLD_SKINNED = 0x20808D, WORLD_SKINNED_MANY = 0x8002087;
constexpr unsigned ADDED_FORMAT = 0x8A00087, ADDED_SECOND = 0xA1088D;
constexpr unsigned ADDED_ONE = 0x8000087, ADDED_ONE_SECOND = 0x1088D;
constexpr unsigned SPLAT_FORMAT = 0x108000CF, SPRITE_FORMAT = 0x10A000CF;
constexpr int SPLAT_KIND = 88;
constexpr unsigned FLAG_ORDERED = 0x800000;  // the build's flag of face order, not kept in the buffer's type

void release(CVertexBuffer*& b) {
    DELETEVERTEXBUFFER(b);
    b = nullptr;
}

// Added object i's main buffer: released when it is its own, only forgotten when another added
// object holds it too (a copy shares its source's).
void releaseAdded(ZOR& z, int i) {
    z.CleanAdded(i);
    release(z.AddedVB[i]);
}

// A copy (an impostor instance) draws with its source's buffer, which the partition boxes give
// it: none is built or released for it here.
bool isCopy(const ZOR& z, int i) {
    const CObject3D* o = z.AddedObjects[i];
    const int s = o ? o->ImpostorIndex : -1;
    return s >= 0 && s < z.NbAddedObjects && s != i && z.AddedObjects[s];
}

// The day-light term: full light for faces turned towards where the light comes from.
float facing(float l, float threshold) { return std::fmin(1.0f, l <= -threshold ? -l : threshold); }

bool navName(const CObject3D* o) { return std::strncmp(o->Name, "NAV", 3) == 0; }

enum class Shade { Plain, Skinned, Nav };

// The shade colour of a vertex of world normal n (alpha in a); tint 0 drops the red channel of a
// selected object ("NAV" objects only when tintNav).
void shadeOf(const CVector& n, const CVector& day, Shade how, float tint, float threshold, bool tintNav, float& r, float& g,
             float& a) {
    const float l = n.x * day.x + n.y * day.y + n.z * day.z;
    float b;
    if (how == Shade::Skinned)
        b = std::fmin(1.0f, std::fmax(l, threshold));
    else
        b = facing(l, threshold);
    const bool nav = how == Shade::Nav;
    r = nav && !tintNav ? b : b * tint;
    g = b;
    a = nav ? 0.5f : 1.0f;
}

// Each vertex's second position saved into its world position slot, its shade colour written in
// its place (alpha in coef). Returns the world positions it replaced, for restoreSecond: placing
// every vertex again took a stroke step on 75,000 faces about half a millisecond.
std::vector<CVector> bakeShade(CObject3D* o, const CVector& day, Shade how, float tint, float threshold, bool tintNav) {
    std::vector<CVector> placed;
    placed.reserve((size_t)std::max(o->nVertices, 0));
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        float r, g, a;
        shadeOf(x.NormCalc, day, how, tint, threshold, tintNav, r, g, a);
        placed.push_back(x.Calc);
        x.Calc = x.Stok2;
        x.Stok2.Init(r, g, g);
        x.coef = a;
    }
    return placed;
}

// How world object i's buffer was last baked by rebuildWorld, for an update in place of some of
// its vertices: the buffer's upload number then (any other upload or build gives it another), the
// shade and the day-light direction. Only plain objects (no bone tree) are kept.
struct WorldBake {
    uint32_t uploads = 0;
    Shade how = Shade::Plain;
    float tint = 1;
    CVector day{0, 0, 0};
};
std::vector<WorldBake> worldBakes;

void keepBake(int i, const CVertexBuffer* vb, Shade how, float tint, const CVector& day) {
    if (worldBakes.size() <= (size_t)i) worldBakes.resize((size_t)i + 1);
    worldBakes[(size_t)i] = vb && vb->GLMode ? WorldBake{vb->Uploads, how, tint, day} : WorldBake{};
}

// The second positions back from the world slot, and the world positions bakeShade returned for
// this object: the buffer's build between them changes neither the local positions nor the
// placement, so they are the positions a new placement would compute (its normals are untouched).
void restoreSecond(CObject3D* o, const std::vector<CVector>& placed) {
    const int n = std::min(o->nVertices, (int)placed.size());
    for (int v = 0; v < n; v++) {
        CVertex& x = o->Vertices[v];
        x.Stok2 = x.Calc;
        x.Calc = placed[(size_t)v];
    }
}

void clearGroups(CObject3D* o) {
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nL = 0;
}

bool selectedIn(int i, int mode) { return TOGGLE_SELECTION && TOGGLE_ADDED == mode && WorldObjectSelected[i]; }

CObject3D* slot(CObject3D** table, int count, int i) { return i >= 0 && i < count ? table[i] : nullptr; }

// Start keys of the objects added since the previous update: their placement at every frame.
void startKeys(ZOR& z) {
    anim_class& a = Anim;
    const int frames = a.active ? a.frame + 1 : 0;
    for (int i = toggle_added_nb; i < z.NbAddedObjects && i < ANIM_SLOTS; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        a.startPositionAdded[i] = o->Coo;
        a.startRotationAdded[i] = o->Rot;
        for (int f = 0; f < frames; f++) {
            if (a.positionAddedKeys[i]) a.positionAddedKeys[i][f] = o->Coo;
            if (a.rotationAddedKeys[i]) a.rotationAddedKeys[i][f] = o->Rot;
            if (a.quaternionAddedKeys[i]) a.quaternionAddedKeys[i][f].Id();
        }
    }
    for (int i = toggle_world_nb; i < z.NbWorldObjects && i < ANIM_SLOTS; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        a.startPosition[i] = o->Coo;
        a.startRotation[i] = o->Rot;
        for (int f = 0; f < frames; f++) {
            if (a.positionKeys[i]) a.positionKeys[i][f] = o->Coo;
            if (a.rotationKeys[i]) a.rotationKeys[i][f] = o->Rot;
        }
    }
}

// A selection change redraws the tint of the objects at the old and new indexes.
void flagSelectionChange(ZOR& z) {
    if (TOGGLE_GREEN) return;
    if (z.CurrentWorldObject != lastsWO || z.PreviousWorldObject != lastWO || TOGGLE_ADDED != last_toggle) {
        CObject3D** table = TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
        const int count = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
        for (int i : {lastWO, lastsWO, z.PreviousWorldObject, z.CurrentWorldObject})
            if (CObject3D* o = slot(table, count, i)) o->Modified = 1;
    }
    toggle_added_prev = TOGGLE_ADDED;
}

// The smoothed copy the view draws over a world object shown smoothed (Subdivision 1 or 2), made
// again from the changed mesh, which drawing leaves as it is.
void rebuildSmoothed(CObject3D* o) {
    if (o->Subdivided) {
        o->Subdivided->Free();
        delete o->Subdivided;
        o->Subdivided = nullptr;
    }
    if (o->Subdivision != 1 && o->Subdivision != 2) return;
    if (POK_WAIT) POK_WAIT();
    o->Subdivided = SmoothedCopy(o, o->Subdivision);
}

void rebuildWorld(ZOR& z, int i) {
    CObject3D* o = z.WorldObjects[i];
    rebuildSmoothed(o);
    CTree* tree = z.WorldTrees ? z.WorldTrees[i] : nullptr;
    const float tint = selectedIn(i, 0) ? 0.0f : 1.0f;
    o->Radius = o->CalculateRadius();
    o->Modified = 0;
    ForgetPickTree(o);
    o->Calculate();
    const Shade how = navName(o) ? Shade::Nav : (tree || o->Status != 0) ? Shade::Skinned : Shade::Plain;
    const std::vector<CVector> placed = bakeShade(o, z.DaylightPosition, how, tint, 0.3f, false);
    clearGroups(o);
    if (o->nFaces > 0) {
        release(z.WorldBonesVB[i]);
        unsigned format = WORLD_FORMAT;
        if (tree) {
            int entries = 0;
            tree->GetNbEntries(tree->Root, &entries);
            format = entries <= 192 ? WORLD_SKINNED : WORLD_SKINNED_MANY;
        }
        z.WorldBonesVB[i] = z.RenderDevice->CreateMultiGroupFrom(o, format);
    }
    keepBake(i, tree ? nullptr : z.WorldBonesVB[i], how, tint, z.DaylightPosition);
    restoreSecond(o, placed);
}

// The buffers of a changed world object that are made again when next drawn (all but its main
// buffer, which the rebuild or an update in place takes care of).
void releaseDerived(ZOR& z, int i) {
    CObject3D* o = z.WorldObjects[i];
    release(o->Buffer);
    release(o->Buffer2);
    release(o->BoneEdges);  // built again from the changed faces when next drawn
    // The mirror buffer may be the smooth buffer itself (no mirror part): never freed twice.
    if (z.WorldEdgesVB[i] == z.WorldBonesVB[i]) z.WorldEdgesVB[i] = nullptr;
    release(z.WorldEdgesVB[i]);
    if (z.WorldDynamicVB[i]) {
        release(z.WorldDynamicVB[i]);
        if (o->nFaces == 0) o->Modified = 0, ForgetPickTree(o);
    }
}

void rebuildAdded(ZOR& z, int i) {
    CObject3D* o = z.AddedObjects[i];
    const float tint = selectedIn(i, 1) ? 0.0f : 1.0f;
    o->Radius = o->CalculateRadius();
    o->Modified = 0;
    ForgetPickTree(o);
    CObject3D* built = lodie == i && o->Lod ? o->Lod : o;
    built->Calculate();
    releaseAdded(z, i);
    if (built->Status < SPLAT_KIND) {
        const std::vector<CVector> placed =
            bakeShade(built, z.DaylightPosition, navName(built) ? Shade::Nav : Shade::Plain, tint, 0.3f, false);
        clearGroups(built);
        if (built->nFaces > 0)
            z.AddedVB[i] = z.RenderDevice->CreateMultiGroupFrom(built, built->Rare->SecondTexture ? ADDED_SECOND : ADDED_FORMAT);
        restoreSecond(built, placed);
    } else if (built->Status == SPLAT_KIND) {
        // Splats: a triangle around the unit circle each, corner offsets in the second mapping.
        CorrectionGaussianSplats(built);
        static const float corners[3][2] = {{0, -2}, {1.7320508f, 1}, {-1.7320508f, 1}};
        if (built->nVertices > 2)
            for (int v = 0; v < built->nVertices; v++)
                built->Vertices[v].Map2 = CVector2{corners[v % 3][0], corners[v % 3][1]};
        for (int f = 0; f < built->nFaces; f++) built->Faces[f].nT2 = 0;
        z.AddedVB[i] = z.RenderDevice->CreateMultiGroupFrom(built, SPLAT_FORMAT);
        // The view sort of the splats belongs to the object buffers' issue: they keep their order.
    } else {
        static const float corners[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        if (built->nVertices > 4)
            for (int v = 0; v < built->nVertices; v++)
                built->Vertices[v].Map2 = CVector2{corners[v % 5][0], corners[v % 5][1]};
        z.AddedVB[i] = z.RenderDevice->CreateMultiGroupFrom(built, SPRITE_FORMAT);
    }
}

void rememberSelection(const ZOR& z) {
    lastWO = z.PreviousWorldObject;
    lastsWO = z.CurrentWorldObject;
    last_toggle = TOGGLE_ADDED;
}

}  // namespace

void UpdateSceneVertexBuffers() {
    ZOR& z = Scene;
    if (ANIM_Update_Whole) {
        ANIM_Update_Whole = 0;
        startKeys(z);
    }
    if (z.SuperRenderMode) return;  // the enhanced rendering keeps its own buffers
    for (int i = 0; i < z.NbWorldObjects; i++) NameCorrect(z.WorldObjects[i]);
    for (int i = 0; i < z.NbAddedObjects; i++) aNameCorrect(z.AddedObjects[i]);
    flagSelectionChange(z);
    if (z.NbAddedObjects != toggle_added_nb) z.CleanImpostors();
    toggle_added_nb = z.NbAddedObjects;
    toggle_world_nb = z.NbWorldObjects;

    // Stale buffers of flagged objects, and the normals of flagged added objects.
    bool normalsTimed = false;
    const double start = getRealTime();
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o || !o->Modified) continue;
        releaseDerived(z, i);
        release(z.WorldBonesVB[i]);
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o || !o->Modified) continue;
        if (isCopy(z, i)) {
            o->Modified = 0;
            continue;
        }
        release(o->Buffer);
        release(o->Buffer2);
        if (z.AddedSmoothingGroups && !z.AddedNormalsGrouped[i]) {
            // Faces of one texture share their normals.
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].nL = o->Faces[f].nT;
            o->CalculateNormalsSmoothingGroups2();
            clearGroups(o);
            z.AddedNormalsGrouped[i] = 1;
            normalsTimed = true;
        } else if (!z.AddedSmoothingGroups && z.AddedNormalsGrouped[i]) {
            o->CalculateNormals(-1);
            z.AddedNormalsGrouped[i] = 0;
        }
        releaseAdded(z, i);
    }
    if (normalsTimed)
        std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar, "Normals calculated in %3.4fs",
                      getRealTime() - start);

    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o)
            release(z.WorldBonesVB[i]);
        else if (o->nFaces == 0)
            o->Modified = 0, ForgetPickTree(o);
        else if (o->Modified)
            rebuildWorld(z, i);
    }
    bool addedBuilt = false;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) {
            releaseAdded(z, i);
        } else if (o->Modified) {
            rebuildAdded(z, i);
            addedBuilt = true;
        }
    }
    if (addedBuilt)
        for (int i = 0; i < z.NbAddedObjects; i++) FSM_Execute(&z, i, 0);
    // A copy made before its source had a buffer takes the source's now.
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (!z.AddedVB[i] && isCopy(z, i)) z.AddedVB[i] = z.AddedVB[z.AddedObjects[i]->ImpostorIndex];
    rememberSelection(z);
}

bool UpdateWorldVerticesInPlace(int i, const std::vector<int>& vertices, const std::vector<int>& faces, float radius) {
    ZOR& z = Scene;
    if (z.SuperRenderMode || i < 0 || i >= z.NbWorldObjects || (size_t)i >= worldBakes.size()) return false;
    CObject3D* o = z.WorldObjects[i];
    CVertexBuffer* vb = z.WorldBonesVB[i];
    if (!o || !vb || o->nFaces <= 0 || (z.WorldTrees && z.WorldTrees[i])) return false;
    // A smoothed copy is made again from the whole mesh.
    if (o->Subdivided || o->Subdivision == 1 || o->Subdivision == 2) return false;
    const Shade how = navName(o) ? Shade::Nav : o->Status != 0 ? Shade::Skinned : Shade::Plain;
    const float tint = selectedIn(i, 0) ? 0.0f : 1.0f;
    const WorldBake& b = worldBakes[(size_t)i];
    const CVector& day = z.DaylightPosition;
    if (!vb->GLMode || b.uploads == 0 || b.uploads != vb->Uploads || b.how != how || b.tint != tint ||
        std::memcmp(&b.day, &day, sizeof day) != 0)
        return false;
    if (vb->Type != (WORLD_FORMAT & ~FLAG_ORDERED) || vb->nVertices != o->nVertices || vb->nIndices != 3 * o->nFaces ||
        !vb->Positions || !vb->Colors)
        return false;
    for (int v : vertices)
        if (v < 0 || v >= o->nVertices) return false;
    for (int f : faces)
        if (f < 0 || f >= o->nFaces) return false;
    releaseDerived(z, i);
    o->Radius = radius;
    o->Modified = 0;
    ForgetPickTree(o);
    // What rebuildWorld's placement, shade and build write for these vertices and faces; the
    // others hold what they held.
    const CMatrix M = PlacementMatrix(o);
    int lo = o->nVertices, hi = -1;
    for (int v : vertices) {
        o->CalculateVertices(M, M, v, v + 1);
        CVertex& x = o->Vertices[v];
        float r, g, a;
        shadeOf(x.NormCalc, day, how, tint, 0.3f, false, r, g, a);
        x.coef = a;
        float* p = vb->Positions + 3 * (size_t)v;
        p[0] = x.Stok.x, p[1] = x.Stok.y, p[2] = x.Stok.z;
        float* c = vb->Colors + 4 * (size_t)v;
        c[0] = r, c[1] = g, c[2] = g, c[3] = a;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    for (int f : faces) o->CalculateFaces(M, f, f + 1);
    vb->LockVertices();
    vb->UnlockVertices(lo, hi + 1);
    worldBakes[(size_t)i].uploads = vb->Uploads;
    return true;
}

void UpdateVertexBufferAdded(int n) {
    ZOR& z = Scene;
    if (n < 0 || n >= SCENE_OBJECTS) return;
    CObject3D* o = n < z.NbAddedObjects ? z.AddedObjects[n] : nullptr;
    if (!o) {
        releaseAdded(z, n);
    } else if (isCopy(z, n)) {
        o->Modified = 0;
    } else if (o->Modified) {
        const float tint = selectedIn(n, 1) ? 0.0f : 1.0f;
        o->Radius = o->CalculateRadius();
        o->Modified = 0;
        ForgetPickTree(o);
        releaseAdded(z, n);
        o->Calculate();
        // This rebuild's thresholds are 0.5, and a "NAV" object is tinted too.
        const std::vector<CVector> placed =
            bakeShade(o, z.DaylightPosition, navName(o) ? Shade::Nav : Shade::Plain, tint, 0.5f, true);
        clearGroups(o);
        if (o->nFaces > 0) z.AddedVB[n] = z.RenderDevice->CreateMultiGroupFrom(o, o->Rare->SecondTexture ? ADDED_ONE_SECOND : ADDED_ONE);
        restoreSecond(o, placed);
    }
    rememberSelection(z);
}

void SET_TOGGLE_SELECTION() { UPDATE_SELECTION = 1; }

void UPDATE_TOGGLE_SELECTION() {
    if (!UPDATE_SELECTION || TOGGLE_SELECTION == PREV_TOGGLE_SELECTION) return;
    PREV_TOGGLE_SELECTION = TOGGLE_SELECTION;
    ZOR& z = Scene;
    const int count = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    int selected = 0, last = -1;
    for (int i = 0; i < count && i < 8192; i++)
        if (WorldObjectSelected[i]) {
            selected++;
            last = i;
        }
    if (selected <= 1) {
        if (SendMessage) SendMessage(1, 12, 40179, 1);
        TOGGLE_SELECTION = 0;
    }
    if (selected == 1) {
        // The single selection becomes the current object.
        z.CurrentWorldObject = z.PreviousWorldObject = last;
        std::memset(WorldObjectSelected, 0, sizeof(int) * 8192);
    }
    UPDATE_SELECTION = 0;
}

void DELETEVERTEXBUFFER(CVertexBuffer* b) {
    if (!b) return;
    b->Release();
    delete b;
}

CObject3D* moveanimstring(CObject3D* to, CObject3D* from) {
    if (!to || !from || to == from) return to;
    if (to->KeyNames) std::free(to->KeyNames);
    to->KeyNames = from->KeyNames;
    from->KeyNames = nullptr;
    return to;
}

CObject3D* NameCorrect(CObject3D* o) {
    if (o) RepairObjectName(o->Name, "WORLD");
    return o;
}

CObject3D* aNameCorrect(CObject3D* o) {
    if (o) RepairObjectName(o->Name, "ADDED");
    return o;
}

void CorrectionGaussianSplats(CObject3D* o) {
    if (!o || o->nFaces <= 0) return;
    CVertex* own = new CVertex[3 * (size_t)o->nFaces];
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        own[3 * f] = o->Vertices[face.v0];
        own[3 * f + 1] = o->Vertices[face.v1];
        own[3 * f + 2] = o->Vertices[face.v2];
        face.Init(3 * f, 3 * f + 1, 3 * f + 2);
    }
    delete[] o->Vertices;
    o->Vertices = own;
    o->nVertices = 3 * o->nFaces;
    o->SetFaces();
}

bool is_nan(float x) { return std::isnan(x); }
