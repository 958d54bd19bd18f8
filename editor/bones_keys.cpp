// The key commands of "Bones Edit": poses moved between the current pose and the key slots,
// resets, the selected node's pose or translation carried over the following keys, the copy and
// paste of a first-child chain's rotations, the torsion correction and the random pose; the
// timeline's interpolation, insertion, deletion and repeats; the miniplay range's crop, move,
// stretch, mirror, reversal, copy, halving and damping.
//
// Every write stays within the key slots 0 to 1023; a range that would pass them stops there.
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/viewframe.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Edits the key slots of the current tree's nodes and the pose they are shown in. The stage
// functions, called in turn by command_wotree, fetch the tree with BonesTree(), take the click and
// pass the work to helpers that go through the nodes. A pose is a quaternion and Euler angles
// together, so code that changes rotation has to treat both. Helpers that write keys often end
// with ReadKey, so that the pose on screen follows the slots. The lists here carry a copied chain
// from one command to a later paste.
CVector ListSaveEulers[16];
CQuaternion ListSaveQ[16];
// Number of valid entries, at most 16; 0 means nothing has been copied and a paste does nothing.
int nListSave = 0;
// Used while the panel has no such row; the order must match ids in BonesPropsValue.
int32_t BonesPropsValues[3] = {90, 24, 10};

