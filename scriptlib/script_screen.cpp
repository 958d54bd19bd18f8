/*
 * Answers script queries by reading the render device, the running scene and its objects, and
 * writes vector or matrix results into the script's own variables. Two pairs of calls share state:
 * script_intersection_segment fills Inter2D_Point for the two coordinate getters, and
 * script_set_execute_zor stores the function that script_execute_zor runs. The setter must
 * therefore run first in both pairs.
 */
#include "scriptlib/script_screen.h"

#include "platform/shell/window.h"
#include "render/vertexbuffer.h"
#include "scene/attributetext.h"
#include "scriptlib/script_callbacks.h"
#include "scriptlib/script_renderpass.h"
#include "scriptlib/script_shaders.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cmath>

Inter2D Inter2D_Point = {0, 0};

namespace {

int sc_whole(Variable* a, int i) { return ScriptWhole(a[i]); }
float sc_num(Variable* a, int i) { return ScriptNumber(a[i]); }
const char* sc_text(Variable* a, int i) { return a[i].type == VAR_STRING && a[i].text ? a[i].text : ""; }

// (x, y) over its length by the reciprocal square root estimate refined by one Newton step; a
// zero length gives (0, 0).
void unit(float* x, float* y) {
    const float q = *x * *x + *y * *y;
    // Written as a negated test so that a NaN length also gives (0, 0).
    if (!(q > 0.0f)) {
        *x = *y = 0.0f;
        return;
    }
    float r = 1.0f / std::sqrt(q);
    // For (3, 4), q is 25 and r is 0.2; the step multiplies r by 1.5 - 0.5 * 25 * 0.04 = 1, and
    // the result is (0.6, 0.8).
    r = r * (1.5f - 0.5f * q * r * r);
    *x *= r;
    *y *= r;
}

// The largest y of the local positions (the lowest point, up being -y); -10000 without vertices.
float lowest(const CObject3D* o) {
    float y = -10000.0f;
    for (int i = 0; i < o->nVertices; i++) y = i == 0 ? o->Vertices[i].Stok.y : std::max(y, o->Vertices[i].Stok.y);
    return y;
}

}  // namespace

int IntersectionSegment(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, Inter2D* p) {
    float ux = ax1 - ax2, uy = ay1 - ay2;
    unit(&ux, &uy);
    // Signed distance of a point from the line through A1 and A2, u being a unit vector; the two
    // sides have opposite signs.
    auto sA = [&](float qx, float qy) { return ux * (qy - ay1) - uy * (qx - ax1); };
    // t is how far along B1-B2 the line of A is met. With A from (0, 0) to (10, 0) and B from (4,
    // -2) to (4, 6), the distances are 2 and -6, so t is 2 / 8 = 0.25. Below, s becomes -4 / -10 =
    // 0.4, which puts the crossing at (4, 0).
    const float t = sA(bx1, by1) / (sA(bx1, by1) - sA(bx2, by2));
    // Parallel lines divide by zero, and the infinity or NaN fails this test. The bounds are
    // inclusive, so touching ends count as a crossing.
    if (!(t >= 0.0f && t <= 1.0f)) return 0;
    float wx = bx1 - bx2, wy = by1 - by2;
    unit(&wx, &wy);
    auto sB = [&](float qx, float qy) { return wx * (qy - by1) - wy * (qx - bx1); };
    const float s = sB(ax1, ay1) / (sB(ax1, ay1) - sB(ax2, ay2));
    if (!(s >= 0.0f && s <= 1.0f)) return 0;
    p->x = ax1 + s * (ax2 - ax1);
    p->y = ay1 + s * (ay2 - ay1);
    return 1;
}

int script_get_screen_width(Variable*) { return ScriptRenderDevice().GetWidth(); }
int script_get_screen_height(Variable*) { return ScriptRenderDevice().GetHeight(); }

int script_get_screen_x(Variable*) {
    C3DAPIBASE& R = ScriptRenderDevice();
    return R.SecondaryActive >= 0 ? ScriptSurfaceWidth(R) : RENDERX;
}

int script_get_screen_y(Variable*) {
    C3DAPIBASE& R = ScriptRenderDevice();
    return R.SecondaryActive >= 0 ? ScriptSurfaceHeight(R) : RENDERY;
}

