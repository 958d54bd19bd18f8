// The 2D world's tables, its bodies and their outline operations, and its joints.
#include "physics/physic2d.h"

#include "core/addresscheck.h"
#include "physics/physiclog.h"

#include <cmath>
#include <cstddef>

namespace {

// Frame convention: a positive angle turns clockwise (y up).
void turn(float rx, float ry, float a, float* ox, float* oy)
{
    // The inputs are taken by value, so rotate can pass the same variables as input and output.
    // With a at a quarter turn, (1, 0) becomes (0, -1), which is clockwise with y up.
    const float c = std::cos(a), s = std::sin(a);
    *ox = rx * c + ry * s;
    *oy = -rx * s + ry * c;
}

}  // namespace

// ---------------------------------------------------------------------------------- bodies

void CPhysicObject2D::bounds()
{
    // The box starts inside out, so the first point taken replaces all four limits. This holds for
    // coordinates within 100000 of the origin, and the box describes the body only once it has a
    // segment.
    xmin = ymin = 100000.0f;
    xmax = ymax = -100000.0f;
    auto take = [&](float px, float py) {
        if (px > xmax) xmax = px;
        if (py > ymax) ymax = py;
        if (px < xmin) xmin = px;
        if (py < ymin) ymin = py;
    };
    for (CElement<CSeg2D>* e = segments.first; e; e = e->next) {
        take(e->data.bx1, e->data.by1);
        take(e->data.bx2, e->data.by2);
    }
    // R is the full diagonal of the box, not half of it: a box 3 wide and 4 high gives 5.
    const float d2 = (xmax - xmin) * (xmax - xmin) + (ymax - ymin) * (ymax - ymin);
    R = d2 > 0.0f ? std::sqrt(d2) : 0.0f;
}

// The end point comes before the start point in the arguments. Only the base outline is filled
// here; x1 to y2 get their values from place or from one of the transforms.
void CPhysicObject2D::add(float ex, float ey, float sx, float sy)
{
    CSeg2D s;
    s.bx1 = sx;
    s.by1 = sy;
    s.bx2 = ex;
    s.by2 = ey;
    segments.Add(s);
    segments.cached_index = -1;
    bounds();
}

// After a transform the world outline is the base outline.
static void baseToWorld(CPhysicObject2D& b)
{
    // The body's x, y and w are not applied here, so place or calculate has to run before the
    // outline stands at the body's position again.
    for (CElement<CSeg2D>* e = b.segments.first; e; e = e->next) {
        CSeg2D& s = e->data;
        s.x1 = s.bx1;
        s.y1 = s.by1;
        s.x2 = s.bx2;
        s.y2 = s.by2;
    }
    b.bounds();
}

void CPhysicObject2D::translate(float tx, float ty)
{
    for (CElement<CSeg2D>* e = segments.first; e; e = e->next) {
        e->data.bx1 += tx;
        e->data.by1 += ty;
        e->data.bx2 += tx;
        e->data.by2 += ty;
    }
    baseToWorld(*this);
}

void CPhysicObject2D::rotate(float degrees)
{
    // Degrees become radians here, while the body's own w is already in radians. The turn goes
    // into the base points themselves, so repeated calls add up and w does not change.
    const float a = degrees * 0.0174532924f;
    for (CElement<CSeg2D>* e = segments.first; e; e = e->next) {
        CSeg2D& s = e->data;
        turn(s.bx1, s.by1, a, &s.bx1, &s.by1);
        turn(s.bx2, s.by2, a, &s.bx2, &s.by2);
    }
    baseToWorld(*this);
}

void CPhysicObject2D::scale(float sx, float sy)
{
    // Scaling is about the base origin, so an outline that is not centred also moves. A negative
    // factor mirrors it, and the limits stay in order because baseToWorld scans the points again.
    for (CElement<CSeg2D>* e = segments.first; e; e = e->next) {
        e->data.bx1 *= sx;
        e->data.by1 *= sy;
        e->data.bx2 *= sx;
        e->data.by2 *= sy;
    }
    baseToWorld(*this);
}

void CPhysicObject2D::center()
{
    // The limits are read as they stand, without a new scan, so they must match the base outline
    // on entry. An outline from x = 2 to x = 6 has its middle at 4 and ends up from -2 to 2. The
    // world points are left alone until the next place.
    const float ex = xmax - xmin, ey = ymax - ymin;
    const float cx = (xmin + xmax) * 0.5f, cy = (ymin + ymax) * 0.5f;
    for (CElement<CSeg2D>* e = segments.first; e; e = e->next) {
        e->data.bx1 -= cx;
        e->data.by1 -= cy;
        e->data.bx2 -= cx;
        e->data.by2 -= cy;
    }
    xmin = -ex * 0.5f;
    ymin = -ey * 0.5f;
    xmax = ex * 0.5f;
    ymax = ey * 0.5f;
    const float d2 = ex * ex + ey * ey;
    R = d2 > 0.0f ? std::sqrt(d2) : 0.0f;
}