namespace bonekeys {
namespace {

constexpr int LAST = NODE_KEYS - 1;
constexpr int KEY_LCTRL = 332;

bool slot(int k) { return k >= 0 && k <= LAST; }

void keyPress() { Bouton[0] = 0; }

// The nodes of the tree in id order (ids without a node skipped).
std::vector<CNode*> everyNode(CTree* t)
{
    // A null tree gives an empty list, so callers' loops simply do not run.
    std::vector<CNode*> out;
    const int n = t ? t->NbNodes() : 0;
    for (int i = 0; i < n; i++)
        if (CNode* x = t->Node(i)) out.push_back(x);
    return out;
}

// One key slot's channels.
struct Key {
    // Holds copies, not references, so a range can be read whole before its slots are overwritten.
    CQuaternion q;
    CVector e, t, s;
};
// Does not test k; the caller must have a valid slot.
Key get(const CNode* n, int k) { return {n->KeyQuaternion[k], n->KeyEuler[k], n->KeyTranslation[k], n->KeyScale[k]}; }
void put(CNode* n, int k, const Key& v, bool scale)
{
    // A slot outside the range is dropped silently, which lets the range commands run past the end
    // without their own test. With scale false the target keeps its scale.
    if (!slot(k)) return;
    n->KeyQuaternion[k] = v.q;
    n->KeyEuler[k] = v.e;
    n->KeyTranslation[k] = v.t;
    if (scale) n->KeyScale[k] = v.s;
}
void copyKey(CNode* n, int to, int from, bool scale)
{
    // Both slots are tested, because get() does not test its own.
    if (slot(to) && slot(from)) put(n, to, get(n, from), scale);
}
void restKey(CNode* n, int k)
{
    if (!slot(k)) return;
    n->KeyQuaternion[k].Id();
    n->KeyEuler[k] = n->KeyTranslation[k] = vmake(0, 0, 0);
    // The neutral scale is 1, not 0.
    n->KeyScale[k] = vmake(1, 1, 1);
}
void identityPose(CNode* n)
{
    // Changes the shown pose alone: the keys and the scale stay.
    n->Quaternion.Id();
    n->Euler = n->Translation = vmake(0, 0, 0);
}

CQuaternion slerp(const CQuaternion& a, const CQuaternion& b, float t)
{
    CQuaternion q;
    q.Slerp(&a, &b, t);
    return q;
}

// The pose between keys a and b of every node (Euler angles and translation halfway, the
// quaternion by Slerp at 0.5); scales kept.
void midway(CTree* t, int a, int b)
{
    // Reads a and b unchecked; callers make sure that the current key has a neighbour on both
    // sides.
    for (CNode* n : everyNode(t)) {
        n->Euler = vscale(vadd(n->KeyEuler[a], n->KeyEuler[b]), 0.5f);
        n->Translation = vscale(vadd(n->KeyTranslation[a], n->KeyTranslation[b]), 0.5f);
        n->Quaternion = slerp(n->KeyQuaternion[a], n->KeyQuaternion[b], 0.5f);
    }
}

// Read afresh at each use and not clamped, so it can lie outside the slots.
int K() { return KEYFRAMER_KEYNUM; }
// Raises a negative key to 0. A key above LAST is left, and the loops over the following keys then
// run zero times.
int firstFollowing() { return std::max(K(), 0); }

// The first-child chain of n, at most `most` nodes.
std::vector<CNode*> firstChildChain(CNode* n, size_t most)
{
    std::vector<CNode*> out;
    // Follows Sons[0] and stops at a leaf or at the limit; other branches are ignored.
    for (CNode* x = n; x && out.size() < most; x = x->NbSons > 0 ? x->Sons[0] : nullptr) out.push_back(x);
    return out;
}

CVector component(CVector v, int axis)
{
    // The other two components become 0, whereas setComponent leaves them as they are.
    return vmake(axis == 0 ? v.x : 0, axis == 1 ? v.y : 0, axis == 2 ? v.z : 0);
}
void setComponent(CVector& v, CVector from, int axis)
{
    if (axis == 0) v.x = from.x;
    if (axis == 1) v.y = from.y;
    if (axis == 2) v.z = from.z;
}

// ------------------------------------------------------------------ key poses
void adaptNode(CTree* t, CNode* n)
{
    // P is the pose as edited and must be taken first, since ReadKey below replaces it.
    const CQuaternion P = BonesRotation(n->Quaternion, n->Euler);
    const CQuaternion Kr = BonesRotation(n->KeyQuaternion[K()], n->KeyEuler[K()]);
    // D is the turn from the stored key to the edited pose: Kr times D gives P. Key K therefore
    // becomes the edited pose, and the later keys receive the same turn on top of their own.
    CQuaternion D = QuaternionProduct(Kr.Inverse(), P);
    D.Normalise();
    for (int k = K(); k <= LAST; k++) {
        // Loads key k into the node, so that the next line reads that key's rotation.
        t->ReadKey(k);
        CQuaternion R = QuaternionProduct(BonesRotation(n->Quaternion, n->Euler), D);
        R.Normalise();
        // R already contains the Euler part, so the angles must be cleared or they would count
        // twice.
        n->Euler = n->KeyEuler[k] = vmake(0, 0, 0);
        n->Quaternion = n->KeyQuaternion[k] = R;
    }
    t->ReadKey(K());
}

void copyRecurs(CNode* n)
{
    // The limit is the size of the two lists. The shown pose is copied, not a key.
    const std::vector<CNode*> chain = firstChildChain(n, 16);
    for (size_t i = 0; i < chain.size(); i++) {
        ListSaveEulers[i] = chain[i]->Euler;
        ListSaveQ[i] = chain[i]->Quaternion;
    }
    nListSave = (int)chain.size();
}

void pasteRecurs(CNode* n, int key)
{
    if (nListSave <= 0) return;
    // The shorter of the list and the chain decides: surplus entries are ignored, and deeper nodes
    // stay unchanged.
    const std::vector<CNode*> chain = firstChildChain(n, (size_t)nListSave);
    for (size_t i = 0; i < chain.size(); i++) {
        // A negative key means the shown pose. Other values index the slots unchecked, so the
        // caller must keep them at LAST or below.
        if (key < 0) {
            chain[i]->Euler = ListSaveEulers[i];
            chain[i]->Quaternion = ListSaveQ[i];
        } else {
            chain[i]->KeyEuler[key] = ListSaveEulers[i];
            chain[i]->KeyQuaternion[key] = ListSaveQ[i];
        }
    }
}

// "Reset Eulers" (euler) or "Reset Translate" over "Frms" keys from K.
void resetRun(CTree* t, bool euler)
{
    CNode* n = t->Node(SELECTED_PIVOT);
    if (!n) {
        POK_INFO("You must select a base pivot.");
        return;
    }
    const int v = BonesPropsValue(BONES_PROPS_FRMS);
    // From K = 1022 with a value of 3, slots 1022 and 1023 are cleared and the run stops. "Reset
    // Eulers" leaves the key's quaternion as it is.
    for (int k = K(); v > 0 && k < K() + v && k <= LAST; k++)
        if (slot(k)) (euler ? n->KeyEuler[k] : n->KeyTranslation[k]) = vmake(0, 0, 0);
}

// ------------------------------------------------------------------ repeats
void repeat(CTree* t, bool full, int times)
{
    int s = 0, e = 0;
    BonesMiniplayRange(&s, &e);
    // The end key is not part of the range, so copies join without repeating it.
    const int n = e - s;
    if (n <= 0) {
        POK_INFO("You must select a valid range from Start/End.");
        return;
    }
    std::vector<CNode*> nodes;
    if (full)
        nodes = everyNode(t);
    else if (CNode* x = t->Node(SELECTED_PIVOT))
        nodes.push_back(x);
    if (nodes.empty()) return;
    // Copies lie end to end from K: a range 0 to 10 repeated twice at key 20 fills 20 to 29 and 30
    // to 39. Keys past the last slot are dropped.
    for (CNode* x : nodes)
        for (int j = 0; j < n; j++)
            for (int r = 0; r < times; r++) copyKey(x, K() + r * n + j, s + j, false);
    t->ReadKey(K());
}

// ------------------------------------------------------------------ miniplay range
void crop(CTree* t, int s, int e)
{
    // Brings the keys from e onwards down to s: with s = 10 and e = 20, keys 20 to 29 replace 10
    // to 19. The second term stops at the last slot: s = 1000 and e = 1020 leave 4 keys to copy.
    const int c = std::min(e - s, NODE_KEYS - e);
    for (CNode* x : everyNode(t))
        for (int j = 0; j < c; j++) copyKey(x, s + j, e + j, false);
    t->ReadKey(K());
}

void move(CTree* t, int s, int e)
{
    for (CNode* x : everyNode(t)) {
        // The range is read whole first, because K may lie inside it. The end key is excluded, and
        // source slots outside the destination keep their keys.
        std::vector<Key> buffer;
        for (int k = s; k < e; k++)
            if (slot(k)) buffer.push_back(get(x, k));
        for (size_t j = 0; j < buffer.size(); j++) put(x, K() + (int)j, buffer[j], false);
    }
    t->ReadKey(K());
}

void stretch(CTree* t, int s, int e, int f)
{
    // Here the end key is included, as it closes the last interval.
    const int m = e - s + 1;
    // Euler angles and translation weights of a and b, and the Slerp parameter, per in-between.
    struct Between {
        float wa, wb, t;
    };
    static const Between x2[] = {{0.5f, 0.5f, 0.5f}};
    static const Between x3[] = {{2 * 0.33333334f, 0.33333334f, 0.333f}, {0.33333334f, 2 * 0.33333334f, 0.666f}};
    static const Between x4[] = {{0.75f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.75f, 0.75f}};
    // The table has f - 1 entries, one per in-between; x4 serves whatever is not 2 or 3, so f must
    // not exceed 4.
    const Between* between = f == 2 ? x2 : f == 3 ? x3 : x4;
    for (CNode* x : everyNode(t)) {
        std::vector<Key> src;
        for (int k = s; k <= e; k++) src.push_back(slot(k) ? get(x, k) : get(x, LAST));
        for (int j = 0; j < m; j++) {
            // Source keys land f slots apart: keys 0 to 2 stretched by 3 at K = 50 go to 50, 53
            // and 56, with in-betweens at 51, 52, 54 and 55.
            const int base = K() + f * j;
            Key a = src[(size_t)j];
            if (slot(base)) put(x, base, a, false);
            // The last key has no successor to blend with.
            if (j == m - 1) continue;
            const Key& b = src[(size_t)j + 1];
            for (int i = 1; i < f; i++) {
                const Between& w = between[i - 1];
                Key v = a;
                v.e = vadd(vscale(a.e, w.wa), vscale(b.e, w.wb));
                v.t = vadd(vscale(a.t, w.wa), vscale(b.t, w.wb));
                v.q = slerp(a.q, b.q, w.t);
                put(x, base + i, v, false);
            }
        }
    }
}

void animSymetry(CTree* t, int s, int e, bool zAxis)
{
    for (CNode* x : everyNode(t)) {
        std::vector<Key> buffer;
        // Both end keys are included, and the buffer lets the destination overlap the source.
        for (int j = 0; j <= e - s; j++) {
            Key v = get(x, s + j);
            // Just the root's Euler y changes sign, while the translation is mirrored on all
            // nodes. The quaternions are copied as they are.
            if (!x->Father) v.e.y = -v.e.y;
            if (zAxis)
                v.t.z = -v.t.z;
            else
                v.t.x = -v.t.x;
            buffer.push_back(v);
        }
        for (size_t j = 0; j < buffer.size(); j++) put(x, K() + (int)j, buffer[j], false);
    }
}

void invert(CTree* t, int s, int e)
{
    for (CNode* x : everyNode(t)) {
        std::vector<Key> buffer;
        for (int k = s; k < e; k++) buffer.push_back(get(x, k));
        // Reads the buffer backwards: for s = 4 and e = 8, slots 4, 5, 6, 7 receive keys 7, 6, 5,
        // 4. Scales stay in their slots.
        for (int j = 0; j < e - s; j++) put(x, s + j, buffer[(size_t)(e - s - 1 - j)], false);
    }
    t->ReadKey(K());
}

void lessAmplitude(CTree* t, int s, int e, float f)
{
    // Must come first: the loop weakens the quaternions alone, and an angle still held in KeyEuler
    // would keep its full size.
    t->Fix2Quats();
    CQuaternion id;
    id.Id();
    for (CNode* x : everyNode(t))
        for (int k = s; k < e; k++) x->KeyQuaternion[k] = slerp(x->KeyQuaternion[k], id, f);
    t->ReadKey(K());
}

// The range from the panel, refused with POK_NOTHING when it is empty (e - s below `least`).
bool panelRange(int* s, int* e, int least)
{
    // s and e are filled in even when the range is refused.
    BonesMiniplayRange(s, e);
    if (*e - *s < least) {
        POK_NOTHING();
        return false;
    }
    return true;
}

}  // namespace
}  // namespace bonekeys

