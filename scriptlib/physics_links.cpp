// Link text (the joints an added object's attribute text ties its body with), the merge of link
// texts into one chain, the one-joint link built-ins, the solver settings and the drawn-clone
// queries.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animation/anim.h"
#include "core/str.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "script/runtime_error.h"
#include "scriptlib/physics_deformables.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/physics_internal.h"
#include "scriptlib/runservices.h"

using namespace physicsbuiltins;

// Merge mode: the joints of every link text read go into one chain.
int ACTIVE_SKELET_JOINTS = 0;
// Head of the merged chain while ACTIVE_SKELET_JOINTS is set. It only points at joints the world
// also holds, so clearing it frees nothing, and script_delete_joint must null it when the joint it
// names goes.
CPhysicJoint* SKELET_JOINTS = nullptr;
// Non-zero makes script_process_links_in_script mark the object's joint chain through TagRL after
// reading; the other link built-ins do not look at it.
int SKELET_LINK_DEFORM = 0;
// Chosen again by each process_links_in_script call. startPosition and startRotation read through
// it, so anchors and points are right only after that choice.
anim_class* actualanim = &Anim;

namespace {

constexpr const char* LINKS_FN = "ProcessLinksInScript";
// A longer line ends the reading of the whole text, not just that line; joints built from earlier
// lines stay.
constexpr size_t LINK_LINE_MAX = 256;

CMatrix linkRotation(const CVector& e) {
    CMatrix m;
    m.Id();
    m.RotationDegre(e.x, e.y, e.z);
    return m;
}

// The texts of the parenthesised groups of a line, in order (a group runs to its matching ")").
std::vector<std::string> groups(const std::string& line) {
    std::vector<std::string> out;
    size_t p = 0;
    while ((p = line.find('(', p)) != std::string::npos) {
        // Depth counting keeps nested parentheses inside their group: "(1 (2) 3)" gives the single
        // text "1 (2) 3", and the search goes on after its closing parenthesis.
        int depth = 0;
        size_t q = p;
        for (; q < line.size(); q++) {
            if (line[q] == '(') depth++;
            else if (line[q] == ')' && --depth == 0) break;
        }
        if (q >= line.size()) break;  // no matching ")": the group is not read
        out.push_back(line.substr(p + 1, q - p - 1));
        p = q + 1;
    }
    return out;
}

// The number in the line's object group "[n]"; false when there is none or it is no number.
bool objectGroup(const std::string& line, int* n) {
    // Only the first bracket pair counts, and text after the number is ignored: "[12 a]" gives 12.
    // *n is written only on success, and its range is left to the caller.
    const size_t a = line.find('[');
    if (a == std::string::npos) return false;
    const size_t b = line.find(']', a);
    if (b == std::string::npos) return false;
    const std::string in = line.substr(a + 1, b - a - 1);
    char* end = nullptr;
    const long v = std::strtol(in.c_str(), &end, 10);
    if (end == in.c_str()) return false;
    *n = (int)v;
    return true;
}

// A plain substring test, so a key also matches inside a longer word: "DPIVOT" is found in
// "DPIVOTX", which is how the axis words reach the pivot code.
bool has(const std::string& s, const char* key) { return s.find(key) != std::string::npos; }

// The numbers must be separated by white space: "0 1 0" is read, while "0,1,0" stops after the
// first number and fails. *v is untouched on failure.
bool threeFloats(const std::string& s, CVector* v) {
    float x, y, z;
    if (std::sscanf(s.c_str(), "%f %f %f", &x, &y, &z) != 3) return false;
    *v = vec(x, y, z);
    return true;
}

// State of one text's reading, handed by reference to keyword(), which fills stop before it
// returns false so that process_links_in_script can return it.
struct LinkReading {
    ZOR* z;
    int env;
    CPhysic* w;
    int add;
    float friction;
    int mode;
    float K;
    int result;    // the base-joint count at the start
    bool stopped;  // an error ended the reading
    int stop;      // the result then
};

// Start placement of added object n in the scene's animation record.
CVector startPosition(int n) { return actualanim->startPositionAdded[n]; }
CVector startRotation(int n) { return actualanim->startRotationAdded[n]; }

// The local anchor of a world point for added object n.
CVector anchorOf(int n, const CVector& p) {
    // Undoes the start placement, translation first and then rotation. With a start position of
    // (10, 0, 0) and no rotation, world point (12, 0, 0) becomes the anchor (2, 0, 0).
    return vmulPoint(vsub(p, startPosition(n)), linkRotation(startRotation(n)).Inverse4x4());
}

// The world point of one keyword's line: false when none can be read (the keyword is skipped).
bool linePoint(const LinkReading& r, const std::string& line, const std::string* group, bool twoBodies, int other,
               CVector* p) {
    if (!group) return false;
    // XYZ is looked for in the whole line, whereas MIDDLE and THIS must stand inside the point
    // group. XYZ comes first, so with it the group has to be three floats or the keyword is
    // skipped.
    if (has(line, "XYZ")) return threeFloats(*group, p);
    // With two bodies this is the midpoint of both start positions; a one-body keyword has no
    // second object and takes its own start position, the same as THIS.
    if (has(*group, "MIDDLE")) {
        *p = twoBodies ? vscale(vadd(startPosition(r.add), startPosition(other)), 0.5f) : startPosition(r.add);
        return true;
    }
    if (has(*group, "THIS")) {
        *p = startPosition(r.add);
        return true;
    }
    // Any other group is a list of vertex numbers of the object whose text is read, even for a
    // two-body keyword; the point is the mean of those vertices.
    CObject3D* o = r.z->AddedObjects[r.add];
    std::vector<int> list(o->nVertices > 0 ? (size_t)o->nVertices : 1u, -1);
    const int count = str_parse_number_list(group->c_str(), list.data(), (int)list.size());
    if (count <= 0) return false;
    // The vertices' tag serves as scratch marks. It is cleared over the whole mesh first, or
    // vertices chosen by an earlier line would enter this sum; numbers outside the mesh are not
    // marked.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int k = 0; k < count && k < (int)list.size(); k++)
        if (list[(size_t)k] >= 0 && list[(size_t)k] < o->nVertices) o->Vertices[list[(size_t)k]].tag = 1;
    const CMatrix R = linkRotation(startRotation(r.add));
    CVector sum = vec(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++) {
        if (!o->Vertices[i].tag) continue;
        const CVector v = o->Vertices[i].Stok;
        // Two bodies: average in the mesh's frame, then place the mean. One body: place each
        // vertex, then average. Vertices (1, 0, 0) and (3, 0, 0) of an unrotated object starting
        // at (10, 0, 0) give (12, 0, 0) both ways.
        sum = vadd(sum, twoBodies ? v : vadd(vmulPoint(v, R), startPosition(r.add)));
    }
    const CVector mean = vscale(sum, 1.0f / (float)count);
    *p = twoBodies ? vadd(vmulPoint(mean, R), startPosition(r.add)) : mean;
    return true;
}

// The axis of a pivot line: an axis word, else the first group's three floats.
bool pivotAxis(const std::string& line, const std::vector<std::string>& g, CVector* axis, bool* fromGroup) {
    *fromGroup = false;
    // An SPIVOT line without one of these words falls to the last branch and takes its axis from
    // the first group. fromGroup tells keyword() that this group is used up, so the point must
    // come from the next one.
    if (has(line, "DPIVOTX")) *axis = vec(1, 0, 0);
    else if (has(line, "DPIVOTY")) *axis = vec(0, 1, 0);
    else if (has(line, "DPIVOTZ")) *axis = vec(0, 0, 1);
    else {
        *fromGroup = true;
        return !g.empty() && threeFloats(g[0], axis);
    }
    return true;
}

// Never fails: a missing or unreadable first group gives 1.
float stiffness(const std::vector<std::string>& g) {
    float k = 1.0f;
    if (!g.empty() && std::sscanf(g[0].c_str(), "%f", &k) != 1) k = 1.0f;
    return k;
}

// The joint a keyword builds, appended to *chain or made a base joint that becomes *chain.
struct JointSpec {
    // One of the JOINT_ constants, which decides what build() reads: the fixed types use point, b1
    // and a1, the others b1, b2 and both anchors. k matters only to springs and the axes only to
    // pivots.
    int type;
    CPhysicObject *b1, *b2;
    CVector point, a1, a2, axis1, axis2;
    float k;
};

// chain is a reference to the caller's slot. With a head already there the joint is added through
// it and the slot is left alone; otherwise the world makes a base joint.
CPhysicJoint* build(CPhysic* w, CPhysicJoint*& chain, const JointSpec& s) {
    CPhysicJoint* j = nullptr;
    if (chain) {
        switch (s.type) {
        case JOINT_FIXED: j = chain->Fixe(s.point, s.b1, s.a1); break;
        case JOINT_FIXED_SPRING: j = chain->FixeSpring(s.point, s.b1, s.a1, s.k); break;
        case JOINT_FIXED_PIVOT: j = chain->FixePivot(s.point, s.b1, s.a1, s.axis1); break;
        case JOINT_MOBILE: j = chain->AddJoint(s.b1, s.b2, s.a1, s.a2); break;
        case JOINT_PIVOT: j = chain->AddJointPivot(s.b1, s.b2, s.a1, s.a2, s.axis1, s.axis2); break;
        case JOINT_BALL: j = chain->AddJointBall(s.b1, s.b2, s.a1, s.a2); break;
        case JOINT_SPRING: j = chain->AddJointSpring(s.b1, s.b2, s.a1, s.a2, s.k); break;
        default: break;
        }
        return j;
    }
    switch (s.type) {
    case JOINT_FIXED: j = w->AddBaseJointFixed(s.point, s.b1, s.a1); break;
    case JOINT_FIXED_SPRING: j = w->AddBaseSpringFixed(s.point, s.b1, s.a1, s.k); break;
    case JOINT_FIXED_PIVOT: j = w->AddBasePivotFixed(s.point, s.b1, s.a1, s.axis1); break;
    case JOINT_MOBILE: j = w->AddBaseJoint(s.b1, s.b2, s.a1, s.a2); break;
    case JOINT_PIVOT: j = w->AddBaseJointPivot(s.b1, s.b2, s.a1, s.a2, s.axis1, s.axis2); break;
    case JOINT_BALL: j = w->AddBaseJointBall(s.b1, s.b2, s.a1, s.a2); break;
    case JOINT_SPRING: j = w->AddBaseJointSpring(s.b1, s.b2, s.a1, s.a2, s.k); break;
    default: break;
    }
    // Writing the slot makes this joint the head, so the next joint for the same slot is appended
    // instead of starting another chain.
    chain = j;
    return j;
}

// Each body gets its own object's number as its group. A later link of the same body overwrites
// the friction, so the last one read holds.
void joined(CPhysicObject* b, float friction, int owner) {
    b->LinkFriction = friction;
    b->Group = owner;
    b->Jointed = true;
}

// One keyword of a line carried out; false when an error ended the reading.
bool keyword(LinkReading& r, const std::string& line, const char* key) {
    // Returning true does not mean a joint was built: a line whose axis, object number or point
    // cannot be read is skipped silently and the reading continues.
    ZOR* z = r.z;
    const std::vector<std::string> g = groups(line);
    // The first letter of the key decides: D ties two added objects, S ties one object to a point.
    const bool twoBodies = key[0] == 'D';
    const bool pivot = std::strcmp(key, "SPIVOT") == 0 || std::strcmp(key, "DPIVOT") == 0;
    const bool springKey = std::strcmp(key, "SSPRING") == 0 || std::strcmp(key, "DSPRING") == 0;
    CVector axis = vec(1, 0, 0);
    bool axisFromGroup = false;
    if (pivot && !pivotAxis(line, g, &axis, &axisFromGroup)) return true;  // no readable axis
    // A stiffness or an axis given as a group takes the first place and shifts the point to the
    // second. "DSPRING (0.5) [3] (MIDDLE)" reads its point from group 1, "DPIVOTX [3] (MIDDLE)"
    // from group 0.
    const bool parameter = springKey || (pivot && axisFromGroup);
    const std::string* pointGroup = g.size() > (parameter ? 1u : 0u) ? &g[parameter ? 1 : 0] : nullptr;
    int other = -1;
    if (twoBodies) {
        if (!objectGroup(line, &other)) return true;  // no readable "[n]": the keyword is skipped
        // An object number outside the added table ends the whole reading with result 0, unlike a
        // missing "[n]", which only skips the keyword.
        if (other < 0 || other >= z->NbAddedObjects || other >= SCENE_OBJECTS) {
            ScriptRuntimeError(LINKS_FN, ADDED_OVER);
            r.stopped = true;
            r.stop = 0;
            return false;
        }
    }
    CVector p;
    if (!linePoint(r, line, pointGroup, twoBodies, other, &p)) return true;
    CPhysicObject* b1 = z->AddedPhysicBodies[r.add];
    CPhysicObject* b2 = twoBodies ? z->AddedPhysicBodies[other] : nullptr;
    // Links tie bodies, not meshes, so both objects must already have one in the scene's body
    // table; otherwise the reading ends with -1.
    if (!b1 || (twoBodies && !b2)) {
        ScriptRuntimeError(LINKS_FN, NOT_INIT);
        r.stopped = true;
        r.stop = -1;
        return false;
    }
    JointSpec s{};
    s.b1 = b1;
    s.b2 = b2;
    s.point = p;
    // Anchors come from the start placement in the animation record, not from where the bodies are
    // now, so reading the text after the objects have moved gives the same anchors.
    s.a1 = anchorOf(r.add, p);
    s.a2 = twoBodies ? anchorOf(other, p) : s.a1;
    s.k = springKey ? stiffness(g) : 1.0f;
    s.axis1 = s.axis2 = axis;
    // REL turns the axis by each object's own start rotation, so the two bodies can get different
    // axes. Without it both receive the axis exactly as written.
    if (pivot && has(line, "REL")) {
        s.axis1 = vmulDir(axis, linkRotation(startRotation(r.add)));
        if (twoBodies) s.axis2 = vmulDir(axis, linkRotation(startRotation(other)));
    }
    const bool merge = ACTIVE_SKELET_JOINTS != 0;
    if (std::strcmp(key, "SLINK") == 0) {
        // Mode 2 softens a fixed link into a spring of constant 2.5; the caller's K is not used
        // here. While merging, the link stays rigid.
        s.type = r.mode == 2 && !merge ? JOINT_FIXED_SPRING : JOINT_FIXED;
        if (s.type == JOINT_FIXED_SPRING) s.k = 2.5f;
    } else if (std::strcmp(key, "SPIVOT") == 0) {
        s.type = JOINT_FIXED_PIVOT;
    } else if (std::strcmp(key, "SSPRING") == 0) {
        s.type = JOINT_FIXED_SPRING;
    } else if (std::strcmp(key, "DLINK") == 0) {
        // The mode changes only plain DLINK lines here: 1 gives a pivot about x, 2 a spring of
        // stiffness K, any other value a plain joint. Unlike SLINK, this also holds while merging.
        s.type = r.mode == 1 ? JOINT_PIVOT : r.mode == 2 ? JOINT_SPRING : JOINT_MOBILE;
        if (r.mode == 1) s.axis1 = s.axis2 = vec(1, 0, 0);
        if (r.mode == 2) s.k = r.K;
    } else if (std::strcmp(key, "DPIVOT") == 0) {
        s.type = JOINT_PIVOT;
    } else if (std::strcmp(key, "DBALL") == 0) {
        s.type = JOINT_BALL;
    } else {
        s.type = JOINT_SPRING;
    }
    // A two-body joint is filed under the other object, not the one whose text is read; a one-body
    // joint is filed under its own. It must stay a reference, since build() stores a new head
    // through it.
    CPhysicJoint*& chain = merge ? SKELET_JOINTS : z->AddedJointChain[twoBodies ? other : r.add];
    build(r.w, chain, s);
    joined(b1, r.friction, r.add);
    if (twoBodies) joined(b2, r.friction, other);
    return true;
}

// The link built-ins' check of the added object: the error (result 0) when outside the scene's.
bool addedArg(const char* fn, int add) {
    // The error is raised here but its result is dropped: callers return 0 themselves.
    ZOR* z = ActualScene;
    if (add >= 0 && add < z->NbAddedObjects && add < SCENE_OBJECTS && z->AddedObjects[add]) return true;
    ScriptRuntimeError(fn, ADDED_OVER);
    return false;
}

const char* attributeText(int add);

// A link built-in: the added object checked, then its attribute text (or `text`) read.
int links(Variable* a, const char* fn, const char* text, float friction, int mode, float K) {
    // Without any text the result is 0 before the environment is looked at, so an object with no
    // attribute text raises no error even when the world is missing.
    const int add = a[1].intValue;
    if (!addedArg(fn, add)) return 0;
    if (!text) text = attributeText(add);
    if (!text) return 0;
    return process_links_in_script(a[0].intValue, add, text, friction, mode, K);
}

const char* attributeText(int add) {
    // An empty text is turned into null, so callers need only one test for "nothing to read".
    const char* t = ActualScene->AddedObjects[add]->KeyNames;
    return t && *t ? t : nullptr;
}

// The anchor of world point p in the frame of matrix m.
CVector inFrame(const CVector& p, const CMatrix& m) { return vmulPoint(p, m.Inverse4x4()); }

// Built from the object's Rot and Coo fields, not from MatrixObj.
CMatrix objectMatrix(const CObject3D* o) {
    CMatrix m = linkRotation(o->Rot);
    m.Translation(o->Coo);
    return m;
}

}  // namespace

