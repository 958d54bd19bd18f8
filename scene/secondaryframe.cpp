// The secondary scenes inside the stencil frame of the scene they are registered with: their
// objects placed by the record's base transform, held by this scene's world objects and lit by
// this scene's lights, in the ambient layer and in each light pass; and the boned world objects'
// share of the light passes.
#include "scene/stencilpass.h"
#include "scene/zor.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/worldboxes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace stencilframe;

namespace {

// PrepareSecondaryScenes has to run first in a frame: it hands the camera to each secondary scene,
// multiplies the objects' matrices by the base and stores the results, visibility marks and
// containers in the record. The ambient, volume, lit and after-light passes then work from those
// stored values. They draw with the secondary scene's own methods but pass this scene as the
// caller. An InSecondary object brackets the code that reads MatrixObj of secondary objects.
constexpr int MATRIX_PLACEMENT = 512;

// Rebuilds MatrixObj from Rot and Coo and stores it back, so a matrix written directly into an
// object survives only when Placed is 512.
CMatrix OwnMatrix(CObject3D* o) {
    if (o->Placed != MATRIX_PLACEMENT) {
        CMatrix m;
        m.Id();
        m.RotationDegre(o->Rot);
        m.Translation(o->Coo);
        o->MatrixObj = m;
    }
    return o->MatrixObj;
}

}  // namespace

void ZOR::PrepareSecondaryScenes() {
    EachSecondary(this, [this](SecondaryScene* s, ZOR* S) {
        S->SceneCamera = SceneCamera;
        S->SceneTarget = SceneTarget;
        S->CameraViewMatrix = CameraViewMatrix;
        S->ShadowVolumeLength = ShadowVolumeLength;
        const int W = std::min(S->NbWorldObjects, SCENE_OBJECTS), A = std::min(S->NbAddedObjects, SCENE_OBJECTS);
        s->PlaceObjects(std::max(W, A));
        S->SceneBaseRotation = s->BaseRotation;
        S->SceneBaseTranslation = s->BaseTranslation;
        S->SceneBaseMatrix = s->BaseMatrix;
        const CMatrix base = S->SceneBase();
        // Raised while a scene with added objects is being placed and put back below, so the next
        // scene starts from the caller's value.
        const unsigned char ambientOnly = AmbientOnly;
        if (S->NbAddedObjects > 0) AmbientOnly = 1;
        S->Frames();
        // Placed, tested against this view and held by one of this scene's world objects; the
        // record keeps what the later passes read, the secondary scene's frame the same.
        auto place = [&](CObject3D* o, std::unique_ptr<CMatrix>& placed, ObjectFrame& f, int16_t& container,
                         unsigned char& mark) {
            placed.reset(new CMatrix(OwnMatrix(o) * base));
            // The visibility test takes the object itself, so the placed matrix is lent to it and
            // its own put back. Without that, an object with Placed at 512 would be multiplied by
            // the base again on the next frame, since OwnMatrix returns its MatrixObj unchanged.
            const CMatrix own = o->MatrixObj;
            o->MatrixObj = *placed;
            f.FrameVisible = f.FrameInView = mark = OcclusionM(o, 1);
            o->MatrixObj = own;
            f.ContainerWO = container = (int16_t)(NoPartitionLookup ? -1 : WO_w_added(placed->Translation()));
        };
        for (int i = 0; i < W; i++) {
            CObject3D* o = S->WorldObjects[i];
            ObjectFrame& f = S->WorldFrame[(size_t)i];
            // Cleared before the filter, because EachBoned goes by FrameVisible for secondary
            // scenes and would otherwise draw an object that was in view earlier but is hidden
            // now.
            f.FrameVisible = f.FrameInView = 0;
            if (o && S->WorldTrees[i] && S->WorldVisible[i])
                place(o, s->PlacedWorld[(size_t)i], f, s->WorldContainer[(size_t)i], s->WorldMark[(size_t)i]);
        }
        for (int n = 0; n < A; n++) {
            CObject3D* o = S->AddedObjects[n];
            if (!o) continue;
            ObjectFrame& f = S->AddedFrame[(size_t)n];
            place(o, s->PlacedAdded[(size_t)n], f, s->AddedContainer[(size_t)n], s->AddedMark[(size_t)n]);
            S->AddedSlotMarks(n, this);
            // The three marks of object n go into a flat array, so object 4 fills entries 12, 13
            // and 14.
            for (int k = 0; k < 3; k++) s->AddedSlotDone[3 * (size_t)n + (size_t)k] = f.SlotDone[k];
        }
        AmbientOnly = ambientOnly;
    });
}

