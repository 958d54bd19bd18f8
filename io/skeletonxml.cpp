// Skeleton XML files: the tree readers, the animation-only reader and the two writers.
#include "io/skeletonxml.h"

#include "animation/bones/tree.h"
#include "io/basic3d.h"
#include "io/exportfile.h"
#include "io/textlines.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Reads skeletons from XML into bone trees, lays the animation of such a file over an existing
// tree, and writes trees back out. The two tree readers share SkeletonReader, which takes the
// sections in file order: bones, then hierarchy, then animations, with finish() called last to
// settle the root and free stray nodes. The animation-only reader has its own parse and matches
// tracks to nodes by name. Both writers go through WriteDocument. The two globals here are shared
// state: they bound the keys written, and a start of -8, -16 or -24 instead asks the
// animation-only reader to resample.
int START_XML_SKELETION_ANIM = 0, END_XML_SKELETION_ANIM = NODE_KEYS;
unsigned char LoadTreeOnlyAnim = 0;

int SkeletonResampleCount() {
    const int s = START_XML_SKELETION_ANIM;
    return s == -8 || s == -16 || s == -24 ? -s : 0;
}

// Clamps the globals so that 0 <= first <= end <= NODE_KEYS. A negative start, resampling codes
// included, writes from key 0; a start of 5 with an end of 3 gives 5 to 5, an empty range.
void SkeletonWriteRange(int* first, int* end) {
    *first = START_XML_SKELETION_ANIM < 0 ? 0 : START_XML_SKELETION_ANIM > NODE_KEYS ? NODE_KEYS : START_XML_SKELETION_ANIM;
    *end = END_XML_SKELETION_ANIM < *first ? *first : END_XML_SKELETION_ANIM > NODE_KEYS ? NODE_KEYS : END_XML_SKELETION_ANIM;
}

// Spreads m keys evenly over the F given ones, keeping the first and the last. From 5 keys to 8, i
// = 3 falls at 3 * 4 / 7 = 1.71: the new key lies 71% of the way from key 1 to key 2. With no
// keys, or m not positive, both lists stay as they are; m = 1 takes key 0.
void ResampleKeys(std::vector<CVector>& t, std::vector<CQuaternion>& q, int m) {
    const size_t F = std::min(t.size(), q.size());
    if (F == 0 || m <= 0) return;
    std::vector<CVector> rt((size_t)m);
    std::vector<CQuaternion> rq((size_t)m);
    for (int i = 0; i < m; i++) {
        const float at = m > 1 ? (float)i * (float)(F - 1) / (float)(m - 1) : 0.0f;
        // The last key has no successor: b is held at F - 1, where a == b makes the code below
        // copy the key instead of interpolating.
        const size_t a = std::min((size_t)at, F - 1), b = std::min(a + 1, F - 1);
        const float f = at - (float)a;
        rt[(size_t)i] = vmake(t[a].x + (t[b].x - t[a].x) * f, t[a].y + (t[b].y - t[a].y) * f, t[a].z + (t[b].z - t[a].z) * f);
        if (a == b || f == 0.0f)
            rq[(size_t)i] = q[a];
        else
            rq[(size_t)i].Slerp(&q[a], &q[b], f);
    }
    t = rt;
    q = rq;
}

namespace {

// What LOADSKELETON_XML and the mesh's skeleton reader do differently.
struct Variant {
    // Bones past this number get no node, so hierarchy lines and tracks that name them find
    // nothing.
    int capacity;
    bool lastMatch;   // name look-ups take the last bone of that name
    bool lastRoot;    // the root is the last parentless bone
    bool fullKeys;    // translations and quaternion keys are read too
};

// Keeps names, rest and nodes in parallel, one entry per bone in file order. The later sections
// refer to bones by name, so they depend on the bones section having been read before them.
class SkeletonReader {
public:
    SkeletonReader(const Variant& v, CTree* t) : variant(v), tree(t) {}