// Returns the base-joint count from before the reading, which is the index the first new base
// joint takes: with 4 base joints present the result is 4, even if no line built anything. After
// an error inside a line it returns that error's stop value, and joints already built remain.
int process_links_in_script(int env, int add, const char* text, float friction, int mode, float K) {
    ZOR* z = ActualScene;
    // The main scene uses the global record; another scene uses its own and falls back to the
    // global one when it has none. This must come before any line is read, because anchors are
    // computed from it.
    actualanim = z == &Scene ? &Anim : z->AnimContainer ? z->AnimContainer : &Anim;
    CPhysic* w = EnvWorld(z, env);
    if (!w) return ScriptRuntimeError(LINKS_FN, NOT_INIT);
    // The wait comes before the joint count is taken and before any joint is added to this world.
    WaitEnvPhysic(z, env);
    LinkReading r{z, env, w, add, friction, mode, K, w->nJoints, false, 0};
    if (add < 0 || add >= z->NbAddedObjects || add >= SCENE_OBJECTS || !z->AddedObjects[add]) return r.result;
    int pos = 0;
    while (const char* got = str_parse_rl(text, &pos)) {
        const std::string line = got;
        if (line.size() > LINK_LINE_MAX) break;
        // One line may hold several keywords. They are carried out in this list's order, not in
        // the order written, and each at most once per line.
        for (const char* key : {"SLINK", "SPIVOT", "SSPRING", "DLINK", "DPIVOT", "DBALL", "DSPRING"})
            if (has(line, key) && !keyword(r, line, key)) return r.stop;
    }
    return r.result;
}

