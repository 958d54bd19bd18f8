/*
 * Turns a held T, S or R key and a left drag on three axis handles into a move, scale or turn of
 * the current object, its tagged vertices, the selection or one bone. ProcessQuickEdit draws and
 * hit-tests the handles, stores the chosen axis in ACTIVATE_TRANSFORM and on later calls sends the
 * mouse motion since the previous call to one of the three increment functions. BonesTreeQuickEdit
 * does the same for the selected pivot with its own axis and anchor. The drag state lives in
 * globals, so both functions must run repeatedly while a drag lasts.
 */
#include "editor/quickedit.h"

#include "animation/bones/inversecinematic.h"
#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/selectiontransforms.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/current.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "modelling/transforms.h"
#include "modelling/vertexmoves.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"
#include "textures/enhancedrefresh.h"

#include <algorithm>
#include <cmath>

float SizePrimitive3D = 1.0f, SDD = 0.0f;
// Which mouse direction drives the drag: 1 reads the vertical motion, 0 the horizontal one, and
// another value gives no motion. The sign applies to horizontal motion in move and scale only.
int CircleOrientation = -1, CircleOrientationSign = 1;
int axMouseQE = 0, ayMouseQE = 0;
// The object the snapshot below belongs to. It goes back to null when no mode key is held, so the
// next snapped drag measures afresh.
CObject3D* activated_quickedit = nullptr;
CVector quickmini = {0, 0, 0}, quickmaxi = {0, 0, 0}, quickbound = {0, 0, 0};
// The placement before snapping. Increments accumulate here and the object shows the snapped
// value, otherwise steps smaller than a jump would be lost each time.
CVector quickSavedPosition = {0, 0, 0}, quickSavedRotation = {0, 0, 0};
int quickedit_bounding_ground = 0;
// Counts down once per call in move mode; a new duplicate is possible only at 0.
int quickedit_delay = 0;
CVector NORMALEXTRUDE = {0, -1, 0};
// The axis of the bone drag (0 none, 1 to 3) and its mouse anchor, -1 when there is none. An
// anchor of 0 or more makes ProcessQuickEdit stand aside.
int ACTIVATE_TRANSFORM_BONES = 0, BONES_TREE_QDX = -1, BONES_TREE_QDY = -1;

