// The scripts' 2D physics built-ins: worlds, bodies and their outlines, values and queries, and
// the joints of the current joint set. Every built-in acts on the current world; the body
// built-ins on the current body `ph`.
#include "scriptlib/physics_2d.h"

#include <cmath>
#include <memory>
#include <vector>

#include "mesh/object3d.h"
#include "physics/physic2d.h"
#include "procedural/marching2d.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "scriptlib/physics_internal.h"

using namespace physicsbuiltins;

// Lets scripts build and steer 2D physics worlds through plain numbers. A script picks a world,
// adds bodies and gets their indices back, then selects a body by index; the selection is kept in
// ph, on which the outline, motion and query built-ins work. Poses and two-body joint points are
// given relative to a base frame that the script can set. ph and the base frame are single values
// shared by all the worlds, so choosing another world changes neither. ph is null until a body is
// selected and again once that body is deleted, which is why body() is asked first.
CPhysicObject2D* ph = nullptr;
float base_ph_px = 0, base_ph_py = 0, base_ph_w = 0;

namespace {

// The worlds are large (their tables are arrays inside them): each is made at its first use
// rather than with every program that links the library.
std::unique_ptr<CPhysic2D> worlds[PH2D_WORLDS];
// script_ph2d_choose checks the range before changing this, so W() can use it as it stands.
int current = 0;

constexpr int LAST_BODY = CPhysic2D::MAX_BODIES - 1;

// Asking for the world makes it if needed, so even freeing a world that was not used before
// creates it first.
CPhysic2D& W() { return *Physic2DWorld(current); }

// The current body, or the message under fn.
bool body(const char* fn) {
    // Callers must return at once on false, because they go on to read or write through ph.
    if (ph) return true;
    ScriptRuntimeError(fn, NOT_INIT);
    return false;
}

// A base-frame point as a world point.
void baseToWorld(float x, float y, float* wx, float* wy) {
    // Turns the point by the base angle, then shifts it. With the base at (10, 5) and an angle of
    // a quarter turn, the point (2, 0) becomes (10 + 0, 5 - 2) = (10, 3).
    const float c = std::cos(base_ph_w), s = std::sin(base_ph_w);
    *wx = base_ph_px + x * c + y * s;
    *wy = base_ph_py - x * s + y * c;
}

// Deleting a body must not leave the body built-ins reaching it.
void forget(CPhysicObject2D* b) {
    // Has to be called before the world deletes the body, while its table still gives the pointer
    // to compare.
    if (ph == b) ph = nullptr;
}

// Segment n of the current body: walked from the first, staying on the last when the outline is
// shorter; the list remembers the last index asked.
CSeg2D* segment(int n) {
    CList<CSeg2D>& l = ph->segments;
    if (!l.first) return nullptr;
    // Scripts tend to ask for the ends of one segment in several calls; the remembered node spares
    // the walk from the first segment on the repeats.
    if (l.cached_index == n && l.cached_node) return &l.cached_node->data;
    CElement<CSeg2D>* e = l.first;
    for (int i = 0; i < n && e->next; i++) e = e->next;
    // The index is kept as asked, not as reached: with four segments, asking for 9 stores the
    // fourth node under 9, and the next call for 9 finds it at once. A negative index gets the
    // first segment.
    l.cached_index = n;
    l.cached_node = e;
    return &e->data;
}

float segValue(const Variable* a, const char* fn, float CSeg2D::*field) {
    if (!body(fn)) return -1.0f;
    const CSeg2D* s = segment(a[0].intValue);
    // A body with an empty outline gives a silent 0, unlike the -1 and the error raised when no
    // body is selected.
    return s ? s->*field : 0.0f;
}

float value(const char* fn, float CPhysicObject2D::*field) {
    // The member pointer lets the float getters share one test for a current body.
    if (!body(fn)) return -1.0f;
    return ph->*field;
}

// A dynamic body number of the joint built-ins: in 0..16383 (Overbounds) and naming a body.
CPhysicObject2D* jointBody(const char* fn, int n) {
    if (n < 0 || n > LAST_BODY) {
        ScriptOverbounds(fn, n, LAST_BODY);
        return nullptr;
    }
    // The number is within the table's range but no dynamic body has it yet, so the message
    // differs from the one for a number out of range.
    if (n >= W().nbDynamics) {
        ScriptRuntimeError(fn, NOT_INIT);
        return nullptr;
    }
    return W().dynamics[n];
}

// The current set has room for one more joint (Overbounds under fn otherwise).
bool setRoom(const char* fn) {
    CPhysic2D& w = W();
    // Joints of a set are numbered from 0 to its count less one, so a count equal to MAX_JOINTS
    // means that no index is free.
    if (w.nbJoints[w.jointSet] < CPhysic2D::MAX_JOINTS) return true;
    ScriptOverbounds(fn, w.nbJoints[w.jointSet], CPhysic2D::MAX_JOINTS - 1);
    return false;
}

enum JointKind { PLAIN, PIVOT, SPRING };

// addJoint, addPivot, addSpring and their limited forms: bodies a[0], a[1], the base-frame point
// a[2], a[3], then the stiffness (springs) and the limit.
int twoBodyJoint(const Variable* a, const char* fn, JointKind kind, bool limited) {
    // Both bodies and the room in the set are checked before a joint is made, so a refused call
    // adds nothing. Static bodies cannot be named here, as jointBody looks in the dynamic table.
    CPhysicObject2D* A = jointBody(fn, a[0].intValue);
    if (!A) return -1;
    CPhysicObject2D* B = jointBody(fn, a[1].intValue);
    if (!B) return -1;
    // A body joined to itself has no relative motion to hold.
    if (A == B) return ScriptRuntimeError(fn, NOT_INIT);
    if (!setRoom(fn)) return -1;
    float x, y;
    baseToWorld(a[2].floatValue, a[3].floatValue, &x, &y);
    CPhysic2D& w = W();
    // Position of the limit among the arguments: a spring has its stiffness in a[4], which moves
    // the limit to a[5], while the other kinds have it in a[4]. The unlimited forms do not read
    // it.
    const int at = kind == SPRING ? 5 : 4;
    switch (kind) {
    case PLAIN: return limited ? w.addJoint(A, B, x, y, a[at].floatValue) : w.addJoint(A, B, x, y);
    case PIVOT: return limited ? w.addPivot(A, B, x, y, a[at].floatValue) : w.addPivot(A, B, x, y);
    case SPRING:
        return limited ? w.addSpring(A, B, x, y, a[4].floatValue, a[at].floatValue) : w.addSpring(A, B, x, y, a[4].floatValue);
    }
    return -1;
}

int fixedJoint(const Variable* a, const char* fn, bool limited) {
    CPhysicObject2D* B = jointBody(fn, a[0].intValue);
    if (!B || !setRoom(fn)) return -1;
    CPhysic2D& w = W();
    // The point is handed over as given, without passing through baseToWorld as twoBodyJoint's
    // point does.
    return limited ? w.addJointFixe(B, a[1].floatValue, a[2].floatValue, a[3].floatValue)
                   : w.addJointFixe(B, a[1].floatValue, a[2].floatValue);
}

// Joint j of the current set, or the Overbounds message (the count as the range's end).
CPhysicJoint2D* joint(const char* fn, int j) {
    CPhysic2D& w = W();
    const int n = w.nbJoints[w.jointSet];
    if (j < 0 || j >= n) {
        ScriptOverbounds(fn, j, n);
        return nullptr;
    }
    // Points into the set's own table, so use it before joints are added or deleted.
    return &w.joints[w.jointSet][j];
}

float jointPoint(const Variable* a, const char* fn, bool wantY) {
    const CPhysicJoint2D* J = joint(fn, a[0].intValue);
    if (!J) return -1.0f;
    const CPhysicObject2D* b = J->obj1;
    if (!b) {
        ScriptRuntimeError(fn, NOT_INIT);
        return -1.0f;
    }
    // x1 and y1 are held in the first body's frame, so the point follows the body as it moves.
    // They are turned by its angle as in baseToWorld: a body at (3, 4) with angle 0 and a joint at
    // (1, 2) gives (4, 6).
    const float c = std::cos(b->w), s = std::sin(b->w);
    return wantY ? b->y - J->x1 * s + J->y1 * c : b->x + J->x1 * c + J->y1 * s;
}

// The body instance built-ins: an index outside 0..16383 is refused; one past the table's count
// leaves no current body.
int instance(const Variable* a, const char* fn, CPhysicObject2D* const* table, int count) {
    const int n = a[0].intValue;
    if (n < 0 || n > LAST_BODY) return ScriptOverbounds(fn, n, LAST_BODY);
    // An index within range but past the count clears the selection and still answers 0; the error
    // is raised by the next built-in that needs a body.
    ph = n < count ? table[n] : nullptr;
    return 0;
}

int deleteBody(const Variable* a, const char* fn, bool dynamic) {
    CPhysic2D& w = W();
    const int n = a[0].intValue, count = dynamic ? w.nbDynamics : w.nbStatics;
    if (n < 0 || n > LAST_BODY) return ScriptOverbounds(fn, n, LAST_BODY);
    if (n >= count) return ScriptRuntimeError(fn, NOT_INIT);
    // The pointer is taken from the table before the deletion, since index n may name another body
    // or none afterwards.
    forget(dynamic ? w.dynamics[n] : w.statics[n]);
    if (dynamic) w.delDynamic(n);
    else w.delStatic(n);
    return 0;
}

int emptyWorld() {
    CPhysic2D& w = W();
    // When ph belongs to another world none of these match, and it stays selected.
    for (int i = 0; i < w.nbDynamics; i++) forget(w.dynamics[i]);
    for (int i = 0; i < w.nbStatics; i++) forget(w.statics[i]);
    w.free();
    return 0;
}

// The new body's index (its table's count less one, read after the add), or Overbounds when
// the table is full.
int newBody(CPhysicObject2D* b, const int& count, const char* fn) {
    // count is a reference so that it is read after the add. C++ does not fix the order in which
    // arguments are evaluated, and a copy could hold the count from before. If the table goes from
    // 4 bodies to 5, the answer is 4.
    if (!b) return ScriptOverbounds(fn, count, LAST_BODY);
    return count - 1;
}

// The texture slot's full-size pixels, or null (no such slot, not loaded).
const InfoTexture* spriteSlot(int nt) {
    if (nt < 0 || nt >= SCENE_TEXTURES) return nullptr;
    // The active texture scene is used when one is set, Scene otherwise.
    ZOR& z = ActualTextureScene ? *ActualTextureScene : Scene;
    const InfoTexture& t = z.Textures[nt];
    // script_ph2d_addsprite indexes the pixels by width and height, so both must be positive and
    // the pixels present at that size.
    if (!t.used || !t.pixels || !t.fullSize || t.width <= 0 || t.height <= 0) return nullptr;
    return &t;
}

}  // namespace