int script_get_surface_size(Variable* a) {
    const int s = sc_whole(a, 0);
    // 50040 reads SecondarySize[2]; a number outside the range gives 0 and never indexes the
    // array.
    return s >= 50038 && s <= 50054 ? ScriptRenderDevice().SecondarySize[s - 50038] : 0;
}

float script_get_desktop_scale(Variable*) { return ScriptRenderDevice().DisplayScale * DesktopScale; }

float script_get_screen_scale(Variable*) {
    // With Inches_w and Inches_h both 96 and Inches 24, this gives about 1.61 before DisplayScale.
    return std::sqrt(Inches_w * Inches_w + Inches_h * Inches_h) * Inches * 0.00049407117f * ScriptRenderDevice().DisplayScale;
}

float script_get_screen_inches(Variable*) { return Inches; }
float script_get_screen_dpi(Variable*) { return Inches_w; }

int script_get_position_anim_added(Variable* a) {
    // An object in mode 512 takes its position from its matrix, another from Coo. Without an
    // object the script's vector stays as it was.
    if (CObject3D* o = ScriptAddedObject("getPositionAnimAdded", sc_whole(a, 0)))
        ScriptWriteVector(a[1], o->Mode == 512 ? o->MatrixObj.Translation() : o->Coo);
    return 0;
}

int script_get_rotation_anim_added(Variable* a) {
    if (CObject3D* o = ScriptAddedObject("getRotationAnimAdded", sc_whole(a, 0))) ScriptWriteVector(a[1], o->Rot);
    return 0;
}

int script_get_position(Variable* a) {
    ScriptWriteVector(a[0], ScriptRunScene().ActualClonePosition);
    return 0;
}

int script_get_rotation(Variable* a) {
    ScriptWriteVector(a[0], ScriptRunScene().ActualCloneRotation);
    return 0;
}

int script_get_matrix(Variable* a) {
    ZOR& z = ScriptRunScene();
    const InfoClone* c = z.DrawnClone >= 0 ? z.CloneInUse(z.DrawnClone) : nullptr;
    CMatrix id;
    id.Id();
    if (float* m = ScriptBlock(a[0], 1)) ScriptMatrixToScript(c ? c->WorldMatrix : id, m);
    return 0;
}

float script_get_world_distance_to_ground(Variable* a) {
    CObject3D* o = ScriptWorldObject("getWorldDistanceToGround", sc_whole(a, 0));
    // 0 means no such object, while an object without vertices gives -10000.
    return o ? lowest(o) : 0.0f;
}

float script_get_added_distance_to_ground(Variable* a) {
    CObject3D* o = ScriptAddedObject("getAddedDistanceToGround", sc_whole(a, 0));
    return o ? lowest(o) : 0.0f;
}

int script_get_added_script_tag(Variable* a) {
    const int n = sc_whole(a, 0);
    // Checked first because n is passed on to FSM_Cmp as the object's number.
    if (!ScriptAddedObject("getAddedScriptTag", n)) return 0;
    return FSM_Cmp(&ScriptRunScene(), n, sc_text(a, 1)) ? 1 : 0;
}

int script_set_frame(Variable*) {
    ScriptRunScene().SetFrame();
    return 0;
}

int script_set_execute_zor(Variable* a) {
    // Stored before the test, so an unknown name also clears the function set earlier.
    executezorfunc = RunningScriptFunction(sc_text(a, 0));
    if (!executezorfunc) return ScriptRuntimeError("setExecuteZOR", "Function not referenced.");
    return 0;
}

int script_execute_zor(Variable*) {
    if (executezorfunc) executezorfunc->intExecute(nullptr, nullptr);
    return 0;
}

int script_set_association(Variable* a) {
    CVertexBuffer* e = ScriptSlotEffect("setAssociation", sc_whole(a, 0));
    if (!e) return -1;
    e->setTextureAssociation(sc_text(a, 1), sc_whole(a, 2));
    return 0;
}

int script_intersection_segment(Variable* a) {
    // On a 0 answer Inter2D_Point keeps the previous crossing, so scripts should test the answer
    // before reading x and y.
    return IntersectionSegment(sc_num(a, 0), sc_num(a, 1), sc_num(a, 2), sc_num(a, 3), sc_num(a, 4), sc_num(a, 5), sc_num(a, 6), sc_num(a, 7),
                               &Inter2D_Point);
}

float script_intersection_segment_x(Variable*) { return Inter2D_Point.x; }
float script_intersection_segment_y(Variable*) { return Inter2D_Point.y; }
