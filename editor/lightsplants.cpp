/*
 * Turns clicks in the 3D view into lights, plants and selections. Both ways of adding a light end
 * in one helper, which reads the picked face and point from the globals FACE and Pointer, so a
 * light pick has to run before it; plants take their point from Pointer after a surface pick. A
 * new light or plant is written into the slot at the current count, and the count is raised last.
 * The placing handlers return early, with Bouton[0] untouched, when the mouse is not over a
 * suitable surface.
 */
#include "editor/lightsplants.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "gui/panel.h"
#include "mesh/edgeneighbours.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr float LIGHT_OFFSET = 0.25f, LIGHT_ATTENUATION = 0.4f, LIGHT_RANGE = 12.0f, LIGHT_FALLOFF = 0.042f;

bool looksUp(const CFace& f) { return f.NormCalc.y < -0.2f; }

// The light above face FACE of o at Pointer, k along the face's world normal.
void addLightOn(CObject3D* o, float k) {
    if (!o) return;
    o->Calculate();
    if (FACE < 0 || FACE >= o->nFaces) return;
    ZOR& z = Scene;
    const int n = z.NbLights;
    // n is both the count and the index of the free slot: with a limit of 8, n = 7 still fits and
    // n = 8 is refused.
    if (n < 0 || n >= MaxSceneLights()) {
        char text[128];
        std::snprintf(text, sizeof text, "The scene holds %d lights, the most it can: no light added.", n);
        POK_ERRORMESSAGE(text);
        return;
    }
    // The walk takes a non-zero tag for a visited face, so tags left from earlier work would close
    // off parts of the mesh. Its result is not used: the light is added even when no face looking
    // up is reached.
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    RecursPositionLight(o, FACE);
    // Up is -y: on a floor with normal (0, -1, 0) and Pointer.y = 2, k = 0.25 puts the light at y
    // = 1.75 and k = -0.25 at y = 2.25.
    const CVector L = vadd(Pointer, vscale(o->Faces[FACE].NormCalc, k));
    const float r = LIGHTCOLOR.r, g = LIGHTCOLOR.g, b = LIGHTCOLOR.b;
    CLightAPI& light = Render.Lights[n];
    light.Color[0] = r;
    light.Color[1] = g;
    light.Color[2] = b;
    Render.SetLightPoint(n, L, r, g, b, LIGHT_ATTENUATION, LIGHT_RANGE);
    light.Shadow = 1;
    char line[512];
    std::snprintf(line, sizeof line,
                  "ADDLIGHT %d POSITION %3.3f %3.3f %3.3f COLOR %3.3f %3.3f %3.3f AR %3.3f %3.3f FO %3.3f", n, L.x,
                  L.y, L.z, r, g, b, LIGHT_ATTENUATION, LIGHT_RANGE, LIGHT_FALLOFF);
    if (ADDSCRIPT_LINE) ADDSCRIPT_LINE(line);
    if (z.SoftPenumbra) z.SoftPenumbra[n] = LIGHT_FALLOFF;
    // The undo record is asked for while NbLights is still n. The two counts set next must stay
    // equal, since SelectLights goes by the device's count and this function by the scene's.
    backup_undo(-2345, 1);
    z.NbLights = n + 1;
    Render.NumberOfLights = z.NbLights;
}

// CurrentWorldObject is used for both lists, so an index that fits one may lie past the end of the
// other; that gives null, as an empty slot does, and callers test for it.
CObject3D* slot(CObject3D** table, int count, int n) { return n >= 0 && n < count ? table[n] : nullptr; }

}  // namespace

int MaxSceneLights() { return std::min(SCENE_LIGHT_OPTIONS, NUMBER_OF_LIGHTS); }

// A face is tagged before it is pushed, so none is pushed twice and the stack never grows past
// nFaces. A caller that wants the whole mesh open to the walk clears the tags first.
int RecursPositionLight(CObject3D* object, int face) {
    if (!object || object->nFaces <= 0 || face < 0 || face >= object->nFaces) return 0;
    const std::vector<int> next = EdgeNeighboursByIndex(object);
    CFace* F = object->Faces;
    // Each entry: a face and the edge whose neighbour it visits next, as the recursion would.
    struct Step {
        int face, edge;
    };
    std::vector<Step> stack;
    F[face].tag = 1;
    if (looksUp(F[face])) return 1;
    stack.push_back({face, 0});
    while (!stack.empty()) {
        // s refers into the vector and push_back may move its storage, so the edge is advanced
        // before the push and s is not used after it.
        Step& s = stack.back();
        if (s.edge == 3) {
            stack.pop_back();
            continue;
        }
        const int n = next[(size_t)s.face * 3 + s.edge++];
        if (n < 0 || F[n].tag != 0) continue;
        F[n].tag = 1;
        if (looksUp(F[n])) return 1;
        stack.push_back({n, 0});
    }
    return 0;
}