namespace {

constexpr int KEY_SPACE = 32, KEY_LSHIFT = 329, KEY_LOPTION = 335, KEY_LCOMMAND = 338;
constexpr int MAX_OBJECTS = 8192;

enum Mode { NONE, MOVE, SCALE, ROTATE };

// Expects a lower-case ASCII letter: 32 less is its capital, so 't' (116) also tests 'T' (84).
bool held(int lower) { return TabKeys[lower] || TabKeys[lower - 32]; }

// The conditions under which neither quick edit acts (the modes that own the mouse and keys).
bool blocked() {
    // The negative index must be refused here, because BonesTreeQuickEdit indexes the world arrays
    // after testing only the upper bound.
    const ZOR& z = Scene;
    return z.CurrentWorldObject < 0 || z.FaceCreationMode || z.FaceSelectionMode || SCULPT_MANIA ||
           GEOMETRY_BLENDING || GEOMETRY_TAPING || SCENEMODULE || TOGGLE_SELECTSHAPE || TOGGLE_SELECTPATHS ||
           SPRAY_MANIA || BRUSH_MANIA || MAPPEREDIT_MANIA || edscript || TABCOMMAND || TabKeys[KEY_LCOMMAND];
}

const CVector AXES[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const float COLOURS[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The handle protocol of one frame over three axes (world directions `drawn`): hit tests and
// drawing with no handle active, the active one bright and the others faint otherwise.
struct Handles {
    bool circles;
    CVector centre;
    CVector drawn[3];
    // A dim of 1 is the bright look; larger values are fainter.
    void draw(int k, float width, float dim) const {
        const float* c = COLOURS[k];
        if (circles) DrawCircle3D(centre, drawn[k], c[0], c[1], c[2], width, dim);
        else DrawSegment3D(centre, drawn[k], c[0], c[1], c[2], width, dim);
    }
    // The axis hit (1 to 3), 0 none: of the handles whose tolerance holds the mouse, the one
    // nearest to it (their tolerances overlap by tens of pixels near the centre, and a drag turns
    // or moves along the chosen axis alone), drawn bright; its orientation drives the drag.
    int test() const {
        int hit = 0;
        GizmoHit best;
        for (int k = 0; k < 3; k++) {
            const GizmoHit g = circles ? HitCircle3D(centre, drawn[k]) : HitSegment3D(centre, drawn[k]);
            // The strict comparison keeps the lower axis when two handles are equally near.
            if (g.hit && g.distance < best.distance) best = g, hit = k + 1;
        }
        for (int k = 0; k < 3; k++) draw(k, 1, k + 1 == hit ? 1.0f : 1.6f);
        // Stored only on a hit. No hit test runs during a drag, so the values found at the press
        // stay in force until the release.
        if (hit) {
            CircleOrientation = best.orientation;
            if (!circles) CircleOrientationSign = best.sign;
        }
        return hit;
    }
    // Axis 4, the uniform scale, lights all three handles; -1 matches none and leaves them all
    // faint.
    void active(int axis, float faintWidth, float faintDim) const {
        for (int k = 0; k < 3; k++)
            if (axis == 4 || k + 1 == axis) draw(k, 1, 1);
            else draw(k, faintWidth, faintDim);
    }
};

int truncToward0(float x) { return (int)std::trunc(x); }

CObject3D** objects(int& count) { return ModeObjects(count); }

// The size factor of move and scale: the largest trunc(r x 0.02) over the selection, at least 1.
float sizeFactor(CObject3D* current) {
    // A radius of 220 gives trunc(4.4) = 4, one of 40 gives trunc(0.8) = 0 and so 1. Large objects
    // thus move in proportion, and small ones never stop responding.
    int f = 1;
    if (TOGGLE_SELECTION) {
        int count;
        CObject3D** table = objects(count);
        for (int i = 0; i < count && i < MAX_OBJECTS; i++)
            if (WorldObjectSelected[i] && table[i]) f = std::max(f, truncToward0(table[i]->CalculateRadius() * 0.02f));
    } else if (current) {
        current->Radius = current->CalculateRadius();
        f = std::max(1, truncToward0(current->Radius * 0.02f));
    }
    return (float)f;
}

// The snapping snapshot of o: its box (with the ground band's x and z extents), extent and placement.
void snapshot(CObject3D* o, bool ground) {
    activated_quickedit = o;
    Box(o, quickmini, quickmaxi);
    if (ground) {
        // The band is the 15 % of the box with the largest y: for y from 0 to 100 only vertices
        // above 85 count.
        const float t = 0.15f * quickmini.y + 0.85f * quickmaxi.y;
        CVector lo = {1e30f, quickmini.y, 1e30f}, hi = {-1e30f, quickmaxi.y, -1e30f};
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            if (!(p.y > t)) continue;
            lo.x = std::min(lo.x, p.x);
            lo.z = std::min(lo.z, p.z);
            hi.x = std::max(hi.x, p.x);
            hi.z = std::max(hi.z, p.z);
        }
        // Fails when no vertex lies in the band, as with a flat object; the whole box is then kept
        // instead of the inverted start values.
        if (lo.x <= hi.x) {
            quickmini = lo;
            quickmaxi = hi;
        }
    }
    quickbound = vsub(quickmaxi, quickmini);
    quickSavedPosition = o->Coo;
    quickSavedRotation = o->Rot;
}

float& component(CVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// Each selected object in turn made current for op; the current index put back.
template <class F> void eachSelected(F op) {
    ZOR& z = Scene;
    // The operations passed in ignore their argument or work through the current index, so it has
    // to be switched for each object and restored for the callers that follow.
    const int kept = z.CurrentWorldObject;
    int count;
    CObject3D** table = objects(count);
    for (int i = 0; i < count && i < MAX_OBJECTS; i++)
        if (WorldObjectSelected[i] && table[i]) {
            z.CurrentWorldObject = i;
            op(table[i]);
        }
    z.CurrentWorldObject = kept;
}

void duplicate(CObject3D* o) {
    ZOR& z = Scene;
    TA_last = 0;
    KeyUp = 0;
    // Clearing the key and starting the delay come before the capacity test, so a refused copy
    // also waits 20 move calls before the next attempt.
    TabKeys[KEY_SPACE] = 0;
    quickedit_delay = 20;
    int& count = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    CObject3D** table = TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
    if (count >= MAX_OBJECTS) return;  // a full array takes no copy
    CObject3D* copy = o->Duplicate2();
    if (!copy) return;
    // The copy starts without face tags, and face flags of 3 or more drop to 0.
    for (int f = 0; f < copy->nFaces; f++) {
        CFace& face = copy->Faces[f];
        face.tag = face.tag2 = 0;
        if (face.Flag >= 3) face.Flag = 0;
    }
    table[count] = copy;
    // The copy becomes the current object, so the caller must fetch the current object again; the
    // drag then moves the copy and leaves the original in place.
    z.PreviousWorldObject = z.CurrentWorldObject;
    z.CurrentWorldObject = count;
    count++;
}

void moveIncrement(CObject3D* o, int axis, float d, float f) {
    ZOR& z = Scene;
    CVector axes[3] = {AXES[0], AXES[1], AXES[2]};
    const bool option = TabKeys[KEY_LOPTION] != 0;
    // With Option held the vertices move in a frame built on NORMALEXTRUDE, which takes the place
    // of the y axis.
    if (option && z.VertexSelection) {
        CVector x, y = NORMALEXTRUDE, w;
        x.Base(NORMALEXTRUDE, 0);
        w.Base(NORMALEXTRUDE, 1);
        axes[0] = vdirection(x);
        axes[1] = vdirection(y);
        axes[2] = vdirection(w);
    }
    const CVector v = vscale(axes[axis], -(d * f));
    if (z.VertexSelection) {
        if (!o) return;
        if (option) {
            MoveVerticesN(o, v);
        } else {
            // The displacement is along world axes. The inverse of the object's rotation brings it
            // into the object's own frame, so the vertices of a turned object still follow the
            // handle.
            CMatrix R, Ri;
            R.Id();
            R.RotationDegre(o->Rot);
            Ri.Inverse4x4(R);
            MoveVertices(o, vmulDir(v, Ri));
        }
    } else if (TOGGLE_SELECTION) {
        eachSelected([&](CObject3D*) { MoveSelectedWO(v.x, v.y, v.z); });
    } else if (o && TabKeys[KEY_LSHIFT]) {
        // Goes back to the unsnapped position, moves it, saves it and only then snaps. With a step
        // of 1, a saved 2.9 moved by 0.3 is saved as 3.2 and shown as 3; starting from the shown 3
        // each time, moves of 0.3 would never reach 4.
        o->Coo = quickSavedPosition;
        MoveSelectedWO(v.x, v.y, v.z);
        quickSavedPosition = o->Coo;
        // Jumps of an eighth of the extent along the axis, aligned on multiples of it; no extent:
        // left where the mouse put it.
        const float step = 0.125f * component(quickbound, axis);
        if (step > 0) {
            float& c = component(o->Coo, axis);
            c = std::trunc(c / step) * step;
        }
    } else {
        MoveSelectedWO(v.x, v.y, v.z);
    }
}

// The amount a counts twentieths of a degree. The caller gives 5 per pixel of mouse motion, so one
// pixel is a quarter of a degree.
void rotateIncrement(CObject3D* o, int axis, int a) {
    ZOR& z = Scene;
    const CVector A = AXES[axis];
    if (z.VertexSelection) {
        if (!o) return;
        o->Modified = 1;
        CVector c = {0, 0, 0};
        int n = 0;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag2) c = vadd(c, o->Vertices[v].Stok), n++;
        // Without a tagged vertex there is no centre, and the mean would divide by zero.
        if (!n) return;
        c = vscale(c, 1.0f / (float)n);
        // 0.00087266 radians is 0.05 degrees; Space makes the turn ten times faster.
        const float angle = (float)a * (TabKeys[KEY_SPACE] ? 0.0087266f : 0.00087266f);
        CMatrix T, R, B;
        T.Id();
        T.Translation(vscale(c, -1));
        R.Id();
        R.RotationAngleVecteur(A, angle);
        B.Id();
        B.Translation(c);
        // Takes the centroid to the origin, turns, and takes it back, so the tagged vertices turn
        // about their own middle. The axis is in the object's frame, which matches the handles
        // drawn with the object's rotation.
        const CMatrix M = T * R * B;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag2) o->Vertices[v].Stok = vmulPoint(o->Vertices[v].Stok, M);
        return;
    }
    const float e = (float)a * 0.05f;
    const CVector r = vscale(A, -e);
    if (TOGGLE_SELECTION) {
        // Option turns the objects one by one through the current index; otherwise a single call
        // handles the selection.
        if (TabKeys[KEY_LOPTION]) eachSelected([&](CObject3D*) { RotSelectedWO(r.x, r.y, r.z); });
        else RotSelectedWOs2(r.x, r.y, r.z);
    } else if (o && TabKeys[KEY_LSHIFT]) {
        if (activated_quickedit != o) {
            activated_quickedit = o;
            Box(o, quickmini, quickmaxi);
            quickbound = vsub(quickmaxi, quickmini);
            quickSavedPosition = o->Coo;
            quickSavedRotation = o->Rot;
        }
        // Same scheme as the snapped move: the turn is applied to the unsnapped rotation, saved,
        // and then rounded for display.
        o->Rot = quickSavedRotation;
        RotSelectedWO(r.x, r.y, r.z);
        quickSavedRotation = o->Rot;
        for (int k = 0; k < 3; k++) {
            float& g = component(o->Rot, k);
            // Multiples of 15 degrees, cut toward zero: 44 gives 30. The factor is slightly above
            // 1/15, so an exact 45 gives 3.000002 and stays 45 instead of falling to 30. All three
            // angles are aligned, not just that of the dragged axis.
            g = std::trunc(g * 0.0666667f) * 15.0f;
        }
    } else if (o) {
        RotSelectedWO(r.x, r.y, r.z);
        // Keeps the saved rotation current, so pressing Shift in mid-drag continues from the angle
        // on screen.
        quickSavedRotation = o->Rot;
    }
}

void scaleIncrement(CObject3D* o, int state, float s) {
    ZOR& z = Scene;
    // State 4, the uniform scale, gives 3 here, which is outside AXES. Each branch must therefore
    // return or test the state before it uses the axis.
    const int axis = state - 1;
    if (z.VertexSelection) {
        if (o && state >= 1 && state <= 3) script_ScaleVertices(o, AXES[axis], s);
        return;
    }
    if (TOGGLE_SELECTION) {
        if (!TOGGLE_ADDED && processing_world_illumination) return;
        CVector c = {0, 0, 0}, m = {0, 0, 0};
        int n = 0;
        int count;
        CObject3D** table = objects(count);
        for (int i = 0; i < count && i < MAX_OBJECTS; i++) {
            CObject3D* x = WorldObjectSelected[i] ? table[i] : nullptr;
            if (!x) continue;
            c = vadd(c, x->Coo);
            n++;
            for (int v = 0; v < x->nVertices; v++) {
                const CVector& p = x->Vertices[v].Stok;
                // The largest absolute coordinate per axis over all selected objects, in their own
                // frames; every object is scaled with the same extents and the same centre.
                m = vmake(std::max(m.x, std::fabs(p.x)), std::max(m.y, std::fabs(p.y)), std::max(m.z, std::fabs(p.z)));
            }
        }
        if (!n || state < 1 || state > 3) return;
        // The centre is the plain mean of the object positions, whatever their sizes.
        c = vscale(c, 1.0f / (float)n);
        const CVector w = vscale(AXES[axis], s);
        eachSelected([&](CObject3D*) { ScaleSelectedWOmultiXYZ(w.x, w.y, w.z, m.x, m.y, m.z, c); });
        UpdateAddedSuperRendu();
        return;
    }
    if (TOGGLE_AMPOULES || !o) return;
    const int i = z.CurrentWorldObject;
    const bool tree = !TOGGLE_ADDED && i < z.NbWorldObjects && z.WorldTrees[i];
    if (state == 4) {
        if (tree) return;
        // An s of -0.5 gives a factor of 0.875. The sub-object takes the same matrix, to keep its
        // proportion to its parent.
        const float k = 1 + 0.25f * s;
        CMatrix M, R;
        M.Id();
        M.Scaling(k, k, k);
        R.Id();
        o->Apply(M, R);
        if (o->SubObject) o->SubObject->Apply(M, R);
        o->Modified = 1;
        UpdateAddedSuperRendu();
        return;
    }
    const CVector w = vscale(AXES[axis], s);
    const bool shift = TabKeys[KEY_LSHIFT] != 0;
    if (TOGGLE_ADDED) {
        if (o->VirtualObject >= 0) {
            // A virtual object keeps its scale in the SCALE attribute, which grows or shrinks by a
            // ratio whichever axis is dragged: an s of -0.5 multiplies it by 0.9975.
            const float scale = GetFieldf(o, "SCALE") * (1 + 0.005f * s);
            SetFieldf(o, "SCALE", scale);
            ScaleVirtualObject(&z, i, scale);
            return;
        }
        if (o->AddedReference >= 0) return;
        if (shift) ScaleSelectedWOJacobi(w.x, w.y, w.z);
        else ScaleSelectedWO(w.x, w.y, w.z);
    } else {
        if (processing_world_illumination) return;
        // Objects with a tree, nodes or such a status take the plain scale even with Shift held.
        const bool bones = tree || (i < z.NbWorldObjects && z.NbNodes && z.NbNodes[i] > 0) || o->Status >= 666;
        if (shift && !bones) ScaleSelectedWOJacobi(w.x, w.y, w.z);
        else ScaleSelectedWO(w.x, w.y, w.z);
    }
    UpdateAddedSuperRendu();
}

}  // namespace

