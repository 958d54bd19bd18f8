// The partition pass: every world and added object gets its partition box and a short list of the
// lights that matter to it, ordered nearest first (world objects by link hops to the world object
// holding the light, added objects by distance); added objects are then placed in the world
// object that holds them and borrow its first three lights. The added half also runs on its own
// for added objects appended or replaced later.
//
// Lists: LightSlots 0 to 5 of every object (-666 first for the day light), 16 to 21 an added
// object's own list; the rest -1. The lights are those of the render device's light table.
#include "scene/zor.h"

#include "mesh/generator.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/linkdistance.h"
#include "scene/objectpasses.h"
#include "scene/worldboxes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int CANDIDATES = 15;

// The added object whose mesh and buffers object i copies, or -1.
int SourceOf(ZOR* z, int i) {
    const int s = z->AddedObjects[i]->ImpostorIndex;
    return s >= 0 && s < z->NbAddedObjects && s != i && z->AddedObjects[s] ? s : -1;
}

void Gather(ZOR* z, int slot, int light, int key) {
    int8_t& count = z->NbLightCandidates[slot];
    if (count >= CANDIDATES) return;  // the first fifteen lights gathered stay
    z->LightCandidates[slot][count] = (int16_t)light;
    z->LightCandidateKeys[slot][count] = (int16_t)key;
    count++;
}

bool Gathered(ZOR* z, int slot, int light) {
    for (int k = 0; k < z->NbLightCandidates[slot]; k++)
        if (z->LightCandidates[slot][k] == light) return true;
    return false;
}

// Orders the slot's candidates by key, -1 counting after every reachable light, and writes six
// entries from dst on: -666 and five lights with the day light, else six; -1 where none is left.
void WriteOrdered(ZOR* z, int slot, int* dst, bool dayLight) {
    int16_t* light = z->LightCandidates[slot];
    int16_t* key = z->LightCandidateKeys[slot];
    const int n = z->NbLightCandidates[slot];
    auto rank = [](int16_t k) { return k == -1 ? 100 : (int)k; };
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (rank(key[j]) < rank(key[i])) {
                std::swap(key[i], key[j]);
                std::swap(light[i], light[j]);
            }
    int w = 0;
    if (dayLight) dst[w++] = -666;
    for (int k = 0; w < 6; k++, w++) dst[w] = k < n ? light[k] : -1;
}

void ClearLists(CObject3D* o) {
    for (int& l : o->LightSlots) l = -1;
}

// An added object's radii, and a copy's shadow switch, flags and buffers, from its source.
void AddedRadii(ZOR* z, int i) {
    CObject3D* o = z->AddedObjects[i];
    const int s = SourceOf(z, i);
    if (s >= 0) {
        CObject3D* src = z->AddedObjects[s];
        o->Radius = src->Radius;
        o->BoundingRadius = src->BoundingRadius;
        o->BoxCenter = src->BoxCenter;
        o->ObjectLights[0].Shadows = src->ObjectLights[0].Shadows;
        o->Status2 = src->Status2;
        z->AddedVB[i] = z->AddedVB[s];
        z->AddedEdgesVB[i] = z->AddedEdgesVB[s];
    } else {
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
    }
}

// A copy's box is its source's moved by the difference of their positions.
void CopyBox(ZOR* z, int i, int s) {
    CObject3D* o = z->AddedObjects[i];
    CObject3D* src = z->AddedObjects[s];
    z->AddedVBKind[i] = z->AddedVBKind[s];
    const CVector d = vsub(o->Coo, src->Coo);
    const float shift[3] = {d.x, d.y, d.z};
    for (int k = 0; k < 6; k++) o->Rare->BoxMinMax[k] = src->Rare->BoxMinMax[k] + shift[k / 2];
}

