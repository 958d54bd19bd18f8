// The level-of-detail commands of added objects and the fixed reductions: levels of detail made
// by reduction to a share of the faces, halved again, taken from a bank, deleted, swept in place
// of their objects; the referents that carry one selected; the collider of at most 160 faces.
#include "editor/commands.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/sceneload.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "modelling/simplify.h"
#include "modelling/welding.h"
#include "scene/banks.h"
#include "scene/zor.h"
#include "textures/preview.h"

#include <vector>

namespace lodrows {

using namespace meshedit;

using Reducer = CObject3D* (*)(CObject3D*, int);

// The level of detail of a reduction: welded twice along the reduced mesh; null when the
// reduction made nothing.
CObject3D* lodOf(CObject3D* source, Reducer r, int percent, float b)
{
    CObject3D* R = r(source, percent);
    if (!R) return nullptr;
    CObject3D* L1 = ConvertLinear(R, SMALLF, b);
    ReleaseObject(R);
    if (!L1) return nullptr;
    CObject3D* L = ConvertLinear(L1, SMALLF, b);
    ReleaseObject(L1);
    return L;
}

// The added objects a level-of-detail command works on: the selected ones with progress in
// multi-selection, else the current one. f(object, step) for each, step i / n.
template <class F>
void eachAdded(F f)
{
    ZOR& z = Scene;
    if (!TOGGLE_SELECTION) {
        int i = -1;
        if (CObject3D* o = current(i)) f(o);
        return;
    }
    const int n = z.NbAddedObjects;
    InitProgressBar("LOD...");
    SetValueProgressBar(0);
    for (int i = 0; i < n; i++) {
        SetValueProgressBar((float)i / (float)n);
        if (WorldObjectSelected[i] && z.AddedObjects[i]) f(z.AddedObjects[i]);
    }
    EndProgressBar();
}

// 15828, 16405, 15829, 16051 and 16089, 16406, 16090, 16091: a level of detail of 50, 35, 20 or
// 10 % of the object's faces.
struct LodRow {
    int id;
    int percent;
    Reducer reduce;
    const char* tip;
};
const LodRow LODS[] = {
    {15828, 50, ReduceSimplyfierAgressiveEdgesSelect, "CREATE LOD HALF"},
    {16405, 35, ReduceSimplyfierAgressiveEdgesSelect, "CREATE LOD THIRD"},
    {15829, 20, ReduceSimplyfierAgressiveEdgesSelect, "CREATE LOD FOURTH"},
    {16051, 10, ReduceSimplyfierAgressiveEdgesSelect, "CREATE LOD SIXTH"},
    {16089, 50, ReduceSimplyfierAgressiveSelect, "CREATE LOD HALF"},
    {16406, 35, ReduceSimplyfierAgressiveSelect, "CREATE LOD THIRD"},
    {16090, 20, ReduceSimplyfierAgressiveSelect, "CREATE LOD FOURTH"},
    {16091, 10, ReduceSimplyfierAgressiveSelect, "CREATE LOD SIXTH"},
};

void createLod(int id, int)
{
    if (!TOGGLE_ADDED) return nothing();
    for (const LodRow& r : LODS) {
        if (r.id != id) continue;
        eachAdded([&r](CObject3D* o) {
            if (o->nKeys > 0) return;
            ReleaseLod(o);
            if (o->Referent >= 0) return;
            o->Lod = lodOf(o, r.reduce, r.percent, SMALLF3);
        });
        return tooltip(r.tip);
    }
}

// 16052, 16092: the level of detail halved (made from the object the first time).
void halveLod(int id, int)
{
    if (!TOGGLE_ADDED) return nothing();
    const Reducer r = id == 16052 ? ReduceSimplyfierAgressiveEdgesSelect : ReduceSimplyfierAgressiveSelect;
    eachAdded([r](CObject3D* o) {
        if (o->nKeys > 0 || o->Referent >= 0) return;
        CObject3D* L = lodOf(o->Lod ? o->Lod : o, r, 50, SMALLF2);
        if (!L) return;
        ReleaseLod(o);
        o->Lod = L;
    });
    tooltip("CREATE REDUCE HALF");
}

// 15832 to 15835: the level of detail of the current added object becomes a copy of bank 0 to 3.
void lodFromBank(int id, int)
{
    static const char* const TIPS[4] = {"LOD FROM BANK 1", "LOD FROM BANK 2", "LOD FROM BANK 3", "LOD FROM BANK 4"};
    if (!TOGGLE_ADDED || TOGGLE_SELECTION) return nothing();
    CObject3D* o = current();
    if (!o || o->nKeys > 0) return;
    CObject3D* b = Bank_Object[id - 15832];
    if (!b) return message(NO_BANK);
    ReleaseLod(o);
    if (o->Referent < 0) o->Lod = b->Duplicate2();
    tooltip(TIPS[id - 15832]);
}

// 15830: the levels of detail of the current or selected added objects deleted.
void deleteLod(int, int)
{
    if (!TOGGLE_ADDED) return nothing();
    if (TOGGLE_SELECTION) {
        bool any = false;
        eachSelected([&any](int, CObject3D* o) {
            if (o->Lod) ReleaseLod(o), any = true;
        });
        return any ? tooltip("DELETE LOD") : nothing();
    }
    CObject3D* o = current();
    if (!o || !o->Lod) return nothing();
    ReleaseLod(o);
    tooltip("DELETE LOD");
}

// 16369 to 16374: every added object with a level of detail (the selected ones in
// multi-selection) loses it (level 0) or is replaced by it (levels 1 to 5), which gets a level of
// its own at 50 % (levels 2, 4) or 30 % (3, 5), levels 4 and 5 only without alpha textures.
void sweep(int id, int)
{
    if (!TOGGLE_ADDED) return nothing();
    const int level = id - 16369;
    ZOR& z = Scene;
    InitProgressBar("LOD...");
    SetValueProgressBar(0);
    const int count = z.NbAddedObjects;
    for (int i = 0; i < count; i++) {
        SetValueProgressBar((float)i / (float)count);
        CObject3D* O = z.AddedObjects[i];
        if (!O || (TOGGLE_SELECTION && !WorldObjectSelected[i]) || O->nKeys > 0 || O->Referent >= 0 || !O->Lod)
            continue;
        if (level == 0) {
            ReleaseLod(O);
            continue;
        }
        // A level of detail that another object shares is copied, so that each owns its own.
        CObject3D* D = O->Lod;
        O->Lod = nullptr;
        bool shared = false;
        for (int k = 0; k < count && !shared; k++) shared = z.AddedObjects[k] && z.AddedObjects[k]->Lod == D;
        if (shared) D = D->Duplicate2();
        D->Lod = nullptr;
        if (level == 2 || level == 3 || ((level == 4 || level == 5) && !ObjectWithAlpha(D)))
            D->Lod = lodOf(D, ReduceSimplyfierAgressiveEdgesSelect, level % 2 == 0 ? 50 : 30, SMALLF2);
        Attribs(D, O);
        moveanimstring(D, O);
        D->Modified = 1;
        z.AddedObjects[i] = D;
        ReleaseObject(O);
    }
    EndProgressBar();
    tooltip("CREATE REDUCE HALF");
}

// 16050: the referents of instances that carry a level of detail selected.
void referentsWithLod(int, int)
{
    ZOR& z = Scene;
    const int n = z.NbAddedObjects;
    if (n <= 0) return nothing();
    std::vector<int> marked((size_t)n, 0);
    for (int i = 0; i < n; i++) {
        const CObject3D* o = z.AddedObjects[i];
        if (o && o->Referent >= 0 && o->Referent < n) marked[(size_t)o->Referent] = 1;
    }
    int chosen = 0;
    for (int i = 0; i < n; i++) {
        WorldObjectSelected[i] = marked[(size_t)i] && z.AddedObjects[i] && z.AddedObjects[i]->Lod ? 1 : 0;
        chosen += WorldObjectSelected[i];
    }
    if (!chosen) return nothing();
    TOGGLE_ADDED = TOGGLE_SELECTION = 1;
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < n; i++)
        if (z.AddedObjects[i]) z.AddedObjects[i]->Modified = 1;
    if (SendMessage) SendMessage(1, 12, 40179, 3);
}