void ProcessQuickEdit() {
    // A bone drag owns the mouse. Returning before the reset below also leaves the
    // PROCESS_QUICK_EDIT it has set.
    if (BONES_TREE_QDX >= 0 || BONES_TREE_QDY >= 0) return;
    PROCESS_QUICK_EDIT = 0;
    if (blocked()) return;
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    SDD = (float)R.GetWidth() * 16.0f / 1920.0f;
    // With several keys held, T wins over S and S over R.
    const Mode mode = held('t') ? MOVE : held('s') ? SCALE : held('r') ? ROTATE : NONE;
    CObject3D* o = CurrentObject();
    if (mode == NONE) {
        activated_quickedit = nullptr;
    } else {
        PROCESS_QUICK_EDIT = 1;
        const bool vertexMode = z.VertexSelection != 0;
        Handles h;
        h.circles = mode == ROTATE;
        h.centre = Target;
        // In vertex mode the handles sit at the mean of the tagged vertices; with none tagged they
        // stay on Target.
        if (vertexMode && !TOGGLE_SELECTION && o) {
            CVector c = {0, 0, 0};
            int n = 0;
            for (int v = 0; v < o->nVertices; v++)
                if (o->Vertices[v].tag2) c = vadd(c, o->Vertices[v].Calc), n++;
            if (n) h.centre = vscale(c, 1.0f / (float)n);
        }
        SizePrimitive3D = vertexMode ? 0.6f : 1.0f;
        CMatrix frame;
        frame.Id();
        // Move handles keep to the world axes, while those of scale and rotate turn with a single
        // object.
        if (mode != MOVE && !TOGGLE_SELECTION && o) frame.RotationDegre(o->Rot);
        const float sign = mode == ROTATE ? -1.0f : 1.0f;
        for (int k = 0; k < 3; k++) h.drawn[k] = vmulDir(vscale(AXES[k], sign), frame);
        if (mode == MOVE && quickedit_delay > 0) quickedit_delay--;
        const bool shift = TabKeys[KEY_LSHIFT] != 0, space = TabKeys[KEY_SPACE] != 0;
        // Extra handles with the left Shift key.
        if (shift && mode == MOVE) {
            const float extra[3][3] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
            for (int k = 0; k < 3; k++) DrawSegment3D(h.centre, h.drawn[k], extra[k][0], extra[k][1], extra[k][2], 2, 1);
            if (space && quickedit_delay == 0 && o) {
                duplicate(o);
                o = CurrentObject();
            }
        } else if (shift && mode == ROTATE) {
            for (int k = 0; k < 3; k++) h.draw(k, 2, 1);
        }
        const int undo = mode == MOVE ? UNDO_QUICK_MOVE : mode == ROTATE ? UNDO_QUICK_ROTATE : UNDO_QUICK_SCALE;
        const bool left = Bouton[0] == 1;
        bool applied = false;
        if (ACTIVATE_TRANSFORM == 0) {
            // Uniform scale needs no handle: with Space held, a press anywhere starts it, and
            // vertical motion is fixed as its drive.
            if (mode == SCALE && space && !vertexMode && !TOGGLE_SELECTION) {
                for (int k = 0; k < 3; k++) h.draw(k, 1, 1);
                CircleOrientation = CircleOrientationSign = 1;
                if (left) {
                    ACTIVATE_TRANSFORM = 4;
                    backup_undo(undo, 0);
                }
            } else {
                const int hit = h.test();
                // The undo state is saved once at the press, before the first change, so the whole
                // drag is undone together. The first increment comes on a later call, through the
                // other branch.
                if (hit && left) {
                    ACTIVATE_TRANSFORM = hit;
                    backup_undo(undo, 0);
                }
            }
        } else {
            h.active(ACTIVATE_TRANSFORM, 0.5f, 2);
            if (!left) {
                if (mode == SCALE) {
                    // After a uniform scale, -1 holds off the hit test for another call; that call
                    // finds the button up and sets 0.
                    ACTIVATE_TRANSFORM = ACTIVATE_TRANSFORM == 4 ? -1 : 0;
                } else {
                    ACTIVATE_TRANSFORM = 0;
                    FLAG_NEWOBJECT = 888;
                }
            } else if (ACTIVATE_TRANSFORM >= 1 && ACTIVATE_TRANSFORM <= 4) {
                applied = true;
                const int state = ACTIVATE_TRANSFORM;
                if (mode == ROTATE) {
                    const float m = CircleOrientation == 1 ? (float)(yMouse - ayMouseQE)
                                    : CircleOrientation == 0 ? (float)(xMouse - axMouseQE) : 0.0f;
                    if (state <= 3) rotateIncrement(o, state - 1, -truncToward0(m * 0.25f * 20));
                } else {
                    const float m = CircleOrientation == 1 ? (float)(ayMouseQE - yMouse)
                                    : CircleOrientation == 0 ? (float)((xMouse - axMouseQE) * CircleOrientationSign)
                                                             : 0.0f;
                    // Ten pixels give trunc(6.25) = 6 units, a move of 0.3 times the size factor;
                    // a single pixel gives 0, and the remainder is not carried over.
                    const int k = truncToward0(m * 0.03125f * 20);
                    if (mode == MOVE) {
                        const float f = sizeFactor(o);
                        // Must come before moveIncrement, which starts from the saved position and
                        // takes its step from the saved extent.
                        if (!TOGGLE_SELECTION && o && shift && activated_quickedit != o)
                            snapshot(o, quickedit_bounding_ground == 1);
                        if (state <= 3) moveIncrement(o, state - 1, (float)k * 0.05f, f);
                    } else {
                        scaleIncrement(o, state, -(float)k * 0.05f * sizeFactor(o));
                    }
                }
                // A virtual object's instance in its loaded secondary scene follows.
                if (mode != SCALE && !TOGGLE_SELECTION && TOGGLE_ADDED && o && o->VirtualObject >= 0)
                    UpdateVirtualObjects(&z, z.CurrentWorldObject);
            }
        }
        if (mode == MOVE && !applied) TA_last = 0;
    }
    // Updated while hovering too, so a drag starts from the mouse position at the press and not
    // from an older one.
    axMouseQE = xMouse;
    ayMouseQE = yMouse;
}