void TagRL(int add) {
    ZOR* z = ActualScene;
    if (add < 0 || add >= SCENE_OBJECTS) return;
    // Reaches only the joints filed under this object; two-body joints read from its text are
    // filed under the other object and are not marked by this walk.
    for (CPhysicJoint* j = z->AddedJointChain[add]; j; j = j->Next) j->Threaded = true;
}

int script_process_links_in_script(Variable* a) {
    // Follows the same path as links(), but needs the object number afterwards: the marking has to
    // wait until the text is read, when the chain is complete.
    const int add = a[1].intValue;
    if (!addedArg("setLinksAdded", add)) return 0;
    const char* text = attributeText(add);
    const int r = text ? process_links_in_script(a[0].intValue, add, text, 0.1f, 0, 1.0f) : 0;
    if (SKELET_LINK_DEFORM) TagRL(add);
    return r;
}
// Mode 1 turns the DLINK lines into pivots about x; lines with the other keywords build the same
// joints as in mode 0.
int script_process_links_in_script_ball(Variable* a) { return links(a, "setLinksBallAdded", nullptr, 0.1f, 1, 1.0f); }
int script_process_links_in_script_spring(Variable* a) {
    // The third argument is the stiffness given to DLINK lines; SSPRING and DSPRING lines keep the
    // one written in their own group.
    return links(a, "setLinksSpringAdded", nullptr, 0.1f, 2, a[2].floatValue);
}
int script_process_links_in_script_f(Variable* a) {
    return links(a, "setLinksAddedFriction", nullptr, a[2].floatValue, 0, 1.0f);
}
int script_process_links_in_string(Variable* a) {
    // The given text, even empty (an empty text reads no line).
    return links(a, "setLinksAddedString", a[3].text ? a[3].text : "", a[2].floatValue, 0, 1.0f);
}
int script_process_links_activate_skelet(Variable* a) {
    SKELET_LINK_DEFORM = a[0].intValue;
    return 0;
}
// Opens merge mode. Dropping the old head makes the next link start a new base joint; the link
// built-ins called until script_end_skelet then all append to it.
int script_start_skelet(Variable*) {
    ACTIVE_SKELET_JOINTS = 1;
    SKELET_JOINTS = nullptr;
    return 0;
}
int script_end_skelet(Variable*) {
    ACTIVE_SKELET_JOINTS = 0;
    // The joints are marked only now, when the merged chain is complete. The head is then
    // forgotten while the joints stay in the world, and no object's chain slot names them, since
    // merging bypassed those slots.
    for (CPhysicJoint* j = SKELET_JOINTS; j; j = j->Next) {
        j->Threaded = true;
        if (LINK_RELAX) j->RelaxPositions = 1;
    }
    SKELET_JOINTS = nullptr;
    return 0;
}