CPhysic2D* Physic2DWorld(int n) {
    // n is not checked here: it must lie in 0 to PH2D_WORLDS - 1. The pointer stays owned by the
    // table, so callers must not delete it.
    std::unique_ptr<CPhysic2D>& w = worlds[n];
    if (!w) w = std::make_unique<CPhysic2D>();
    return w.get();
}

CPhysic2D* CurrentPhysic2D() { return &W(); }

int script_ph2d_choose(Variable* a) {
    const int n = a[0].intValue;
    if (n < 0 || n >= PH2D_WORLDS) return ScriptOverbounds("choose2DPhysics", n, PH2D_WORLDS - 1);
    current = n;
    return 0;
}
// Does the same work as free2D's built-in below, so calling it on a world in use drops what that
// world held.
int script_ph2d_init(Variable*) { return emptyWorld(); }
int script_ph2d_free(Variable*) { return emptyWorld(); }
int script_ph2d_set_gravity(Variable* a) {
    W().gravity = a[0].floatValue;
    return 0;
}
int script_ph2d_set_iter(Variable* a) {
    W().iter = a[0].intValue;
    return 0;
}
int script_ph2d_levels(Variable* a) {
    W().levelMove = a[0].floatValue;
    W().levelTurn = a[1].floatValue;
    return 0;
}
int script_ph2d_reset(Variable*) {
    W().reset();
    return 0;
}
int script_ph2d_process(Variable* a) {
    W().process(a[0].floatValue);
    return 0;
}