// Combines the two halves of a pose into one rotation, with the Euler part as the right-hand
// factor; adaptNode relies on this order.
CQuaternion BonesRotation(const CQuaternion& q, const CVector& e)
{
    using namespace bonekeys;
    CQuaternion E;
    E.SetEuler(e.x, e.y, e.z);
    CQuaternion r = QuaternionProduct(q, E);
    r.Normalise();
    return r;
}

CTree* BonesTree()
{
    using namespace bonekeys;
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    // The current index does not refer to a world object while TOGGLE_ADDED is set, hence the
    // refusal. Callers must handle null.
    if (TOGGLE_ADDED || !BoneWorldObject(c) || !z.WorldTrees) return nullptr;
    CTree* t = z.WorldTrees[c];
    return t && t->Root ? t : nullptr;
}

int BonesPanelValue(const char* title, int id, int fallback)
{
    using namespace bonekeys;
    if (WItem* row = PanelRow(title, id)) return row->value;
    return fallback;
}

int BonesPropsValue(int which)
{
    using namespace bonekeys;
    // Indexed by which without a test, so it must be 0, 1 or 2.
    static const int ids[3] = {104, 107, 109};
    return BonesPanelValue("Bones and Props", ids[which], BonesPropsValues[which]);
}

// Clamps both ends to the slots but does not order them: a start above the end comes out as it is,
// and callers have to check e - s.
void BonesMiniplayRange(int* s, int* e)
{
    using namespace bonekeys;
    *s = std::clamp(BonesPanelValue("Bones Edit", 62, START_KEY_MINIPLAY), 0, LAST);
    *e = std::clamp(BonesPanelValue("Bones Edit", 63, END_KEY_MINIPLAY), 0, LAST);
}

