/*
 * Turns the frame's mouse and button state into camera movement, picks and selection changes,
 * working on the global Scene and on globals such as Camera, Target, Bouton, SELECTION and
 * PREVIOUS_CLICK. Camera is built in two steps: the orbit writes it as an offset from the origin,
 * then the focus step adds Target to it, so the first must come before the second in a frame. The
 * edit handlers run after that, and a pending click goes through a chain of modes in which the
 * first that applies uses it up. Handlers report that they used the mouse through the shared flag
 * activated, which becomes the dispatcher's answer. The scene-fitting functions at the end only
 * set the view distance, which the next orbit placement turns into a camera.
 */
#include "editor/interactions.h"

#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/clickhandlers.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/bendtaper.h"
#include "editor/filesbar.h"
#include "editor/hooks.h"
#include "editor/tool_mapper.h"
#include "editor/tool_spray.h"
#include "editor/lightsplants.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/pose.h"
#include "editor/facecreation.h"
#include "editor/faceselection.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/merging.h"
#include "modelling/orientedboxes.h"
#include "modelling/replicate.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float ANGLE_UNIT = 0.0015339808f;  // 2 pi / 4096: the view angles' unit
constexpr int KEY_SPACE = 32, KEY_B = 66, KEY_b = 98, KEY_W = 87, KEY_w = 119;
constexpr int KEY_LSHIFT = 329, KEY_LCONTROL = 332, KEY_RCOMMAND = 339;

// The orbit: camera offset from the target by the view angles (or the fixed camera) and distance.
void orbitCamera(ZOR& z) {
    // The floor is written back to the scene, so a later zoom starts from 0.5 and not from a
    // smaller or negative distance. The fixed camera's own distance below is used as it stands.
    if (z.ViewDistance < 0.5f) z.ViewDistance = 0.5f;
    float d = z.ViewDistance, a, b;
    if (CameraPosition) {
        a = XCameraPosition * ANGLE_UNIT;
        b = YCameraPosition * ANGLE_UNIT;
        d = ZoomCameraPosition;
    } else {
        a = (float)z.ViewAngleA * ANGLE_UNIT;
        b = (float)z.ViewAngleB * ANGLE_UNIT;
    }
    // With ViewAngleA 1024, a is about pi / 2; with ViewAngleB 0 the offset is then about (d, 0,
    // 0). The assignment replaces Camera whole, so calling this twice in a frame does not
    // accumulate.
    Camera = vmake(std::sin(a) * std::cos(b) * d, std::sin(b) * d, std::cos(a) * std::cos(b) * d);
}

// A drag with the button orbits the view; code names the handler in POS_XDEPYDEP.
void buttonOrbit(int button, int code) {
    if (!Bouton[button] || MAINSEL) return;
    // axMouse and ayMouse hold the last handled position, so callers must update them after this
    // call; updated before it, no drag would ever be seen.
    if (xMouse == axMouse && yMouse == ayMouse) return;
    OrbitView(code);
}

// Steps 0, 1, 2: the key is needed only to take the first point, the next call takes the second,
// and at 2 further calls change nothing here.
void measureRule() {
    if (ToggleMeasure == 0 && (TabKeys[KEY_B] || TabKeys[KEY_b])) {
        ToggleMeasure = 1;
        MeasureA = PointerDecalageWorld;
    } else if (ToggleMeasure == 1) {
        MeasureB = PointerDecalageWorld;
        ToggleMeasure = 2;
    }
}

// The last strip entry showing texture number t, or `keep` when none does.
int stripEntry(int t, int keep) {
    int found = keep;
    for (int i = 0; i < NBRE_TEXTURES_TRENDER && i < 448; i++)
        if (CORRESPONDACE_TEXTURE[i] == t) found = i;
    return found;
}

