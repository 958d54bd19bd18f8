// The 2D rigid-body world: outlines of straight segments and balls in the plane, static scenery
// and dynamic bodies under gravity, user forces, joints (pins, rigid joints, pivots, springs in
// 64 sets of 32) and contacts. Independent of the 3D world.
//
// Frame convention (y up): a point (px, py) of a body at (x, y) with angle w lies at
// (x + px cos w + py sin w, y - px sin w + py cos w): a positive angle turns clockwise.
//
// A world is one fixed-size object (its tables are arrays inside it; the bodies live on the
// heap and belong to it). It is stepped and tested by one thread at a time.
#pragma once

#include "core/list.h"
#include "core/matrixmxn.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPhysicObject2D;

// One segment of an outline: its end points in the body's frame and in the world.
class CSeg2D {
public:
    float bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;  // base outline, body frame
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;      // world, written by calculate and the transforms
    int tag = 0;

    // Crossing of this segment with `other` (world points): the point on this segment, other's
    // normal (its direction turned a quarter turn counter-clockwise) and how far this segment's
    // end behind other's line lies (0 when neither is). Parallel or degenerate segments never
    // cross.
    bool intersection(CSeg2D* other, float* px, float* py, float* nx, float* ny, float* depth);
};

// A body's fields lie in the order the step's passes read them, a cache line each group (the
// class is aligned to a line): the first line the position, velocities, angles and mass terms that
// every pass reads, the second what the contact and rest passes read besides, the third what the
// placement alone reads, the last what the step does not read.
class alignas(64) CPhysicObject2D {
public:
    float x = 0, y = 0;
    float ox = 0, oy = 0;      // at the start of the substep
    float vx = 0, vy = 0;
    float ax = 0, ay = 0;      // applied at the next integration
    float w = 0;               // angle, radians
    float vw = 0;
    float ow = 0;
    float aw = 0;
    float mass = 0;
    float invMass = 0;         // 1.5 R / mass (0 without a mass)
    float R = 0;               // ball radius, or the outline's bounds diagonal
    float friction = 0;

    float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    float restitution = 0;
    float elasticity = 0;
    int restCount = 0;
    float restTime = 0;        // seconds the body has stayed under the world's slow-rest speeds
    int shape = 0;             // 1 ball, 2 outline
    int tableIndex = 0;        // static: slot i; dynamic: ~i
    int touched = 0;
    int stepMark = 0;
    int group = 0;
    int noGroupCollision = 0;
    uint8_t resting = 0;
    uint8_t jointed = 0;
    uint8_t collisionGround = 0;
    uint8_t collisionObject = 0;
    uint8_t restGround = 0, restObject = 0;  // the contact flags as the body came to rest

    CList<CSeg2D> segments;
    float fx = 0, fy = 0;      // user force, taken by the next process call
    float dx = 0, dy = 0;      // displacement of the substep, clipped by contacts
    int restGroup = 0;         // the bodies that came to rest together (0: none); they wake together
    int role = 0;              // 1 static, 2 dynamic

    float invInertia[4] = {0, 0, 0, 0};
    float momentum = 0;
    int staticFlag = 0;
    int row = 0;

    // Appends the segment from (x1, y1) to (x2, y2) (end point first) and recomputes the bounds.
    void add(float x2, float y2, float x1, float y1);
    void translate(float dx, float dy);
    void rotate(float degrees);
    void scale(float sx, float sy);
    void center();
    // World outline from the position and angle, and the mass terms: place, then massTerms(w).
    void calculate();
    void place();
    // invMass and invInertia, the inertia turned by `angle`.
    void massTerms(float angle);
    void free();

    // Bounds of the base outline and R (after add and the transforms).
    void bounds();
};

class CPhysicJoint2D {
public:
    CPhysicObject2D* obj1 = nullptr;
    CPhysicObject2D* obj2 = nullptr;  // none for a fixed joint
    float x = 0, y = 0;               // world point of a fixed joint
    float x1 = 0, y1 = 0;             // anchor in obj1's frame
    float x2 = 0, y2 = 0;             // anchor in obj2's frame
    uint8_t fixe = 0;
    uint8_t spring = 0;
    uint8_t pivot = 0;
    float K = 0;
    float L = 0;
    float dL = 0;
    float lim = -1;  // bend limit in tenths of a degree; <= 0: none