// Runs before the gates of command_wotree, so these commands depend on BonesTree() and their own
// tests alone.
void BonesKeysEarlyStage(unsigned code)
{
    using namespace bonekeys;
    CTree* t = BonesTree();
    if (!t) return;
    switch (code) {
    case 43520:  // "Reset Node on all Keys"
        keyPress();
        if (CNode* n = t->Node(SELECTED_PIVOT)) {
            identityPose(n);
            // Keys before the current one are kept.
            for (int k = firstFollowing(); k <= LAST; k++) restKey(n, k);
        }
        return;
    case 45568:  // "Node Torsion Correction"
        keyPress();
        if (CNode* n = t->Node(SELECTED_PIVOT)) {
            // Tells the side by a capital first letter, as in the L_ and R_ names that
            // ConvertBoneNames writes. The angles are added to the shown pose, so a second press
            // adds them again.
            if (n->Name[0] == 'L') n->Euler = vadd(n->Euler, vmake(22, 45, -45));
            if (n->Name[0] == 'R') n->Euler = vadd(n->Euler, vmake(22, -45, 45));
        }
        return;
    case 46848:  // "Random"
        keyPress();
        for (CNode* n : everyNode(t)) {
            const float a = (float)(std::rand() % 360);
            const float b = (float)(std::rand() % 360);
            const float c = (float)(std::rand() % 360);
            n->Euler = vmake(a, b, c);
            // The quaternion must be neutral for the random angles to be the whole rotation.
            n->Quaternion.Id();
        }
        return;
    case 43776: {  // "Copy Keys from Miniplay"
        keyPress();
        // Takes the two global words directly, without the panel rows or their clamping.
        const int s = START_KEY_MINIPLAY, e = END_KEY_MINIPLAY;
        // The end may pass the last slot, since copyKey drops such keys.
        if (e < s || !slot(s)) return;
        for (CNode* n : everyNode(t))
            for (int j = 0; j <= e - s; j++) copyKey(n, K() + j, s + j, true);
        return;
    }
    case 46592: {  // "Divide Miniplay by 2"
        keyPress();
        const int s = START_KEY_MINIPLAY, e = END_KEY_MINIPLAY, n = e - s;
        if (n < 0 || !slot(s) || !slot(e)) return;
        const int h = n / 2;
        for (CNode* x : everyNode(t)) {
            // Keeps every second key. For 10 to 20, slots 10 to 15 receive keys 10, 12 and so on
            // to 20, and 16 to 20 are reset. Going upwards, a source is read before it is
            // overwritten.
            for (int j = 0; j <= h; j++) copyKey(x, s + j, s + 2 * j, true);
            for (int k = s + h + 1; k <= e; k++) restKey(x, k);
        }
        return;
    }
    default:
        return;
    }
}

