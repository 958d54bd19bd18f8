/*
 * A brush stroke starts from a face and a point, given by the script or found by casting a ray
 * through the screen, and ends in ApplyZozizUzaze. That function marks the vertices within the
 * brush radius, pushes them along their normals, and splits faces whose perimeter has grown past a
 * threshold. script_brush_set comes first: it selects the object by number and resets the per-face
 * perimeters. Strength, radius, threshold and the last picked face and point are globals shared
 * between calls, and a stroke rewrites the radius fraction itself.
 */
#include "scriptlib/script_brushes.h"

#include "core/framestate.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/variable.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cmath>
#include <vector>

int BRUSH_OBJECT_IN_PROCESS = -1;
float ScaleZozizUzaze = 0.4f;
float ForceZozizUzaze = 0.02f;
float RadiusZozizUzaze_sc = -1.0f;
float ZozizUzazeGloubiboulGa = 1.73f;
int ZozizUzazeMethodExpand = 0;
int SHOW_POINTER_BRUSH = 0;
int FACEBrushApply2D = -1;
CVector PointerBrushApply2D = {0, 0, 0};

namespace {

// The object is looked up again from its number on each call, because a stroke may have replaced
// and deleted the one previously in the slot.
CObject3D* brushed() {
    ZOR* z = ActualScene;
    const int n = BRUSH_OBJECT_IN_PROCESS;
    return z && n >= 0 && n < z->NbAddedObjects ? z->AddedObjects[n] : nullptr;
}

float perimeter(const CObject3D* o, const CFace& f) {
    // Measured on Stok, the positions that the push moves, so a stroke's stretching shows here
    // without a Calculate.
    const CVector& a = o->Vertices[f.v0].Stok;
    const CVector& b = o->Vertices[f.v1].Stok;
    const CVector& c = o->Vertices[f.v2].Stok;
    return std::sqrt(vdist2(a, b)) + std::sqrt(vdist2(b, c)) + std::sqrt(vdist2(c, a));
}

// The face hit first along the camera's ray through screen point (x, y) (fractions of the render
// size); false on a miss.
bool pick(CObject3D* o, float x, float y, int* face, CVector* hit) {
    o->Calculate();
    C3DAPIBASE& R = ScriptRenderDevice();
    const CVector P = R.PickVecteur(x * (float)RENDERX, y * (float)RENDERY, RENDERX, RENDERY);
    const CVector D = vsub(P, Camera);
    const float dd = vdot(D, D);
    // The negated test also refuses a NaN direction.
    if (!(dd > 0.0f) || o->nFaces <= 0) return false;
    // The object's distance from the ray's line against its radius.
    const CVector w = vsub(o->Coo, Camera);
    // Parameter of the point on the ray's line nearest the object's centre. This is a cheap
    // rejection before the loop over the faces.
    const float t = vdot(w, D) / dd;
    const CVector closest = vadd(Camera, vscale(D, t));
    if (!(std::sqrt(vdist2(o->Coo, closest)) < o->CalculateRadius())) return false;
    const CVector F = vadd(Camera, vscale(D, 1000.0f));
    float best = 50000.0f;
    int found = -1;
    CVector at = {0, 0, 0};
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        // Faces turned away from the camera, or edge-on to the ray, cannot be picked.
        if (!(vdot(f.NormCalc, D) < 0.0f)) continue;
        if (!ActualScene->IntersectFace(Camera, F, &f)) continue;
        // IntersectFace leaves its point in the scene's HitPoint, so it must be read before the
        // next face is tested. Hits at 50000 or farther never become the best.
        const float d = std::sqrt(vdist2(Camera, ActualScene->HitPoint));
        if (d < best) {
            best = d;
            found = i;
            at = ActualScene->HitPoint;
        }
    }
    if (found < 0) return false;
    *face = found;
    *hit = at;
    return true;
}

}  // namespace