// Joins the text and the number, so "DOOR" and 7 look for "DOOR7" within the attribute text of
// objects named exactly "TAG". The search does not stop at a match: the highest matching index is
// returned, or -1 for none.
int script_test_tag_number(Variable* a) {
    ZOR* z = ActualScene;
    char key[128];
    std::snprintf(key, sizeof key, "%s%d", a[0].text ? a[0].text : "", a[1].intValue);
    int found = -1;
    for (int i = 0; i < z->NbAddedObjects && i < SCENE_OBJECTS; i++) {
        const CObject3D* o = z->AddedObjects[i];
        if (!o || std::strcmp(o->Name, "TAG") != 0 || !o->KeyNames) continue;
        if (std::strlen(o->KeyNames) >= 2 && std::strstr(o->KeyNames, key)) found = i;
    }
    return found;
}

// ---------------------------------------------------------------- one joint at a time

namespace {

// The checks of the link built-ins: objects first (result 0), then the world and the props (-1).
bool linkArgs(const char* fn, const Variable* a, std::initializer_list<int> objects, int* result) {
    // *result is written only on failure. Success also means the environment has been waited for,
    // so callers may change its joints at once.
    ZOR* z = ActualScene;
    for (int n : objects)
        if (n < 0 || n >= z->NbAddedObjects || n >= SCENE_OBJECTS || !z->AddedObjects[n]) {
            ScriptRuntimeError(fn, ADDED_OVER);
            *result = 0;
            return false;
        }
    const int env = a[0].intValue;
    bool ok = EnvWorld(z, env) != nullptr;
    for (int n : objects) ok = ok && z->AddedPhysicBodies[n];
    if (!ok) {
        *result = ScriptRuntimeError(fn, NOT_INIT);
        return false;
    }
    WaitEnvPhysic(z, env);
    return true;
}

// Ties two added objects at a world point. bodyFrames chooses the placement the anchors are
// measured in: the body's current matrix, or the object's Rot and Coo fields.
int linkJoint(Variable* a, const char* fn, bool bodyFrames) {
    ZOR* z = ActualScene;
    const int A = a[1].intValue, B = a[2].intValue;
    int r = 0;
    if (!linkArgs(fn, a, {A, B}, &r)) return r;
    CPhysic* w = EnvWorld(z, a[0].intValue);
    CPhysicObject *ba = z->AddedPhysicBodies[A], *bb = z->AddedPhysicBodies[B];
    const CVector p = argVector(a[3]);
    // The same world point is expressed in each object's frame, so in the chosen placements the
    // two anchors coincide at p.
    const CVector a1 = inFrame(p, bodyFrames ? ba->ActualMatrix() : objectMatrix(z->AddedObjects[A]));
    const CVector a2 = inFrame(p, bodyFrames ? bb->ActualMatrix() : objectMatrix(z->AddedObjects[B]));
    // Filed under the second object, the same rule as for two-body keywords in link text, so both
    // ways of linking extend one chain.
    CPhysicJoint*& chain = z->AddedJointChain[B];
    if (chain) chain->AddJoint(ba, bb, a1, a2);
    else chain = w->AddBaseJoint(ba, bb, a1, a2);
    if (a[4].intValue == 1 && chain) chain->AngleLimit = DEFORMABLE_ANGLE_LIMIT;
    return w->nJoints - 1;
}

// Pins one object to a fixed world point: p stays in world space and an is the same point in the
// object's frame. The joint goes into that object's own chain.
int linkFixed(Variable* a, const char* fn, bool bodyFrames) {
    ZOR* z = ActualScene;
    const int n = a[1].intValue;
    int r = 0;
    if (!linkArgs(fn, a, {n}, &r)) return r;
    CPhysic* w = EnvWorld(z, a[0].intValue);
    CPhysicObject* b = z->AddedPhysicBodies[n];
    const CVector p = argVector(a[2]);
    const CVector an = inFrame(p, bodyFrames ? b->ActualMatrix() : objectMatrix(z->AddedObjects[n]));
    CPhysicJoint*& chain = z->AddedJointChain[n];
    if (chain) chain->Fixe(p, b, an);
    else chain = w->AddBaseJointFixed(p, b, an);
    return w->nJoints - 1;
}

}  // namespace