void BonesKeysObjectStage(unsigned code)
{
    using namespace bonekeys;
    switch (code) {
    case 21505: case 21506: case 21507: case 21761: case 21762: case 21763: {
        keyPress();
        CTree* t = BonesTree();
        if (!t) {
            POK_INFO("Must be in edition Bones Tree.");
            return;
        }
        // The first three codes repeat the selected node and the others the whole tree; the low
        // two bits are the number of copies, 1 to 3.
        repeat(t, code >= 21761, (int)(code & 3));
        return;
    }
    case 15106: {  // "Invert MiniPlay"
        keyPress();
        CTree* t = BonesTree();
        int s, e;
        if (t && panelRange(&s, &e, 1)) invert(t, s, e);
        return;
    }
    default:
        return;
    }
}

void BonesKeysTreeStage(unsigned code)
{
    using namespace bonekeys;
    CTree* t = BonesTree();
    if (!t || code != 13056) return;
    keyPress();  // "Delete Frame"
    // The last slot has no successor to move down, so it is refused.
    if (K() < 0 || K() > LAST - 1) return;
    for (CNode* n : everyNode(t))
        for (int j = K(); j <= LAST - 1; j++) copyKey(n, j, j + 1, true);
}

void BonesKeysKeyStage(unsigned code)
{
    using namespace bonekeys;
    CTree* t = BonesTree();
    if (!t) return;
    int s = 0, e = 0;
    switch (code) {
    case 7169: keyPress(); t->ReadKey(K()); return;
    case 7170: keyPress(); t->StoreKey(K()); return;
    case 7171:
        keyPress();
        // Writes the one shown pose over the whole timeline.
        for (int k = 0; k <= LAST; k++) t->StoreKey(k);
        return;
    case 7425:
        keyPress();
        for (CNode* n : everyNode(t)) identityPose(n);
        return;
    case 7427:
        keyPress();
        for (int k = 0; k <= LAST; k++) t->CleanKey(k);
        return;
    case 10496:
        keyPress();
        // Needs a key on both sides. The result is a pose and reaches the slot when it is stored.
        if (K() >= 1 && K() <= LAST - 1) midway(t, K() - 1, K() + 1);
        return;
    case 10752:
        keyPress();
        if (K() < 0 || K() > LAST - 1) return;
        for (CNode* n : everyNode(t))
            for (int j = LAST; j >= std::max(K(), 0) + 1; j--) copyKey(n, j, j - 1, false);
        // K + 1 now holds the former key K, so the shown pose lies midway between the two keys
        // that were neighbours before.
        if (K() >= 1) midway(t, K() - 1, K() + 1);
        return;
    case 15617:
        keyPress();
        if (panelRange(&s, &e, 1)) crop(t, s, e);
        return;
    case 15618:
        keyPress();
        if (panelRange(&s, &e, 1)) move(t, s, e);
        return;
    case 29953: case 29954: case 29955:
        keyPress();
        // The three codes give the factors 2, 3 and 4.
        if (panelRange(&s, &e, 1)) stretch(t, s, e, (int)(code - 29953) + 2);
        return;
    case 40449: case 40450:
        keyPress();
        if (panelRange(&s, &e, 1)) animSymetry(t, s, e, code == 40450);
        return;
    case 38145: case 38146:
        keyPress();
        if (panelRange(&s, &e, 1)) lessAmplitude(t, s, e, code == 38145 ? 0.5f : 0.25f);
        return;
    default:
        return;
    }
}