void AddLight() {
    ZOR& z = Scene;
    CObject3D* o = slot(z.WorldObjects, z.NbWorldObjects, z.CurrentWorldObject);
    addLightOn(o, o && o->Status > 0 ? -LIGHT_OFFSET : LIGHT_OFFSET);
}

void AddLightAdded() {
    ZOR& z = Scene;
    addLightOn(slot(z.AddedObjects, z.NbAddedObjects, z.CurrentWorldObject), LIGHT_OFFSET);
}

bool SelectLights() {
    ZOR& z = Scene;
    const int previous = SelectedLight;
    SelectedLight = -1;
    z.PickViewWidth = RENDERX;
    z.PickViewHeight = RENDERY;
    const int count = std::min(Render.NumberOfLights, NUMBER_OF_LIGHTS);
    for (int i = 0; i < count; i++) {
        // The first hit by index wins, not the nearest: with lights 2 and 5 both under the mouse,
        // 2 is selected.
        if (!z.TestCube(Render.Lights[i].Position, 1, 1, 1, (float)xMouse, (float)yMouse, Camera)) continue;
        SelectedLight = i;
        if (DOUBLECLIC) {
            DOUBLECLIC = 0;
            LightParamC(i);
        }
        if (i != previous) ADDSCRIPT("SELECTLIGHT", i);
        activated = 1;
        return true;
    }
    return false;
}

void PoseLights() {
    SELECTION = 0;
    const int n = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED) {
        // With no current object n is negative and could equal the answer of a pick that missed,
        // hence the second test.
        if (GetObjectAddedMouseCloserLight() != n || n < 0) return;
        TooltipMessage("POSE LIGHT ADDED");
        activated = 1;
        AddLightAdded();
    } else {
        if (GetObjectMouseCloserLight() != n || n < 0) return;
        TooltipMessage("POSE LIGHT");
        activated = 1;
        AddLight();
    }
    Bouton[0] = 0;
}

void PoseGreenVegetals() {
    ZOR& z = Scene;
    const int t = VEGETAL_SELECTED, n = z.NbVegetals;
    if (t < 0 || t >= n || !z.VegetalRecords[t]) return;
    if (GetObjectMouseCloserPOZ() < 0) return;
    if (n >= SCENE_OBJECTS) {
        POK_ERRORMESSAGE("The scene holds as many plants as it can: no plant added.");
        return;
    }
    TooltipMessage("POSE VEGETAL");
    Bouton[0] = 0;
    SELECTION = 0;
    backup_undo(-1234, 0);
    // Only plants whose first variant is not a clone count: of 5 plants with 2 clones, 3 are
    // counted and the seed is 9.
    int generated = 0;
    for (int i = 0; i < n; i++)
        if (z.Vegetals[i][0]) generated += !z.Vegetals[i][0]->Clone;
    AppendPlant(z.VegetalRecords[t], Pointer, 3 * generated, nullptr, true);
}

void AppendPlant(const unsigned char* source, CVector position, int seed, const int* textures, bool share) {
    ZOR& z = Scene;
    const int n = z.NbVegetals;
    if (n < 0 || n >= SCENE_OBJECTS) return;
    unsigned char* record = (unsigned char*)std::malloc(VEGETAL_RECORD_BYTES);
    if (!record) return;
    std::memcpy(record, source, VEGETAL_RECORD_BYTES);
    // Stored before the size is asked for, because VegetalPlantSize is given only the scene and
    // the index.
    z.VegetalRecords[n] = record;
    const float size = VegetalPlantSize(z, n);
    // Both variants hold the set; the first owns it (the scene releases it with that variant).
    CVegetalParams* params = VegetalParams(record);
    CVegetal* forms[2] = {new CVegetal, new CVegetal};
    for (CVegetal* v : forms) {
        v->Init();
        v->Device = &Render;
        if (!z.MetaballPlants) v->MetaballTrunk = 0;
    }
    // The loop does not stop at a match, so the latest one wins, and it ends before n, so the new
    // record is never compared with itself.
    int source_plant = -1;
    for (int i = 0; share && i < n; i++) {
        const CVegetal* v = z.Vegetals[i][0];
        if (v && CVegetal::isClone(params, size, v->Params, VegetalPlantSize(z, i))) source_plant = i;
    }
    for (int f = 0; f < 2; f++) {
        CVegetal* v = forms[f];
        // Decided for each variant: if the source plant lacks its second form, only that form is
        // grown.
        CVegetal* from = source_plant >= 0 ? z.Vegetals[source_plant][f] : nullptr;
        if (from) {
            v->clone(params, from);
        } else {
            // No plant of these parameters is left to share with: grown here, as a load would.
            v->Params = params;
            if (VEGETAL_GEN) VEGETAL_GEN(v, params, size, seed, f);
        }
        if (textures) {
            v->setTex(textures[0], textures[1], textures[2], textures[3], textures[4]);
            v->setBump(textures[5], textures[6], textures[7], textures[8], textures[9]);
        }
        v->position = position;
    }
    z.Vegetals[n][0] = forms[0];
    z.Vegetals[n][1] = forms[1];
    z.NbVegetals = n + 1;
}