// Rebuilds the draw order by distance from this scene's camera and resets the lights of each
// listed object. It reads the placed matrices from the record, not MatrixObj, so it works both
// before and inside an InSecondary scope.
void ZOR::SortSecondaryAdded(SecondaryScene* s) {
    ZOR* S = s->Scene;
    S->AddedSortList.clear();
    for (int n = 0; n < S->NbAddedObjects && n < (int)s->PlacedAdded.size(); n++) {
        if (!S->AddedObjects[n] || !s->PlacedAdded[(size_t)n]) continue;
        ObjectFrame& f = S->AddedFrame[(size_t)n];
        const int c = f.ContainerWO;
        const bool held = c >= 0 && c < NbWorldObjects && WorldObjects[c];
        // An object held by a world object takes that object's three lights; one without a holder
        // gets daylight alone, {DAY, -1, -1}.
        for (int k = 0; k < 3; k++) f.Lights[k] = held ? WorldObjects[c]->LightSlots[k] : (k == 0 ? DAY : -1);
        f.TreeDrawn = 0;
        S->AddedSortList.push_back({std::sqrt(vdist2(SceneCamera, s->PlacedAdded[(size_t)n]->Translation())), n});
    }
    if (S->AddedSortList.size() > 1) QuickSort(S->AddedSortList.data(), 0, (int)S->AddedSortList.size() - 1);
}

void ZOR::SecondaryScenesAmbient(bool mirrored) {
    C3DAPIBASE* api = RenderDevice;
    EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
        SortSecondaryAdded(s);
        InSecondary placed(this, s);
        Pass P(S, this);
        FrontClockwise(api, InverseCulling != 0);
        if (AddedObjectsOn) {
            for (bool opaque : {true, false}) {
                if (opaque) OpaqueGroups(api);
                else TransparentGroups(api);
                for (const sort_value& v : S->AddedSortList) {
                    if (!P.AddedTakesPart(v.index)) continue;
                    // -1 covers all lights in one draw and 0 is the ambient layer; slots 1 to 3
                    // belong to the light passes.
                    CurrentLightSlot = AllLightsAtOnce(S->AddedObjects[v.index]) ? -1 : 0;
                    S->DrawAddedNormal(v.index, this);
                }
            }
            AllGroups(api);
            if (mirrored)
                for (const sort_value& v : S->AddedSortList) {
                    if (!P.AddedTakesPart(v.index) || !UnderWaterLine(S->AddedObjects[v.index], this)) continue;
                    CurrentLightSlot = -1;
                    S->DrawAddedNormal(v.index, this);
                }
        }
        CurrentLightSlot = 0;
        popDataClones(s);
        S->ClonesDrawing(this);
        pushDataClones(s);
        api->SetParams(11, 0);
        for (int i = 0; i < S->NbWorldObjects && i < (int)s->WorldMark.size(); i++) {
            CObject3D* o = S->WorldObjects[i];
            if (!o || !S->WorldTrees[i] || !S->WorldVisible[i] || !s->WorldMark[(size_t)i]) continue;
            const int c = S->WorldFrame[(size_t)i].ContainerWO;
            // A boned object is dropped only when its container is both out of view and exterior;
            // in an interior container it is still drawn.
            if (!P.WorldInViewOrNone(c) && P.WorldExterior(c)) continue;
            CurrentLightSlot = mirrored ? -1 : 0;
            api->LoadWorldMatrix(o->MatrixObj);
            S->WorldObjectTreeDrawing(-1, i, c, o->MatrixObj.Translation(), 0, 0, this);
        }
    });
}

// Each boned world object of S the frame of `main` draws (tree-drawn in main itself, prepared in
// view for a secondary scene), under its world matrix, with its position, holder and three lights.
template <class F>
void EachBoned(ZOR* main, ZOR* S, F f) {
    for (int i = 0; i < S->NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = S->WorldObjects[i];
        const ObjectFrame& frame = S->WorldFrame[(size_t)i];
        if (!o || !S->WorldTrees[i] || !(S == main ? frame.TreeDrawn : frame.FrameVisible)) continue;
        const CVector p = o->MatrixObj.Translation();
        const int c = frame.ContainerWO;
        int l[3];
        main->LightSort(nullptr, p, c, &l[0], &l[1], &l[2], main);
        main->RenderDevice->LoadWorldMatrix(o->MatrixObj);
        f(i, o, p, c, l);
    }
}