// Marker objects of the game script, whose labels are clicked: "TAG", "PLAYER", and "CAMERA" or
// "BOT" alone or followed by a space.
bool markerName(const char* s) {
    if (!std::strcmp(s, "TAG") || !std::strcmp(s, "PLAYER")) return true;
    for (const char* p : {"CAMERA", "BOT"}) {
        size_t n = std::strlen(p);
        // "CAMERA 2" passes and "CAMERAS" does not. Reading s[n] stays within the string because
        // its first n characters have just matched.
        if (!std::strncmp(s, p, n) && (s[n] == 0 || s[n] == ' ')) return true;
    }
    return false;
}

// The window point of p; false when p lies behind the camera (depth 0 or less in view space).
bool projectToScreen(const CVector& p, float* sx, float* sy) {
    // Points behind the camera would otherwise project to misleading window positions and could
    // catch a click. On false sx and sy are not written, so the caller must test the result first.
    if (vmulPoint(p, Render.View).z <= 0) return false;
    const CVector2 s = Render.Project2D(p);
    *sx = s.x;
    *sy = s.y;
    return true;
}

// The last marker object whose label lies under the mouse, -1 none.
int markerUnderMouse(ZOR& z) {
    int hit = -1;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o || !markerName(o->Name)) continue;
        float sx, sy;
        if (!projectToScreen(o->Coo, &sx, &sy)) continue;
        // The box sits mostly above the projected point: for a label at (100, 100) it takes whole
        // pixels 97 to 103 across and 93 to 100 down. With overlapping labels the later index
        // wins.
        if (sx - 4 < xMouse && xMouse < sx + 4 && sy - 8 < yMouse && yMouse < sy + 1) hit = i;
    }
    return hit;
}

// Both the present and the previous state are cleared, so the handled press is not seen again as
// held or as a release by the tests on aBouton.
void clearLeft() {
    Bouton[0] = 0;
    aBouton[0] = 0;
}

// The move of the selection to the picked point, each coordinate snapped toward zero to 0.05.
void moveToPoint() {
    // 1.37 gives 27.4, cut to 27, so 1.35; -1.37 gives -1.35.
    auto snap = [](float v) { return std::trunc(v * 20.0f) * 0.05f; };
    if (!PointerDecalageWorldActive) return;
    const CVector t = PointerDecalageWorld;
    int count;
    CObject3D** table = ModeObjects(count);
    if (TOGGLE_SELECTION) {
        CVector mean = {0, 0, 0};
        int n = 0;
        for (int i = 0; i < count; i++)
            if (WorldObjectSelected[i] && table[i]) {
                mean = vadd(mean, table[i]->Coo);
                n++;
            }
        // An empty selection ends here, before the division by n.
        if (!n) return;
        mean = vscale(mean, 1.0f / (float)n);
        // The selection moves as a group: objects at x 0 and 2 have mean 1, so a picked x of 5
        // puts them at 4 and 6. The mean must be complete before the first object moves, hence the
        // second loop.
        for (int i = 0; i < count; i++)
            if (WorldObjectSelected[i] && table[i]) {
                CVector& c = table[i]->Coo;
                c = vmake(snap(c.x - mean.x + t.x), snap(c.y - mean.y + t.y), snap(c.z - mean.z + t.z));
                table[i]->Modified = 1;
            }
    } else if (CObject3D* o = CurrentObject()) {
        o->Coo = vmake(snap(t.x), snap(t.y), snap(t.z));
        o->Modified = 1;
    }
}