    // The joint's Jacobian (2 x 3 for a fixed joint, 2 x 6 otherwise), owned by the caller.
    CMatrix_MxN* BigJacobian(int);
};

// A substep whose contacts name the same bodies in the same order as the last one's keeps its
// waves, groups and slots (true, the default); false makes them again every substep. The results
// do not depend on it.
extern bool KEEP_SOLVE_LAYOUT_2D;

class CPhysic2D {
public:
    static constexpr int MAX_CONTACTS = 1024;
    static constexpr int MAX_BODIES = 16384;
    static constexpr int MAX_SETS = 64;
    static constexpr int MAX_JOINTS = 32;

    float gravity = 0;
    float epsilon = 1e-5f;
    float contactX[MAX_CONTACTS], contactY[MAX_CONTACTS];
    float contactNX[MAX_CONTACTS], contactNY[MAX_CONTACTS];
    int contactOther[MAX_CONTACTS];
    float contactDepth[MAX_CONTACTS];
    int nbContacts = 0;
    int iter = 0;
    CPhysicObject2D* dynamics[MAX_BODIES];
    CPhysicObject2D* statics[MAX_BODIES];
    int nbDynamics = 0, nbStatics = 0;
    float levelMove = 0.001f;
    float levelTurn = 0.001f;
    // A body whose centre moves slower than restSpeed and turns slower than restTurn (radians a
    // second) for restDelay seconds is at rest too: a pile's boxes keep jittering above levelMove
    // as they press on each other, and would keep their whole island awake for ever.
    float restSpeed = 0.01f;
    float restTurn = 0.0349066f;  // 2 degrees a second
    float restDelay = 0.5f;
    CPhysicJoint2D joints[MAX_SETS][MAX_JOINTS];
    int nbJoints[MAX_SETS];
    int nbJointSets = 0;
    int jointSet = 0;
    // The step finds the dynamic bodies within reach of each other by a sweep over their boxes
    // in bands of heights (the contacts and their order are those of the scan of every pair,
    // which false selects).
    bool sweepPairs = true;
    // The contact solver takes the contacts of bodies that share none side by side, an
    // iteration's beside the last one's too (the impulses are those of the same contacts taken
    // one by one in the same order, which false selects).
    bool contactWaves = true;
    // A substep in which every body rests and no joint acts changes nothing once one such
    // substep has run: the rest of the call's substeps are passed over (false runs them all).
    bool skipQuiet = true;
    // The outlines' contact test takes eight segment pairs at once on a processor with 256-bit
    // vectors (the contacts are those of four at once, which false selects).
    bool wideContactTest = true;
    // With wideContactTest, on a processor with 512-bit vectors, two outlines of at most four
    // segments each are tested sixteen segment pairs at once, and four outlines of four segments
    // in a row are placed at once (the outlines and contacts are those of eight pairs at once and
    // of one outline at a time, which false selects).
    bool widestContactTest = true;
    // The contact iterations take two lanes of four at once on such a processor, and the contacts'
    // records are made eight at once (the impulses and records are those of one lane of four at a
    // time, which false selects).
    bool wideContactSolve = true;
    // With wideContactSolve, groups of three or four lanes of four go four lanes of four at once on
    // a processor with 512-bit vectors (the impulses are those of two at a time, which false
    // selects).
    bool widestContactSolve = true;

    CPhysic2D();
    ~CPhysic2D();
    CPhysic2D(const CPhysic2D&) = delete;
    CPhysic2D& operator=(const CPhysic2D&) = delete;

    void free();
    void reset();
    // New bodies; null (logged) when the table is full.
    CPhysicObject2D* addStatic();
    CPhysicObject2D* addDynamic();
    CPhysicObject2D* addDynamicBall(float R);
    // Deletes the body of slot i and the joints that name it; a slot outside the table is
    // refused (logged).
    void delStatic(int i);
    void delDynamic(int i);
    void getRelativeVector(float X, float Y, float x, float y, float w, float* px, float* py);

    // Joints of the current set; the slot of the new joint, or -1 (logged) when the set is full,
    // the current set is outside 0..63, or a body is missing or not dynamic.
    int addJointFixe(CPhysicObject2D* obj, float X, float Y);
    int addJointFixe(CPhysicObject2D* obj, float X, float Y, float lim);
    int addJoint(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y);
    int addJoint(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float lim);
    int addPivot(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y);
    int addPivot(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float lim);
    int addSpring(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float K);
    int addSpring(CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float K, float lim);
    void delJoint(CPhysicObject2D* obj);
    void delJoint(CPhysicObject2D* obj1, CPhysicObject2D* obj2);
    void delJoint(int i);