int script_ph2d_add_static(Variable*) { return newBody(W().addStatic(), W().nbStatics, "addStatic"); }
int script_ph2d_add_dynamic(Variable*) { return newBody(W().addDynamic(), W().nbDynamics, "addDynamic"); }
int script_ph2d_add_dynamic_ball(Variable* a) {
    return newBody(W().addDynamicBall(a[0].floatValue), W().nbDynamics, "addDynamicBall");
}
int script_ph2d_del_dynamic(Variable* a) { return deleteBody(a, "delDynamic", true); }
int script_ph2d_del_static(Variable* a) { return deleteBody(a, "delStatic", false); }
int script_ph2d_set_dynamic_instance(Variable* a) {
    return instance(a, "setDynamicInstance", W().dynamics, W().nbDynamics);
}
int script_ph2d_set_static_instance(Variable* a) { return instance(a, "setStaticInstance", W().statics, W().nbStatics); }

int script_ph2d_add(Variable* a) {
    if (!body("add")) return -1;
    ph->add(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue);
    return 0;
}

int script_ph2d_addsprite(Variable* a) {
    if (!body("addSprite")) return -1;
    const InfoTexture* t = spriteSlot(a[0].intValue);
    // An unusable texture slot is no error: the outline stays as it was and the answer is 0.
    if (!t) return 0;
    const float x1 = a[1].floatValue, y1 = a[2].floatValue, x2 = a[3].floatValue, y2 = a[4].floatValue;
    const int def = a[5].intValue;
    const float scale = a[6].floatValue;
    // The rectangle, in pixels, held to the texture.
    auto clampTo = [](float f, int size) {
        // The corners are fractions of the texture: 0.25 of 256 pixels is column 64, while 1.5 is
        // held to 256 and -0.1 to 0. The upper limit is the size itself, because the second corner
        // is exclusive.
        const double v = std::floor((double)f * size);
        return v < 0 ? 0 : v > size ? size : (int)v;
    };
    const int c0 = clampTo(x1, t->width), c1 = clampTo(x2, t->width);
    const int r0 = clampTo(y1, t->height), r1 = clampTo(y2, t->height);
    const int n = c1 - c0, m = r1 - r0;
    // A rectangle with its corners reversed gives a width or height below 0 and adds nothing, as
    // does a def of 0, which the division below could not take.
    if (n <= 0 || m <= 0 || def == 0) return 0;
    // Four bytes per pixel, the layout of the texture itself. The first of them is set to 255
    // where the texture's fourth byte is above 16, and the rest stay 0.
    std::vector<char> mask((size_t)n * m * 4, 0);
    for (int j = 0; j < m; j++)
        for (int i = 0; i < n; i++)
            if (t->pixels[((size_t)(r0 + j) * t->width + (c0 + i)) * 4 + 3] > 16) mask[((size_t)j * n + i) * 4] = (char)255;
    // For a width of 64, def 16 gives 64 / 16 + 1 = 5. The added 1 keeps the value above 0 when
    // def is larger than the width, and a negative def gives 1.
    const int grid = def > 0 ? n / def + 1 : 1;
    std::unique_ptr<CObject3D> mesh(Marching2DCCC(mask.data(), n, m, grid));
    if (!mesh) return 0;
    mesh->SetF012();
    for (int f = 0; f < mesh->nFaces; f++) {
        const CFace& F = mesh->Faces[f];
        const int v[3] = {F.v0, F.v1, F.v2};
        const int across[3] = {F.f01, F.f12, F.f20};
        for (int e = 0; e < 3; e++) {
            // An edge with a face on its other side lies inside the shape; a negative number there
            // marks the border, so the outline alone becomes segments. Entry e of across belongs
            // to the edge from v[e] to v[(e + 1) % 3], and the two orders must stay in step.
            if (across[e] >= 0) continue;
            const CVector& s = mesh->Vertices[v[e]].Stok;
            const CVector& d = mesh->Vertices[v[(e + 1) % 3]].Stok;
            // The mesh's x and z become the body's x and y, with z negated. That mirrors the
            // outline and reverses its direction, so the ends are given in swapped order to turn
            // it back. At scale 2, a vertex with x 1 and z 3 lands on (2, -6).
            ph->add(d.x * scale, -d.z * scale, s.x * scale, -s.z * scale);
        }
    }
    mesh->Free();
    return 0;
}