void CPhysicObject2D::calculate()
{
    place();
    massTerms(w);
}

void CPhysicObject2D::place()
{
    // This is the same clockwise rotation as turn, followed by the move to x, y. It reads the base
    // points and writes only the world points, so calling it again never accumulates error.
    const float c = std::cos(w), s = std::sin(w);
    for (CElement<CSeg2D>* e = segments.first; e; e = e->next) {
        CSeg2D& g = e->data;
        g.x1 = x + g.bx1 * c + g.by1 * s;
        g.y1 = y - g.bx1 * s + g.by1 * c;
        g.x2 = x + g.bx2 * c + g.by2 * s;
        g.y2 = y - g.bx2 * s + g.by2 * c;
    }
}

void CPhysicObject2D::massTerms(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // A body without a mass (the scenery) or without a size takes no response: its terms are
    // 0 rather than infinite.
    invMass = mass > 0.0f ? R * 1.5f / mass : 0.0f;
    // The terms below divide by this product, so a zero mass or a zero R leaves f and g at 0.
    const float mR2 = mass * R * R;
    float f = 0.0f, g = 0.0f;
    if (mR2 > 0.0f) {
        if (shape == 1) {
            // A ball has equal terms on both axes, so the angle cancels out below and the
            // off-diagonal entries are 0. A mass of 0.1 with R = 2 gives 1.95 / 0.8, about 2.44.
            f = g = 1.95f / (2.0f * mR2);
        } else {
            // Principal terms from the bounds' proportions; a flat outline has no inertia
            // across its zero side (that term is 0).
            const float ex = xmax - xmin, ey = ymax - ymin;
            float a2 = 1.0f, b2 = 1.0f;
            bool fZero = false, gZero = false;
            // The squared ratio of the long side to the short one reduces one term only. A box 4
            // wide and 2 high gives a2 = 4 and b2 = 1, so f is 0.3 / mR2 and g is 1.2 / mR2. The
            // long side is always the numerator, so the test on the short side is enough to avoid
            // a division by zero.
            if (ey >= ex) {
                if (ex > 0.0f) b2 = (ey / ex) * (ey / ex);
                else gZero = true;
            } else {
                if (ey > 0.0f) a2 = (ex / ey) * (ex / ey);
                else fZero = true;
            }
            f = fZero ? 0.0f : 1.2f / (mR2 * a2);
            g = gZero ? 0.0f : 1.2f / (mR2 * b2);
        }
    }
    // The two principal terms are rotated by the angle into a symmetric 2 by 2 matrix. At angle 0
    // it is f and g on the diagonal; after a quarter turn they have changed places.
    invInertia[0] = f * c * c + g * s * s;
    invInertia[1] = invInertia[2] = (g - f) * s * c;
    invInertia[3] = f * s * s + g * c * c;
}

void CPhysicObject2D::free()
{
    segments.Free();
    segments.cached_index = -1;
}

// ---------------------------------------------------------------------------------- the world

CPhysic2D::CPhysic2D()
{
    nbContacts = 0;
    for (int i = 0; i < MAX_BODIES; i++) dynamics[i] = statics[i] = nullptr;
    for (int s = 0; s < MAX_SETS; s++) {
        nbJoints[s] = 0;
        for (int j = 0; j < MAX_JOINTS; j++) {
            joints[s][j].spring = 0;
            joints[s][j].pivot = 0;
            // The same -1 is what the joint functions without a lim argument pass on.
            joints[s][j].lim = -1.0f;
        }
    }
}

CPhysic2D::~CPhysic2D()
{
    free();
}

void CPhysic2D::deleteBody(CPhysicObject2D* b)
{
    *b = CPhysicObject2D();  // its segments freed
    // The storage stays in its block and newBody hands it out again, last deleted first. The
    // assignment above has to come before the marking, since it writes to the body.
    freeBodies.push_back(b);
    // A place kept for the next body is not a body: the address checker reports a use of it (a
    // pointer kept past the delete) as it would a use of freed memory.
    MarkUnaddressable(b, sizeof *b);
}