    void read(TextLines& in) {
        std::string raw;
        while (in.next(raw)) {
            // A section opened and closed on one line is passed over: bones() starts at the next
            // line and would run on to some later closing tag.
            if (Has(raw, "<bones>") && !Has(raw, "</bones>")) bones(in);
            if (Has(raw, "<bonehierarchy>") && !Has(raw, "</bonehierarchy>")) {
                hierarchy(in);
                placeRoot();
            }
            if (Has(raw, "<animations>")) {
                animations(in);
                break;  // the rest of the file is not read
            }
        }
    }

    // The root when the file had no hierarchy section; nodes the root does not reach freed.
    void finish() {
        // Without a hierarchy section the pivots have not been made absolute yet either; placeRoot
        // does both.
        if (!rootPlaced) placeRoot();
        ReleaseUnreached(tree, nodes);
    }

    // Indexed by bone number until finish(), which leaves only the nodes the root reaches, in the
    // order of its walk. Before finish() a caller that gives up has to delete these nodes itself,
    // as LOADSKELETON_XML does.
    std::vector<CNode*> nodes;

private:
    // Held by reference, so the variant must outlive the reader; both callers pass a static one.
    const Variant& variant;
    CTree* tree;
    std::vector<std::string> names;
    // The rest rotation of each bone, identity where the file gives none. RecursMatrices looks it
    // up by node->Id.
    std::vector<CMatrix> rest;
    bool rootPlaced = false;

    int find(const std::string& name) const {
        int found = -1;
        for (size_t i = 0; i < names.size(); i++)
            if (names[i] == name) {
                found = (int)i;
                if (!variant.lastMatch) break;
            }
        return found;
    }