int script_ph2d_rotate(Variable* a) {
    if (!body("rotateInstance")) return -1;
    ph->rotate(a[0].floatValue);
    return 0;
}
int script_ph2d_translate(Variable* a) {
    if (!body("translateInstance")) return -1;
    ph->translate(a[0].floatValue, a[1].floatValue);
    return 0;
}
int script_ph2d_scale(Variable* a) {
    if (!body("scaleInstance")) return -1;
    ph->scale(a[0].floatValue, a[1].floatValue);
    return 0;
}
int script_ph2d_center(Variable*) {
    if (!body("center")) return -1;
    ph->center();
    return 0;
}

int script_ph2d_set_coo_r(Variable* a) {
    if (!body("setProp")) return -1;
    // The position is turned and shifted by the base frame, while the angle is just added: with
    // the base at (10, 5) and angle 0.5, the arguments 0, 0, 0.25 put the body at (10, 5) with
    // angle 0.75.
    baseToWorld(a[0].floatValue, a[1].floatValue, &ph->x, &ph->y);
    ph->w = base_ph_w + a[2].floatValue;
    return 0;
}
int script_ph2d_set_coo_default(Variable* a) {
    // Bodies already placed do not move; the new frame counts for later setProp calls and two-body
    // joints.
    base_ph_px = a[0].floatValue;
    base_ph_py = a[1].floatValue;
    base_ph_w = a[2].floatValue;
    return 0;
}
int script_ph2d_set_coo_default_deg(Variable* a) {
    base_ph_px = a[0].floatValue;
    base_ph_py = a[1].floatValue;
    // The base angle is held in radians, as cos and sin need it: 90 degrees become about 1.5708.
    base_ph_w = a[2].floatValue * 0.017453292f;
    return 0;
}
int script_ph2d_set_vit_w(Variable* a) {
    if (!body("setPropVel")) return -1;
    // Velocities are stored as given; the base frame does not turn them as it turns the position
    // in setProp.
    ph->vx = a[0].floatValue;
    ph->vy = a[1].floatValue;
    ph->vw = a[2].floatValue;
    return 0;
}
int script_ph2d_set_falling(Variable*) {
    if (!body("setFalling")) return -1;
    // Copies the gravity the current world has now, so set the gravity first: changing it later
    // does not rewrite this body's ay.
    ph->ay = -W().gravity;
    return 0;
}
int script_ph2d_set_force(Variable* a) {
    if (!body("setForce")) return -1;
    // Replaces the force instead of adding to it, so of two calls in a row the second counts.
    ph->fx = a[0].floatValue;
    ph->fy = a[1].floatValue;
    return 0;
}