// The added object holding light position p: the first from `first` on whose box holds it, else
// the one nearest to p among all of them; -1 when there is none.
int AddedHolder(ZOR* z, CVector p, int first) {
    for (int i = first; i < z->NbAddedObjects; i++)
        if (z->AddedObjects[i] && InsideBox(p, z->AddedObjects[i]->Rare->BoxMinMax, 0.0f)) return i;
    int best = -1;
    float bestDistance = 10000000.0f;
    for (int i = 0; i < z->NbAddedObjects; i++) {
        if (!z->AddedObjects[i]) continue;
        const float d = std::sqrt(vdist2(z->AddedObjects[i]->Coo, p));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Distance key of an added object, in 16 bits: far lights saturate instead of wrapping.
int AddedKey(CVector p, CVector position) {
    const float d = std::sqrt(vdist2(p, position));
    return d >= 32767.0f ? 32767 : (int)d;
}

// Gathers every light of the device into the added objects from `into` on, each light held by
// the added object AddedHolder finds from `holderFrom` on; a light without holder is left out.
void GatherAdded(ZOR* z, int holderFrom, int into) {
    for (int l = 0; l < z->DeviceLightCount(); l++) {
        const CVector p = z->RenderDevice->Lights[l].Position;
        const int holder = AddedHolder(z, p, holderFrom);
        if (holder < 0) continue;
        z->Recurs_MergeObjectsLightAdded(holder, p, z->BoxParameter, 0);
        for (int i = into; i < z->NbAddedObjects; i++)
            if (z->AddedObjects[i]) Gather(z, i, l, AddedKey(p, z->AddedObjects[i]->Coo));
    }
}

// The day-light rule of added objects: an exterior world object (when counted), or an exterior
// added object and either no world objects or some added object larger than 32.
bool AddedDayLight(ZOR* z, bool countWorld) {
    bool exteriorWorld = false, exteriorAdded = false, large = false;
    for (int i = 0; countWorld && i < z->NbWorldObjects; i++)
        if (z->WorldObjects[i] && WorldKind(z->WorldObjects[i]) == 2) exteriorWorld = true;
    for (int i = 0; i < z->NbAddedObjects; i++) {
        CObject3D* o = z->AddedObjects[i];
        if (!o) continue;
        if (AddedKind(o) == 2) exteriorAdded = true;
        if (o->Radius > 32.0f) large = true;
    }
    return exteriorWorld || (z->NbWorldObjects == 0 && exteriorAdded) || (exteriorAdded && large);
}

// The world object holding the object at its position, and its first three lights.
void Place(ZOR* z, CObject3D* o) {
    o->RefObject = z->WO_w_added(o->Coo);
    if (o->RefObject >= 0)
        for (int k = 0; k < 3; k++) o->LightSlots[k] = z->WorldObjects[o->RefObject]->LightSlots[k];
}

}  // namespace

void ZOR::CalcBox(CObject3D* object) {
    if (object) BoxOfVertices(object, false);
}

void ZOR::Boxes() { Boxes(-1); }

void ZOR::Boxes(int n) {
    SceneWalk walk(this, "the partition pass");
    if (!walk.Held()) return;
    const int W = NbWorldObjects < SCENE_OBJECTS ? NbWorldObjects : SCENE_OBJECTS;
    const int A = NbAddedObjects < SCENE_OBJECTS ? NbAddedObjects : SCENE_OBJECTS;
    for (int i = 0; i < W; i++)
        if (WorldObjects[i]) ClearLists(WorldObjects[i]);
    for (int i = 0; i < A; i++)
        if (AddedObjects[i]) ClearLists(AddedObjects[i]);
    delete LightGenerator;
    LightGenerator = nullptr;
    const int first = n < 0 ? 0 : n;
    const int L = DeviceLightCount();
    const int later = std::max(0, A - first);  // added objects from `first` on

    // The steps on one object at a time run on the loader's workers. A copy takes its source's
    // radii as they stand when its turn comes: with copies the added radii go in order.
    bool copies = false;
    for (int i = first; i < A && !copies; i++) copies = AddedObjects[i] && SourceOf(this, i) >= 0;
    if (copies) {
        for (int i = first; i < A; i++)
            if (AddedObjects[i]) AddedRadii(this, i);
    } else {
        ForEachObject(later, PassThreads(*this, AddedObjects + A - later, later), [this, first](int k) {
            if (AddedObjects[first + k]) AddedRadii(this, first + k);
        });
    }

    if (n < 0) {
        ForEachObject(W, PassThreads(*this, WorldObjects, W), [this](int i) {
            CObject3D* o = WorldObjects[i];
            if (!o) return;
            NbLightCandidates[i] = 0;
            o->Radius = o->CalculateRadius();
            o->BoundingRadius = o->CalculateOptimalRadius();
            o->Calculate();
            BoxOfVertices(o, true);
            o->Rare->Emitting = 0;
            for (int f = 0; f < o->nFaces && !o->Rare->Emitting; f++) {
                const int t = o->Faces[f].nT;
                if (t >= 0 && t < SCENE_TEXTURES && Textures[t].used && Textures[t].kind == 2) o->Rare->Emitting = 1;
            }
        });
        LinkDistances distances(*this);  // the steps of one light's holder serve all its objects
        std::vector<int> holders((size_t)L, -1);
        for (int l = 0; l < L; l++) {
            const CVector p = RenderDevice->Lights[l].Position;
            int holder = -1;
            for (int i = 0; i < W && holder < 0; i++) {
                CObject3D* o = WorldObjects[i];
                if (o && o->nFaces > 0 && WorldKind(o) == 0 && !WorldTrees[i] && InsideBox(p, o->Rare->BoxMinMax, 0.0f)) holder = i;
            }
            for (int i = 0; i < W && holder < 0; i++) {
                CObject3D* o = WorldObjects[i];
                if (!o || o->nFaces <= 0 || WorldKind(o) != 2 || WorldTrees[i] || !InsideBox(p, o->Rare->BoxMinMax, 0.0f)) continue;
                const ZoneLinks& links = ZoneNeighbours[i];
                for (int k = 0; k < links.NbNeighbours && holder < 0; k++) {
                    const int c = links.Neighbours[k];
                    if (c >= 0 && c < W && WorldObjects[c] && WorldKind(WorldObjects[c]) == 0 && WorldObjects[c]->nKeys == 0)
                        holder = i;
                }
            }
            if (holder < 0) {
                float best = 10000000.0f;
                for (int i = 0; i < W; i++) {
                    if (!WorldObjects[i]) continue;
                    const float d = std::sqrt(vdist2(WorldObjects[i]->Coo, p));
                    if (d < best) {
                        best = d;
                        holder = i;
                    }
                }
            }
            if (holder < 0) continue;  // no world object near enough: the light reaches none
            holders[(size_t)l] = holder;
            Recurs_MergeObjectsLight(holder, p, 0.0f, 4);
            distances.Target(holder);
            for (int i = 0; i < W; i++) {
                CObject3D* o = WorldObjects[i];
                if (o && o->nFaces > 0 && o->RefObject != 0 && NbLightCandidates[i] < CANDIDATES)
                    Gather(this, i, l, distances.Distance(-1, i, 0));
            }
        }
        // A light in the open reaches every world object within its range, after the lights that
        // reach the object through its links.
        for (int l = 0; l < L; l++) {
            const int holder = holders[(size_t)l];
            const CLightAPI& light = RenderDevice->Lights[l];
            if (holder < 0 || LightInRoom(WorldObjects[holder], light.Position)) continue;
            for (int i = 0; i < W; i++) {
                CObject3D* o = WorldObjects[i];
                if (!o || o->nFaces <= 0 || NbLightCandidates[i] >= CANDIDATES || Gathered(this, i, l)) continue;
                if (BoxDistance(light.Position, o->Rare->BoxMinMax) <= light.Range) Gather(this, i, l, -1);
            }
        }
        for (int i = 0; i < W; i++) {
            CObject3D* o = WorldObjects[i];
            if (!o) continue;
            WriteOrdered(this, i, o->LightSlots.data(), WorldKind(o) == 2 || o->nFaces == 0);
            o->RefObject = 0;
        }
    }

    ForEachObject(later, PassThreads(*this, AddedObjects + A - later, later), [this, first](int k) {
        CObject3D* o = AddedObjects[first + k];
        if (!o) return;
        NbLightCandidates[first + k] = 0;
        if (SourceOf(this, first + k) < 0) {
            o->Calculate();
            BoxOfVertices(o, true);
        }
    });
    for (int i = 0; i < A; i++)
        if (AddedObjects[i] && SourceOf(this, i) >= 0) CopyBox(this, i, SourceOf(this, i));
    GatherAdded(this, first, 0);
    const bool day = AddedDayLight(this, n < 0);
    for (int i = first; i < A; i++)
        if (AddedObjects[i]) WriteOrdered(this, i, AddedObjects[i]->LightSlots.data() + 16, day);
    for (int i = first; i < A; i++)
        if (AddedObjects[i]) Place(this, AddedObjects[i]);
    if (n < 0)
        for (int i = 0; i < W; i++)
            if (WorldObjects[i] && WorldTrees[i]) Place(this, WorldObjects[i]);
}

void ZOR::BoxesAdded(int n) {
    if (n < 0) n = 0;
    SceneWalk walk(this, "the added partition pass");
    if (!walk.Held()) return;
    const int A = NbAddedObjects < SCENE_OBJECTS ? NbAddedObjects : SCENE_OBJECTS;
    for (int i = n; i < A; i++)
        if (AddedObjects[i]) AddedRadii(this, i);
    for (int i = n; i < A; i++) NbLightCandidates[i] = 0;
    for (int i = n; i < A; i++)
        if (AddedObjects[i] && SourceOf(this, i) < 0) {
            AddedObjects[i]->Calculate();
            BoxOfVertices(AddedObjects[i], true);
        }
    for (int i = n; i < A; i++)
        if (AddedObjects[i] && SourceOf(this, i) >= 0) CopyBox(this, i, SourceOf(this, i));
    GatherAdded(this, 0, n);
    for (int i = n; i < A; i++)
        if (AddedObjects[i]) WriteOrdered(this, i, AddedObjects[i]->LightSlots.data() + 16, NbWorldObjects <= 0);
    for (int i = n; i < A; i++)
        if (AddedObjects[i]) Place(this, AddedObjects[i]);
}

void ZOR::BoxesAddedSingle(int n) {
    if (n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n]) return;
    SceneWalk walk(this, "the added partition pass");
    if (!walk.Held()) return;
    CObject3D* o = AddedObjects[n];
    ClearLists(o);
    delete LightGenerator;
    LightGenerator = nullptr;
    const int s = SourceOf(this, n);
    if (s >= 0) AddedRadii(this, n);
    o->Radius = o->CalculateRadius();
    o->BoundingRadius = o->CalculateOptimalRadius();
    if (s >= 0) {
        CopyBox(this, n, s);
    } else {
        o->Calculate();
        BoxOfVertices(o, true);
    }
    WriteOrdered(this, n, o->LightSlots.data() + 16, AddedDayLight(this, true));
    Place(this, o);
}

void ZOR::AddAddedToScene(int n) {
    if (n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n]) return;
    SceneWalk walk(this, "the added partition pass");
    if (!walk.Held()) return;
    WriteOrdered(this, n, AddedObjects[n]->LightSlots.data() + 16, false);
    Place(this, AddedObjects[n]);
}