// The click actions on a pending click: light editing, bone trees, placing tools, plants, then
// the object pick and selection.
void clickActions(ZOR& z) {
    // SelectLights gets its turn first, and a new light is placed only when it took nothing and a
    // click is pending.
    if (TOGGLE_AMPOULES) {
        if (!SelectLights() && PREVIOUS_CLICK > 0) {
            axMouse = xMouse;
            ayMouse = yMouse;
            if (z.LightBulbs == 1 && (z.NbWorldObjects > 0 || z.NbAddedObjects > 0)) {
                SELECTION = 0;
                PoseLights();
            }
        }
        PREVIOUS_CLICK = 0;
        return;
    }
    const int n = z.CurrentWorldObject;
    if (!TOGGLE_ADDED && n >= 0 && n < z.NbWorldObjects && z.WorldTrees && z.WorldTrees[n]) {
        Trees();
        measureRule();
        PREVIOUS_CLICK = 0;
        return;
    }
    // The light and bone tree branches stand above this test, so they also run on frames without a
    // pending click.
    if (PREVIOUS_CLICK <= 0) return;
    axMouse = xMouse;
    ayMouse = yMouse;
    // These modes keep the click from reaching the object pick, so choosing a face does not change
    // the current object. Face selection with no placing tool on just drops the click here.
    if (z.FaceSelectionMode == 1 || TOGGLE_POZGREEN == 1 || TOGGLE_POZADDED == 1 || ADD_REP_SEGMENT || ADD_PET_ON_FACE) {
        if (!ADD_REP_SEGMENT) {
            const bool here = WhereIsItTheMouse() == 1 && z.NbWorldObjects > 0;
            if (TOGGLE_POZGREEN) {
                if (here) PoseGreenVegetals();
            } else if (TOGGLE_POZADDED && (POZADDED_SELECTMODE <= 0 || POZADDED_SELECTMODE == 4)) {
                if (here) PoseAdded();
            }
        }
        PREVIOUS_CLICK = 0;
        return;
    }
    if (TOGGLE_GREEN) {
        if (z.NbVegetals > z.CurrentWorldObject) {
            z.PreviousWorldObject = z.CurrentWorldObject;
            const int p = GetVegetalMouseCloser();
            if (p != -1) {
                z.CurrentWorldObject = p;
                ENTERMOVING = PREVIOUS_CLICK = SELECTION = 0;
                Bouton[0] = 0;
                activated = 1;
            }
        }
        SELECTION = 0;
        PREVIOUS_CLICK = 0;
        return;
    }
    // The object pick.
    if (SELECTION_QUADSELECT || TabKeys[KEY_SPACE] || MAINSEL || xMouse < 33 || SceneTagModes()) {
        PREVIOUS_CLICK = 0;
        return;
    }
    // The count is negative for a while after a face pick, and clicks in that time are dropped.
    if (MegaBoutonGaucheReleased < 0) {
        Bouton[0] = 0;
        PREVIOUS_CLICK = SELECTION = 0;
        return;
    }
    int p = GetObjectMouseCloser(TabKeys[KEY_LCONTROL] ? 0 : 1);
    if (p < 0) {
        PREVIOUS_CLICK = 0;
        return;
    }
    // Clicking the current object again keeps the previous one, so commands working on the pair
    // still find two different objects.
    if (p != z.CurrentWorldObject) z.PreviousWorldObject = z.CurrentWorldObject;
    // The keys are cleared so that one press frames the object once. An added object that refers
    // to another is measured by that other object; a radius of 2 gives a view distance of 3.2.
    if (TabKeys[KEY_W] || TabKeys[KEY_w]) {
        TabKeys[KEY_W] = TabKeys[KEY_w] = 0;
        CObject3D* o = nullptr;
        if (TOGGLE_ADDED) {
            if (p < z.NbAddedObjects) {
                o = z.AddedObjects[p];
                if (o && o->AddedReference >= 0 && o->AddedReference < z.NbAddedObjects)
                    o = z.AddedObjects[o->AddedReference];
            }
        } else if (p < z.NbWorldObjects) {
            o = z.WorldObjects[p];
        }
        if (o) z.ViewDistance = 1.6f * o->CalculateRadius();
    }
    // On release, the shaping point wins over the object only when it is nearer to the camera.
    // Setting p to -1 then skips the selection block, and SELECTSHAPE 1 stops the multi-selection
    // flip further down.
    if (aBouton[0] == 1 && Bouton[0] != 1 && SELECTSHAPE == -1 && IfShaping() &&
        vsub(PointerShaping, Camera).Norme() < vsub(Pointer, Camera).Norme()) {
        Bouton[0] = 0;
        SELECTSHAPE = 1;
        p = -1;
    }
    if (TabKeys[KEY_LCONTROL] && !TabKeys[KEY_LSHIFT]) SELECTED_TEXTURE = stripEntry(FACE_NT, SELECTED_TEXTURE);
    // This moves what is already selected to the picked point; the object p under the mouse is not
    // selected, because the Control test after it returns.
    if (TabKeys[KEY_LCONTROL] && TabKeys[KEY_LSHIFT]) {
        moveToPoint();
        PREVIOUS_CLICK = SELECTION = ENTERMOVING = 0;
        clearLeft();
        activated = 1;
        SELECTSHAPE = -1;
        FLAG_NEWOBJECT = 888;
        TooltipMessage("SLICE TO SELECTED");
        if (ANIM == 0) ClearMappingPOB();
    }
    if (TabKeys[KEY_LCONTROL]) {
        PREVIOUS_CLICK = 0;
        return;
    }
    if (p != -1) {
        // Decalage is added to the target, so Shift on the current object moves the orbit's centre
        // by PointerDecalage, while Shift on another object puts it back on that object's
        // position.
        if (TabKeys[KEY_LSHIFT]) Decalage = p == z.CurrentWorldObject ? PointerDecalage : vmake(0, 0, 0);
        measureRule();
        // A marker label under the mouse overrides the picked object. Its index counts in
        // AddedObjects, so the mode must switch along with p.
        if (ANIM == 0 && TOGGLE_INFOS_USER_FRIENDLY && z.NbAddedObjects > 0) {
            const int m = markerUnderMouse(z);
            if (m >= 0) {
                TOGGLE_ADDED = 1;
                p = m;
            }
        }
        PREVIOUS_CLICK = SELECTION = ENTERMOVING = 0;
        z.CurrentWorldObject = p;
        ADDSCRIPT("SELECTED", p);
        activated = 1;
        clearLeft();
        SELECTSHAPE = -1;
        if (ANIM == 0) {
            TAG_DRAW_TOOLTIP = 1;
            ClearMappingPOB();
        }
        if (TabKeys[KEY_RCOMMAND]) {
            SELECTED_TEXTURE = stripEntry(TEXTURE_FACE_POINTER, SELECTED_TEXTURE);
            if (SELECTED_TEXTURE >= NBRE_TEXTURES_TRENDER)
                SELECTED_TEXTURE = -1;
            else if (SELECTED_TEXTURE >= 0)
                RENDER_SELECTED_TEXTURE = CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
        }
    }
    SELECTION = 0;
    if (TOGGLE_SELECTION) {
        // Each click flips the mark, so a second click on an object takes it out of the selection.
        // The bounds test guards the array, as the current index may be -1 or stale.
        if (SELECTSHAPE <= 0) {
            const int c = z.CurrentWorldObject;
            ADDSCRIPT("WOS", c);
            if (c >= 0 && c < 8192) WorldObjectSelected[c] = (!WorldObjectSelected[c]) & 1;
        }
        TAG_DRAW_TOOLTIP = 0;
        if (CObject3D* o = CurrentObject()) o->Modified = 1;
    }
    PREVIOUS_CLICK = 0;
}