namespace {
int setField(const Variable* a, const char* fn, float CPhysicObject2D::*field) {
    if (!body(fn)) return -1;
    // The member pointer picks the field, so the five property setters share the test for a
    // current body.
    ph->*field = a[0].floatValue;
    return 0;
}
}  // namespace

int script_ph2d_set_mass(Variable* a) { return setField(a, "setMass", &CPhysicObject2D::mass); }
int script_ph2d_set_momentum(Variable* a) { return setField(a, "setMomentum", &CPhysicObject2D::momentum); }
int script_ph2d_set_friction(Variable* a) { return setField(a, "setFriction", &CPhysicObject2D::friction); }
int script_ph2d_set_restitution(Variable* a) { return setField(a, "setRestitution", &CPhysicObject2D::restitution); }
int script_ph2d_set_el(Variable* a) { return setField(a, "setElasticity", &CPhysicObject2D::elasticity); }
int script_ph2d_enable_collision(Variable* a) {
    if (!body("enableCollision")) return -1;
    // The flag is stored the other way round: an argument of 0 sets noGroupCollision to 1, and
    // other values clear it.
    ph->noGroupCollision = a[0].intValue == 0 ? 1 : 0;
    return 0;
}

int script_ph2d_is_ball(Variable*) {
    if (!body("isBall")) return -1;
    return ph->shape == 1 ? 1 : 0;
}
float script_ph2d_get_R(Variable*) { return value("getPropR", &CPhysicObject2D::R); }
float script_ph2d_get_x(Variable*) { return value("getPropX", &CPhysicObject2D::x); }
float script_ph2d_get_y(Variable*) { return value("getPropY", &CPhysicObject2D::y); }
float script_ph2d_get_w(Variable*) { return value("getPropW", &CPhysicObject2D::w); }
float script_ph2d_get_vx(Variable*) { return value("getPropVX", &CPhysicObject2D::vx); }
float script_ph2d_get_vy(Variable*) { return value("getPropVY", &CPhysicObject2D::vy); }
float script_ph2d_get_vw(Variable*) { return value("getPropVW", &CPhysicObject2D::vw); }
int script_ph2d_static(Variable*) {
    if (!body("isStatic")) return -1;
    return ph->resting ? 1 : 0;
}
int script_ph2d_c_ground(Variable*) {
    if (!body("isCollisionsGround")) return -1;
    return ph->collisionGround;
}
int script_ph2d_c_object(Variable*) {
    if (!body("isCollisionsObject")) return -1;
    return ph->collisionObject;
}
int script_ph2d_get_nb_seg(Variable*) {
    if (!body("getNBSegments")) return -1;
    return ph->segments.count;
}
// The Base getters further down read the bx and by fields of the same segment. Asking for several
// values of one segment in a row walks the outline once, thanks to the node kept by segment().
float script_ph2d_get_seg_x1(Variable* a) { return segValue(a, "getSegmentsX1", &CSeg2D::x1); }
float script_ph2d_get_seg_y1(Variable* a) { return segValue(a, "getSegmentsY1", &CSeg2D::y1); }
float script_ph2d_get_seg_x2(Variable* a) { return segValue(a, "getSegmentsX2", &CSeg2D::x2); }
float script_ph2d_get_seg_y2(Variable* a) { return segValue(a, "getSegmentsY2", &CSeg2D::y2); }
float script_ph2d_get_seg_x1a(Variable* a) { return segValue(a, "getSegmentsBaseX1", &CSeg2D::bx1); }
float script_ph2d_get_seg_y1a(Variable* a) { return segValue(a, "getSegmentsBaseY1", &CSeg2D::by1); }
float script_ph2d_get_seg_x2a(Variable* a) { return segValue(a, "getSegmentsBaseX2", &CSeg2D::bx2); }
float script_ph2d_get_seg_y2a(Variable* a) { return segValue(a, "getSegmentsBaseY2", &CSeg2D::by2); }