int script_set_links(Variable* a) { return linkJoint(a, "setLinkJoint", false); }
int script_set_links_prop(Variable* a) { return linkJoint(a, "setLinkJointProp", true); }
int script_set_fixed(Variable* a) { return linkFixed(a, "setLinkFixed", false); }
int script_set_fixed_prop(Variable* a) { return linkFixed(a, "setLinkFixedProp", true); }

int script_delete_joint(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue, j = a[1].intValue;
    CPhysic* w = EnvWorld(z, env);
    if (!w) return ScriptRuntimeError("deleteLinkJoint", NOT_INIT);
    WaitEnvPhysic(z, env);
    // A number outside the base joints is not an error; it returns 0, just as a deletion does.
    if (j < 0 || j >= w->nJoints) return 0;
    // The joints chained behind the head go with it, and no object's chain names them after.
    CPhysicJoint* H = w->Joints[j];
    // The head is fetched beforehand because its table entry goes here. Every pointer to the chain
    // must be dropped before the joints are freed below, or a later link would append to freed
    // memory.
    RemoveBaseJoint(w, j);
    ForgetJointChain(z, H);
    // Merge mode may still be open with its head in this chain; clearing it lets the next merged
    // link start a new base joint.
    if (SKELET_JOINTS) {
        for (CPhysicJoint* r = H; r; r = r->Next)
            if (r == SKELET_JOINTS) SKELET_JOINTS = nullptr;
    }
    for (CPhysicJoint* r = H; r;) {
        // Read before the free, since the joint cannot be followed afterwards.
        CPhysicJoint* next = r->Next;
        FreePhysicJoint(r);
        r = next;
    }
    // The deformables' joint ranges keep naming the same joints.
    for (int m = 0; m < z->DeformableCount; m++) {
        ZOR::DeformableRange& d = z->DeformableJoints[m];
        // Ranges run from first up to but not including end. For 5 to 8, deleting joint 3 gives 4
        // to 7, deleting joint 6 gives 5 to 7, and deleting joint 8 changes nothing.
        if (d.first > j) {
            d.first--;
            d.end--;
        } else if (d.end > j) {
            d.end--;
        }
    }
    return 0;
}