void Trees() {
    ZOR& z = Scene;
    if (z.FaceSelectionMode || z.VertexSelection || z.FaceCreationMode) return;
    if ((float)xMouse > (float)Render.GetWidth() - (float)TOGGLE_SHOWRIGHTWINDOW * SIZE_RIGHT_WINDOW) return;
    const int current = z.CurrentWorldObject;
    CObject3D* o = slot(z.WorldObjects, z.NbWorldObjects, current);
    CTree* tree = o ? z.WorldTrees[current] : nullptr;
    if (!tree) return;
    const CVector pick = Render.PickVecteur((float)xMouse, (float)yMouse, RENDERX, RENDERY);
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    M.Translation(o->Coo);
    z.PickViewWidth = RENDERX;
    z.PickViewHeight = RENDERY;
    PREV_SELECTED_PIVOT = SELECTED_PIVOT;
    const bool click = actMegaBoutonGauche == 1 && MegaBoutonGaucheReleased == 0;
    if (click) {
        if (TOGGLE_SELECTION) {
            // Pivots are not picked in multi-selection; -1 lets the click go on to the object pick
            // below.
            SELECTED_PIVOT = -1;
        } else {
            SELECTED_PIVOT = z.SelectNode(tree, M, pick, Camera, (float)xMouse, (float)yMouse, Camera,
                                          0.1f * o->CalculateRadius());
            if (SELECTED_PIVOT != PREV_SELECTED_PIVOT && tree->Root) {
                CNode* node = nullptr;
                // Its answer tells only of the root: the node found below is in `node`.
                tree->GetNodeById(tree->Root, &node, SELECTED_PIVOT);
                if (node) TooltipMessage(node->Name);
            }
            if (SELECTED_PIVOT >= 0) return;
        }
    }
    SELECTION = 0;
    if (SELECTED_PIVOT < 0 && click) {
        z.PreviousWorldObject = current;
        const int p = GetObjectMouseCloser(1);
        if (p != -1) {
            PREVIOUS_CLICK = SELECTION = ENTERMOVING = 0;
            z.CurrentWorldObject = p;
            activated = 1;
            Bouton[0] = 0;
            if (TOGGLE_SELECTION) {
                if (p < 8192) WorldObjectSelected[p] = (!WorldObjectSelected[p]) & 1;
            } else if (ANIM == 0) {
                TAG_DRAW_TOOLTIP = 1;
            }
            const int before = z.PreviousWorldObject;
            if (p != before && p >= 0 && before >= 0 && !TOGGLE_ADDED && p < z.NbWorldObjects && z.WorldTrees[p] &&
                z.WorldObjects[p]) {
                // Saved before KEYFRAMER_KEYNUM is overwritten. Going from object 2 at key 5 to
                // object 4, which stored key 1, writes 5 into object 2 and sets the keyframer to
                // 1.
                if (before < z.NbWorldObjects && z.WorldObjects[before])
                    z.WorldObjects[before]->Rare->CurrentKeyPose = KEYFRAMER_KEYNUM;
                KEYFRAMER_KEYNUM = z.WorldObjects[p]->Rare->CurrentKeyPose;
                if (WPanel* panel = GetPanelByName("Bones Edit"))
                    for (int i = 0; i < panel->item_count; i++)
                        if (panel->items[i].index == 32) panel->items[i].value = KEYFRAMER_KEYNUM;
            }
        }
    }
    activated = 1;
}