int script_ph2d_addjointfixe(Variable* a) { return fixedJoint(a, "addJointFixe", false); }
int script_ph2d_addjointfixe_lim(Variable* a) { return fixedJoint(a, "addJointFixeLim", true); }
int script_ph2d_addjoint(Variable* a) { return twoBodyJoint(a, "addJoint", PLAIN, false); }
int script_ph2d_addjoint_lim(Variable* a) { return twoBodyJoint(a, "addJointLim", PLAIN, true); }
int script_ph2d_addpivot(Variable* a) { return twoBodyJoint(a, "addPivot", PIVOT, false); }
int script_ph2d_addpivot_lim(Variable* a) { return twoBodyJoint(a, "addPivotLim", PIVOT, true); }
int script_ph2d_addspring(Variable* a) { return twoBodyJoint(a, "addSpring", SPRING, false); }
int script_ph2d_addspring_lim(Variable* a) { return twoBodyJoint(a, "addSpringLim", SPRING, true); }

int script_ph2d_deljoint(Variable* a) {
    CPhysicObject2D* A = jointBody("delJoint", a[0].intValue);
    if (!A) return -1;
    CPhysicObject2D* B = jointBody("delJoint", a[1].intValue);
    if (!B) return -1;
    // delJoint is overloaded: two bodies here, a single body for delJointFixe and a joint number
    // for the built-in after it.
    W().delJoint(A, B);
    return 0;
}
int script_ph2d_deljointfixe(Variable* a) {
    CPhysicObject2D* B = jointBody("delJointFixe", a[0].intValue);
    if (!B) return -1;
    W().delJoint(B);
    return 0;
}
int script_ph2d_deljointi(Variable* a) {
    W().delJoint(a[0].intValue);
    return 0;
}
int script_ph2d_get_nb_joints(Variable*) { return W().nbJoints[W().jointSet]; }
int script_ph2d_set_pos_joints(Variable* a) {
    const int p = a[0].intValue;
    if (p < 0 || p >= CPhysic2D::MAX_SETS) return ScriptOverbounds("setClassJoints", p, CPhysic2D::MAX_SETS - 1);
    // The chosen set is stored in the world, so the worlds keep their own choice. The room test,
    // the joint count and the lookup by number all follow it.
    W().jointSet = p;
    return 0;
}
float script_ph2d_get_joint_x(Variable* a) { return jointPoint(a, "getJointX", false); }
float script_ph2d_get_joint_y(Variable* a) { return jointPoint(a, "getJointY", true); }
int script_ph2d_get_joint_type(Variable* a) {
    const CPhysicJoint2D* J = joint("getJointType", a[0].intValue);
    if (!J) return -1;
    // The fixed flag is tested before the spring, so a fixed joint answers 0 whatever its spring
    // value; a spring answers 2 and the rest 1.
    return J->fixe ? 0 : J->spring ? 2 : 1;
}
int script_ph2d_set_joint_dynamic_instance1(Variable* a) {
    const CPhysicJoint2D* J = joint("setJointDynamicInstanceObj1", a[0].intValue);
    if (!J) return -1;
    // Selects the joint's first body without the script knowing its index, and replaces the
    // earlier selection. If the joint has no body on this side, ph becomes null and the next body
    // built-in raises the error.
    ph = J->obj1;
    return 0;
}
int script_ph2d_set_joint_dynamic_instance2(Variable* a) {
    const CPhysicJoint2D* J = joint("setJointDynamicInstanceObj2", a[0].intValue);
    if (!J) return -1;
    ph = J->obj2;
    return 0;
}