// Step 1: the overlays and bars over the view take the mouse first.
bool mouseTakenElsewhere() {
    if (PROCESS_QUICK_EDIT || SELECTION_ALPHA_QUADSELECT >= 0) return true;
    if (toggle_bank_select || VIEW_BANK_OBJECTS || VIEW_REPLICATE_ADDED || SELECT_FACES_MAPPING_COO || TEXTURES_GALLERY)
        return true;
    // The object list's strip at the right edge (about a character wide) is the list's.
    if (toggle_list && xMouse > RENDERX - 24 - Render.GetHeight() * 16 / 216) return true;
    if (drawVRICON && Bouton[0] == 1 && 0.965f * (float)RENDERX < (float)xMouse && xMouse < RENDERX &&
        (float)RENDERY - 0.035f * (float)RENDERX < (float)yMouse && yMouse < RENDERY)
        return true;
    // FilesBar is called last, so it does not run when an overlay above already has the mouse.
    return !SCENEMODULE && FilesBar() != 0;
}

}  // namespace

void PlaceOrbitCamera() { orbitCamera(Scene); }

bool onInteractions() {
    ZOR& z = Scene;
    // When something else takes the mouse, the button counters do not advance and the camera is
    // not placed by this call.
    if (mouseTakenElsewhere()) return false;
    C3DAPIBASE& R = Render;
    RENDERY = R.GetHeight();
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    // The left button's release edge and the drag suppression.
    const int left = Bouton[0];
    // actMegaBoutonGauche is 1 only on the frame where the button is first seen up. The counter
    // moves one step towards zero on each frame with the button up, so -20 takes twenty such
    // frames to expire.
    actMegaBoutonGauche = 0;
    if (left != 1) {
        if (oldMegaBoutonGauche == 1) actMegaBoutonGauche = 1;
        if (MegaBoutonGaucheReleased < 0) MegaBoutonGaucheReleased++;
        if (MegaBoutonGaucheReleased > 0) MegaBoutonGaucheReleased--;
    }
    // Double click: press, release within 17 frames, press within 17 frames of that release.
    if (left == oldleftbouton) {
        if (ACTIVELEFTBUTTON > 0) ACTIVELEFTBUTTON--;
        if (ACTIVELEFTBUTTON < 0) ACTIVELEFTBUTTON++;
    } else if (ACTIVELEFTBUTTON == 0) {
        ACTIVELEFTBUTTON = 17;
    } else if (left != 1) {
        ACTIVELEFTBUTTON = -17;
    } else if (ACTIVELEFTBUTTON < 0) {
        DOUBLECLIC = 50;
        ACTIVELEFTBUTTON = 0;
    }
    oldleftbouton = left;
    activated = 0;
    if (!MAPPEREDIT_MANIA) SELECTION_MAPPEREDIT = 0;
    if (!MAPPEREDIT_MANIA && !SPRAY_MANIA && !UNDO_MANIA) MOVING_SUBWINDOWS = 0;
    Init_WorldUp(0, -1, 0);
    if (!PREVIOUS_CLICK && !SELECTVERTEX) SELECTION = 0;
    // This leaves only the offset in Camera; SetFocus adds the target later. An animated camera is
    // left alone by both.
    if (!(ANIM && TAG_ANIM_CAMERA)) orbitCamera(z);
    if (TOGGLE_SELECTSHAPE) SelectShape();
    if (TOGGLE_SELECTPATHS) SelectPaths();

    if (SCULPT_MANIA) {
        orbitCamera(z);
        SetFocus();
        if (!TOGGLE_ONINTERAC) return false;
        buttonOrbit(1, 15);
        axMouse = xMouse;
        ayMouse = yMouse;
        activated = 1;
        return true;
    }
    if ((z.NbWorldObjects > 0 || z.NbAddedObjects > 0 || z.NbVegetals > 0) && ANIM == 0) {
        SetFocus();
        if (!TOGGLE_ONINTERAC) return false;
        BlendingandTaping(0);
        CreateFace();
        RotateFree();
        ToggleSelection();
        SelectVertex();
        if (BRUSH_MANIA) {
            buttonOrbit(1, 17);
            axMouse = xMouse;
            ayMouse = yMouse;
            activated = 1;
        } else if (MAPPEREDIT_MANIA && !MAPPEREDIT_MANIA_MOVE_WINDOW) {
            if (WhereIsItTheMouse() != 2) Mappermania();
        } else if (SPRAY_MANIA && !MOVING_SUBWINDOWS) {
            if (WhereIsItTheMouse() == 1) Spraymania();
        } else {
            if (z.FaceSelectionMode) {
                // A nonzero POS_XDEPYDEP means that a drag handler was at work, so its release is
                // not taken as a face pick. It is cleared below for the next frame.
                if (POS_XDEPYDEP == 0) {
                    if (MegaBoutonGaucheReleased == 0 && actMegaBoutonGauche == 1) {
                        SelectFaces2();
                        MegaBoutonGaucheReleased = -20;
                    }
                    SelectFaces();
                }
                POS_XDEPYDEP = 0;
            }
            Edition();
            if (SELECTION == 1 && !ENTERMOVING && !ANIM && !SELECTVERTEX) clickActions(z);
        }
    } else if (ANIM) {
        if (!TAG_ANIM_CAMERA) {
            SetFocus();
            if (!MOVING_SUBWINDOWS) buttonOrbit(1, 18);
            axMouse = xMouse;
            ayMouse = yMouse;
        }
    } else {
        SetFocus();
        if (aBouton[0] == 1 && Bouton[0] != 1 && SELECTSHAPE == -1 && IfShaping()) {
            Bouton[0] = 0;
            SELECTSHAPE = 1;
        }
        Target = Decalage;
        Camera = vadd(Camera, Target);
        // With an empty scene there is no object to pick, and button 0 orbits where the other
        // branches use button 1.
        if (!MOVING_SUBWINDOWS) buttonOrbit(0, 19);
        axMouse = xMouse;
        ayMouse = yMouse;
    }
    DoubleSelection();
    // Taken from Bouton[0] and not from left: if a handler cleared the button, the next frame sees
    // no release edge.
    oldMegaBoutonGauche = Bouton[0];
    return activated != 0;
}