void ApplyZozizUzaze(int add, int face, CVector p) {
    ZOR* z = ActualScene;
    if (!z || add < 0 || add >= z->NbAddedObjects || !z->AddedObjects[add]) return;
    CObject3D* o = z->AddedObjects[add];
    if (o->nFaces <= 0 || face < 0 || face >= o->nFaces) return;
    o->Calculate();
    double sum = 0.0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        // A negative coef means not yet measured. It is filled once, before the push, so later
        // strokes compare with this earlier perimeter and not with the last one.
        if (f.coef < 0.0f) f.coef = perimeter(o, f);
        sum += f.coef;
    }
    const float R = o->Radius;
    RadiusZozizUzaze_sc = R;
    CVector u, v;
    // u and v come from the chosen face's normal and span the brush's plane; the face has no other
    // part in the stroke.
    u.Base(o->Faces[face].Norm, 0);
    v.Base(o->Faces[face].Norm, 1);
    const float r = ScaleZozizUzaze * R;
    if (!(r > 0.0f)) return;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& x = o->Vertices[i];
        const CVector d = vsub(p, x.Calc);
        // Here tag 1 means outside the brush ball. Stok2 receives the offset within the brush's
        // plane in units of the radius, so 1 is the rim.
        x.tag = vdot(d, d) > r * r ? 1 : 0;
        x.Stok2 = CVector{vdot(u, d) / r, vdot(v, d) / r, 0.0f};
    }
    const float mean = (float)(sum / o->nFaces);
    int outside = 0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        // A face counts as outside when its three corners are; if that holds for the whole mesh,
        // the push and the refinement are skipped.
        f.tag = o->Vertices[f.v0].tag && o->Vertices[f.v1].tag && o->Vertices[f.v2].tag ? 1 : 0;
        outside += f.tag;
    }
    if (outside < o->nFaces) {
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& x = o->Vertices[i];
            if (x.tag) continue;
            const float rho = std::sqrt(x.Stok2.x * x.Stok2.x + x.Stok2.y * x.Stok2.y);
            // The push falls linearly from the centre to the rim: with force 0.02, a vertex at rho
            // 0.5 moves 0.01. rho ignores the distance along the face's normal, so a vertex
            // straight above or below p gets the full push.
            x.Stok = vadd(x.Stok, vscale(x.Norm, ForceZozizUzaze * (1.0f - std::min(rho, 1.0f))));
        }
        int tagged = 0;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            // From here the face tag changes meaning and marks faces to refine.
            f.tag = 0;
            if (!(f.coef > 0.0f)) continue;
            const float now = perimeter(o, f);
            // With the factor 1.73 and a mean perimeter of 3, faces above 5.19 are refined. A
            // non-zero method compares with the face's own stored perimeter instead.
            const float threshold = ZozizUzazeGloubiboulGa * (ZozizUzazeMethodExpand == 0 ? mean : f.coef);
            if (now > SMALLF3 && now > threshold) {
                f.tag = 1;
                tagged++;
            }
        }
        if (tagged > 0) {
            // The vertex tags still hold the outside marks, so they are cleared and then set on
            // the corners of the faces to refine, before SplitEdges2 runs.
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
            for (int i = 0; i < o->nFaces; i++) {
                const CFace& f = o->Faces[i];
                if (f.tag) o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
            }
            if (CObject3D* refined = o->SplitEdges2()) {
                // The slot, and object_create if it pointed at the old object, are redirected
                // before that object is deleted. A null result keeps the unrefined object, already
                // pushed.
                z->AddedObjects[add] = refined;
                if (o == object_create) object_create = refined;
                o->Free();
                delete o;
                o = refined;
            }
        }
        o->CalculateNormals(-1);
        o->Modified = 1;
        o->Radius = RadiusZozizUzaze_sc = o->CalculateRadius();
        // Keeps the brush the same absolute size as the object grows: scale 0.4 at radius 10 is 4,
        // and at radius 12.5 the scale becomes 0.32, again 4. Scripts reading the scale see the
        // changed value.
        if (o->Radius > 0.0f) ScaleZozizUzaze = ScaleZozizUzaze * (R / o->Radius);
    }
    // The cross at p is drawn even when the stroke reached no vertex.
    if (SHOW_POINTER_BRUSH) {
        C3DAPIBASE& D = ScriptRenderDevice();
        D.Line(vsub(p, CVector{20, 0, 0}), vadd(p, CVector{20, 0, 0}), 0, 0, 1);
        D.Line(vsub(p, CVector{0, 20, 0}), vadd(p, CVector{0, 20, 0}), 0, 0, 1);
        D.Line(vsub(p, CVector{0, 0, 20}), vadd(p, CVector{0, 0, 20}), 0, 0, 1);
    }
}