void BonesTreeQuickEdit() {
    if (blocked()) return;
    ZOR& z = Scene;
    const int n = z.CurrentWorldObject;
    if (n >= z.NbWorldObjects) return;
    const struct {
        Mode mode;
        char key;
    } blocks[] = {{MOVE, 't'}, {ROTATE, 'r'}, {SCALE, 's'}};
    for (const auto& b : blocks) {
        if (!held(b.key)) continue;
        CObject3D* o = z.WorldObjects[n];
        CTree* T = o ? z.WorldTrees[n] : nullptr;
        if (!T || !T->Root || !T->Palette) continue;
        CMatrix W;
        W.Id();
        W.RotationDegre(o->Rot);
        W.Translation(o->Coo);
        // The tree is posed under the object's current placement before its palette is read for
        // the handle centre.
        T->CalcMatrix(W, T->Root);
        CNode* node = nullptr;
        T->GetNodeById(T->Root, &node, SELECTED_PIVOT);
        // SELECTED_PIVOT indexes the palette below, so it has to be in range as well as have a
        // node.
        if (!node || SELECTED_PIVOT < 0 || SELECTED_PIVOT >= T->NbNodes()) continue;
        Handles h;
        h.circles = b.mode == ROTATE;
        h.centre = vmulPoint(node->Pivot, T->Palette[SELECTED_PIVOT]);
        for (int k = 0; k < 3; k++) h.drawn[k] = AXES[k];
        Render.LoadWorldMatrixId();
        SizePrimitive3D = 0.4f;
        const bool left = Bouton[0] == 1;
        if (ACTIVATE_TRANSFORM_BONES == 0) {
            const int hit = h.test();
            if (hit && left) {
                ACTIVATE_TRANSFORM_BONES = hit;
                BONES_TREE_QDX = BONES_TREE_QDY = -1;
            }
        } else {
            h.active(ACTIVATE_TRANSFORM_BONES, 1, 2);
        }
        SizePrimitive3D = 1.0f;
        if (!ACTIVATE_TRANSFORM_BONES) continue;
        if (!left) {
            ACTIVATE_TRANSFORM_BONES = 0;
            BONES_TREE_QDX = BONES_TREE_QDY = -1;
            continue;
        }
        PROCESS_QUICK_EDIT = 1;
        // The anchor is taken in the same call as the press, so the first difference is zero and
        // nothing jumps.
        if (BONES_TREE_QDX < 0) {
            BONES_TREE_QDX = xMouse;
            BONES_TREE_QDY = yMouse;
        }
        const float H = (float)Render.GetHeight();
        // The whole window height is worth 180 units for a turn and 250 otherwise, so the feel
        // does not depend on the resolution. A height of 0 is replaced by 1.
        const float k = (b.mode == ROTATE ? 180.0f : 250.0f) / (H > 0 ? H : 1.0f);
        const int dx = truncToward0((float)(xMouse - BONES_TREE_QDX) * k);
        const int dy = truncToward0((float)(yMouse - BONES_TREE_QDY) * k);
        const int m = std::abs(dx) > std::abs(dy) ? dx : dy;
        // The anchor stays put until a whole unit is reached, so slow motion adds up: at a height
        // of 1000, three pixels give 0.75 and wait, and the fourth gives 1.
        if (m == 0) continue;
        BONES_TREE_QDX = xMouse;
        BONES_TREE_QDY = yMouse;
        const bool space = TabKeys[KEY_SPACE] == 1;
        const int axis = ACTIVATE_TRANSFORM_BONES - 1;
        if (b.mode == MOVE) {
            CVector d = {0, 0, 0};
            // 0.0125 per unit, or 0.1 with Space held. The displacement goes to the solver for the
            // tree, while turn and scale are added directly to the node.
            component(d, axis) = (float)m * 0.05f / (space ? 0.5f : 4.0f);
            DoInverseCinematic(T, SELECTED_PIVOT, d.x, d.y, d.z);
        } else if (b.mode == ROTATE) {
            component(node->Euler, axis) += 2.0f * (float)m / (space ? 0.5f : 1.0f);
        } else {
            component(node->Scale, axis) += (float)m * 0.05f / (space ? 0.5f : 4.0f);
        }
    }
}