namespace {

// The zoom speed by the current object: 0.5 r near it (closer than 5 r), 5 r far from it, 4
// without one. followReference: an added object measures the object it refers to.
// The wheel's speed scale: three times the view distance (camera to target), so that a notch's
// glide changes the distance by about a tenth of itself at 60 frames a second, near or far (the
// steps of the object's radius took 75 notches to frame a 1-unit model from the start's view).
float zoomSpeed(const ZOR& z) { return 3.0f * z.ViewDistance; }

// The target on the current object (or plant) plus Decalage, as SetFocus places it.
void aimTarget(ZOR& z) {
    // A reference, so an index out of range is corrected in the scene itself. In the added branch
    // an index equal to the count is accepted and aims at the origin.
    int& n = z.CurrentWorldObject;
    if (TOGGLE_GREEN) {
        if (n >= 0 && n < z.NbVegetals && z.Vegetals && z.Vegetals[n][0] && VEGETAL_POSITION)
            Target = *VEGETAL_POSITION(z.Vegetals[n][0]);
    } else if (!TOGGLE_ADDED && z.NbWorldObjects > 0) {
        if (n < 0 || n >= z.NbWorldObjects) n = 0;
        if (z.WorldObjects[n]) Target = z.WorldObjects[n]->Coo;
    } else if (z.NbAddedObjects > 0) {
        if (n < 0 || n > z.NbAddedObjects) {
            n = 0;
            Target = z.NbWorldObjects > 0 && z.WorldObjects[0] ? z.WorldObjects[0]->Coo : vmake(0, 0, 0);
        } else if (n == z.NbAddedObjects) {
            Target = vmake(0, 0, 0);
        } else if (z.AddedObjects[n]) {
            Target = z.AddedObjects[n]->Coo;
        }
    }
    Target = vadd(Target, Decalage);
}

// Camera must hold the bare orbit offset here; a second call without placing the orbit again would
// add the target twice.
void placeTarget(ZOR& z) {
    aimTarget(z);
    Camera = vadd(Camera, Target);
}

}  // namespace