    void calculate();

    // Advances every dynamic body by dt in `iter` substeps.
    void process(float dt);
    // Appends the contacts of a against b to the contact table (not cleared); true when a and b
    // touch. Two outlines touch where their segments cross, each crossing pushing along the
    // segment normal that separates them least; a ball touches a segment at the segment's point
    // nearest its centre.
    bool collision(CPhysicObject2D* a, CPhysicObject2D* b);
    bool collisionballball(CPhysicObject2D* a, CPhysicObject2D* b);
    bool collisionballa(CPhysicObject2D* ball, CPhysicObject2D* outline);
    bool collisionballb(CPhysicObject2D* outline, CPhysicObject2D* ball);

private:
    int newJoint(int kind, CPhysicObject2D* obj1, CPhysicObject2D* obj2, float X, float Y, float K, float lim);
    void removeJoint(int set, int i);
    void removeJointsOf(CPhysicObject2D* b);
    // The bodies live side by side in blocks that never move (a body's place stays its own until
    // it is deleted), so that the step's passes over the slots read them in the order they were
    // added; a deleted body's place goes to the next new one.
    static constexpr int BODY_BLOCK = 64;
    std::vector<std::unique_ptr<CPhysicObject2D[]>> bodyBlocks;
    int blockUsed = BODY_BLOCK;  // places taken in the last block
    std::vector<CPhysicObject2D*> freeBodies;
    CPhysicObject2D* newBody(int role);
    void deleteBody(CPhysicObject2D* b);
    bool addContact(float x, float y, float nx, float ny, int other, float depth);
    void solveJointSet(int s, float h);
    std::vector<float> jointError;  // the anchors' separations at a joint solve's start
    // The contacts of a substep: every pair once (by the lower slot, or by the awake body),
    // solved by sequential impulses with friction, restitution and warm starting; then the
    // islands of touching bodies at rest are frozen together.
    void gatherContacts(int awake);
    void solveContacts(float h);
    // The solver's bodies from the dynamic bodies (their velocities after the substep's
    // accelerations, their inverse mass terms) and the contacts' terms; then the solved
    // velocities of the slots from `from` to `to` back to the bodies.
    void solverBodies(float h);
    void solvedBodies(int from, int to, float h);
    void restIslands(float h);
    void wake(CPhysicObject2D* b);
    static constexpr int CONTACT_ITERATIONS = 4;
    static constexpr int POSITION_ITERATIONS = 1;
    static constexpr float SLOP = 0.005f;
    static constexpr float RESTITUTION_SPEED = 0.5f;
    struct Found {
        // Left unset: every field is written as the contact is found (a vector's resize would
        // zero them first).
        Found() {}
        int a, other;  // dynamic slot; other: a dynamic slot, or ~slot of a static body
        float x, y, nx, ny, depth;
    };
    // Written four values at a time: each four lie side by side.
    struct Contact2D {
        int a, b;
        // The other body's solver slots that the iterations read and write: a still body in place
        // of a static one, a sink for the pushes on one that does not move (bodies' last two);
        // wb is b where b takes the pushes.
        int rb, wb;
        float nx, ny, depth, Pp;
        float rax, ray, rbx, rby;
        float mn, mt, mu, bias;
        float Pn, Pt;
    };
    struct SolverBody2D {
        float vx, vy, w;   // velocities in the solve (w the angle's rate)
        float px, py, pw;  // velocities of the position correction
        float im, ii;
        bool moves, pulled;
    };
    std::vector<Found> found;
    std::vector<Contact2D> contacts, previous;
    std::vector<int> previousFirst, previousCount;  // each body's run of `previous`
    // The runs of a substep's contacts (each body's), and their waves (solveContacts); each
    // body's waves: those below 64 as bits, and its first and latest past them (-1: none).
    std::vector<int> runStart, runWave, waveStart, waveFill, waveRuns;
    std::vector<uint64_t> bodyWaves;
    std::vector<int> lateFirst, lateLast;
    std::vector<uint64_t> waveKeys;  // each wave's runs as they are sorted
    std::vector<int> runPlace, placeStart;  // each run's count of its wave and length, the counts' places
    std::vector<int> runBody;        // each run's body, beside the records (the passes after read it)
    std::vector<int> contactB;  // each contact's other body, beside the records
    std::vector<int> deepContacts;  // the contacts deeper than the slop (the position correction's)
    std::vector<SolverBody2D> bodies;
    // What a contact reads of its bodies, side by side for the pass (dynamic slots, then static):
    // with a dynamic body's solver values (a static body's are zero, as the still body's), so the
    // eight-lane records read each body three times four values (moves -1 where it moves, else 0).
    struct ContactTerms {
        float x, y, R, friction, restitution, elasticity;
        float vx, vy, w;
        int32_t moves;
        float im, ii;
    };
    std::vector<ContactTerms> contactTerms;
    // The contact iterations' lanes: one step of four lanes (a contact of each lane's run side by
    // side; a lane past its run's end keeps nothing: its mn is 0, where every contact's is above
    // zero), and a group of 1 to 4 such lanes of four that go in step, its steps' quads from
    // `first` on, `lanes` of them a step.
    struct alignas(16) ContactQuad {
        float rax[4], ray[4], rbx[4], rby[4], nx[4], ny[4];
        float mn[4], mt[4], mu[4], bias[4], bim[4], bii[4], Pn[4], Pt[4];
        int32_t rb[4], wb[4], same[4], contact[4];
    };
    struct ContactGroup {
        int lanes, first, steps;
        bool pairs;  // taken two lanes of four at once (solvePairs), its quads in `octs`
        bool fours;  // taken four lanes of four at once (solveFours), a step a record of `hexes`
        int until[4];  // each lane of four's steps (its runs end by then), the first's the longest
        int a[16];
        // Each lane's first contact and its end (0 and 0 without a run).
        alignas(16) int32_t from[16], to[16];
    };
    // A pair of quads as the eight-lane iterations take them (a group's `pairs`): each value of
    // the pair's eight lanes side by side, the first quad's four then the second's. Such a
    // group's quad of step t and lane v is a half of octs[(first + t * lanes + v) / 2] (its
    // `first` counted in quads).
    struct alignas(32) ContactOct {
        float rax[8], ray[8], rbx[8], rby[8], nx[8], ny[8];
        float mn[8], mt[8], mu[8], bias[8], bim[8], bii[8], Pn[8], Pt[8];
        int32_t rb[8], wb[8], same[8], contact[8];
    };
    // Four quads as the sixteen-lane iterations take them (a group's `fours`): each value of the
    // step's sixteen lanes side by side, lane of four by lane of four; the group's step t is
    // hexes[first + t].
    struct alignas(64) ContactHex {
        float rax[16], ray[16], rbx[16], rby[16], nx[16], ny[16];
        float mn[16], mt[16], mu[16], bias[16], bim[16], bii[16], Pn[16], Pt[16];
        int32_t rb[16], wb[16], keep[16], same[16], contact[16];
    };
    std::vector<ContactQuad> quads;
    std::vector<ContactOct> octs;
    std::vector<ContactHex> hexes;
    std::vector<ContactGroup> groups;
    // Warm: each step applies its contacts' kept impulses (Pn, Pt) in place of solving them.
    template <int V, bool Warm>
    static void solveGroup(const int* lanes, ContactQuad* rows, int stride, int steps, SolverBody2D* bodies);
    template <bool Warm>
    void solveGroups();
    template <bool Warm>
    void runGroup(const ContactGroup& G);
    // The contact iterations with the waves of one beside those of the last where they share no
    // body (contactWaves): each wave of each iteration is given the slot after its iteration's
    // wave before it and after the last one's wave that last meets a body the wave is the first
    // to meet (waveReach); the slots go in order, and the groups of a slot's waves side by side.
    // Every body meets its contacts in the order of the iterations one after the other.
    void solveIterations();
    // A substep whose contacts name the same bodies in the same order as the last one's (the same
    // runs), with the same bodies' count and solve flags, has the same waves, groups and slots:
    // they are kept (the contacts' bodies as the last substep's walk wrote them, each (a, b) in one
    // number; those counts and flags, -1 before the first; the groups' quads, octs and hexes in
    // use; the slots).
    std::vector<uint64_t> contactBodies;
    int64_t solveLayout = -1;
    size_t groupQuads = 0, groupPairs = 0, groupHexes = 0;
    int slotCount = 0;
    bool layoutKept = false;
    std::vector<int> waveReach, waveGroups, waveSlot;
    std::vector<int> islandParent;
    std::vector<unsigned char> islandFlags, islandMember, islandMark;
    int restGroups = 0;
    bool skipPair(CPhysicObject2D* A, CPhysicObject2D* B) const;
    bool contactFull = false;  // the table overflowed in this pass (logged once a pass)
    // In the step's contact pass: the dynamic slot whose contacts addContact puts in `found`
    // (-1 outside it), and the other body as `found` names it.
    int passA = -1, passOther = 0;
    // The box of an outline's world segments with its largest coordinate magnitude (the contact
    // test's rounding slack grows with it); made once a pass for every body (a ball's is not a
    // number: it lies apart from none).
    struct OutlineBox {
        float lx, ly, hx, hy, far;
    };
    static bool boxesApart(const OutlineBox& a, const OutlineBox& b);
    // An outline's segments as a pass reads them, four side by side (a body's last four padded
    // with segments of no length, which cross nothing): their world end points, the box and the
    // largest coordinate magnitude that the crossing test starts from, and their differences and
    // length, its start's place on its own line and its normal as CSeg2D::intersection computes
    // them.
    struct alignas(16) SegmentQuad {
        // Left unset: every field is written as the quad is made (a vector's resize would zero
        // them first).
        SegmentQuad() {}
        float x1[4], y1[4], x2[4], y2[4];
        float lx[4], hx[4], ly[4], hy[4], m[4];
        float ex[4], ey[4], l[4];  // y1 - y2, x1 - x2, and the length
        float s0[4], nx[4], ny[4];
    };
    // Appends b's segments, four a quad, and makes their box; their count. placeSegments first
    // makes b's world outline (CPhysicObject2D::place) and takes its points as they are made.
    static int appendSegments(const CPhysicObject2D* b, std::vector<SegmentQuad>& out, OutlineBox* box);
    static int placeSegments(CPhysicObject2D* b, std::vector<SegmentQuad>& out, OutlineBox* box);
    // The contact test of a and b, b's outline box and their na and nb segments from qa and qb on
    // made beforehand (collision makes them for one call); two outlines whose boxes lie apart
    // (boxesApart) are refused by the caller beforehand. Each of a's segments is tested
    // against four of b's at once (two such tests side by side with wideContactTest), by the
    // operations of CSeg2D::intersection both ways (a's with b, then b's with a; the second
    // crosses whenever the first does).
    bool collisionPrepared(CPhysicObject2D* a, const SegmentQuad* qa, int na, CPhysicObject2D* b, const OutlineBox& boxB,
                           const SegmentQuad* qb, int nb);
    std::vector<OutlineBox> dynamicBoxes, staticBoxes;
    std::vector<SegmentQuad> passQuads;
    // Each body's first quad in passQuads and its segment count.
    std::vector<int> dynamicFirst, staticFirst, dynamicSegments, staticSegments;
    // The eight-lane contact pass's rounding slack of each dynamic box, then each static one's.
    std::vector<float> boxSlacks;
    // Each dynamic body's cosine and sine of its angle as the eight-lane placement takes them.
    std::vector<float> dynamicTurns;
    // The dynamic slots each dynamic body may touch, ascending (sweepNear), or every slot.
    void sweepNear();
    struct Slots {
        const int *first, *last;
        const int* begin() const { return first; }
        const int* end() const { return last; }
    };
    Slots nearOf(int i);
    Slots nearAfter(int i);  // those of nearOf(i) above i
    // A dynamic body as the sweep reads it, side by side in order of band, then of its box's left
    // side: its box (an outline's segments, a ball's square) and its slot.
    struct SweepBody {
        float lx, hx, ly, hy;
        int slot;
        int64_t strip;  // the band of heights its box starts in
    };
    std::vector<SweepBody> sweep;
    std::vector<int> allSlots, wildSlots;
    std::vector<int> sweepAt, sweepOrder;  // each slot's place in `sweep`; the last pass's order of slots
    std::vector<SweepBody> sweepOrdered;
    std::vector<float> sweepWide;  // each slot's widened box of the last sweep, as (lx, ly, -hx, -hy)
    double sweepBand = 0.0, sweepLow = 0.0;  // the last sweep's bands: their height and first start
    // The pairs within reach (their two slots side by side), and each body's slots in a run of
    // nearSlots from nearStart[i] on.
    std::vector<int> nearPairs, nearStart, nearCount, nearByOther, nearSlots;
    std::vector<int> nearAbove;  // each body's first place in nearSlots past its lower slots
};