void CPhysic2D::free()
{
    // Every body pointer handed out earlier is invalid after this. The parked bodies must be made
    // addressable before the blocks are cleared, because destroying a block runs the destructor of
    // each body in it.
    nbContacts = 0;
    const int ns = nbStatics, nd = nbDynamics;
    nbStatics = nbDynamics = 0;
    for (int s = 0; s < MAX_SETS; s++) nbJoints[s] = 0;
    nbJointSets = 0;
    for (int i = 0; i < ns; i++) statics[i] = nullptr;
    for (int i = 0; i < nd; i++) dynamics[i] = nullptr;
    // Every body goes with its block (its segments with it), and the next ones start a block
    // again, in order.
    for (CPhysicObject2D* b : freeBodies) MarkAddressable(b, sizeof *b);
    freeBodies.clear();
    bodyBlocks.clear();
    // A full count makes the next newBody allocate a block before it reads bodyBlocks.back(),
    // which would be invalid on the empty list.
    blockUsed = BODY_BLOCK;
}

void CPhysic2D::reset()
{
    // This also clears the -gravity that addDynamic put in ay. Position and angle are kept.
    for (int i = 0; i < nbDynamics; i++) {
        CPhysicObject2D* b = dynamics[i];
        b->ax = b->ay = b->aw = b->vw = 0.0f;
    }
}

CPhysicObject2D* CPhysic2D::newBody(int role)
{
    CPhysicObject2D* b;
    // Parked bodies are used up before a fresh place is taken. Both kinds arrive in their default
    // state, one from the array allocation and the other from the reset in deleteBody.
    if (!freeBodies.empty()) {
        b = freeBodies.back();
        freeBodies.pop_back();
        MarkAddressable(b, sizeof *b);
    } else {
        if (blockUsed == BODY_BLOCK) {
            // Each block is an allocation of its own, so bodies never move when more blocks are
            // added and the pointers in the tables and joints stay valid.
            bodyBlocks.emplace_back(new CPhysicObject2D[BODY_BLOCK]);
            blockUsed = 0;
        }
        b = &bodyBlocks.back()[blockUsed++];
    }
    b->shape = 2;
    b->role = role;
    b->staticFlag = role == 1 ? 1 : 0;
    b->friction = 0.2f;
    b->restitution = 0.3f;
    b->restCount = 1;
    b->momentum = 8.0f;
    // -1 means no joint set; newJoint writes the set number here.
    b->group = -1;
    return b;
}

CPhysicObject2D* CPhysic2D::addStatic()
{
    // A full table gives null, so callers must check the result.
    if (nbStatics >= MAX_BODIES) {
        PH_Log("addStatic: the static table is full", nbStatics);
        return nullptr;
    }
    CPhysicObject2D* b = newBody(1);
    b->tableIndex = nbStatics;
    statics[nbStatics++] = b;
    return b;
}

CPhysicObject2D* CPhysic2D::addDynamic()
{
    if (nbDynamics >= MAX_BODIES) {
        PH_Log("addDynamic: the dynamic table is full", nbDynamics);
        return nullptr;
    }
    CPhysicObject2D* b = newBody(2);
    b->mass = 0.1f;
    b->ay = -gravity;
    // Dynamic slots are stored complemented, so the sign tells the tables apart: slot 0 becomes -1
    // and slot 3 becomes -4, while static slots are 0 or more.
    b->tableIndex = ~nbDynamics;
    dynamics[nbDynamics++] = b;
    return b;
}

CPhysicObject2D* CPhysic2D::addDynamicBall(float radius)
{
    CPhysicObject2D* b = addDynamic();
    if (!b) return nullptr;
    b->shape = 1;
    // This radius lasts until the next add, translate, rotate, scale or center, each of which
    // computes R again from the outline's box.
    b->R = radius;
    return b;
}

// Joints naming a deleted body would keep a dangling pointer: they go with it.
void CPhysic2D::removeJointsOf(CPhysicObject2D* b)
{
    // All sets in use are searched, not just the current one. The joints are walked from the last
    // down because removeJoint moves later ones into the gap; going upwards would skip the one
    // that moved.
    for (int s = 0; s < nbJointSets && s < MAX_SETS; s++)
        for (int j = nbJoints[s] - 1; j >= 0; j--)
            if (joints[s][j].obj1 == b || joints[s][j].obj2 == b) removeJoint(s, j);
}