// 16815, 15729, 16093, 16816, 15836: fixed reductions, of the selected faces of a single object
// when face selection is on.
struct ReduceRow {
    int id;
    Reducer whole, selected;
    int percent;
    const char* line;
    const char* tip;
};
const ReduceRow REDUCTIONS[] = {
    {16815, ReduceSimplyfier, ReduceSimplyfierSelect, 75, "REDUCE MORE", "REDUCE PLUS"},
    {15729, ReduceSimplyfier, ReduceSimplyfierSelect, 50, "REDUCE MORE", "REDUCE MORE"},
    {16093, ReduceSimplyfierEdges, ReduceSimplyfierEdgesSelect, 85, "REDUCE EDGES", "REDUCE EDGES"},
    {16816, ReduceSimplyfierEdges, ReduceSimplyfierEdgesSelect, 75, "REDUCE EDGES PLUS", "REDUCE EDGES PLUS"},
    {15836, ReduceSimplyfierAgressive, ReduceSimplyfierAggressiveSelect, 50, "REDUCE MORE AGGRESSIVE",
     "REDUCE MORE AGGRESSIVE"},
};

void fixedReduction(int id, int)
{
    for (const ReduceRow& r : REDUCTIONS) {
        if (r.id != id) continue;
        StartTimeProcess();
        if (TOGGLE_SELECTION) {
            eachSelected([&r](int i, CObject3D* o) { replace(i, r.whole(o, r.percent), KEEP_PLACEMENT | KEEP_NAME); });
            ADDSCRIPT(r.line);
        } else {
            int i = -1;
            if (CObject3D* o = current(i)) {
                busy();
                tooltip(r.tip);
                CObject3D* n = Scene.FaceSelectionMode ? r.selected(o, r.percent) : r.whole(o, r.percent);
                if (replace(i, n, KEEP_PLACEMENT | KEEP_NAME)) clearFaceMarks(n);
            }
        }
        EndTimeProcess("Reduce done");
        return;
    }
}

