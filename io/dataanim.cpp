// DATAANIM files: the keyframes of a bone tree with each node's name and rest offset, written
// whole and read into a tree of the same bone names fitted to its size.
#include "animation/bones/tree.h"
#include "image/dispatch.h"
#include "io/bytereader.h"
#include "io/bytes.h"
#include "io/exportfile.h"
#include "io/skeletonxml.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Packs a bone tree's key range into two counts, fixed-size name and offset records and seven
// floats per node and key, and reads such bytes onto another tree by bone name. The writer folds
// each key's Euler turn into its quaternion, so the reader stores the quaternion and zeroes the
// Euler part. Reading keeps a strict order: measure the tree, match the records, optionally turn
// shoulders and hips, then stream the scaled keys. DataAnimPosition, DataAnimRotation and
// Quaternion carry the results from one step to the next.
constexpr int NAME_BYTES = 32;
constexpr size_t RECORD_BYTES = NAME_BYTES + 12;
// The size is exact: 2 nodes with 3 keys take 8 + 2 * 44 + 2 * 3 * 28 = 264 bytes, and the reader
// refuses any other length.
constexpr size_t KEY_BYTES = 28;

struct Record {
    std::string name;
    CVector offset;
};

// Exact, case-sensitive match; of nodes sharing a name the first wins, and null ids are passed
// over.
CNode* Named(const std::vector<CNode*>& nodes, const std::string& name) {
    for (CNode* n : nodes)
        if (n && name == n->Name) return n;
    return nullptr;
}

// Smallest and largest of a measure; `seen` tells whether anything was measured.
struct Span {
    // The ends start inverted, so the first value within 100000 of zero sets both.
    float low = 100000, high = -100000;
    bool seen = false;
    void add(float v) {
        low = std::fmin(low, v), high = std::fmax(high, v);
        seen = true;
    }
    float extent() const { return seen ? high - low : 0.0f; }
};

}  // namespace

bool WRITESKELETON_DATAANIM(const char* path, CTree* tree) {
    const std::vector<CNode*> nodes = NodesById(tree);
    int first, end;
    SkeletonWriteRange(&first, &end);
    ByteWriter w;
    w.i32((int)nodes.size());
    w.i32(end - first);
    for (size_t i = 0; i < nodes.size(); i++) {
        // A missing id is written as a plain node: named after its id, at its parent, unkeyed.
        char name[NAME_BYTES] = {0};
        const CNode* n = nodes[i];
        if (n) std::memcpy(name, n->Name, strnlen(n->Name, NAME_BYTES - 1));
        else std::snprintf(name, sizeof name, "node%d", (int)i);
        w.text(name, NAME_BYTES);
        CVector d = vmake(0, 0, 0);
        // A root has no father to subtract, so its record holds the pivot itself.
        if (n) d = n->Father ? vsub(n->Pivot, n->Father->Pivot) : n->Pivot;
        w.f32(d.x), w.f32(d.y), w.f32(d.z);
    }
    for (const CNode* n : nodes)
        for (int k = first; k < end; k++) {
            // Null ids still write seven floats per key (no move, identity turn), or the file
            // would fall short of its counts.
            CQuaternion q;
            q.Id();
            CVector t = vmake(0, 0, 0);
            if (n) {
                CQuaternion e;
                e.SetEuler(n->KeyEuler[k].x, n->KeyEuler[k].y, n->KeyEuler[k].z);
                q = QuaternionProduct(n->KeyQuaternion[k], e);
                t = n->KeyTranslation[k];
            }
            for (float f : {t.x, t.y, t.z, q.x, q.y, q.z, q.w}) w.f32(f);
        }
    return ExportSave(path, "animation", [&](FILE* f) { return std::fwrite(w.b.data(), 1, w.b.size(), f) == w.b.size(); });
}

// Turns the node from its first son's rest direction in the tree toward the one in the file. Both
// are offsets: DataAnimPosition is the tree's, DataAnimRotation the file's. A son without a record
// has a zero offset there, so the node keeps its identity turn.
void TreeFromDataAnim(CNode* node, float factor) {
    if (!node || node->NbSons < 1 || !node->Sons[0]) return;
    CVector a = node->Sons[0]->DataAnimPosition, b = node->Sons[0]->DataAnimRotation;
    if (a.Norme() <= 0.001f || b.Norme() <= 0.001f) return;
    a.Normalise();
    b.Normalise();
    CVector axis;
    axis.cross(a, b);
    axis.Normalise();
    const float d = a.dot(b);
    // Rounding can push the dot product of unit vectors past 1, where acos gives NaN.
    // Perpendicular offsets with factor -1 give about -1.571.
    const float angle = factor * std::acos(d > 1.0f ? 1.0f : d < -1.0f ? -1.0f : d);
    if (std::fabs(angle) > 0.001f) {
        node->Quaternion.Id();
        node->Quaternion.AxisAngle(axis, angle);
    }
}