int script_iterations(Variable* a) {
    // The script's number counts the extra passes: 0 stores 1, and 4 stores 5.
    PHYSIC_ITERATIONS = a[0].intValue + 1;
    return 0;
}

int script_velocity_min(Variable* a) {
    CONSTANT_STATIC_VELOCITY = a[0].floatValue;
    CONSTANT_STATIC_TORQUE = a[1].floatValue;
    // The squares are stored beside the values and must be refreshed with them: a minimum of 0.5
    // stores 0.25.
    CONSTANT_STATIC_VELOCITY_SQUARE = CONSTANT_STATIC_VELOCITY * CONSTANT_STATIC_VELOCITY;
    CONSTANT_STATIC_TORQUE_SQUARE = CONSTANT_STATIC_TORQUE * CONSTANT_STATIC_TORQUE;
    return 0;
}

int script_get_actual_clone_index(Variable*) { return ActualScene->DrawnClone; }
int script_get_actual_clone_coo(Variable* a) {
    // The result goes into the script's own vector in place; an argument without a float block is
    // left alone and 0 is still returned.
    putVector(a[0], ActualScene->ActualClonePosition);
    return 0;
}
int script_get_actual_clone_rot(Variable* a) {
    putVector(a[0], ActualScene->ActualCloneRotation);
    return 0;
}
