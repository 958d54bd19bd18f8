// ExportFBX: the scene as one binary FBX 7400 document. Every world and added object becomes a
// geometry with its model; every texture slot a face uses becomes a material, a texture and a
// video (the picture written beside the file as PNG); a scene of one world object with a bone
// tree also carries the bones, their bind pose, the skin clusters and one take of the bone keys
// from key 0 to the key selected in the bone editor.
//
// Axes: the file says it is y-up (as the files of other programs are, and as their readers take
// every file whatever it says); the scene's y-down points get (x, -y, -z) for mesh positions
// and negated x and y for bone offsets, as the object records below say per field.
#include "io/exportfile.h"
#include "io/fbxnode.h"
#include "io/skinspan.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Multiplies the skinned vertices, limb offsets, bind pose, cluster matrices and translation
// curves. These must share one value, or the skeleton and the skin drift apart, so it must not
// change while an export runs.
float EXPORT_FBX_SCALING = 1.0f;

namespace {

// Serves as the step between keys of an export without a skeleton and, turned into seconds, as the
// fallback handed to KeyStepSeconds. Four steps make one second: 4 * 11546539500 = 46186158000.
constexpr int64_t KEY_STEP = 11546539500LL;  // a quarter of a second in FBX time units, without a source's
constexpr int64_t ONE_SECOND = 46186158000LL;

// Ids and names shared by the object records and the connections of one export.
struct Registry {
    // Filled by ExportObj with the model id at -1, then completed by ExportModel through the same
    // index. The order is world objects first, added objects after, so entry 0 is the skin when
    // there is a skeleton.
    std::vector<std::pair<int64_t, int64_t>> objects;  // geometry id, model id per mesh object
    // Both lists are filled in bone order, so index i is bone id i in each. The connections pair
    // them by index.
    std::vector<int64_t> limbs, nodeAttributes;        // per bone
    // The three lists run in step with fileNames: entry e of each belongs to texture number e.
    std::vector<int64_t> materials, textures, videos;  // per exported texture
    // ExportFBX first puts 1 here as a plain "used" mark, then replaces each mark with the
    // texture's number. MaterialOfSlot gives right answers only after that second pass.
    int corres[SCENE_TEXTURES];                        // exported texture by slot, -1 none
    std::vector<std::string> fileNames;                // per exported texture, no folder
    std::string folder;
};

// The returned pointer is borrowed. Nothing here deletes a single node; the whole document goes
// when its first record is released.
fbxnode* Child(fbxnode* parent, const char* name) { return parent->Add(name); }
void ChildI(fbxnode* parent, const char* name, int32_t v) { Child(parent, name)->addint(v); }
void ChildS(fbxnode* parent, const char* name, const char* v) { Child(parent, name)->addstring(v); }
void ChildD(fbxnode* parent, const char* name, double v) { Child(parent, name)->adddouble(v); }

// An object record: L a new id (returned), S name, S class.
std::unique_ptr<fbxnode> ObjectRecord(const char* record, const char* name, const char* cls, int64_t& id) {
    // The id goes out through a reference, so callers pass the very table entry that the
    // connections read later, such as clusterIds[i] or nodeT[i]. Those tables must have their full
    // size before the call.
    id = fbxid();
    auto n = std::make_unique<fbxnode>(record);
    n->addlong(id);
    n->addstring(name);
    n->addstring(cls);
    return n;
}

// Writes a pure translation: the rotation part stays identity and the offset fills elements 12 to
// 14, FBX's place for it. Only joints without a rest rotation can be described this way.
void Matrix(fbxnode* parent, const char* name, double x, double y, double z) {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    Child(parent, name)->adddoubles(m, 16);
}

// A texture slot's exported number, 0 (the first material) for slots outside the table.
int MaterialOfSlot(const Registry& r, int slot) {
    // A face with slot -1, or with a slot that got no number, falls back to 0, so a negative index
    // never reaches the file. With slots 3 and 7 in use, slot 7 gives 1 and slot 5 gives 0.
    return slot >= 0 && slot < SCENE_TEXTURES && r.corres[slot] >= 0 ? r.corres[slot] : 0;
}

// A skin is written in its own axes, the ones its vertices, joints and keys are in, with its
// position turned back by its rotation added to them all: each reader's skins have their own
// turn (the binary FBX reader's half turn about z, none for glTF), and a skin written through
// one fixed turn came out turned by the others.
CVector SkinPlace(const CObject3D* o) {
    // Adding the inverse-turned position before a rotation equals adding the position after it:
    // R(v + R⁻¹·Coo) = R·v + Coo. With no rotation the result is simply Coo. Vertices, root joint,
    // bind pose, clusters and translation curves must all add this same offset, or the skin leaves
    // its bones.
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    return vmulPoint(o->Coo, R.Inverse4x4());
}

// A joint's rotation as FBX's Euler angles in degrees (X, then Y, then Z about the fixed axes).
CVector FileEulers(const CVector& euler, const CQuaternion& turn) {
    // Merges the Euler turn and the quaternion into one matrix, reads it back as a quaternion, and
    // takes the angles from the matrix entries of Rz·Ry·Rx. Example: w = z = 0.7071 gives m00 = 0
    // and m10 = 1, so Z = atan2(1, 0) = 90 degrees and X = Y = 0.
    CMatrix r;
    r.Id();
    r.RotationDegre(euler.x, euler.y, euler.z);
    r.Mq(turn);
    CQuaternion q;
    q.From(r);
    const double n = std::sqrt((double)q.w * q.w + (double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z);
    // A quaternion of length zero becomes the identity instead of a division by zero, so the
    // angles come out as 0.
    const double w = n > 0 ? q.w / n : 1, x = n > 0 ? q.x / n : 0, y = n > 0 ? q.y / n : 0, z = n > 0 ? q.z / n : 0;
    // The rotation's matrix, for column vectors, as the glTF writer hands the same turn out.
    const double m00 = 1 - 2 * (y * y + z * z), m01 = 2 * (x * y - z * w);
    const double m10 = 2 * (x * y + z * w), m11 = 1 - 2 * (x * x + z * z);
    const double m20 = 2 * (x * z - y * w), m21 = 2 * (y * z + x * w), m22 = 1 - 2 * (x * x + y * y);
    const double degrees = 180.0 / M_PI;
    // Rounding can push the sine slightly past 1 or -1, where asin returns NaN; the clamp keeps
    // the angle at 90 or -90 degrees.
    const double sy = std::max(-1.0, std::min(1.0, -m20));
    // Beyond about 89.92 degrees of Y the cosine is nearly zero, and the usual atan2 pairs would
    // work on rounding noise. X is set to 0 and the whole remaining turn goes into Z, read from
    // m01 and m11, which stay well sized.
    if (std::fabs(sy) > 0.999999)  // straight up or down: the X and Z turns are one
        return CVector{0, (float)(std::asin(sy) * degrees), (float)(std::atan2(-m01, m11) * degrees)};
    return CVector{(float)(std::atan2(m21, m22) * degrees), (float)(std::asin(sy) * degrees),
                   (float)(std::atan2(m10, m00) * degrees)};
}

// Builds one Geometry record from a throwaway copy of the object and registers its id. With
// useInstance, an object whose RefObject names an existing added object takes that object's mesh
// but keeps its own position and rotation. It must run after the texture numbering, as the face
// materials come from it.
std::unique_ptr<fbxnode> ExportObj(Registry& r, CObject3D* object, bool flipWinding, bool useInstance, bool skinned) {
    CObject3D* source = object;
    if (useInstance && object->RefObject >= 0 && object->RefObject < Scene.NbAddedObjects &&
        Scene.AddedObjects[object->RefObject])
        source = Scene.AddedObjects[object->RefObject];
    // Working on a duplicate lets Coo and Rot be replaced and the points recalculated without
    // touching the scene's object or the mesh it refers to.
    CObject3D* copy = source->Duplicate2();
    copy->Coo = object->Coo;
    copy->Rot = object->Rot;
    copy->Calculate();
    const int64_t id = fbxid();
    // The -1 holds the place for the model id. ExportModel must later be called in this same
    // order, because it finds its entry by index.
    r.objects.push_back({id, -1});
    auto g = std::make_unique<fbxnode>("Geometry");
    g->addlong(id);
    g->addstring("");
    g->addstring("Mesh");
    const int V = copy->nVertices, F = copy->nFaces;
    const CVector P = copy->Coo;
    const CVector place = SkinPlace(copy);
    const double s = EXPORT_FBX_SCALING;
    std::vector<double> positions(3 * (size_t)V), uv(2 * (size_t)V);
    for (int i = 0; i < V; i++) {
        const CVector& C = copy->Vertices[i].Calc;
        double* p = &positions[3 * (size_t)i];
        // The skin uses the stored points (Stok) plus its place, unrotated and with signs kept,
        // matching the joints. Other meshes use the calculated points (Calc), so the rotation is
        // already in the vertices.
        if (skinned) {
            const CVector& v = copy->Vertices[i].Stok;
            p[0] = (v.x + place.x) * s;
            p[1] = (v.y + place.y) * s;
            p[2] = (v.z + place.z) * s;
        } else {
            // The position is taken out here and given back by the model's translation. Example:
            // position (10, 5, 2) and point (11, 7, 2) give (1, -2, 0); the model adds (10, -5,
            // -2), and the sum (11, -7, -2) is the point with y and z negated.
            p[0] = C.x - P.x;
            p[1] = P.y - C.y;
            p[2] = P.z - C.z;
        }
        uv[2 * (size_t)i] = copy->Vertices[i].Map.x;
        // FBX counts v from the bottom of the picture, so the coordinate is flipped: 0.25 becomes
        // 0.75.
        uv[2 * (size_t)i + 1] = 1.0 - copy->Vertices[i].Map.y;
    }
    std::vector<int32_t> polygons(3 * (size_t)F), uvIndex(3 * (size_t)F), materials((size_t)F);
    for (int k = 0; k < F; k++) {
        const CFace& f = copy->Faces[k];
        // Swapping the second and third corners reverses the side the triangle faces. The UV
        // indexes take the same swapped order, so each corner keeps its own texture coordinate.
        const int b = flipWinding ? f.v2 : f.v1, c = flipWinding ? f.v1 : f.v2;
        polygons[3 * (size_t)k] = uvIndex[3 * (size_t)k] = f.v0;
        polygons[3 * (size_t)k + 1] = uvIndex[3 * (size_t)k + 1] = b;
        // FBX marks the last corner of a polygon by storing its bitwise complement: corner 5 is
        // written as -6, and even corner 0 becomes the negative -1. The UV index below has no such
        // mark and keeps the plain number.
        polygons[3 * (size_t)k + 2] = ~c;  // closes the triangle
        uvIndex[3 * (size_t)k + 2] = c;
        materials[k] = MaterialOfSlot(r, f.nT);
    }
    // Everything needed now lies in the local arrays, so the copy can go. Nothing past this point
    // may read it.
    copy->Free();
    delete copy;
    Child(g.get(), "Vertices")->adddoubles(positions.data(), (uint32_t)positions.size());
    Child(g.get(), "PolygonVertexIndex")->addints(polygons.data(), (uint32_t)polygons.size());
    ChildI(g.get(), "GeometryVersion", 124);
    // There is one UV per vertex, and UVIndex picks one for each polygon corner. The name must
    // stay equal to the UVSet property of the texture records, which refer to it.
    fbxnode* uvs = Child(g.get(), "LayerElementUV");
    uvs->addint(0);
    ChildI(uvs, "Version", 101);
    ChildS(uvs, "Name", "UVChannel_1");
    ChildS(uvs, "MappingInformationType", "ByPolygonVertex");
    ChildS(uvs, "ReferenceInformationType", "IndexToDirect");
    Child(uvs, "UV")->adddoubles(uv.data(), (uint32_t)uv.size());
    Child(uvs, "UVIndex")->addints(uvIndex.data(), (uint32_t)uvIndex.size());
    // One number per triangle, counting the materials connected to the model in connection order.
    // This works because every model is linked to all exported materials, in number order.
    fbxnode* mats = Child(g.get(), "LayerElementMaterial");
    mats->addint(0);
    ChildI(mats, "Version", 101);
    ChildS(mats, "Name", "");
    ChildS(mats, "MappingInformationType", "ByPolygon");
    ChildS(mats, "ReferenceInformationType", "IndexToDirect");
    Child(mats, "Materials")->addints(materials.data(), (uint32_t)materials.size());
    // The layer is what puts the two elements to use: it names each by type and by index 0, the
    // number given as their first property.
    fbxnode* layer = Child(g.get(), "Layer");
    layer->addint(0);
    ChildI(layer, "Version", 100);
    for (const char* type : {"LayerElementMaterial", "LayerElementUV"}) {
        fbxnode* e = Child(layer, "LayerElement");
        ChildS(e, "Type", type);
        ChildI(e, "TypedIndex", 0);
    }
    return g;
}

void ModelTail(fbxnode* m) {
    Child(m, "Shading")->addchar('Y');
    ChildS(m, "Culling", "CullingOff");
}

// Writes the model for the geometry at this index and stores the new id beside it. The rotation is
// zero because ExportObj already turned the vertices, or, for a skin, left it out on purpose.
// Changing one side without the other would turn a mesh twice or not at all.
std::unique_ptr<fbxnode> ExportModel(Registry& r, size_t index, const CObject3D* object) {
    auto m = ObjectRecord("Model", object->Name, "Mesh", r.objects[index].second);
    ChildI(m.get(), "Version", 232);
    fbxnode* p = Child(m.get(), "Properties70");
    addstring4I(p, "InheritType", "enum", "", "", 1);
    addstring4XYZ(p, "ScalingMax", "Vector3D", "Vector", "", 0, 0, 0);
    addstring4I(p, "DefaultAttributeIndex", "int", "Integer", "", 0);
    addstring4XYZ(p, "Lcl Translation", "Lcl Translation", "", "A", object->Coo.x, -object->Coo.y, -object->Coo.z);
    addstring4XYZ(p, "Lcl Rotation", "Lcl Rotation", "", "A", 0, 0, 0);
    addstring4XYZ(p, "Lcl Scaling", "Lcl Scaling", "", "A", 1, 1, 1);
    ModelTail(m.get());
    return m;
}

// A joint's rest offset from its parent: the root joint's from the skin's place `at`.
CVector RestOffset(const CNode* node, const CVector& at) {
    // Pivots are absolute positions, and the file wants offsets from the parent. A pivot of (0,
    // 14, 0) under a father at (0, 10, 0) gives (0, 4, 0). Only a joint without a father adds the
    // skin's place; its children inherit it, so adding it again would shift them further at every
    // level.
    if (!node) return CVector{0, 0, 0};
    const CVector& p = node->Pivot;
    if (node->Father) return CVector{p.x - node->Father->Pivot.x, p.y - node->Father->Pivot.y, p.z - node->Father->Pivot.z};
    return CVector{p.x + at.x, p.y + at.y, p.z + at.z};
}

// A bone; a bone id that no node carries is written as a limb at the origin.
std::unique_ptr<fbxnode> ExportLimb(Registry& r, const CNode* node, int i, const CVector& at) {
    // The fallback name uses the bone id, for example "bone7". ExportFBX forms the node
    // attribute's name in the same way, so both records of a missing node match.
    char name[40];
    std::snprintf(name, sizeof name, "bone%d", i);
    int64_t id;
    auto m = ObjectRecord("Model", node ? node->Name : name, "LimbNode", id);
    r.limbs.push_back(id);
    ChildI(m.get(), "Version", 232);
    fbxnode* p = Child(m.get(), "Properties70");
    addstring4I(p, "RotationActive", "bool", "", "", 1);
    addstring4I(p, "InheritType", "enum", "", "", 1);
    addstring4XYZ(p, "ScalingMax", "Vector3D", "Vector", "", 0, 0, 0);
    addstring4I(p, "DefaultAttributeIndex", "int", "Integer", "", 0);
    addstring4I(p, "MaxHandle", "int", "Integer", "UH", 32);
    const CVector d = RestOffset(node, at);
    const double s = EXPORT_FBX_SCALING;
    // The offset keeps its signs, like the skinned vertices, so skeleton and skin share one set of
    // axes. The rest rotation is zero; the bind pose and the clusters rely on that by writing
    // translations only. Scaling is not written and comes from the model template as 1.
    addstring4XYZ(p, "Lcl Translation", "Lcl Translation", "", "A+", d.x * s, d.y * s, d.z * s);
    addstring4XYZ(p, "Lcl Rotation", "Lcl Rotation", "", "A+", 0, 0, 0);
    ModelTail(m.get());
    return m;
}

// Gives a limb its skeleton attribute. It must be called once per bone in id order, since the
// connections join attribute i to limb i.
std::unique_ptr<fbxnode> ExportNodeAttrib(Registry& r, const char* name, const char* type) {
    int64_t id;
    auto n = ObjectRecord("NodeAttribute", name, type, id);
    r.nodeAttributes.push_back(id);
    addstring4F(Child(n.get(), "Properties70"), "Size", "double", "Number", "", 6.6666);
    ChildS(n.get(), "TypeFlags", "Skeleton");
    return n;
}

// The diffuse picture is not named here: it arrives through a later connection to the material's
// DiffuseColor property. The record's id is stored at position e, where that connection looks for
// it.
std::unique_ptr<fbxnode> Material(Registry& r, int e) {
    char name[32];
    std::snprintf(name, sizeof name, "mat%d", e);
    int64_t id;
    auto m = ObjectRecord("Material", name, "Default", id);
    m->addstring("");
    r.materials.push_back(id);
    ChildI(m.get(), "Version", 102);
    ChildS(m.get(), "ShadingModel", "phong");
    ChildI(m.get(), "MultiLayer", 0);
    fbxnode* p = Child(m.get(), "Properties70");
    const struct {
        const char* name;
        double v;
    } colours[] = {{"Emissive", 0}, {"Ambient", 0.2}, {"Diffuse", 0.8}, {"Specular", 0.2}};
    for (const auto& c : colours) addstring4XYZ(p, c.name, "Vector3D", "Vector", "", c.v, c.v, c.v);
    addstring4F(p, "Shininess", "double", "Number", "", 20);
    addstring4F(p, "Opacity", "double", "Number", "", 1);
    addstring4F(p, "Reflectivity", "double", "Number", "", 0);
    return m;
}

std::unique_ptr<fbxnode> Texture(Registry& r, int e) {
    char name[32];
    std::snprintf(name, sizeof name, "tex%d", e);
    int64_t id;
    auto t = ObjectRecord("Texture", name, "", id);
    r.textures.push_back(id);
    ChildS(t.get(), "Type", "TextureVideoClip");
    ChildI(t.get(), "Version", 202);
    ChildS(t.get(), "TextureName", name);
    ChildS(t.get(), "Media", name);
    // Both fields hold the bare file name, so the document and its pictures can be moved together.
    // The numbering must be finished by now, as fileNames[e] is read without a check.
    ChildS(t.get(), "FileName", r.fileNames[e].c_str());
    ChildS(t.get(), "RelativeFilename", r.fileNames[e].c_str());
    fbxnode* translation = Child(t.get(), "ModelUVTranslation");
    translation->adddouble(0);
    translation->adddouble(0);
    fbxnode* scaling = Child(t.get(), "ModelUVScaling");
    scaling->adddouble(1);
    scaling->adddouble(1);
    fbxnode* p = Child(t.get(), "Properties70");
    addstring5(p, "UVSet", "KString", "", "", "UVChannel_1");
    addstring4I(p, "UseMaterial", "bool", "", "", 1);
    addstring4I(p, "UseMipMap", "bool", "", "", 1);
    return t;
}

// The picture file is embedded whole; a file that cannot be read gives an empty content.
std::unique_ptr<fbxnode> Video(Registry& r, int e) {
    char name[32];
    std::snprintf(name, sizeof name, "tex%d", e);
    int64_t id;
    auto v = ObjectRecord("Video", name, "Clip", id);
    r.videos.push_back(id);
    ChildS(v.get(), "Type", "Clip");
    addstring5(Child(v.get(), "Properties70"), "Path", "KString", "XRefUrl", "", r.fileNames[e].c_str());
    ChildS(v.get(), "FileName", r.fileNames[e].c_str());
    ChildS(v.get(), "RelativeFilename", r.fileNames[e].c_str());
    std::vector<unsigned char> content;
    const std::string file = r.folder + "/" + r.fileNames[e];
    // The picture is read back from disk, so ExportFBX must save the PNG files before it builds
    // this record. When pictures are not written, a file of that name already in the folder is
    // embedded instead. Reading runs in blocks of 64 KB until fread returns 0.
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        unsigned char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.insert(content.end(), buffer, buffer + n);
        std::fclose(f);
    }
    Child(v.get(), "Content")->addraw(content.data(), (uint32_t)content.size());
    return v;
}

// Lists the defaults for every Model record. A reader uses them for a property the record leaves
// out, while a record's own value wins: here DefaultAttributeIndex is -1, but meshes and limbs
// write 0. Changing a default therefore alters the models that do not state it.
void FbxNodeTemplate(fbxnode* p) {
    auto b = [&](const char* n, int v) { addstring4I(p, n, "bool", "", "", v); };
    auto e = [&](const char* n, int v) { addstring4I(p, n, "enum", "", "", v); };
    auto v3 = [&](const char* n, double x, double y, double z) { addstring4XYZ(p, n, "Vector3D", "Vector", "", x, y, z); };
    auto d = [&](const char* n, double v) { addstring4F(p, n, "double", "Number", "", v); };
    e("QuaternionInterpolate", 0);
    for (const char* n : {"RotationOffset", "RotationPivot", "ScalingOffset", "ScalingPivot"}) v3(n, 0, 0, 0);
    b("TranslationActive", 0);
    v3("TranslationMin", 0, 0, 0);
    v3("TranslationMax", 0, 0, 0);
    for (const char* n : {"TranslationMinX", "TranslationMinY", "TranslationMinZ", "TranslationMaxX", "TranslationMaxY",
                          "TranslationMaxZ"})
        b(n, 0);
    e("RotationOrder", 0);
    b("RotationSpaceForLimitOnly", 0);
    for (const char* n : {"RotationStiffnessX", "RotationStiffnessY", "RotationStiffnessZ"}) d(n, 0);
    d("AxisLen", 10);
    v3("PreRotation", 0, 0, 0);
    v3("PostRotation", 0, 0, 0);
    b("RotationActive", 0);
    v3("RotationMin", 0, 0, 0);
    v3("RotationMax", 0, 0, 0);
    for (const char* n : {"RotationMinX", "RotationMinY", "RotationMinZ", "RotationMaxX", "RotationMaxY", "RotationMaxZ"})
        b(n, 0);
    e("InheritType", 0);
    b("ScalingActive", 0);
    v3("ScalingMin", 0, 0, 0);
    v3("ScalingMax", 1, 1, 1);
    for (const char* n : {"ScalingMinX", "ScalingMinY", "ScalingMinZ", "ScalingMaxX", "ScalingMaxY", "ScalingMaxZ"}) b(n, 0);
    v3("GeometricTranslation", 0, 0, 0);
    v3("GeometricRotation", 0, 0, 0);
    v3("GeometricScaling", 1, 1, 1);
    for (const char* stem : {"MinDampRange", "MaxDampRange", "MinDampStrength", "MaxDampStrength", "PreferedAngle"})
        for (const char* axis : {"X", "Y", "Z"}) d((std::string(stem) + axis).c_str(), 0);
    addstring4(p, "LookAtProperty", "object", "", "");
    addstring4(p, "UpVectorProperty", "object", "", "");
    b("Show", 1);
    b("NegativePercentShapeSupport", 1);
    addstring4I(p, "DefaultAttributeIndex", "int", "Integer", "", -1);
    b("Freeze", 0);
    b("LODBox", 0);
    addstring4XYZ(p, "Lcl Translation", "Lcl Translation", "", "A", 0, 0, 0);
    addstring4XYZ(p, "Lcl Rotation", "Lcl Rotation", "", "A", 0, 0, 0);
    addstring4XYZ(p, "Lcl Scaling", "Lcl Scaling", "", "A", 1, 1, 1);
    addstring4F(p, "Visibility", "Visibility", "", "A", 1);
    addstring4I(p, "Visibility Inheritance", "Visibility Inheritance", "", "", 1);
}

// Gives the defaults for the material records, which write just a few colours and factors of their
// own. The factors for transparency, displacement, specular and reflection start at 0.
void PhongTemplate(fbxnode* p) {
    auto factor = [&](const char* n, double v) { addstring4F(p, n, "double", "Number", "", v); };
    addstring5(p, "ShadingModel", "KString", "", "", "Phong");
    addstring4I(p, "MultiLayer", "bool", "", "", 0);
    addcolorA(p, "Emissive", 0, 0, 0);
    factor("EmissiveFactor", 1);
    addcolorA(p, "Ambient", 0.2, 0.2, 0.2);
    factor("AmbientFactor", 1);
    addcolorA(p, "Diffuse", 0.8, 0.8, 0.8);
    factor("DiffuseFactor", 1);
    addvectorAV(p, "Bump", 0, 0, 0);
    addvectorAV(p, "NormalMap", 0, 0, 0);
    factor("BumpFactor", 1);
    addcolorA(p, "Transparent", 0.8, 0.8, 0.8);
    factor("TransparencyFactor", 0);
    addcolor(p, "DisplacementColor", 0.8, 0.8, 0.8);
    factor("DisplacementFactor", 0);
    addcolor(p, "VectorDisplacementColor", 0.8, 0.8, 0.8);
    factor("VectorDisplacementFactor", 0);
    addcolorA(p, "Specular", 0.8, 0.8, 0.8);
    factor("SpecularFactor", 0);
    addstring4F(p, "ShininessExponent", "Number", "", "A", 20);
    addcolorA(p, "Reflection", 0.8, 0.8, 0.8);
    factor("ReflectionFactor", 0);
}

// The defaults for texture records. UVSet is "default" here, and each texture overrides it with
// the name of the geometry's UV element, as well as turning UseMaterial and UseMipMap on.
void FileTextureTemplate(fbxnode* p) {
    auto b = [&](const char* n, int v) { addstring4I(p, n, "bool", "", "", v); };
    auto e = [&](const char* n, int v) { addstring4I(p, n, "enum", "", "", v); };
    e("TextureTypeUse", 0);
    addstring4F(p, "Texture alpha", "Number", "", "A", 1);
    for (const char* n : {"CurrentMappingType", "WrapModeU", "WrapModeV"}) e(n, 0);
    b("UVSwap", 0);
    b("PremultiplyAlpha", 1);
    addvectorA(p, "Translation", 0, 0, 0);
    addvectorA(p, "Rotation", 0, 0, 0);
    addvectorA(p, "Scaling", 1, 1, 1);
    addvectorA(p, "TextureRotationPivot", 0, 0, 0);
    addvectorA(p, "TextureScalingPivot", 0, 0, 0);
    e("CurrentTextureBlendMode", 1);
    addstring5(p, "UVSet", "KString", "", "", "default");
    b("UseMaterial", 0);
    b("UseMipMap", 0);
}

void VideoTemplate(fbxnode* p) {
    auto i = [&](const char* n) { addstring4I(p, n, "int", "Integer", "", 0); };
    addstring4I(p, "ImageSequence", "bool", "", "", 0);
    i("ImageSequenceOffset");
    addstring4F(p, "FrameRate", "double", "Number", "", 0);
    for (const char* n : {"LastFrame", "Width", "Height"}) i(n);
    addstring5(p, "Path", "KString", "XRefUrl", "", "");
    i("StartFrame");
    i("StopFrame");
    addstring4F(p, "PlaySpeed", "double", "Number", "", 0);
    addstring4L(p, "Offset", "KTime", "Time", "", 0);
    addstring4I(p, "InterlaceMode", "enum", "", "", 0);
    addstring4I(p, "FreeRunning", "bool", "", "", 0);
    addstring4I(p, "Loop", "bool", "", "", 0);
    addstring4I(p, "AccessMode", "enum", "", "", 0);
}

// Adds one connection, child id before parent id. "OO" joins two objects; "OP" joins an object to
// a property of the parent, whose name then follows as a fourth value.
void AddLink(fbxnode* connections, const char* kind, int64_t child, int64_t parent, const char* property = nullptr) {
    fbxnode* c = connections->Add("C");
    if (!c) return;
    c->addstring(kind);
    c->addlong(child);
    c->addlong(parent);
    if (property) c->addstring(property);
}

}  // namespace