// 16628: the current object as a collider of at most 160 faces, mapped onto the most opaque texel
// of its first face's texture.
void collider(int, int)
{
    if (TOGGLE_SELECTION) return nothing();
    int index = -1;
    CObject3D* o = current(index);
    if (!o) return;
    busy();
    CObject3D* D = o->Duplicate2();
    while (D && D->nFaces > 160) {
        CObject3D* r = ReduceSimplyfierEdges(D, D->nFaces >= 501 ? 50 : 95);
        // A reduction that no longer removes faces would loop for ever: stop there.
        const bool stuck = !r || r->nFaces >= D->nFaces;
        ReleaseObject(D);
        D = r;
        if (stuck) break;
    }
    if (!D) return;
    CObject3D* L = ConvertLinear(D, SMALLF, 100.0f);
    ReleaseObject(D);
    if (!L) return;
    const int t = L->nFaces > 0 ? L->Faces[0].nT : 0;
    for (int f = 0; f < L->nFaces; f++) L->Faces[f].nT = (short)t;
    // The most opaque texel, first in reading order; none (no slot, no pixels, alpha 0
    // everywhere) maps onto the middle of the texture.
    float u = 0.5f, v = 0.5f;
    if (t >= 0 && t < SCENE_TEXTURES) {
        const InfoTexture& T = Scene.Textures[t];
        int best = 0;
        if (T.pixels && T.width > 0 && T.height > 0)
            for (int y = 0; y < T.height; y++)
                for (int x = 0; x < T.width; x++) {
                    const int a = T.pixels[((size_t)y * (size_t)T.width + (size_t)x) * 4 + 3];
                    if (a > best) best = a, u = (float)x / (float)T.width, v = (float)y / (float)T.height;
                }
    }
    for (int k = 0; k < L->nVertices; k++) L->Vertices[k].Map.x = u, L->Vertices[k].Map.y = v;
    replace(index, L, KEEP_PLACEMENT | KEEP_NAME);
    ADDSCRIPT("TRANSFORM TO COLLIDER");
}

const CommandRow LOD_ROWS[] = {
    {15828, createLod, false}, {16405, createLod, false}, {15829, createLod, false}, {16051, createLod, false},
    {16089, createLod, false}, {16406, createLod, false}, {16090, createLod, false}, {16091, createLod, false},
    {16052, halveLod, false}, {16092, halveLod, false},
    {15832, lodFromBank, false}, {15833, lodFromBank, false}, {15834, lodFromBank, false}, {15835, lodFromBank, false},
    {15830, deleteLod, false},
    {16369, sweep, false}, {16370, sweep, false}, {16371, sweep, false}, {16372, sweep, false}, {16373, sweep, false},
    {16374, sweep, false},
    {16050, referentsWithLod, false},
    {16815, fixedReduction, true}, {15729, fixedReduction, true}, {16093, fixedReduction, true},
    {16816, fixedReduction, true}, {15836, fixedReduction, true},
    {16628, collider, false},
};

}  // namespace lodrows

const CommandRow* LodCommands(int& count) { return meshedit::rows(lodrows::LOD_ROWS, count); }