void BonesKeysNodeStage(unsigned code)
{
    using namespace bonekeys;
    CTree* t = BonesTree();
    if (!t) return;
    // May be null even with a pivot selected, hence the tests below.
    CNode* n = t->Node(SELECTED_PIVOT);
    const int k0 = firstFollowing();
    // Runs f on the current key and the later ones, up to the last slot.
    auto following = [&](auto&& f) {
        for (int k = k0; k <= LAST; k++) f(k);
    };
    switch (code) {
    case 7426:
        keyPress();
        if (n) identityPose(n);
        return;
    case 7681:
        keyPress();
        if (n) following([&](int k) { n->KeyQuaternion[k] = n->Quaternion, n->KeyEuler[k] = n->Euler, n->KeyTranslation[k] = n->Translation; });
        return;
    case 7682:
        keyPress();
        if (n && slot(K())) adaptNode(t, n);
        return;
    case 7683:
        keyPress();
        if (n) {
            // A copy, because ReadKey below changes n->Translation. A key K equal to the shown
            // translation becomes zero, and later keys shift by the same amount.
            const CVector d = n->Translation;
            following([&](int k) { n->KeyTranslation[k] = vsub(n->KeyTranslation[k], d); });
            t->ReadKey(K());
        }
        return;
    case 12544:
        keyPress();
        if (n) following([&](int k) { n->KeyQuaternion[k] = n->Quaternion, n->KeyEuler[k] = n->Euler; });
        return;
    case 39681: case 39682: case 39683:
        keyPress();
        if (n)
            following([&](int k) {
                n->KeyQuaternion[k] = n->Quaternion, n->KeyEuler[k] = n->Euler;
                // The key keeps one axis of the shown translation and gets 0 on the other two.
                n->KeyTranslation[k] = component(n->Translation, (int)(code - 39681));
            });
        return;
    case 39937: case 39938: case 39939:
        keyPress();
        // Unlike the case above, the key's other two axes and its rotation are kept.
        if (n) following([&](int k) { setComponent(n->KeyTranslation[k], n->Translation, (int)(code - 39937)); });
        return;
    case 28673:
        keyPress();
        if (n) {
            // Must be taken before the next line clears the translation, or nothing would be
            // subtracted from the keys.
            const CVector d = n->Translation;
            n->Translation = vmake(0, 0, 0);
            following([&](int k) { n->KeyTranslation[k] = vsub(n->KeyTranslation[k], d); });
        }
        return;
    case 28674:
        keyPress();
        // Starts after the current key, so that slot itself is not moved.
        if (n && K() + 1 <= LAST)
            for (int k = std::max(K() + 1, 0); k <= LAST; k++) n->KeyTranslation[k] = vadd(n->KeyTranslation[k], n->Translation);
        return;
    case 28675:
        keyPress();
        if (n) {
            n->Translation = vmake(0, 0, 0);
            // The keys are cleared just with the control key held; otherwise the shown pose alone
            // changes.
            if (TabKeys[KEY_LCTRL] && K() + 1 <= LAST)
                for (int k = std::max(K() + 1, 0); k <= LAST; k++) n->KeyTranslation[k] = vmake(0, 0, 0);
        }
        return;
    case 28161: case 28162:
        keyPress();
        // Needs no test of n: resetRun looks the node up itself and reports a missing one.
        resetRun(t, code == 28161);
        return;
    case 7937:
        keyPress();
        if (n) copyRecurs(n);
        return;
    case 7938:
        keyPress();
        if (n) pasteRecurs(n, -1);
        return;
    case 7939:
        keyPress();
        // The same copied rotations go into each following slot, so the chain holds still from the
        // current key on.
        if (n) following([&](int k) { pasteRecurs(n, k); });
        return;
    default:
        return;
    }
}