    // n is the bone being filled and moves on at its closing tag. The patterns carry no blanks
    // between attributes because they are matched against the lines of nextClean, not the raw
    // ones.
    void bones(TextLines& in) {
        std::string line;
        float angle = 0;
        int n = 0;
        while (in.nextClean(line) && !Has(line, "</bones>")) {
            const bool room = n < variant.capacity;
            float x, y, z;
            if (Has(line, "<bone")) {
                // The sizes are equal only while no bone is open, so a second opening tag before
                // the closing one adds no node.
                if (room && (int)nodes.size() == n) {
                    const std::string name = Quoted(line, 1);
                    // The name is the second quoted value, after the id. One of 128 characters or
                    // more is replaced by an empty string, not skipped, to keep the three lists
                    // parallel.
                    names.push_back(name.size() < 128 ? name : std::string());
                    nodes.push_back(new CNode(nullptr, n));
                    rest.emplace_back();
                    rest.back().Id();
                }
            } else if (std::sscanf(line.c_str(), "<rotationangle=\"%f\">", &angle) == 1 ||
                       std::sscanf(line.c_str(), "<rotateangle=\"%f\">", &angle) == 1) {
                continue;  // the angle goes with the axis line that follows
            } else if (Has(line, "<axis") && std::sscanf(line.c_str(), "<axisx=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) {
                if (room && n < (int)rest.size()) {
                    CVector axis = vmake(x, y, z);
                    axis.Normalise();
                    rest[(size_t)n].Id();
                    rest[(size_t)n].RotationAngleVecteur(axis, angle);
                }
            } else if (Has(line, "<position") &&
                       std::sscanf(line.c_str(), "<positionx=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) {
                if (room && n < (int)nodes.size()) {
                    CNode* node = nodes[(size_t)n];
                    node->Pivot.Init(x, y, z);
                    node->Euler.Init(0, 0, 0);
                    node->Quaternion.Id();
                    node->Father = nullptr;
                }
            } else if (Has(line, "</bone>")) {
                if (n < (int)nodes.size()) n++;
            }
        }
        delete[] tree->Palette;
        delete[] tree->Reference;
        // One matrix more than there are bones, so the arrays exist even for an empty section. The
        // old ones are released first, since a file may hold more than one such section.
        tree->Palette = new CMatrix[nodes.size() + 1];
        tree->Reference = new CMatrix[nodes.size() + 1];
        for (size_t i = 0; i <= nodes.size(); i++) {
            tree->Palette[i].Id();
            tree->Reference[i].Id();
        }
    }

    void hierarchy(TextLines& in) {
        std::string line;
        while (in.nextClean(line) && !Has(line, "</bonehierarchy>")) {
            if (!Has(line, "<boneparent")) continue;
            // The child is the first quoted value and the parent the second, the order
            // WriteDocument uses. A line naming an unknown bone is ignored.
            const int b = find(Quoted(line, 0)), p = find(Quoted(line, 1));
            if (b < 0 || p < 0) continue;
            CNode* bone = nodes[(size_t)b];
            CNode* parent = nodes[(size_t)p];
            // A bone has one parent and no bone is its own ancestor: the walks stay finite.
            if (bone->Father || parent->IndexNode(bone) >= 0) continue;
            bool loop = false;
            // With B already under A, a line putting A under B walks up from B, meets A and is
            // refused. A bone named as its own parent is caught at the first step.
            for (CNode* a = parent; a; a = a->Father) loop = loop || a == bone;
            // Father is set only when Add accepts the son, so the links up and down agree; a
            // refused bone stays parentless.
            if (!loop && parent->Add(bone)) bone->Father = parent;
        }
    }

    // Picks the root and turns the pivots from offsets to the parent into absolute positions. It
    // needs the Father links complete, hence its call after the hierarchy section or, failing
    // that, from finish().
    void placeRoot() {
        rootPlaced = true;
        CNode* root = nullptr;
        size_t rootIndex = 0;
        for (size_t i = 0; i < nodes.size(); i++)
            if (!nodes[i]->Father && (!root || variant.lastRoot)) root = nodes[i], rootIndex = i;
        if (!root) return;
        tree->Root = root;
        std::vector<CMatrix> world(nodes.size());
        CMatrix id;
        id.Id();
        RecursMatrices(root, id, rest.data(), world.data());
        // RecursMatrices does not apply the root's own rest rotation, neither to the root nor to
        // its descendants, so it is applied here to all the pivots at once. The world matrices
        // were needed only for the walk and are dropped.
        const CMatrix turn = id * rest[rootIndex];
        for (CNode* n : nodes) n->Pivot = vmulPoint(n->Pivot, turn);
    }

    void animations(TextLines& in) {
        std::string line;
        while (in.nextClean(line) && !Has(line, "</animations>")) {
            if (!Has(line, "<tracks>")) continue;
            while (in.nextClean(line) && !Has(line, "</tracks>")) {
                if (!Has(line, "<track")) continue;
                const int b = find(Quoted(line, 0));
                // A track of an unknown bone is still read through, with a null node, so that the
                // next search starts after its keyframes. When several animations hold a track for
                // one bone, the last one stays, as track() clears the slots first.
                track(in, b >= 0 ? nodes[(size_t)b] : nullptr);
            }
        }
    }

    // Keys fill slots in the order they come; the key number in the file is not looked at. A
    // rotation closes a slot and moves k on, so a translation belongs to the rotation that follows
    // it: translate, quaternion, translate, quaternion fills slots 0 and 1. Keys beyond NODE_KEYS
    // are dropped.
    void track(TextLines& in, CNode* node) {
        if (node)
            for (int s = 0; s < NODE_KEYS; s++) {
                node->KeyEuler[s].Init(0, 0, 0);
                node->KeyQuaternion[s].Id();
                if (variant.fullKeys) node->KeyTranslation[s].Init(0, 0, 0);
            }
        std::string line;
        float angle = 0;
        int k = 0;
        while (in.nextClean(line) && !Has(line, "</keyframes>")) {
            if (!node) continue;
            float x, y, z, w;
            if (std::sscanf(line.c_str(), "<rotateangle=\"%f\">", &angle) == 1) continue;
            if (Has(line, "<axis") && std::sscanf(line.c_str(), "<axisx=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) {
                if (k < NODE_KEYS) {
                    node->KeyEuler[k].Init(0, 0, 0);
                    node->KeyQuaternion[k].AxisAngle(vmake(x, y, z), angle);
                    k++;
                }
            } else if (!variant.fullKeys) {
                continue;
            } else if (Has(line, "<translate") &&
                       std::sscanf(line.c_str(), "<translatex=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) {
                if (k < NODE_KEYS) node->KeyTranslation[k].Init(x, y, z);
            } else if (Has(line, "<quaternion") &&
                       std::sscanf(line.c_str(), "<quaternionx=\"%f\"y=\"%f\"z=\"%f\"w=\"%f\"/>", &x, &y, &z, &w) == 4) {
                if (k < NODE_KEYS) {
                    node->KeyEuler[k].Init(0, 0, 0);
                    // The file lists x, y, z, w, while Init takes w first.
                    node->KeyQuaternion[k].Init(w, x, y, z);
                    k++;
                }
            }
        }
    }
};

CTree* NewTree() {
    CTree* t = new CTree;
    t->MakeEmpty();
    t->ResetFlags();
    return t;
}

// Q E with E the quaternion of Euler key k: the rotation a key slot stands for, as the tree
// folds them (CTree::Fix2Quats) and poses them.
CQuaternion SlotRotation(const CNode* n, int k) {
    CQuaternion e;
    e.SetEuler(n->KeyEuler[k].x, n->KeyEuler[k].y, n->KeyEuler[k].z);
    return QuaternionProduct(n->KeyQuaternion[k], e);
}

// Undoes the summing in RecursMatrices: a node at height 15 under a father at 10 is written as 5,
// and reading adds the 10 again. The root keeps its own pivot.
CVector RestOffset(const CNode* n) {
    return n->Father ? vmake(n->Pivot.x - n->Father->Pivot.x, n->Pivot.y - n->Father->Pivot.y, n->Pivot.z - n->Father->Pivot.z)
                     : n->Pivot;
}

// The document both writers make; `named` gives the node names, `plain` the mesh form.
bool WriteDocument(const char* path, CTree* tree, bool plain) {
    const std::vector<CNode*> nodes = NodesById(tree);
    auto name = [&](int id) {
        char b[64];
        std::snprintf(b, sizeof b, "node%d", id);
        return plain || !nodes[(size_t)id] ? std::string(b) : std::string(nodes[(size_t)id]->Name);
    };
    std::string d = "<XML3D>\n<skeleton>\n\t<bones>\n";
    char line[512];
    for (size_t i = 0; i < nodes.size(); i++) {
        const CNode* n = nodes[i];
        // A number without a node is still written, as a bone at zero, so that the ids in the file
        // run without gaps.
        const CVector p = n ? RestOffset(n) : vmake(0, 0, 0);
        std::snprintf(line, sizeof line, "\t\t<bone id=\"%d\" name=\"%s\">\n", (int)i, name((int)i).c_str());
        d += line;
        // Nine significant digits are enough for a float to come back unchanged.
        std::snprintf(line, sizeof line, "\t\t\t<position x=\"%.9g\" y=\"%.9g\" z=\"%.9g\" />\n", p.x, p.y, p.z);
        d += line;
        // The rest rotation is written as none because the offsets are plain differences of
        // absolute pivots; a reader then has only to add them up.
        d += "\t\t\t<rotation angle=\"0\">\n\t\t\t\t<axis x=\"1\" y=\"0\" z=\"0\" />\n\t\t\t</rotation>\n\t\t</bone>\n";
    }
    d += "\t</bones>\n\t<bonehierarchy>\n";
    for (size_t i = 0; i < nodes.size(); i++) {
        const CNode* n = nodes[i];
        if (!n || !n->Father) continue;
        std::snprintf(line, sizeof line, "\t\t<boneparent bone=\"%s\" parent=\"%s\" />\n", name((int)i).c_str(),
                      name(n->Father->Id).c_str());
        d += line;
    }
    d += "\t</bonehierarchy>\n\t<animations>\n";
    int first, end;
    SkeletonWriteRange(&first, &end);
    std::snprintf(line, sizeof line, "\t\t<animation name=\"ANIM\" length=\"%d\" >\n", end - first);
    d += line;
    d += "\t\t\t<tracks>\n";
    const std::string pad(plain ? 25 : 28, ' ');
    for (size_t i = 0; i < nodes.size(); i++) {
        const CNode* n = nodes[i];
        std::snprintf(line, sizeof line, "\t\t\t\t<track bone=\"%s\" >\n", name((int)i).c_str());
        d += line;
        d += "\t\t\t\t\t<keyframes>\n";
        for (int k = first; k < end; k++) {
            CQuaternion q;
            q.Id();
            CVector t = vmake(0, 0, 0);
            // The rotation joins the slot's quaternion and Euler angles, since the file has room
            // for one rotation per key.
            if (n) q = SlotRotation(n, k), t = n->KeyTranslation[k];
            std::snprintf(line, sizeof line, "\t\t\t\t\t\t<keyframe key=\"%d\">\n", k);
            d += line;
            if (plain) {
                // The mesh form writes no movement, whatever the node's translation key holds.
                d += "\t\t\t\t\t\t\t<translate x=\"0\" y=\"0\" z=\"0\" />\n";
            } else {
                std::snprintf(line, sizeof line, "<translate x=\"%.9g\" y=\"%.9g\" z=\"%.9g\" />\n", t.x, t.y, t.z);
                d += pad + line;
            }
            std::snprintf(line, sizeof line, "<quaternion x=\"%.9g\" y=\"%.9g\" z=\"%.9g\" w=\"%.9g\" />\n", q.x, q.y,
                          q.z, q.w);
            d += pad + line;
            d += "\t\t\t\t\t\t</keyframe>\n";
        }
        d += "\t\t\t\t\t</keyframes>\n\t\t\t\t</track>\n";
    }
    d += "\t\t\t</tracks>\n\t\t</animation>\n\t</animations>\n</skeleton>\n</XML3D>\n";
    // The write reports success only when the full length went out, so a short write is passed on
    // as a failure.
    return ExportSave(path, "skeleton", [&](FILE* f) { return std::fwrite(d.data(), 1, d.size(), f) == d.size(); });
}

}  // namespace

// ------------------------------------------------------------------------ shared helpers
std::vector<CNode*> NodesById(CTree* tree) {
    std::vector<CNode*> nodes;
    if (!tree || !tree->Root) return nodes;
    int count = 0;
    tree->GetNbEntries(tree->Root, &count);
    // The slots start as null, and callers test an entry before using it. The index is the node's
    // number, which WriteDocument relies on when it looks up names.
    nodes.assign((size_t)(count > 0 ? count : 0), nullptr);
    for (int i = 0; i < count; i++) tree->GetNodeById(tree->Root, &nodes[(size_t)i], i);
    return nodes;
}

// Walks down from the root with a stack of its own, then deletes the listed nodes it did not meet.
// Without a root that is every node in the list. The list comes back in the order of the walk, so
// it can no longer be indexed by bone number.
void ReleaseUnreached(CTree* tree, std::vector<CNode*>& nodes) {
    std::vector<CNode*> keep;
    std::vector<CNode*> stack;
    if (tree->Root) stack.push_back(tree->Root);
    std::vector<CNode*> reached;
    while (!stack.empty()) {
        CNode* n = stack.back();
        stack.pop_back();
        reached.push_back(n);
        for (int i = 0; i < n->NbSons; i++) stack.push_back(n->Sons[i]);
    }
    for (CNode* n : nodes) {
        bool in = false;
        for (CNode* r : reached) in = in || r == n;
        if (!in) delete n;  // its parent, if any, is unreached too
    }
    nodes = reached;
}

// ------------------------------------------------------------------------ readers
void RecursMatrices(CNode* node, CMatrix parent, CMatrix* rotations, CMatrix* world) {
    // A father is finished before its sons, because a son's position adds the father's pivot,
    // which must be absolute by then. With no rotations, a father at (0, 10, 0) and a son's offset
    // of (0, 5, 0) put the son at (0, 15, 0). For a root, its parent matrix is passed on unchanged
    // and its world entry is not filled.
    CMatrix pass = parent;
    if (node->Father) {
        const CMatrix w = parent * rotations[node->Id];
        const CVector p = vmulPoint(node->Pivot, w);
        node->Pivot.Init(p.x + node->Father->Pivot.x, p.y + node->Father->Pivot.y, p.z + node->Father->Pivot.z);
        world[node->Id] = w;
        pass = w;
    } else {
        node->Pivot = vmulPoint(node->Pivot, parent);
    }
    for (int i = 0; i < node->NbSons && i < 16; i++)
        if (node->Sons[i]) RecursMatrices(node->Sons[i], pass, rotations, world);
}

CTree* LOADSKELETON_XML(const char* path) {
    TextLines in(path);
    if (!in.open()) return nullptr;
    CTree* tree = NewTree();
    static const Variant v{SKELETON_XML_BONES, false, false, true};
    SkeletonReader r(v, tree);
    r.read(in);
    // A skeleton counts as usable only when its first bone has a son. The test comes before
    // finish(), which reorders the list and may free that bone.
    const bool usable = !r.nodes.empty() && r.nodes[0]->NbSons > 0;
    if (!usable) {
        for (CNode* n : r.nodes) delete n;
        // The nodes are already deleted, so the root must be cleared before the tree itself goes.
        tree->Root = nullptr;
        DeleteSceneTree(tree);
        return nullptr;
    }
    r.finish();
    return tree;
}

CTree* LOAD_SKELETON_XML(const char* folder, const char* name, BASIC3D_Mesh* mesh) {
    CTree* tree = NewTree();
    mesh->tree = tree;
    // Folder and name are joined as they are: the folder has to bring its own separator. When the
    // file does not open, the mesh keeps the empty tree.
    TextLines in((std::string(folder) + name + ".xml").c_str());
    if (!in.open()) return tree;
    static const Variant v{SKELETON_XML_MESH_BONES, true, true, false};
    SkeletonReader r(v, tree);
    r.read(in);
    r.finish();
    return tree;
}

bool LOADSKELETON_XML_ANIMONLY(const char* path, CTree* tree, int first) {
    TextLines in(path);
    if (!in.open() || !tree) return false;
    const std::vector<CNode*> nodes = NodesById(tree);
    // Starting values the wrong way round: with no nodes the height comes out as -200000, and the
    // test for a positive height then turns scaling off.
    float low = 100000, high = -100000;
    for (const CNode* n : nodes)
        if (n) low = std::fmin(low, n->Pivot.y), high = std::fmax(high, n->Pivot.y);
    const float height = high - low;
    const int resample = SkeletonResampleCount();
    std::vector<CVector> moves(NODE_KEYS, vmake(0, 0, 0));
    std::vector<CQuaternion> turns(NODE_KEYS);
    for (CQuaternion& q : turns) q.Id();
    // The tracks are stored once the whole section has been read: a file cut short before the
    // section's end leaves the tree as it was.
    struct Track {
        CNode* node;
        std::vector<CVector> moves;
        std::vector<CQuaternion> turns;
    };
    std::vector<Track> tracks;
    bool animation = false;
    float fileLow = 100000, fileHigh = -100000;
    int count = 0;
    std::string raw, line;
    while (in.next(raw)) {
        if (Has(raw, "<bones>")) {
            float x, y, z;
            while (in.nextClean(line) && !Has(line, "</bones>"))
                if (std::sscanf(line.c_str(), "<positionx=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3)
                    fileLow = std::fmin(fileLow, y), fileHigh = std::fmax(fileHigh, y);
        }
        if (!Has(raw, "<animations>")) continue;
        // Without a height on either side the translations are taken as they are.
        const float fileHeight = fileHigh - fileLow;
        // Fits the file's movements to the size of this tree: a tree 180 high and a file spanning
        // 1.8 give 100, so a movement of 0.5 becomes 50. The finite test covers a file height so
        // small that the division overflows.
        const float scale = height > 0 && fileHeight > 0 && std::isfinite(height / fileHeight) ? height / fileHeight : 1.0f;
        while (in.nextClean(line)) {
            if (Has(line, "</animations>")) {
                // Set only at the closing tag; without it the function returns false before
                // touching a node.
                animation = true;
                break;
            }
            if (!Has(line, "<tracks>")) continue;
            while (in.nextClean(line) && !Has(line, "</tracks>")) {
                if (!Has(line, "<track")) continue;
                const std::string bone = Quoted(line, 0);
                CNode* node = nullptr;
                for (CNode* n : nodes)
                    if (n && !node && bone == n->Name) node = n;
                float angle = 0, x, y, z, w;
                int k = 0;
                while (in.nextClean(line) && !Has(line, "</keyframes>")) {
                    if (std::sscanf(line.c_str(), "<rotateangle=\"%f\">", &angle) == 1) continue;
                    if (std::sscanf(line.c_str(), "<axisx=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) {
                        if (k < NODE_KEYS) turns[(size_t)k++].AxisAngle(vmake(x, y, z), angle);
                    } else if (std::sscanf(line.c_str(), "<translatex=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) {
                        if (k < NODE_KEYS) moves[(size_t)k] = vmake(x * scale, y * scale, z * scale);
                    } else if (std::sscanf(line.c_str(), "<quaternionx=\"%f\"y=\"%f\"z=\"%f\"w=\"%f\"/>", &x, &y, &z, &w) == 4) {
                        if (k < NODE_KEYS) turns[(size_t)k++].Init(w, x, y, z);
                    }
                }
                if (k > count) count = k;
                // Left only now, once the lines of the track have been consumed.
                if (!node) continue;
                Track t{node, std::vector<CVector>(moves.begin(), moves.begin() + count),
                        std::vector<CQuaternion>(turns.begin(), turns.begin() + count)};
                if (resample) ResampleKeys(t.moves, t.turns, resample);
                tracks.push_back(std::move(t));
            }
        }
        break;
    }
    if (!animation) return false;
    for (const Track& t : tracks)
        for (size_t i = 0; i < t.moves.size(); i++) {
            // Summed in 64 bits so that a large first cannot overflow. Slots outside the range are
            // skipped: with first = -3, keys 0 to 2 are dropped and key 3 lands in slot 0. Slots
            // the tracks do not cover keep their old keys.
            const int64_t s = (int64_t)first + (int64_t)i;
            if (s < 0 || s >= NODE_KEYS) continue;
            t.node->KeyTranslation[s] = t.moves[i];
            // A slot's rotation is its quaternion times its Euler angles, so old angles left here
            // would turn the new key further.
            t.node->KeyEuler[s].Init(0, 0, 0);
            t.node->KeyQuaternion[s] = t.turns[i];
        }
    return true;
}

// ------------------------------------------------------------------------ writers
bool WRITESKELETON_XML(const char* path, CTree* tree) { return WriteDocument(path, tree, false); }

bool WriteSkeleton_XML(const char* folder, const char* name, BASIC3D_Mesh* mesh) {
    // The ending differs from the one LOAD_SKELETON_XML adds: reading this file back through it
    // takes the name with ".skeleton" appended.
    return WriteDocument((std::string(folder) + name + ".skeleton.xml").c_str(), mesh->tree, true);
}