bool FitSceneAfterImport = false;

void PlaceTarget() { aimTarget(Scene); }

float SceneFitDistance() {
    ZOR& z = Scene;
    if (z.NbWorldObjects <= 0 && z.NbAddedObjects <= 0) return -1;
    // The corners start inverted, so the first object replaces both.
    CVector mn = vmake(10000000, 10000000, 10000000), mx = vmake(-10000000, -10000000, -10000000);
    auto take = [&](CObject3D* o) {
        if (!o) return;
        const float r = o->CalculateRadius();
        // The fit also refreshes the radius stored on each object.
        o->Radius = r;
        for (int axis = 0; axis < 3; axis++)
            for (float s : {r, -r}) {
                // Six points per sphere, one each way along each axis, are enough for its box. The
                // indexing below relies on x, y and z lying side by side in CVector.
                CVector p = o->Coo;
                (&p.x)[axis] += s;
                mn = vmake(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
                mx = vmake(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
            }
    };
    for (int i = 0; i < z.NbWorldObjects; i++) take(z.WorldObjects[i]);
    for (int i = 0; i < z.NbAddedObjects; i++) take(z.AddedObjects[i]);
    // Target must be up to date before this. One object of radius 2 centred on it has corners at 2
    // and -2 on each axis, so the distance is about 3.46.
    const float a = vsub(mx, Target).Norme(), b = vsub(mn, Target).Norme();
    return a < b ? a : b;
}

void FitSceneView() {
    const float d = SceneFitDistance();
    if (d >= 0) Scene.ViewDistance = d;
}

void FrameSceneIfOutOfView() {
    PlaceTarget();
    const float d = SceneFitDistance(), D = Scene.ViewDistance;
    // For d 10, views from 5 to 40 are kept, and 45 or 4 become 10. Written as a negated test, it
    // also replaces a distance that is not a number.
    if (d > 0 && !(D <= 4 * d && D >= 0.5f * d)) Scene.ViewDistance = d;
}

void SetFocus() {
    ZOR& z = Scene;
    const float k = 0.85f, dt = LEVELEDIT_TIME_DT;
    if (dt > 0.5f) velZoom *= std::pow(k, dt);
    if (WhereIsItTheMouse() == 1 && !TEXTURES_GALLERY && !edscript) {
        const float s = zoomSpeed(z);
        if (toggle_bank_select) return;  // the bank browser has the wheel
        // New wheel movement joins the speed left from earlier frames. At distance 10 with dt 1,
        // one wheel unit from rest gives 0.3, and 0.255 is carried on.
        const float v = (float)WHEEL * dt * (s * 0.01f) + velZoom;
        // At most a tenth of the distance a frame, as the steps scale with it.
        const float most = 0.1f * z.ViewDistance;
        // A negative distance would swap the bounds that std::clamp needs in order; the 0.5 floor
        // in orbitCamera prevents that when it runs first.
        z.ViewDistance += std::clamp(v, -most, most) * dt;
        velZoom = v * std::pow(k, dt);
        // Cleared so that a notch counts once; with the mouse elsewhere WHEEL is left untouched.
        WHEEL = 0;
    }
    if (ANIM && TAG_ANIM_CAMERA) return;
    placeTarget(z);
}

void SetFocusAS() {
    // Only the scene differs: velZoom, WHEEL, Target, Decalage and Camera are the same globals
    // SetFocus uses, so a glide begun in one carries on in the other.
    ZOR& z = ActualScene ? *ActualScene : Scene;
    const float k = 0.85f, dt = LEVELEDIT_TIME_DT;
    if (WhereIsItTheMouse() == 1 && !edscript) {
        const float s = zoomSpeed(z);
        if (toggle_bank_select) return;
        const float v = (float)WHEEL * dt * (s * 0.01f) + velZoom;
        z.ViewDistance += v;
        velZoom = v * std::pow(k, dt);
        WHEEL = 0;
    }
    if (ANIM && TAG_ANIM_CAMERA) return;
    placeTarget(z);
}