bool ExportFBX(const char* path, ZOR* scene, bool writeTextures) {
    Registry r;
    const std::string full = path;
    // Either kind of slash ends the folder. "out/town.fbx" gives folder "out" and base "town", and
    // a bare "town.fbx" uses ".". The extension is cut after the folder is gone, so a dot in a
    // folder name cannot shorten the base; "a.b.fbx" keeps "a.b".
    const size_t slash = full.find_last_of("/\\");
    r.folder = slash == std::string::npos ? "." : full.substr(0, slash);
    std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    if (base.rfind('.') != std::string::npos) base = base.substr(0, base.rfind('.'));

    std::vector<CObject3D*> world, added;
    for (int i = 0; i < scene->NbWorldObjects; i++)
        if (scene->WorldObjects[i]) world.push_back(scene->WorldObjects[i]);
    for (int i = 0; i < scene->NbAddedObjects; i++)
        if (scene->AddedObjects[i]) added.push_back(scene->AddedObjects[i]);
    for (int& c : r.corres) c = -1;
    for (const std::vector<CObject3D*>* list : {&world, &added})
        for (CObject3D* o : *list)
            for (int k = 0; k < o->nFaces; k++)
                if (o->Faces[k].nT >= 0 && o->Faces[k].nT < SCENE_TEXTURES) r.corres[o->Faces[k].nT] = 1;
    // Tree 0 belongs to world object 0. Both counts are tested so that world[0] really is that
    // object: the list skips null entries, and with three slots and only the last one filled,
    // world[0] would be object 2.
    CTree* tree = world.size() == 1 && scene->NbWorldObjects == 1 && scene->WorldTrees ? scene->WorldTrees[0] : nullptr;
    const bool S = tree && tree->Root;
    int B = 0;
    if (S) tree->GetNbEntries(tree->Root, &B);
    // Slots start as null, and the code below tests each bone before reading it, so a gap in the
    // ids still yields a limb.
    std::vector<CNode*> bones(B, nullptr);
    for (int i = 0; i < B; i++) tree->GetNodeById(tree->Root, &bones[i], i);
    // The selected key is held between 0 and NODE_KEYS - 1, because it later indexes the nodes'
    // key arrays.
    const int K = KEYFRAMER_KEYNUM < 0 ? 0 : KEYFRAMER_KEYNUM > NODE_KEYS - 1 ? NODE_KEYS - 1 : KEYFRAMER_KEYNUM;
    // The source's key times are kept (huesitos' 1.56 s take played for 10 s).
    const int64_t step = S ? (int64_t)std::llround(KeyStepSeconds(tree, (double)KEY_STEP / FBX_TIME_UNITS) * FBX_TIME_UNITS)
                           : KEY_STEP;
    // Without a key past 0 the take lasts one second instead of having no length. With the default
    // step, K = 4 also gives one second, and K = 8 gives two. The time span, the stack and the
    // take all use this value.
    const int64_t stop = K > 0 ? K * step : ONE_SECOND;
    const double s = EXPORT_FBX_SCALING;
    const int N = (int)(world.size() + added.size());
    // Turns the marks into consecutive numbers in slot order. With slots 3 and 7 used, they become
    // 0 and 1, with names such as texture_town_0.png and texture_town_1.png. A slot without pixels
    // still gets its number and name, so the lists stay in step.
    for (int slot = 0; slot < SCENE_TEXTURES; slot++) {
        if (r.corres[slot] < 0) continue;
        const int e = (int)r.fileNames.size();
        r.fileNames.push_back("texture_" + base + "_" + std::to_string(e) + ".png");
        const InfoTexture& t = scene->Textures[slot];
        if (writeTextures && t.pixels && t.width > 0 && t.height > 0) {
            IMAGE_DATAS image{t.pixels, t.width, t.height, 1, 0};
            SAVE_PNG((r.folder + "/" + r.fileNames.back()).c_str(), &image, 2);
        }
        r.corres[slot] = e;
    }
    const int T = (int)r.fileNames.size();

    auto first = std::make_unique<fbxnode>("FBXHeaderExtension");
    fbxnode* top = first.get();
    // Top-level records form a chain through next, and each one owns its follower. The calls below
    // therefore fix the order of records in the file, and first must be kept until the bytes are
    // built.
    auto next = [&](const char* name) {
        top->next = std::make_unique<fbxnode>(name);
        top = top->next.get();
        return top;
    };
    {
        fbxnode* h = top;
        ChildI(h, "FBXHeaderVersion", 1003);
        ChildI(h, "FBXVersion", 7400);
        ChildI(h, "EncryptionType", 0);
        fbxnode* stamp = Child(h, "CreationTimeStamp");
        // A fixed moment, not the clock's, so the date never differs between exports. It is the
        // same moment as the CreationTime text further down; keep the two equal.
        const struct {
            const char* n;
            int v;
        } stampValues[] = {{"Version", 1000}, {"Year", 1970}, {"Month", 1}, {"Day", 1},
                           {"Hour", 10},      {"Minute", 0},  {"Second", 0}, {"Millisecond", 0}};
        for (const auto& v : stampValues) ChildI(stamp, v.n, v.v);
        ChildS(h, "Creator", "Kestomar Software FBX Exporter 1.0");
        fbxnode* info = Child(h, "SceneInfo");
        info->addstring("GlobalInfo");
        info->addstring("UserData");
        ChildS(info, "Type", "UserData");
        ChildI(info, "Version", 100);
        fbxnode* meta = Child(info, "MetaData");
        ChildI(meta, "Version", 100);
        for (const char* n : {"Title", "Subject", "Author", "Keywords", "Revision", "Comment"}) ChildS(meta, n, "");
        fbxnode* p = Child(info, "Properties70");
        addstring5(p, "DocumentUrl", "KString", "Url", "", "");
        addstring5(p, "SrcDocumentUrl", "KString", "Url", "", "");
        for (const char* group : {"Original", "LastSaved"}) {
            const std::string g = group;
            addstring4(p, group, "Compound", "", "");
            for (const char* n : {"|ApplicationVendor", "|ApplicationName", "|ApplicationVersion"})
                addstring5(p, (g + n).c_str(), "KString", "", "", "");
            addstring5(p, (g + "|DateTime_GMT").c_str(), "DateTime", "", "", "");
            if (g == "Original") addstring5(p, "Original|FileName", "KString", "", "", "");
        }
    }
    static const unsigned char GENERIC_FILEID[16] = {0x28, 0xb3, 0x2a, 0xeb, 0xb6, 0x24, 0xcc, 0xc2,
                                                     0xbf, 0xc8, 0xb0, 0x2a, 0xa9, 0x2b, 0xfc, 0xf1};
    next("FileId")->addraw(GENERIC_FILEID, 16);
    next("CreationTime")->addstring("1970-01-01 10:00:00:000");
    next("Creator")->addstring("Kestomar FBX writer");
    {
        // Axis numbers count x as 0, y as 1 and z as 2, so this says y up, z front, x sideways.
        // The values only describe the file; the points themselves are converted in the object
        // records.
        fbxnode* g = next("GlobalSettings");
        ChildI(g, "Version", 1000);
        fbxnode* p = Child(g, "Properties70");
        const struct {
            const char* n;
            int v;
        } axes[] = {{"UpAxis", 1},        {"UpAxisSign", 1},    {"FrontAxis", 2},        {"FrontAxisSign", 1},
                    {"CoordAxis", 0},     {"CoordAxisSign", 1}, {"OriginalUpAxis", -1}, {"OriginalUpAxisSign", 1}};
        for (const auto& a : axes) addstring4I(p, a.n, "int", "Integer", "", a.v);
        addstring4F(p, "UnitScaleFactor", "double", "Number", "", 1.0);
        addstring4F(p, "OriginalUnitScaleFactor", "double", "Number", "", 1.0);
        addstring4XYZ(p, "AmbientColor", "ColorRGB", "Color", "", 0, 0, 0);
        addstring5(p, "DefaultCamera", "KString", "", "", "Producer Perspective");
        addstring4I(p, "TimeMode", "enum", "", "", 3);
        addstring4L(p, "TimeSpanStart", "KTime", "Time", "", 0);
        addstring4L(p, "TimeSpanStop", "KTime", "Time", "", stop);
        addstring4F(p, "CustomFrameRate", "double", "Number", "", -1.0);
    }
    {
        fbxnode* d = next("Documents");
        ChildI(d, "Count", 1);
        fbxnode* doc = Child(d, "Document");
        doc->addlong(fbxid());
        doc->addstring("");
        doc->addstring("Scene");
        fbxnode* p = Child(doc, "Properties70");
        addstring4(p, "SourceObject", "object", "", "");
        // This must be the name of the AnimationStack record below, by which a reader finds the
        // take. Without a skeleton no stack is written and the name is empty.
        addstring5(p, "ActiveAnimStackName", "KString", "", "", S ? "Kestomar Take" : "");
        // Id 0 stands for the scene's root. Nothing is written under that id, but the connections
        // use it as the parent of models and of the first bone.
        Child(doc, "RootNode")->addlong(0);
    }
    next("References");
    {
        fbxnode* d = next("Definitions");
        ChildI(d, "Version", 100);
        // With a skeleton this is the sum of the counts below. For B = 2, T = 1, N = 1 it is 32:
        // settings, stack, layer, geometry and pose 5, models 3, attributes 2, deformers 3,
        // material, texture and video 3, curves 12, curve nodes 4. A new object type must be added
        // here too.
        ChildI(d, "Count", 11 * B + 3 * T + 2 * N + 5);
        // fill is a plain function pointer, so the lambdas passed in cannot capture anything. It
        // may be null only together with templateClass, because it is called inside that test.
        auto type = [&](const char* name, int n, const char* templateClass, void (*fill)(fbxnode*)) {
            fbxnode* o = Child(d, "ObjectType");
            o->addstring(name);
            ChildI(o, "Count", n);
            if (templateClass) {
                fbxnode* t = Child(o, "PropertyTemplate");
                t->addstring(templateClass);
                fill(Child(t, "Properties70"));
            }
        };
        type("GlobalSettings", 1, nullptr, nullptr);
        if (S) {
            type("AnimationStack", 1, "FbxAnimStack", [](fbxnode* p) {
                addstring5(p, "Description", "KString", "", "", "");
                for (const char* n : {"LocalStart", "LocalStop", "ReferenceStart", "ReferenceStop"})
                    addstring4L(p, n, "KTime", "Time", "", 0);
            });
            type("AnimationLayer", 1, "FbxAnimLayer", [](fbxnode* p) {
                addstring4F(p, "Weight", "Number", "", "A", 100);
                for (const char* n : {"Mute", "Solo", "Lock"}) addstring4I(p, n, "bool", "", "", 0);
                addcolor(p, "Color", 0.8, 0.8, 0.8);
                for (const char* n : {"BlendNode", "RotationAccumulationMode", "ScaleAccumulationMode"})
                    addstring4I(p, n, "enum", "", "", 0);
                addstring4L(p, "BlendModeBypass", "ULongLong", "", "", 0);
            });
        }
        type("Model", N + B, "FbxNode", FbxNodeTemplate);
        if (S)
            type("NodeAttribute", B, "FbxSkeleton", [](fbxnode* p) {
                addcolor(p, "Color", 0.8, 0.8, 0.8);
                addstring4F(p, "Size", "double", "Number", "", 100);
                addstring4F(p, "LimbLength", "double", "Number", "H", 1);
            });
        type("Geometry", N, "FbxMesh", [](fbxnode* p) {
            addcolor(p, "Color", 0.8, 0.8, 0.8);
            addstring4XYZ(p, "BBoxMin", "Vector3D", "Vector", "", 0, 0, 0);
            addstring4XYZ(p, "BBoxMax", "Vector3D", "Vector", "", 0, 0, 0);
            for (const char* n : {"Primary Visibility", "Casts Shadows", "Receive Shadows"})
                addstring4I(p, n, "bool", "", "", 1);
        });
        if (S) {
            type("Pose", 1, nullptr, nullptr);
            type("Deformer", B + 1, nullptr, nullptr);
        }
        type("Material", T, "FbxSurfacePhong", PhongTemplate);
        type("Texture", T, "FbxFileTexture", FileTextureTemplate);
        type("Video", T, "FbxVideo", VideoTemplate);
        if (S) {
            type("AnimationCurve", 6 * B, nullptr, nullptr);
            type("AnimationCurveNode", 2 * B, "FbxAnimCurveNode",
                 [](fbxnode* p) { addstring4(p, "d", "Compound", "", ""); });
        }
    }
    fbxnode* objects = next("Objects");
    auto append = [&](std::unique_ptr<fbxnode> n) { objects->Add(std::move(n)); };
    if (S)
        for (int i = 0; i < B; i++) {
            char name[40];
            std::snprintf(name, sizeof name, "bone%d", i);
            append(ExportNodeAttrib(r, bones[i] ? bones[i]->Name : name, "LimbNode"));
        }
    // World objects before added ones: this order decides the entries of r.objects, and the model
    // loops below repeat it. Only the single world object can be skinned, and only added objects
    // look up a mesh through RefObject.
    for (CObject3D* o : world) append(ExportObj(r, o, o->Status == 0, false, S));
    for (CObject3D* o : added) append(ExportObj(r, o, true, true, false));
    if (S)
        for (int i = 0; i < B; i++) append(ExportLimb(r, bones[i], i, SkinPlace(world[0])));
    size_t pair = 0;
    for (CObject3D* o : world) {
        // A skin's vertices already contain its place, so its model must stand at the origin or
        // the position would count twice. The position is put back straight after, as the bind
        // pose, clusters and curves call SkinPlace on this object again.
        const CVector kept = o->Coo;
        if (S) o->Coo.Init(0, 0, 0);
        o->Calculate();
        append(ExportModel(r, pair++, o));
        o->Coo = kept;
    }
    for (CObject3D* o : added) {
        o->Calculate();
        append(ExportModel(r, pair++, o));
    }
    const int64_t poseId = fbxid();
    if (S) {
        fbxnode* pose = objects->Add("Pose");
        pose->addlong(poseId);
        pose->addstring("skin tree");
        pose->addstring("BindPose");
        ChildS(pose, "Type", "BindPose");
        ChildI(pose, "Version", 100);
        // One node for the mesh and one per bone. The mesh matrix is the identity, in agreement
        // with the skin's model at the origin.
        ChildI(pose, "NbPoseNodes", B + 1);
        fbxnode* meshNode = Child(pose, "PoseNode");
        Child(meshNode, "Node")->addlong(r.objects[0].second);
        Matrix(meshNode, "Matrix", 0, 0, 0);
        for (int i = 0; i < B; i++) {
            fbxnode* n = Child(pose, "PoseNode");
            Child(n, "Node")->addlong(r.limbs[i]);
            // Each joint's world matrix at rest.
            const CVector at = SkinPlace(world[0]);
            // Pivots are already absolute, so the world place is pivot plus skin place, with no
            // walk up the parents. It equals the sum of the limb offsets along the chain, which
            // the bind pose has to match.
            const CVector t = bones[i] ? vadd(bones[i]->Pivot, at) : at;
            Matrix(n, "Matrix", t.x * s, t.y * s, t.z * s);
        }
    }
    for (int e = 0; e < T; e++) append(Material(r, e));
    for (int e = 0; e < T; e++) append(Texture(r, e));
    for (int e = 0; e < T; e++) append(Video(r, e));
    const int64_t skinId = fbxid();
    // Stays -1 for a bone that gets no cluster; the connections test for this and skip it.
    std::vector<int64_t> clusterIds(B, -1);
    if (S) {
        fbxnode* skin = objects->Add("Deformer");
        skin->addlong(skinId);
        skin->addstring("");
        skin->addstring("Skin");
        ChildI(skin, "Version", 101);
        ChildD(skin, "Link_DeformAcuracy", 50);
        const CObject3D* mesh = world[0];
        std::vector<std::vector<int32_t>> indexes((size_t)B);
        std::vector<std::vector<double>> weights((size_t)B);
        // Both slots of a two-influence vertex, and the third and fourth of a vertex of more.
        for (int v = 0; v < mesh->nVertices; v++)
            for (int slot = 0; slot < 4; slot++) {
                const int i = mesh->Vertices[v].Bones[slot];
                // The first two slots are written even at weight 0. The third and fourth count
                // only with a weight above 0, and the negated test also drops a NaN. A bone number
                // of B or more has no list to go into and is skipped.
                if (i >= B || (slot >= 2 && !(mesh->Vertices[v].Weights[slot] > 0))) continue;
                indexes[(size_t)i].push_back(v);
                weights[(size_t)i].push_back(mesh->Vertices[v].Weights[slot]);
            }
        std::vector<char> followed((size_t)B, 0);
        // Marks the bones that have at least one entry, as the starting set from which SkinSpan
        // finds the bones of the skin.
        for (int i = 0; i < B; i++) followed[(size_t)i] = !indexes[(size_t)i].empty();
        // Every bone of the skin gets its cluster, with its bind pose, a bone no vertex follows
        // too (a cluster was written only for a bone a vertex follows: huesitos' Bone.005 was lost).
        const std::vector<char> deforming = SkinSpan(tree->Root, followed);
        for (int i = 0; i < B; i++) {
            if (!deforming[(size_t)i]) continue;
            fbxnode* c = objects->Add(ObjectRecord("Deformer", "", "Cluster", clusterIds[i]));
            ChildI(c, "Version", 100);
            // A bone without entries gets its cluster with the two matrices but no index or weight
            // arrays.
            if (!indexes[(size_t)i].empty()) {
                Child(c, "Indexes")->addints(indexes[(size_t)i].data(), (uint32_t)indexes[(size_t)i].size());
                Child(c, "Weights")->adddoubles(weights[(size_t)i].data(), (uint32_t)weights[(size_t)i].size());
            }
            const CVector p = vadd(bones[i] ? bones[i]->Pivot : CVector{0, 0, 0}, SkinPlace(mesh));
            // The mesh matrix at bind time is the identity, so Transform is the inverse of
            // TransformLink. For a pure translation that is just the negated offset: a joint at
            // (2, 0, 0) writes -2 here and 2 below. With a rest rotation, negating would no longer
            // be enough.
            Matrix(c, "Transform", -p.x * s, -p.y * s, -p.z * s);
            Matrix(c, "TransformLink", p.x * s, p.y * s, p.z * s);
        }
    }
    int64_t stackId = -1, layerId = -1;
    // Each bone owns six curves in a row: 6 * i + 0 to 2 move it along x, y, z, and 3 to 5 turn
    // it. The connections use the same layout.
    std::vector<int64_t> nodeT(B), nodeR(B), curves(6 * (size_t)B);
    if (S) {
        fbxnode* stack = objects->Add(ObjectRecord("AnimationStack", "Kestomar Take", "", stackId));
        fbxnode* p = Child(stack, "Properties70");
        addstring4L(p, "LocalStart", "KTime", "Time", "", 0);
        addstring4L(p, "LocalStop", "KTime", "Time", "", stop);
        addstring4L(p, "ReferenceStart", "KTime", "Time", "", 0);
        addstring4L(p, "ReferenceStop", "KTime", "Time", "", stop);
        fbxnode* layer = objects->Add(ObjectRecord("AnimationLayer", "Layer0", "", layerId));
        layer->block = true;  // an empty block: readers take a layer without one as damaged
        // Per bone: its translation and rotation now, and at each key. A key's translation moves
        // the joint from its rest offset, which the curve holds with it (the curves held the move
        // alone, and every joint played at its parent's place).
        auto value = [&](int i, int key, int channel) {
            const CNode* n = bones[i];
            if (!n) return CVector{0, 0, 0};
            if (channel == 0) {
                const CVector& t = key < 0 ? n->Translation : n->KeyTranslation[key];
                const CVector d = RestOffset(n, SkinPlace(world[0]));
                return CVector{(float)((d.x + t.x) * s), (float)((d.y + t.y) * s), (float)((d.z + t.z) * s)};
            }
            return FileEulers(key < 0 ? n->Euler : n->KeyEuler[key], key < 0 ? n->Quaternion : n->KeyQuaternion[key]);
        };
        for (int i = 0; i < B; i++)
            for (int channel = 0; channel < 2; channel++) {
                fbxnode* n =
                    objects->Add(ObjectRecord("AnimationCurveNode", channel ? "R" : "T", "", (channel ? nodeR : nodeT)[i]));
                fbxnode* props = Child(n, "Properties70");
                const CVector v = value(i, -1, channel);
                addstring4F(props, "d|X", "Number", "", "A", v.x);
                addstring4F(props, "d|Y", "Number", "", "A", v.y);
                addstring4F(props, "d|Z", "Number", "", "A", v.z);
            }
        // All curves share these times. With the default step and K = 4 there are five keys, at 0,
        // 0.25, 0.5, 0.75 and 1 second.
        std::vector<int64_t> times(K + 1);
        for (int j = 0; j <= K; j++) times[j] = j * step;
        for (int i = 0; i < B; i++)
            for (int c = 0; c < 6; c++) {
                // Splits the curve number: c = 4 gives channel 1 and axis 1, the rotation about Y.
                const int channel = c / 3, axis = c % 3;
                fbxnode* curve = objects->Add(ObjectRecord("AnimationCurve", "", "", curves[6 * (size_t)i + c]));
                const CVector now = value(i, -1, channel);
                // Picks x, y or z by counting on from x, so it needs the three floats of CVector
                // to lie side by side in that order.
                const float fallback = (&now.x)[axis];
                ChildD(curve, "Default", fallback);
                ChildI(curve, "KeyVer", 4008);
                Child(curve, "KeyTime")->addlongs(times.data(), (uint32_t)times.size());
                // With K = 0 the curve keeps this single value, the current pose, at time 0, and
                // the stored keys are not read. Otherwise every entry is replaced by its key.
                std::vector<float> values(K + 1, fallback);
                if (K > 0)
                    for (int j = 0; j <= K; j++) {
                        const CVector v = value(i, j, channel);
                        values[j] = (&v.x)[axis];
                    }
                Child(curve, "KeyValueFloat")->addfloats(values.data(), (uint32_t)values.size());
                // The curve carries one set of key attributes, and the reference count says that
                // all K + 1 keys use it. If the number of keys changes, refs must change with it.
                const int32_t flags = 8456, refs = K + 1;
                Child(curve, "KeyAttrFlags")->addints(&flags, 1);
                // Handed over as raw 32-bit words, 16 bytes in all, though the array is typed as
                // float. The third word is a bit pattern that a conversion from a number would
                // alter.
                const uint32_t words[4] = {0, 0, 0x0D050D05u, 0};
                Child(curve, "KeyAttrDataFloat")->addarray('f', 4, 0, words, 16);
                Child(curve, "KeyAttrRefCount")->addints(&refs, 1);
            }
    }
    fbxnode* connections = next("Connections");
    for (const auto& p : r.objects) AddLink(connections, "OO", p.second, 0);
    // The bone with id 0 is the one hung under the scene root. The others reach the scene through
    // the parent links made below.
    if (S && B > 0) AddLink(connections, "OO", r.limbs[0], 0);
    for (const auto& p : r.objects) AddLink(connections, "OO", p.first, p.second);
    if (S) {
        AddLink(connections, "OO", layerId, stackId);
        for (int i = 0; i < B; i++) AddLink(connections, "OO", r.nodeAttributes[i], r.limbs[i]);
        // Bones are joined by comparing Father pointers, testing each pair. Null entries are
        // skipped first, otherwise a missing node would match every bone without a father.
        for (int u = 0; u < B; u++)
            for (int i = 0; i < B; i++)
                if (bones[u] && bones[i] && bones[i]->Father == bones[u]) AddLink(connections, "OO", r.limbs[i], r.limbs[u]);
        for (int i = 0; i < B; i++) AddLink(connections, "OO", nodeT[i], layerId);
        for (int i = 0; i < B; i++) AddLink(connections, "OO", nodeR[i], layerId);
        // These names must equal the properties written in the curve nodes, as each curve is
        // attached to one of them. Curves 0 to 2 go to the translation node and 3 to 5 to the
        // rotation node, with c % 3 choosing the axis.
        static const char* const kAxes[] = {"d|X", "d|Y", "d|Z"};
        for (int i = 0; i < B; i++)
            for (int c = 0; c < 6; c++)
                AddLink(connections, "OP", curves[6 * (size_t)i + c], c < 3 ? nodeT[i] : nodeR[i], kAxes[c % 3]);
        for (int i = 0; i < B; i++) AddLink(connections, "OP", nodeT[i], r.limbs[i], "Lcl Translation");
        for (int i = 0; i < B; i++) AddLink(connections, "OP", nodeR[i], r.limbs[i], "Lcl Rotation");
        // The chain runs from bone to cluster, cluster to skin, and skin to geometry. Entry 0 is
        // the skin's geometry because world objects were registered first.
        AddLink(connections, "OO", skinId, r.objects[0].first);
        for (int i = 0; i < B; i++)
            if (clusterIds[i] >= 0) AddLink(connections, "OO", clusterIds[i], skinId);
        for (int i = 0; i < B; i++)
            if (clusterIds[i] >= 0) AddLink(connections, "OO", r.limbs[i], clusterIds[i]);
    }
    // Every model receives every material in number order, even those it does not use. A face's
    // material number counts along the model's own connections, so leaving one out would shift all
    // later numbers: number 1 must be the second link.
    for (const auto& p : r.objects)
        for (int e = 0; e < T; e++) AddLink(connections, "OO", r.materials[e], p.second);
    for (int e = 0; e < T; e++) AddLink(connections, "OP", r.textures[e], r.materials[e], "DiffuseColor");
    for (int e = 0; e < T; e++) AddLink(connections, "OO", r.videos[e], r.textures[e]);
    {
        fbxnode* takes = next("Takes");
        ChildS(takes, "Current", "Kestomar Take");
        fbxnode* take = Child(takes, "Take");
        take->addstring("Kestomar Take");
        for (const char* n : {"LocalTime", "ReferenceTime"}) {
            fbxnode* t = Child(take, n);
            t->addlong(0);
            t->addlong(stop);
        }
    }
    // The whole file is built in memory first, so writing it is one fwrite. A short write makes
    // the callback return false, which reports the failure to ExportSave.
    const std::vector<unsigned char> bytes = FBXFileBytes(first.get(), 7400);
    first.reset();  // the document is freed before the file is written
    return ExportSave(path, "FBX", [&](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

bool ExportFBX(const char* path, ZOR* scene) { return ExportFBX(path, scene, true); }
