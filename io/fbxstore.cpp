// The FBX store: its records, lookups, transform trees and what each record of the walk does.
#include "io/fbxbinary.h"

#include "core/str.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>

// Keeps everything read from a binary FBX file and turns the walk's callbacks into stored objects.
// For one record, BeforeProperties, OnId, OnText and OnRaw gather its values, AfterProperties and
// AddLinks interpret them, and BeforeChildren and AfterChildren act around its nested records. A
// model's values build up in pending, and a mesh's in temporary lists, until CommitModel or
// CommitGeometry stores them. Links find earlier records by id or name, so models, clusters and
// curves have to be stored before the links that name them. Once the links are in, CreateTree
// turns them into a hierarchy of local matrices, which CalcMatrixAncestor multiplies up to the
// root.
static CMatrix IdentityMatrix() {
    CMatrix m;
    m.Id();
    return m;
}

// Text longer than the buffer is cut to size - 1 characters, so the result is terminated in every
// case. The size must be at least 1, and the two buffers must not overlap because memcpy does the
// copy.
static void CopyText(char* out, size_t size, const char* in) {
    size_t n = std::strlen(in);
    if (n >= size) n = size - 1;
    std::memcpy(out, in, n);
    out[n] = 0;
}

// A file name without its folders; a separator in the first position is not taken as one.
static const char* BaseName(const char* path) {
    const char* base = path;
    // The start moves past the first character only when there is one, so an empty path does not
    // step over its terminator. "C:\tex\wood.png" gives "wood.png", while "/wood.png" comes back
    // whole.
    for (const char* p = path + (path[0] ? 1 : 0); *p; p++)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

// ---------------------------------------------------------------------------------------------
// Records

FBXModel::FBXModel() {
    linkTransform.Id();
    clusterTransform.Id();
    bindPose.Id();
}

// A slot outside the channel yields a shared empty list, so callers can loop over the result
// without testing the slot first. The channel index itself is not checked. The reference lasts
// until Slot grows that channel.
const std::vector<ANM>& FBXModel::Keys(int channel, int slot) const {
    static const std::vector<ANM> none;
    const auto& c = channels[channel];
    return slot >= 0 && slot < (int)c.size() ? c[slot].keys : none;
}

float FBXModel::Default(int channel, int slot) const {
    const auto& c = channels[channel];
    return slot >= 0 && slot < (int)c.size() ? c[slot].defaultValue : 0.0f;
}

// Grows the channel up to the requested slot, so asking for slot 3 of an empty channel creates
// slots 0 to 3. Growing may move the slots, which ends references taken earlier. The slot must not
// be negative.
FBXChannelSlot& FBXModel::Slot(int channel, int slot) {
    auto& c = channels[channel];
    if ((int)c.size() <= slot) c.resize(slot + 1);
    return c[slot];
}

FBXCluster::FBXCluster() {
    transform.Id();
    transformLink.Id();
    bind.Id();
}

// Ids and strings are left in place, because the two counts say how many belong to the current
// record. lastText is read without any count, so it has to be emptied here, or the previous
// record's type would carry over.
void FBXRecord::Clear() {
    idCount = 0;
    stringCount = 0;
    lastText[0] = 0;
    floats.clear();
    ints.clear();
    floatArray.present = false;
    doubleArray.present = false;
    vectorSelected = -1;
}

// Up to 16 elements of a kept array, decoded, into the matrix.
template <class T>
static void ArrayIntoMatrix(const FBXRecordArray& a, CMatrix& m) {
    if (!a.present) return;
    const uint32_t n = a.count < 16 ? a.count : 16;
    T values[16];
    // Encoding 0 holds the plain element bytes; any other value is treated as a zlib stream. The
    // copy through a typed local array avoids reading numbers from a byte buffer that may not be
    // aligned for them.
    if (a.encoding == 0) {
        if (a.bytes.size() < n * sizeof(T)) return;
        std::memcpy(values, a.bytes.data(), n * sizeof(T));
    } else {
        if (a.count > 4096) return;  // before sizing anything by the file's count
        std::vector<unsigned char> full((size_t)a.count * sizeof(T));
        uLongf produced = (uLongf)full.size();
        // The stream must unpack to exactly the announced number of elements. On any mismatch the
        // matrix is left as the caller set it, rather than half filled.
        if (uncompress(full.data(), &produced, a.bytes.data(), (uLong)a.bytes.size()) != Z_OK || produced != full.size())
            return;
        std::memcpy(values, full.data(), n * sizeof(T));
    }
    // Elements fill the matrix row by row: element 5 goes to row 1, column 1. With fewer than 16
    // elements, the remaining cells keep their earlier values.
    for (uint32_t k = 0; k < n; k++) m.m[k / 4][k % 4] = (float)values[k];
}

// Starts from identity, so a record without a usable array still gives a valid matrix. If both
// arrays are present, the doubles are written last and win.
CMatrix FBXRecord::Matrix() const {
    CMatrix m = IdentityMatrix();
    ArrayIntoMatrix<float>(floatArray, m);
    ArrayIntoMatrix<double>(doubleArray, m);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Store

FBXBinary::FBXBinary() : records(new Record[FBX_LEVELS + 1]) { Reset(); }

FBXBinary::~FBXBinary() {
    for (FBXGeometry& g : geometries)
        if (g.object) {
            g.object->Free();
            delete g.object;
        }
}

void FBXBinary::Reset() {
    // The geometry list holds plain pointers, so each object has to be freed and deleted before
    // the list is cleared; afterwards nothing would lead to it.
    for (FBXGeometry& g : geometries)
        if (g.object) {
            g.object->Free();
            delete g.object;
        }
    geometries.clear();
    models.clear();
    for (auto& t : textures) t.reset();
    for (auto& m : materials) m.reset();
    textureCount = materialCount = 0;
    links.clear();
    clusters.clear();
    curves.clear();
    curveNodes.clear();
    videos.clear();
    trees.clear();
    meshNames.clear();
    skinCount = 0;
    takeCount = 0;
    for (float& t : takeEnd) t = 0;
    meshCount = limbCount = 0;
    nullModel = -1;
    version = 0;
    upAxis = -1;
    nameChanged = false;
    layout64 = false;
    sceneRoot[0] = 0;
    placeholder = false;
    walkStopped = false;
    std::memset(path, 0, sizeof path);
    pending = FBXModel();
    limbCandidate = false;
    pendingGeometryId = -1;
    pendingGeometryName[0] = 0;
    // These are plain pointers into the cluster, curve and curve node lists cleared above, so they
    // must be nulled together with them.
    currentCluster = nullptr;
    currentCurve = nullptr;
    currentCurveNode = nullptr;
    currentVideo.reset();
    poseNode = poseNode2 = -1;
    takeModel[0] = 0;
    takeKind = takeAxis = 0;
    takeFull = false;
    firstLimbScaling = false;
    nameBuffer[0] = 0;
    FreeTemp();
    byPolygonVertex = true;
    // Going back to the first default id makes each read after a reset draw the same sequence.
    randomCursor = 0;
}

namespace {

// Default ids of records with fewer "L" properties than slots: a private generator with a fixed
// seed, so a file always reads the same and the process's rand() is left alone. Made once: every
// reset would otherwise draw the same 16,384 numbers again.
const std::vector<int64_t>& RandomIds() {
    static const std::vector<int64_t> ids = [] {
        std::minstd_rand generator(1);
        std::vector<int64_t> v(FBX_RANDOM_IDS);
        // The mask keeps the ids non-negative, which matters because several lookups treat a
        // negative id as "no id".
        for (int64_t& id : v) id = (int64_t)(generator() & 0x7fffffff);
        return v;
    }();
    return ids;
}

}  // namespace

int64_t FBXBinary::fbxrandomize() {
    const int64_t id = RandomIds()[(size_t)randomCursor];
    // The cursor wraps at the table's end, so ids start to repeat after FBX_RANDOM_IDS draws.
    randomCursor = (randomCursor + 1) % FBX_RANDOM_IDS;
    return id;
}

// ---------------------------------------------------------------------------------------------
// Lookups

int FBXBinary::GetModel(const char* name) const {
    // Only models that carry a mesh number are considered, and the first match wins.
    for (size_t i = 0; i < models.size(); i++)
        if (models[i].mesh >= 0 && !std::strcmp(models[i].name, name)) return (int)i;
    return -1;
}

// A limb here is any model without a mesh number, so nulls and other plain nodes are found too,
// not just records typed LimbNode.
int FBXBinary::GetLimb(const char* name) const {
    for (size_t i = 0; i < models.size(); i++)
        if (models[i].mesh < 0 && !std::strcmp(models[i].name, name)) return (int)i;
    return -1;
}

// The id decides when it matches a mesh; the name is the fallback for links that carry no useful
// id.
int FBXBinary::GetModelById(int64_t id, const char* name) const {
    for (size_t i = 0; i < models.size(); i++)
        if (models[i].mesh >= 0 && models[i].id == id) return (int)i;
    return GetModel(name);
}

int FBXBinary::GetLimbById(int64_t id) const {
    for (size_t i = 0; i < models.size(); i++)
        if (models[i].mesh < 0 && models[i].id == id) return (int)i;
    return -1;
}

// Returns an empty string instead of null when nothing matches, which lets AddLinks test the first
// character. The pointer leads into the model list, so it must be copied before another model is
// stored.
const char* FBXBinary::NamedFromId(int64_t id) const {
    for (const FBXModel& m : models)
        if (m.id == id) return m.name;
    return "";
}

// Each curve is allocated on its own, so the pointer stays good while more curves are added, until
// Reset.
FBXCurve* FBXBinary::CurveFromId(int64_t id) const {
    for (const auto& c : curves)
        if (c->id == id) return c.get();
    return nullptr;
}

FBXCurveNode* FBXBinary::CurveNodeFromId(int64_t id) const {
    for (const auto& c : curveNodes)
        if (c->id == id) return c.get();
    return nullptr;
}

const char* FBXBinary::ClusterNamedFromId(int64_t id) const {
    const int k = GetClusterById(id);
    return k >= 0 ? clusters[k]->name : "";
}

int FBXBinary::GetCluster(const char* name) const {
    for (size_t i = 0; i < clusters.size(); i++)
        if (!std::strcmp(clusters[i]->name, name)) return (int)i;
    return -1;
}

// The child has to be a limb, while the parent may be a limb or a cluster; a mesh on either side
// does not count by itself.
bool FBXBinary::isLink(const char* child, const char* parent) const {
    return GetLimb(child) >= 0 && (GetLimb(parent) >= 0 || GetCluster(parent) >= 0);
}

bool FBXBinary::isLinkById(int64_t child, int64_t parent) const {
    return GetLimbById(child) >= 0 && (GetLimbById(parent) >= 0 || GetClusterById(parent) >= 0);
}

int FBXBinary::GetClusterById(int64_t id) const {
    for (size_t i = 0; i < clusters.size(); i++)
        if (clusters[i]->id == id) return (int)i;
    return -1;
}

int FBXBinary::GetMaterial(const char* name) const {
    for (int i = 0; i < materialCount; i++)
        if (materials[i] && !std::strcmp(materials[i]->name, name)) return i;
    return -1;
}

int FBXBinary::GetTexture(const char* name) const {
    for (int i = 0; i < textureCount; i++)
        if (textures[i] && !std::strcmp(textures[i]->name, name)) return i;
    return -1;
}

int FBXBinary::GetMaterialById(int64_t id, const char* name) const {
    for (int i = 0; i < materialCount; i++)
        if (materials[i] && materials[i]->id >= 0 && materials[i]->id == id) return i;
    return GetMaterial(name);
}

int FBXBinary::GetTextureById(int64_t id, const char* name) const {
    for (int i = 0; i < textureCount; i++)
        if (textures[i] && textures[i]->id >= 0 && textures[i]->id == id) return i;
    return GetTexture(name);
}

int FBXBinary::GetTextureLayeredById(int64_t id) const {
    for (int i = 0; i < textureCount; i++)
        if (textures[i] && textures[i]->parentId >= 0 && textures[i]->parentId == id) return i;
    return -1;
}

// Makes a name that no stored mesh has by appending a counter to the original text, not to the
// last attempt: with "Arm" and "Arm0" taken, the result is "Arm1". The returned pointer is the
// shared nameBuffer, which the next call overwrites.
const char* FBXBinary::ValidName(const char* name) {
    char candidate[1024];
    CopyText(candidate, sizeof candidate, name);
    for (int counter = 0; meshNames.count(candidate); counter++) {
        // Cutting the original to FBX_NAME - 12 characters leaves room for the digits and the
        // terminator, so the suffix survives when CommitModel copies the name into an FBX_NAME
        // buffer.
        std::snprintf(candidate, sizeof candidate, "%.*s%d", FBX_NAME - 12, name, counter);
        nameChanged = true;
    }
    CopyText(nameBuffer, sizeof nameBuffer, candidate);
    return nameBuffer;
}

// ---------------------------------------------------------------------------------------------
// Transform trees

int FBXBinary::MakeNode(int index, int parent) {
    FBXModel& m = models[index];
    CMatrix pre = IdentityMatrix();
    pre.RotationDegre(m.PreRotation);
    m.LclTranslation = vmulPoint(m.LclTranslation, pre);
    m.LclRotation.Init(-m.LclRotation.x, -m.LclRotation.y, -m.LclRotation.z);
    LOG2VECTOR(m.name, m.LclTranslation, "rotation", m.LclRotation);
    FBXElement e;
    e.model = index;
    e.local = IdentityMatrix();
    e.local.Scaling(m.LclScaling);
    e.local.RotationDegre(m.LclRotation);
    e.local.Translation(m.LclTranslation);
    e.parent = parent;
    const int node = (int)trees.size();
    trees.push_back(std::move(e));
    // Nodes refer to each other by index, not by pointer, because the push_back above may move the
    // whole list.
    if (parent >= 0) trees[parent].children.push_back(node);
    m.tree = node;
    return node;
}

// Returns the root node, or -1 for an index out of range or a model already placed in a tree.
int FBXBinary::CreateTree(int index) {
    if (index < 0 || index >= (int)models.size() || models[index].tree >= 0) return -1;
    const int root = MakeNode(index, -1);
    // Depth-first over the links with an explicit stack (the file decides the depth): a model
    // is attached under the first node whose walk reaches it.
    struct Frame {
        int node;
        size_t link;
        int second;  // limb still to attach for the link just taken, -1 none
    };
    std::vector<Frame> stack{{root, 0, -1}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const int node = top.node;
        int attach = -1;
        // One link can name both a mesh and a limb. The mesh is attached first and its whole
        // subtree is walked; the limb waits in second until this frame is on top again.
        if (top.second >= 0) {
            attach = top.second;
            top.second = -1;
        } else if (top.link < links.size()) {
            const FBXLink& l = links[top.link++];
            const FBXModel& m = models[trees[node].model];
            int mesh = -1, limb = -1;
            // Names are tried before ids, and an empty parent name is excluded so that it cannot
            // match an unnamed model. The id test likewise ignores models whose id is negative.
            if (l.parentName[0] && !std::strcmp(l.parentName, m.name)) {
                mesh = GetModel(l.childName);
                limb = GetLimb(l.childName);
            } else if (m.id >= 0 && m.id == l.parentId) {
                for (size_t i = 0; i < models.size() && mesh < 0; i++)
                    if (models[i].mesh >= 0 && models[i].id == l.childId) mesh = (int)i;
                if (mesh < 0 && l.childName[0]) mesh = GetModel(l.childName);
                limb = GetLimbById(l.childId);
            }
            attach = mesh;
            top.second = limb;
        } else {
            stack.pop_back();
            continue;
        }
        // A model that already has a node is not attached again, which also ends the walk when
        // links form a loop. The push may move the stack, so top must not be used after this line.
        if (attach >= 0 && models[attach].tree < 0) stack.push_back({MakeNode(attach, node), 0, -1});
    }
    return root;
}

// Multiplies from the node outwards, local * parent * grandparent, so the innermost transform
// applies first. The order of the factors must be kept, since matrix products do not commute.
CMatrix FBXBinary::CalcMatrixAncestor(int node) const {
    CMatrix m = trees[node].local;
    for (int p = trees[node].parent; p >= 0; p = trees[p].parent) m = m * trees[p].local;
    return m;
}

int FBXBinary::GetAncestor(int node) const {
    while (trees[node].parent >= 0) node = trees[node].parent;
    return trees[node].model;
}

// ---------------------------------------------------------------------------------------------
// What each record does (the walk in fbxrecords.cpp calls these)

static bool Is(const char* a, const char* b) { return !std::strcmp(a, b); }

// The curve or curve node must exist before its properties arrive, because OnId writes into the
// current one. Once a list is full the current pointer stays null, and the later steps skip the
// record.
void FBXBinary::BeforeProperties(const FBXnode& node) {
    if (Is(node.name, "AnimationCurveNode")) {
        currentCurveNode = nullptr;
        if ((int)curveNodes.size() < FBX_MODELS) {
            curveNodes.push_back(std::make_unique<FBXCurveNode>());
            currentCurveNode = curveNodes.back().get();
        }
    } else if (Is(node.name, "AnimationCurve")) {
        currentCurve = nullptr;
        if ((int)curves.size() < FBX_MODELS) {
            curves.push_back(std::make_unique<FBXCurve>());
            currentCurve = curves.back().get();
        }
    }
}

void FBXBinary::OnId(const FBXnode& node, Record& r, int64_t id, uint32_t property) {
    if (Is(node.name, "AnimationCurveNode")) {
        if (currentCurveNode) currentCurveNode->id = id;
    } else if (Is(node.name, "AnimationCurve")) {
        if (currentCurve) currentCurve->id = id;
    } else if (property == 0 && Is(node.name, "Model")) {
        pending.id = id;
    }
    if (r.idCount < FBX_IDS) r.ids[r.idCount++] = id;  // ids past the slots are ignored
}

void FBXBinary::OnText(const FBXnode& node, Record& r, const char* text) {
    // lastText follows every string, even after the string slots are full, so it ends up holding
    // the record's last text. The later stages use it as the type, such as "Mesh" or "LimbNode".
    CopyText(r.lastText, FBX_TEXT, text);
    if (r.stringCount < FBX_STRINGS) CopyText(r.strings[r.stringCount++], FBX_TEXT, text);
    // Only the first non-empty string becomes the model's name; the type string that follows must
    // not replace it.
    if (Is(node.name, "Model") && !pending.name[0]) CopyText(pending.name, FBX_NAME, text);
    if (Is(text, "ByPolygonVertex")) byPolygonVertex = true;
    // The order has to match the vectors table in AfterProperties, because only the position is
    // remembered. "Lcl Scaling" sets 2, which selects LclScaling there.
    static const char* const kVectors[] = {"Lcl Translation",   "Lcl Rotation",      "Lcl Scaling", "GeometricTranslation",
                                           "GeometricRotation", "GeometricScaling", "PreRotation"};
    for (int k = 0; k < 7; k++)
        if (Is(text, kVectors[k])) r.vectorSelected = k;
}

// A video is kept only if its name and file name were both read before the content. It is released
// either way, so a second content block cannot attach to the same video.
void FBXBinary::OnRaw(const FBXnode& node, const unsigned char* bytes, size_t n) {
    if (!Is(node.name, "Content") || !currentVideo) return;
    if (currentVideo->name[0] && currentVideo->fileName[0] && (int)videos.size() < FBX_MODELS) {
        currentVideo->content.assign(bytes, bytes + n);
        videos.push_back(std::move(currentVideo));
    }
    currentVideo.reset();
}

// Handles both connection forms. "OP" binds an object to a property of another, and "OO" ties two
// objects together, by ids or, in records with fewer than two ids, by names.
void FBXBinary::AddLinks(Record& r) {
    const char* s0 = r.stringCount > 0 ? r.strings[0] : "";
    const char* s1 = r.stringCount > 1 ? r.strings[1] : "";
    if (Is(s0, "OP") && r.idCount == 2) {
        const int64_t child = r.ids[0], parent = r.ids[1];
        const bool diffuse = Is(s1, "DiffuseColor") || str_match(s1, "diffuse") || str_match(s1, "Diffuse");
        const bool transparency = Is(s1, "TransparencyFactor");
        if (diffuse || transparency) {
            FBXLink l;
            l.kind = diffuse ? 1 : 2;
            // Only the second pair of ids is filled. CreateTree reads the first pair and the
            // names, so a texture binding is not taken for a parent and child.
            l.childId2 = child;
            l.parentId2 = parent;
            links.push_back(l);
        }
        // Animation: a curve node bound to a limb's property, or a curve bound to a curve node's
        // axis. Links naming missing records are skipped.
        if (FBXCurveNode* n = CurveNodeFromId(child)) {
            // Curve nodes are bound only to models without a mesh. A property other than the three
            // below still sets the target but leaves kind unchanged.
            if (GetLimbById(parent) >= 0) {
                n->target = parent;
                if (Is(s1, "Lcl Translation")) n->kind = 1;
                else if (Is(s1, "Lcl Rotation")) n->kind = 2;
                else if (Is(s1, "Lcl Scaling")) n->kind = 3;
            }
        } else if (CurveFromId(child)) {
            if (FBXCurveNode* n = CurveNodeFromId(parent)) {
                // The axis comes from a capital letter in the property name: "d|Y" contains 'Y',
                // so the curve's id goes to curve[1].
                for (int axis = 0; axis < 3; axis++)
                    if (strchar(s1, (char)('X' + axis))) n->curve[axis] = child;
            }
        }
    } else if (Is(s0, "OO")) {
        FBXLink l;
        l.childId = l.childId2 = r.ids[0];
        l.parentId = l.parentId2 = r.ids[1];
        if (r.idCount < 2) {
            // Here the strings are the connection type, the child and the parent, so the names sit
            // at positions 1 and 2.
            CopyText(l.childName, FBX_NAME, r.stringCount > 1 ? r.strings[1] : "");
            CopyText(l.parentName, FBX_NAME, r.stringCount > 2 ? r.strings[2] : "");
            if (Is(l.parentName, "Scene")) CopyText(sceneRoot, FBX_NAME, l.childName);
        } else {
            // The names are looked up now, among models first and then clusters. An object that is
            // neither, such as a material, leaves an empty name, and CreateTree then relies on the
            // ids.
            const char* child = NamedFromId(l.childId);
            CopyText(l.childName, FBX_NAME, child[0] ? child : ClusterNamedFromId(l.childId));
            const char* parent = NamedFromId(l.parentId);
            CopyText(l.parentName, FBX_NAME, parent[0] ? parent : ClusterNamedFromId(l.parentId));
        }
        links.push_back(l);
    }
}

// Runs when a record's properties are complete and before its children are read. It picks its
// action from the record's name and its ancestors in path, so path must already hold the enclosing
// names, and level must be at least 1.
void FBXBinary::AfterProperties(const FBXnode& node, Record& r, int level, Stream& f) {
    const char* name = node.name;
    const char* parent = path[level - 1];
    const char* grand = level >= 2 ? path[level - 2] : "";
    const char* s0 = r.stringCount > 0 ? r.strings[0] : "";
    const char* s1 = r.stringCount > 1 ? r.strings[1] : "";

    if (Is(name, "FBXVersion") && !r.ints.empty()) version = r.ints[0];
    if (Is(name, "P") && Is(grand, "GlobalSettings") && Is(s0, "UpAxis") && !r.ints.empty()) upAxis = r.ints[0];
    // The value goes to the latest AnimationCurve record, since Default is nested inside it.
    if (Is(name, "Default") && currentCurve && !r.floats.empty()) currentCurve->defaultValue = r.floats[0];
    AddLinks(r);
    if (r.floats.size() == 3 && r.vectorSelected >= 0) {
        CVector* vectors[] = {&pending.LclTranslation,      &pending.LclRotation,       &pending.LclScaling,
                              &pending.GeometricTranslation, &pending.GeometricRotation, &pending.GeometricScaling,
                              &pending.PreRotation};
        // The vector is written to the pending model and waits there until CommitModel stores it.
        vectors[r.vectorSelected]->Init(r.floats[0], r.floats[1], r.floats[2]);
    }
    // Bind pose of a limb.
    if (Is(parent, "PoseNode") && Is(grand, "Pose")) {
        // A pose entry gives the id and the matrix in separate records, so the id is held until
        // the matrix arrives. The limb must already be stored, or the matrix is ignored.
        if (Is(name, "Node")) poseNode = r.ids[0];
        if (Is(name, "Matrix")) {
            const int limb = GetLimbById(poseNode);
            if (limb >= 0) {
                models[limb].bindPose = r.Matrix();
                models[limb].hasBindPose = true;
                LOGMATRIX(models[limb].name, models[limb].bindPose);
            }
        }
    }
    if (Is(name, "Material") && materialCount < FBX_MATERIALS) {
        auto& m = materials[materialCount];
        if (!m) m = std::make_unique<FBXMaterial>();
        if (r.idCount > 0) m->id = r.ids[0];
        CopyText(m->name, FBX_TEXT, s0);
        // Without an id from the file, the material's position in the table serves as its id.
        if (m->id < 0) m->id = materialCount;
        materialCount++;
    }
    if (Is(name, "Texture") && textureCount < FBX_MATERIALS) {
        auto& t = textures[textureCount];
        if (!t) t = std::make_unique<FBXTexture>();
        if (r.idCount > 0) t->id = r.ids[0];
        CopyText(t->name, FBX_TEXT, s0);
        // The count is not raised here but when the file name arrives, so both records fill the
        // same slot. A texture that never gets a file name has its slot reused by the next one.
        if (t->id < 0) t->id = textureCount;
    }
    if ((Is(name, "FileName") || Is(name, "Filename")) && Is(parent, "Texture") && textureCount < FBX_MATERIALS) {
        auto& t = textures[textureCount];
        if (!t) t = std::make_unique<FBXTexture>();
        CopyText(t->fileName, FBX_TEXT, BaseName(s0));
        textureCount++;
    }
    if (Is(name, "Relations")) {
        // Moves the stream to the record's end, passing over its contents.
        f.Seek(node.endOffset);
        return;
    }
    // Takes of older files.
    if (Is(name, "Take") && Is(path[0], "Takes")) {
        takeFull = takeCount >= FBX_TAKES;  // takes past the table are dropped
        if (!takeFull) takeCount++;
    }
    if (Is(name, "LocalTime") && Is(path[1], "Takes") && Is(parent, "Take") && r.idCount > 0 && takeCount > 0 &&
        !takeFull)
        takeEnd[takeCount - 1] = (float)r.ids[r.idCount - 1];
    if (Is(name, "Model") && Is(path[1], "Takes")) CopyText(takeModel, FBX_TEXT, takeFull ? "" : s0);
    if (level >= 2 && TakeModelSet() && Is(name, "Channel") && Is(parent, "Channel")) {
        static const char* const kNames[] = {"X", "Y", "Z", "S", "R", "T"};
        // Nested channels first give the kind, then the axis. Under a model's outer channel, "T"
        // matches kNames[5], so takeKind is 2; "Y" one level deeper sets takeAxis to 1. A Default
        // below that is then the Y translation.
        for (int k = 0; k < 3; k++) {
            if (Is(grand, "Channel") && Is(s0, kNames[k])) takeAxis = k;
            if (Is(grand, "Model") && Is(s0, kNames[k + 3])) takeKind = k;
        }
    }
    if (Is(name, "Default") && Is(path[1], "Takes") && Is(parent, "Channel") && takeKind == 2 && !r.floats.empty()) {
        const int m = GetModel(takeModel);
        // Indexing from x relies on the vector's three components lying next to each other in
        // memory.
        if (m >= 0) (&models[m].takeDefaultTranslation.x)[takeAxis] = r.floats[0];
    }
    // Embedded files.
    if (Is(name, "Video") && Is(s1, "Clip")) {
        currentVideo = std::make_unique<FBXVideo>();
        CopyText(currentVideo->name, FBX_TEXT, s0);
    }
    if ((Is(name, "Filename") || Is(name, "FileName")) && Is(parent, "Video") && currentVideo)
        CopyText(currentVideo->fileName, FBX_TEXT, BaseName(s0));
    // Pose entries, for the bind positions of limbs.
    if (Is(path[2], "Pose") && level > 2) {
        if (Is(name, "Node")) poseNode2 = r.ids[0];
        if (Is(name, "Matrix")) {
            FBXLink l;
            l.pose = 666;
            l.childId2 = poseNode2;
            const CMatrix m = r.Matrix();
            l.poseTranslation = m.getTranslation();
            LOGVECTOR4("FBX pose", m.row4(3));
            links.push_back(l);
        }
    }
}

void FBXBinary::BeforeChildren(const FBXnode& node, Record& r, int) {
    const char* s0 = r.stringCount > 0 ? r.strings[0] : "";
    const char* s1 = r.stringCount > 1 ? r.strings[1] : "";
    if (Is(node.name, "Deformer") && Is(s1, "Cluster")) {
        auto c = std::make_unique<FBXCluster>();
        c->number = (int)clusters.size();
        CopyText(c->name, FBX_NAME, s0);
        c->id = r.ids[0];
        currentCluster = c.get();
        clusters.push_back(std::move(c));
    }
    if (Is(node.name, "Deformer") && Is(s1, "Skin") && skinCount < FBX_SKINS) {
        CopyText(skinNames[skinCount], FBX_NAME, s0);
        skinIds[skinCount++] = r.ids[0];
    }
    if (Is(node.name, "Model")) {
        limbCandidate = Is(r.lastText, "LimbNode");
        // The model is stored only after its children are read, so the current list size is the
        // index it is due to get.
        if (Is(r.lastText, "Null")) nullModel = (int)models.size();
    }
}

void FBXBinary::AfterChildren(const FBXnode& node, Record& r, int) {
    // This must come before the commits below. When the vertices sit directly in a Model record,
    // the geometry takes that model's own name and id from here.
    if (Is(r.lastText, "Mesh")) {
        CopyText(pendingGeometryName, FBX_NAME, r.stringCount > 0 ? r.strings[0] : "");
        pendingGeometryId = r.ids[0];
    }
    if (Is(node.name, "Geometry")) {
        if (verticesRead) CommitGeometry();
        FreeTemp();
    }
    // Model records inside takes only refer to models already read, so they must not create new
    // ones.
    if (Is(node.name, "Model") && !Is(path[1], "Takes")) CommitModel(r);
}

// Whether a per-polygon list gives every polygon the same value: one value for all, or every
// value 0 (the value of a polygon past the list's end).
static bool OneValue(const std::vector<int>& list) {
    if (list.size() <= 1) return true;
    for (int v : list)
        if (v != 0) return false;
    return true;
}

// Returns false when the table is full, and CommitModel then gives the model no mesh number. On
// success the compiled object belongs to the geometry list, which Reset and the destructor free.
bool FBXBinary::CommitGeometry() {
    if ((int)geometries.size() >= FBX_MODELS) return false;
    FBXGeometry g;
    g.id = pendingGeometryId;
    CopyText(g.name, FBX_NAME, pendingGeometryName);
    g.uniformFaces = OneValue(materialList) && OneValue(textureList);
    g.object = CompileMesh();
    g.facesMarked = true;
    // Has to follow CompileMesh, because the face count comes from the finished object.
    g.normalsLeftOut = remakesNormals && g.object->nFaces > 0;
    geometries.push_back(g);
    return true;
}

void FBXBinary::CommitModel(Record& r) {
    // A model past the limit is dropped, but the temporary lists and pending are still cleared so
    // that its values do not leak into the next model.
    if ((int)models.size() >= FBX_MODELS) {
        FreeTemp();
        pending = FBXModel();
        return;
    }
    if (verticesRead) {
        if (CommitGeometry()) pending.mesh = meshCount++;
        FreeTemp();
    } else {
        // A mesh whose vertices are not in this record still takes a mesh number, which is what
        // makes GetModel find it and GetLimb pass over it.
        if (Is(r.lastText, "Mesh")) pending.mesh = meshCount++;
        if (limbCandidate) {
            pending.limb = limbCount++;
            // Every limb takes the scaling of the first one.
            if (firstLimbScaling) {
                pending.LclScaling = limbScaling;
            } else {
                limbScaling = pending.LclScaling;
                firstLimbScaling = true;
            }
        }
    }
    CopyText(pending.name, FBX_NAME, ValidName(pending.name));
    // Only mesh names are reserved. Two limbs may therefore share a name, while a limb named like
    // an earlier mesh gets a suffix.
    if (pending.mesh >= 0) meshNames.insert(pending.name);
    models.push_back(std::move(pending));
    pending = FBXModel();
    limbCandidate = false;
}