bool LOADSKELETON_DATAANIM_ANIMONLY(const char* path, CTree* tree, int first, bool retarget) {
    const int resample = SkeletonResampleCount();
    START_XML_SKELETION_ANIM = 0;
    if (!tree) return false;
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes)) return false;
    ByteReader r(bytes.data(), bytes.size());
    // A count of 2^31 or more turns negative here and is refused below, before any node is
    // changed.
    const int32_t N = (int32_t)r.u32(), K = (int32_t)r.u32();
    // The counts must describe the file exactly; more than 128 records are refused.
    if (r.bad || N < 0 || N > DATAANIM_RECORDS || K < 0 ||
        (uint64_t)bytes.size() != 8 + RECORD_BYTES * (uint64_t)N + KEY_BYTES * (uint64_t)N * (uint64_t)K)
        return false;
    const std::vector<CNode*> nodes = NodesById(tree);
    Span footX, footY, footZ;
    for (CNode* n : nodes) {
        if (!n) continue;
        n->Quaternion.Id();
        n->DataAnimPosition = n->Father ? vsub(n->Pivot, n->Father->Pivot) : vmake(0, 0, 0);
        n->DataAnimRotation.Init(0, 0, 0);
        const std::string name = n->Name;
        if (name == "L_foot" || name == "R_foot") footX.add(n->Pivot.x), footZ.add(n->Pivot.z);
        if (name == "L_foot" || name == "R_foot" || name == "head") footY.add(n->Pivot.y);
    }
    std::vector<Record> records((size_t)N);
    Span fileX, fileY, fileZ;
    for (Record& rec : records) {
        // One byte more than the field, so a name filling all 32 bytes is still terminated.
        char name[NAME_BYTES + 1] = {0};
        r.take(name, NAME_BYTES);
        rec.name = name;
        rec.offset.x = r.f32(), rec.offset.y = r.f32(), rec.offset.z = r.f32();
        fileX.add(rec.offset.x), fileY.add(rec.offset.y), fileZ.add(rec.offset.z);
    }
    CNode *lShoulder = nullptr, *rShoulder = nullptr, *lHip = nullptr, *rHip = nullptr;
    for (const Record& rec : records) {
        CNode* n = Named(nodes, rec.name);
        if (!n) continue;
        if (n->Father) n->DataAnimRotation = rec.offset;
        if (rec.name == "L_shoulder") lShoulder = n;
        if (rec.name == "R_shoulder") rShoulder = n;
        if (rec.name == "L_hip") lHip = n;
        if (rec.name == "R_hip") rHip = n;
    }
    if (retarget) {
        TreeFromDataAnim(lShoulder, 1.0f);
        TreeFromDataAnim(rShoulder, 1.0f);
        TreeFromDataAnim(lHip, -1.0f);
        TreeFromDataAnim(rHip, -1.0f);
    }
    // Scales from the feet and head to the file's offsets; without either the keys stay unscaled.
    float w = std::fmax(footZ.extent(), footX.extent());
    const float tY = footY.extent();
    // A narrow stance is widened: feet 0.2 apart under a height of 1.8 are below 0.45, so w
    // becomes 0.6.
    if (w < 0.25f * tY) w *= 3.0f;
    const float fW = std::fmax(fileZ.extent(), fileX.extent()), fY = fileY.extent();
    const float sXZ = w > 0 && fW > 0 ? w / fW : 1.0f;
    const float sY = tY > 0 && fY > 0 ? tY * 0.33333334f / fY : 1.0f;
    for (const Record& rec : records) {
        CNode* n = Named(nodes, rec.name);
        std::vector<CVector> moves((size_t)K);
        std::vector<CQuaternion> turns((size_t)K);
        // Keys of unknown bones are read too, because the next record's keys start right after
        // them.
        for (int32_t k = 0; k < K; k++) {
            moves[(size_t)k].x = r.f32(), moves[(size_t)k].y = r.f32(), moves[(size_t)k].z = r.f32();
            CQuaternion& f = turns[(size_t)k];
            f.x = r.f32(), f.y = r.f32(), f.z = r.f32(), f.w = r.f32();
        }
        if (!n) continue;
        if (resample) ResampleKeys(moves, turns, resample);
        for (size_t k = 0; k < moves.size(); k++) {
            // Slots outside the node's table are dropped one by one: with first = -2, file keys 0
            // and 1 vanish and key 2 lands in slot 0.
            const int64_t s = (int64_t)first + (int64_t)k;
            if (s < 0 || s >= NODE_KEYS) continue;
            n->KeyTranslation[s].Init(moves[k].x * sXZ, moves[k].y * sY, moves[k].z * sXZ);
            n->KeyEuler[s].Init(0, 0, 0);
            n->KeyQuaternion[s] = QuaternionProduct(turns[k], n->Quaternion);
            n->KeyQuaternion[s].Normalise();
        }
    }
    tree->ReadKey(first);
    return true;
}