void CPhysic2D::delStatic(int i)
{
    if (i < 0 || i >= nbStatics) {
        PH_Log("delStatic: no static body in that slot", i);
        return;
    }
    // The joints go first, while the pointer still names this body; its storage may later be given
    // to another one.
    removeJointsOf(statics[i]);
    deleteBody(statics[i]);
    // The order of the table is kept, so slots above i drop by one and each moved body is
    // renumbered. Deleting slot 1 of 4 turns slots 2 and 3 into 1 and 2.
    for (int k = i; k < nbStatics - 1; k++) {
        statics[k] = statics[k + 1];
        statics[k]->tableIndex = k;
    }
    statics[--nbStatics] = nullptr;
}

void CPhysic2D::delDynamic(int i)
{
    if (i < 0 || i >= nbDynamics) {
        PH_Log("delDynamic: no dynamic body in that slot", i);
        return;
    }
    removeJointsOf(dynamics[i]);
    deleteBody(dynamics[i]);
    for (int k = i; k < nbDynamics - 1; k++) {
        dynamics[k] = dynamics[k + 1];
        // Renumbering keeps the complemented form that addDynamic uses.
        dynamics[k]->tableIndex = ~k;
    }
    dynamics[--nbDynamics] = nullptr;
}

void CPhysic2D::getRelativeVector(float X, float Y, float bx, float by, float bw, float* px, float* py)
{
    // This is the inverse of turn: a world point becomes an offset in the body's own frame. For a
    // body at (10, 0) turned a quarter, the point (10, -1) gives (1, 0), and turn takes that back
    // to (0, -1).
    const float c = std::cos(bw), s = std::sin(bw);
    *px = c * (X - bx) - s * (Y - by);
    *py = c * (Y - by) + s * (X - bx);
}

void CPhysic2D::calculate()
{
    for (int i = 0; i < nbStatics; i++) statics[i]->calculate();
    for (int i = 0; i < nbDynamics; i++) dynamics[i]->calculate();
}

// ---------------------------------------------------------------------------------- joints

namespace {
// KIND_RIGID sets none of the three flags in newJoint, and BigJacobian handles it as the remaining
// case.
enum JointKind { KIND_FIXED, KIND_RIGID, KIND_PIVOT, KIND_SPRING };
}

int CPhysic2D::newJoint(int kind, CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float K, float lim)
{
    // The joint goes into the current jointSet, and X, Y is its anchor in world coordinates. Every
    // refusal returns -1 before anything is changed.
    if (jointSet < 0 || jointSet >= MAX_SETS) {
        PH_Log("2D joint: no such joint set", jointSet);
        return -1;
    }
    if (nbJoints[jointSet] >= MAX_JOINTS) {
        PH_Log("2D joint: the joint set is full", jointSet);
        return -1;
    }
    // The joint solve numbers the dynamic bodies only.
    if (!obj1 || obj1->role != 2 || (kind != KIND_FIXED && (!obj2 || obj2->role != 2 || obj2 == obj1))) {
        PH_Log("2D joint: a joint links dynamic bodies only");
        return -1;
    }
    // This is the highest set used plus one, not a count of filled sets: a first joint in set 3
    // makes it 4, with sets 0 to 2 empty.
    if (jointSet >= nbJointSets) nbJointSets = jointSet + 1;
    CPhysicJoint2D& j = joints[jointSet][nbJoints[jointSet]];
    // The slot may still hold a removed joint, so it is reset before it is filled.
    j = CPhysicJoint2D();
    j.fixe = kind == KIND_FIXED;
    j.spring = kind == KIND_SPRING;
    j.pivot = kind == KIND_PIVOT;
    j.obj1 = obj1;
    j.obj2 = kind == KIND_FIXED ? nullptr : obj2;
    j.lim = lim;
    obj1->jointed = 1;
    // The anchor is stored in the body's frame so that it follows the body; BigJacobian turns it
    // back by the current angle. The body's x, y and w must therefore be right when the joint is
    // made.
    getRelativeVector(X, Y, obj1->x, obj1->y, obj1->w, &j.x1, &j.y1);
    if (j.obj2) {
        obj2->jointed = 1;
        getRelativeVector(X, Y, obj2->x, obj2->y, obj2->w, &j.x2, &j.y2);
    }
    if (kind == KIND_FIXED) {
        j.x = X;
        j.y = Y;
    }
    if (kind == KIND_SPRING) {
        j.K = K;
        // L is measured between the two bodies' positions, not from the anchor: bodies at (0, 0)
        // and (3, 4) give 5.
        const float ddx = obj1->x - obj2->x, ddy = obj1->y - obj2->y;
        const float d2 = ddx * ddx + ddy * ddy;
        j.L = d2 > 0.0f ? std::sqrt(d2) : 0.0f;
        j.dL = 0.0f;
    }
    // A body jointed in several sets records only the latest one.
    obj1->group = jointSet;
    if (j.obj2) obj2->group = jointSet;
    // The returned index is valid until a joint before it in the same set is removed, since the
    // later ones then move down.
    return nbJoints[jointSet]++;
}