int script_brush_set(Variable* a) {
    // The number is stored even when it names no object; later brush calls then find none and do
    // nothing.
    BRUSH_OBJECT_IN_PROCESS = a[0].intValue;
    RadiusZozizUzaze_sc = -1.0f;
    CObject3D* o = brushed();
    if (!o) return 0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        // Marks the perimeter as unmeasured, so the next stroke takes the current shape as its
        // reference.
        f.coef = -1.0f;
        f.mp0.x = -1.0f;
        f.tag = 0;
        f.tag2 = 0;
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
    o->Radius = o->CalculateRadius();
    return 0;
}
int script_brush_setforce(Variable* a) {
    ForceZozizUzaze = a[0].floatValue;
    return 0;
}
int script_brush_setscale(Variable* a) {
    ScaleZozizUzaze = a[0].floatValue;
    return 0;
}
float script_brush_force(Variable*) { return ForceZozizUzaze; }
float script_brush_scale(Variable*) { return ScaleZozizUzaze; }
int script_brush_mania(Variable* a) {
    CObject3D* o = brushed();
    if (!o || o->nFaces <= 0) return 0;
    o->Calculate();
    const CVector p = ScriptReadVector(a[0]);
    int best = 0;
    float d = 1e30f;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        // The script gives just a point, so the face is the one whose centroid lies nearest to it;
        // on a tie the lower index wins.
        const CVector c = vscale(vadd(vadd(o->Vertices[f.v0].Calc, o->Vertices[f.v1].Calc), o->Vertices[f.v2].Calc), 1.0f / 3.0f);
        const float e = vdist2(c, p);
        if (e < d) {
            d = e;
            best = i;
        }
    }
    ApplyZozizUzaze(BRUSH_OBJECT_IN_PROCESS, best, p);
    return 0;
}
// The picking of the two screen forms: the face and point recorded on a hit, applied when asked.
int brush2D(Variable* a, bool apply) {
    CObject3D* o = brushed();
    int face;
    CVector hit;
    // A miss returns 0 and leaves the previously recorded face and point in place.
    if (!o || !pick(o, a[0].floatValue, a[1].floatValue, &face, &hit)) return 0;
    PointerBrushApply2D = hit;
    FACEBrushApply2D = face;
    if (apply) ApplyZozizUzaze(BRUSH_OBJECT_IN_PROCESS, face, hit);
    return 1;
}
int script_brush_mania_2d(Variable* a) { return brush2D(a, true); }
int script_brush_mania_calc_2d(Variable* a) { return brush2D(a, false); }
int script_brush_mania_FACE(Variable* a) {
    CObject3D* o = brushed();
    if (!o) return 0;
    o->Calculate();
    PointerBrushApply2D = ScriptReadVector(a[1]);
    // Recorded before the range check in ApplyZozizUzaze, so a face number it refuses is still
    // what the getter returns.
    FACEBrushApply2D = a[0].intValue;
    ApplyZozizUzaze(BRUSH_OBJECT_IN_PROCESS, FACEBrushApply2D, PointerBrushApply2D);
    return 0;
}
int script_brush_enable_pointer(Variable* a) {
    SHOW_POINTER_BRUSH = a[0].intValue;
    return 0;
}
int script_brush_mania_pi(Variable* a) {
    ScriptWriteVector(a[0], PointerBrushApply2D);
    return 0;
}
int script_brush_mania_get_FACE(Variable*) { return FACEBrushApply2D; }
int script_brush_mania_koef(Variable* a) {
    ZozizUzazeGloubiboulGa = a[0].floatValue;
    return 0;
}
int script_brush_mania_method(Variable* a) {
    ZozizUzazeMethodExpand = a[0].intValue;
    return 0;
}