// Only the first sorted light counts. An object in world object 3 with lights {7, DAY, -1} casts
// for light 7 but not for daylight, while one without a container casts for daylight whatever its
// lights are.
bool ZOR::BonedVolumes(ZOR* S, int light) {
    bool drawn = false;
    EachBoned(this, S, [&](int i, CObject3D*, CVector p, int c, const int* l) {
        // A boned object casts point-light volumes only from inside a world object.
        if (light == DAY ? !(c < 0 || l[0] == DAY) : !(c >= 0 && l[0] == light)) return;
        // The call stands left of the ||: the other way round, the first volume drawn would
        // short-circuit all the later ones.
        drawn = S->WorldObjectTreeDrawing(light, i, c, p, 1, 0, this) != 0 || drawn;
    });
    return drawn;
}

void ZOR::BonedLit(ZOR* S, int light, bool stencil) {
    C3DAPIBASE* api = RenderDevice;
    EachBoned(this, S, [&](int i, CObject3D* o, CVector p, int c, const int* l) {
        if (stencil) {
            // Once per slot holding the light, where its shadow left the stencil at 0.
            for (int k = 0; k < 3; k++)
                if (l[k] == light) {
                    WhereStencilIsZero(api);
                    CurrentLightSlot = k + 1;
                    S->WorldObjectTreeDrawing(light, i, c, p, 0, 0, this);
                }
            return;
        }
        // Without the stencil each object is drawn at most once and the last matching slot wins:
        // lights {7, 7, -1} give slot 2 here, where the stencil branch draws twice, with slots 1
        // and 2.
        int slot = -1;
        for (int k = 0; k < 3; k++)
            if (l[k] == light) slot = k + 1;
        if (slot < 0 || (light == DAY && WorldKind(o) != KIND_EXTERIOR && !ExteriorOnAll)) return;
        CurrentLightSlot = slot;
        S->WorldObjectTreeDrawing(light, i, c, p, 0, 0, this);
    });
}

// The result is true if clones, boned objects or added objects drew a volume for this light.
// Parameter 11 is 1 only around the clone volumes and must be back at 0 before the others.
bool ZOR::SecondaryVolumes(int light, int slot) {
    C3DAPIBASE* api = RenderDevice;
    bool drawn = false;
    EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
        api->SetParams(11, 1);
        popDataClones(s);
        drawn = S->ClonesStencilBufferShadowing(light, this) || drawn;
        api->SetParams(11, 0);
        InSecondary placed(this, s);
        drawn = BonedVolumes(S, light) || drawn;
        Pass P(S, this);
        for (int n = 0; n < S->NbAddedObjects && n < (int)s->AddedMark.size(); n++) drawn = P.AddedVolume(n, light, slot) || drawn;
    });
    return drawn;
}

void ZOR::SecondaryLit(int light, bool stencil, int late) {
    C3DAPIBASE* api = RenderDevice;
    EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
        // A negative late takes every scene, 0 those without DrawAfter, a positive value those
        // with it. Together with the test further down, added objects are drawn for -1 and 1 but
        // left out for 0.
        if (late >= 0 && (s->DrawAfter != 0) != (late != 0)) return;
        InSecondary placed(this, s);
        popDataClones(s);
        S->ClonesDrawingSelfShadows(light, stencil, this);
        api->SetParams(11, 0);
        if (stencil) WhereStencilIsZero(api);
        BonedLit(S, light, stencil);
        // The added objects of a late scene come after this scene's, those of the others with
        // the passes without shadows only.
        if (late != 0) {
            SortSecondaryAdded(s);
            Pass(S, this).AddedLit(light, stencil);
        }
    });
}

// For a secondary scene the InSecondary scope must already be open, because the placement is read
// straight from MatrixObj.
void ZOR::AddedAfterLights(ZOR* S) {
    C3DAPIBASE* api = RenderDevice;
    Pass P(S, this);
    AllGroups(api);
    for (int n = 0; n < S->NbAddedObjects && n < SCENE_OBJECTS; n++) {
        CObject3D* o = S->AddedObjects[n];
        if (!o || !(o->Status & ADDED_AFTER_LIGHTS) || !S->AddedVisible[n] || !P.AF(n).FrameVisible ||
            !P.WorldInViewOrNone(P.AF(n).ContainerWO))
            continue;
        S->SetMorph(n);
        // The position comes from the matrix, not from Coo, which for a secondary object lacks the
        // base transform.
        S->DrawAdded(n, o->MatrixObj.Translation(), o->MatrixObj, api->Reflection, -1, -1, 0, 0, nullptr, this);
    }
}

void ZOR::SecondaryAfterLights() {
    EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
        InSecondary placed(this, s);
        AddedAfterLights(S);
    });
}