int CPhysic2D::addJointFixe(CPhysicObject2D* obj, float X, float Y)
{
    return newJoint(KIND_FIXED, obj, nullptr, X, Y, 0, -1.0f);
}
int CPhysic2D::addJointFixe(CPhysicObject2D* obj, float X, float Y, float lim)
{
    return newJoint(KIND_FIXED, obj, nullptr, X, Y, 0, lim);
}
int CPhysic2D::addJoint(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y)
{
    return newJoint(KIND_RIGID, obj1, obj2, X, Y, 0, -1.0f);
}
int CPhysic2D::addJoint(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float lim)
{
    return newJoint(KIND_RIGID, obj1, obj2, X, Y, 0, lim);
}
int CPhysic2D::addPivot(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y)
{
    return newJoint(KIND_PIVOT, obj1, obj2, X, Y, 0, -1.0f);
}
int CPhysic2D::addPivot(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float lim)
{
    return newJoint(KIND_PIVOT, obj1, obj2, X, Y, 0, lim);
}
int CPhysic2D::addSpring(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float K)
{
    return newJoint(KIND_SPRING, obj1, obj2, X, Y, K, -1.0f);
}
int CPhysic2D::addSpring(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float K, float lim)
{
    return newJoint(KIND_SPRING, obj1, obj2, X, Y, K, lim);
}

void CPhysic2D::removeJoint(int set, int i)
{
    // There is no range check here, so callers must pass a joint that exists. The order of the
    // remaining joints is kept.
    for (int k = i; k < nbJoints[set] - 1; k++) joints[set][k] = joints[set][k + 1];
    nbJoints[set]--;
}

void CPhysic2D::delJoint(CPhysicObject2D* obj)
{
    if (jointSet < 0 || jointSet >= MAX_SETS) return;
    // Only the first fixed joint of this body in the current set is removed; joints that link it
    // to another body are passed over.
    for (int j = 0; j < nbJoints[jointSet]; j++)
        if (joints[jointSet][j].obj1 == obj && !joints[jointSet][j].obj2) {
            removeJoint(jointSet, j);
            return;
        }
}

void CPhysic2D::delJoint(CPhysicObject2D* obj1, CPhysicObject2D* obj2)
{
    if (jointSet < 0 || jointSet >= MAX_SETS) return;
    // The bodies must be given in the order used to create the joint, and one call removes at most
    // one joint.
    for (int j = 0; j < nbJoints[jointSet]; j++)
        if (joints[jointSet][j].obj1 == obj1 && joints[jointSet][j].obj2 == obj2) {
            removeJoint(jointSet, j);
            return;
        }
}

void CPhysic2D::delJoint(int i)
{
    if (jointSet < 0 || jointSet >= MAX_SETS) return;
    if (i >= 0 && i < nbJoints[jointSet]) removeJoint(jointSet, i);
}

CMatrix_MxN* CPhysicJoint2D::BigJacobian(int)
{
    float r1x, r1y;
    turn(x1, y1, obj1->w, &r1x, &r1y);
    // The matrix is allocated here and the caller owns it.
    CMatrix_MxN* J = new CMatrix_MxN;
    // A fixed joint has only one moving body, so its single block is the whole matrix.
    if (fixe || !obj2) {
        J->Jacobian2D(r1x, r1y, 1.0f);
        return J;
    }
    float r2x, r2y;
    turn(x2, y2, obj2->w, &r2x, &r2y);
    CMatrix_MxN b1, b2;
    if (pivot) {
        b1.Jacobian2DPivot(r1x, r1y, 1.0f);
        // The second body takes the opposite sign in each kind of joint, because the joint acts on
        // the difference between the two anchors.
        b2.Jacobian2DPivot(r2x, r2y, -1.0f);
    } else if (spring) {
        b1.Jacobian2DSpring(r1x, r1y, 1.0f, 0.02f);
        b2.Jacobian2DSpring(r2x, r2y, -1.0f, 0.02f);
    } else {
        b1.Jacobian2D(r1x, r1y, 1.0f);
        b2.Jacobian2D(r2x, r2y, -1.0f);
    }
    // Each body takes three columns: obj1 has 0 to 2 and obj2 has 3 to 5. The matrix needs its
    // size before the blocks are patched in.
    J->Init(2, 6);
    J->Patch(0, 0, &b1);
    J->Patch(0, 3, &b2);
    return J;
}
