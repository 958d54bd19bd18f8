// Binary FBX reader: real files of Debian's assimp-testmodels against Debian's `assimp`, and the
// record, geometry, skin and animation rules on small files written with the writer's own
// record tree (fbxnode) in both header layouts.
#include "iofixtures.h"

#include "io/fbxbinary.h"
#include "io/exportfile.h"
#include "io/fbxnode.h"
#include "io/fbxskeleton.h"
#include "io/readers.h"
#include "render/3d_api_base.h"
#include "core/framestate.h"
#include "scene/zor.h"
#include "animation/bones/tree.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace iofix;

namespace {

const char* const ASSIMP_FBX = "/usr/share/assimp/models/FBX/";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ------------------------------------------------------------------------ documents

// A document: "FBXHeaderExtension" first (the reader finds the header layout by it), then the
// records the test adds, chained at the top level.
struct Doc {
    std::unique_ptr<fbxnode> first;
    fbxnode* last = nullptr;

    Doc() { Top("FBXHeaderExtension")->Add("FBXHeaderVersion")->addint(1003); }
    fbxnode* Top(const char* name) {
        auto n = std::make_unique<fbxnode>(name);
        fbxnode* p = n.get();
        if (last) last->next = std::move(n);
        else first = std::move(n);
        last = p;
        return p;
    }
    std::vector<unsigned char> Bytes(bool layout64) {
        return FBXFileBytes(first.get(), layout64 ? 7500 : 7400, layout64);
    }
    std::string Save(const std::string& file, bool layout64 = false) {
        const std::vector<unsigned char> bytes = Bytes(layout64);
        std::ofstream(file, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        return file;
    }
};

// "name", 0x00, 0x01, "class": the reader keeps the name.
std::string ObjectName(const char* name, const char* cls) {
    return std::string(name) + std::string("\0\x01", 2) + cls;
}

void AddName(fbxnode* n, const char* name, const char* cls) {
    const std::string s = ObjectName(name, cls);
    n->addstring(s.c_str(), s.size());
}

fbxnode* AddModel(fbxnode* objects, int64_t id, const char* name, const char* type) {
    fbxnode* m = objects->Add("Model");
    m->addlong(id);
    AddName(m, name, "Model");
    m->addstring(type);
    m->Add("Version")->addint(232);
    return m;
}

fbxnode* AddP(fbxnode* properties, const char* name, double x, double y, double z) {
    fbxnode* p = properties->Add("P");
    p->addstring(name);
    p->addstring(name);
    p->addstring("");
    p->addstring("A");
    p->adddouble(x);
    p->adddouble(y);
    p->adddouble(z);
    return p;
}

// A geometry of `positions` (x, y, z each) and polygon vertex indices.
fbxnode* AddGeometry(fbxnode* objects, int64_t id, const char* name, const std::vector<double>& positions,
                     const std::vector<int32_t>& polygons) {
    fbxnode* g = objects->Add("Geometry");
    g->addlong(id);
    AddName(g, name, "Geometry");
    g->addstring("Mesh");
    g->Add("Vertices")->adddoubles(positions.data(), (uint32_t)positions.size());
    g->Add("PolygonVertexIndex")->addints(polygons.data(), (uint32_t)polygons.size());
    return g;
}

void AddLink(fbxnode* connections, const char* kind, int64_t child, int64_t parent, const char* property = nullptr) {
    fbxnode* c = connections->Add("C");
    c->addstring(kind);
    c->addlong(child);
    c->addlong(parent);
    if (property) c->addstring(property);
}

// A property of a code the writer never writes ("F", "Y" or a damaged one).
void AddScalar(fbxnode* n, char code, const void* value, size_t size) {
    n->properties.push_back((unsigned char)code);
    const unsigned char* p = static_cast<const unsigned char*>(value);
    n->properties.insert(n->properties.end(), p, p + size);
    n->propertyCount++;
}

const std::vector<double> kQuad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<int32_t> kQuadFaces = {0, 1, 2, -4};

// ------------------------------------------------------------------------ records

TEST(FbxRecords, HeaderLayoutAndValues) {
    for (bool layout64 : {false, true}) {
        SCOPED_TRACE(layout64);
        Doc doc;
        doc.Top("FBXVersion")->addint(layout64 ? 7500 : 7400);
        fbxnode* objects = doc.Top("Objects");
        AddGeometry(objects, 10, "G", kQuad, kQuadFaces);
        fbxnode* model = AddModel(objects, 20, "Box", "Mesh");
        AddP(model->Add("Properties70"), "Lcl Translation", 0.1, 0, 0);
        FBXBinary fbx;
        fbx.Load(doc.Save("layout.fbx", layout64).c_str());
        EXPECT_FALSE(fbx.walkStopped);
        EXPECT_EQ(fbx.layout64, layout64);
        EXPECT_EQ(fbx.version, layout64 ? 7500 : 7400);
        ASSERT_EQ(fbx.models.size(), 1u);
        EXPECT_STREQ(fbx.models[0].name, "Box");
        EXPECT_EQ(fbx.models[0].id, 20);
        EXPECT_EQ(fbx.models[0].LclTranslation.x, 0.1f);  // "D" narrowed to the nearest float
        ASSERT_EQ(fbx.geometries.size(), 1u);
        EXPECT_STREQ(fbx.geometries[0].name, "G");
        EXPECT_EQ(fbx.geometries[0].object->nFaces, 2);
    }
}

TEST(FbxRecords, HeaderExtensionElsewhereMeans32Bit) {
    Doc doc;
    std::vector<unsigned char> bytes = doc.Bytes(false);
    bytes[40] = 'X';  // the name no longer matches anywhere from 31 to 67
    FBXBinary fbx;
    fbx.ReadBuffer(bytes.data(), bytes.size());
    EXPECT_FALSE(fbx.layout64);
}

// Strings of 256 bytes are kept, longer ones dropped whole with the property list still in step.
TEST(FbxRecords, StringLengths) {
    struct Case {
        size_t length;
        size_t kept;
    } cases[] = {{0, 0}, {127, 127}, {256, 256}, {257, 0}, {5000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Doc doc;
        fbxnode* material = doc.Top("Objects")->Add("Material");
        material->addlong(5);
        material->addstring(std::string(c.length, 'm').c_str());
        material->addint(1);
        FBXBinary fbx;
        fbx.Load(doc.Save("strings.fbx").c_str());
        EXPECT_FALSE(fbx.walkStopped);
        ASSERT_EQ(fbx.materialCount, 1);
        EXPECT_EQ(std::strlen(fbx.materials[0]->name), c.kept);
        EXPECT_EQ(fbx.materials[0]->id, 5);
    }
}

// Vertices as a "d" array, an "f" array, nine "D" or nine "F" properties, compressed or not.
TEST(FbxRecords, VertexForms) {
    const double v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float vf[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<unsigned char> packed(compressBound(sizeof v));
    uLongf packedLength = (uLongf)packed.size();
    ASSERT_EQ(compress(packed.data(), &packedLength, (const Bytef*)v, sizeof v), Z_OK);
    const std::function<void(fbxnode*)> forms[] = {
        [&](fbxnode* n) { n->adddoubles(v, 9); },
        [&](fbxnode* n) { n->addfloats(vf, 9); },
        [&](fbxnode* n) { for (double x : v) n->adddouble(x); },
        [&](fbxnode* n) { for (float x : vf) AddScalar(n, 'F', &x, 4); },
        [&](fbxnode* n) { n->addarray('d', 9, 1, packed.data(), (uint32_t)packedLength); },
    };
    for (size_t k = 0; k < std::size(forms); k++) {
        SCOPED_TRACE(k);
        Doc doc;
        fbxnode* g = doc.Top("Objects")->Add("Geometry");
        g->addlong(1);
        AddName(g, "T", "Geometry");
        g->addstring("Mesh");
        forms[k](g->Add("Vertices"));
        const int32_t faces[] = {0, 1, -3};
        g->Add("PolygonVertexIndex")->addints(faces, 3);
        FBXBinary fbx;
        fbx.Load(doc.Save("vertices.fbx").c_str());
        EXPECT_FALSE(fbx.walkStopped);
        ASSERT_EQ(fbx.geometries.size(), 1u);
        const CObject3D* o = fbx.geometries[0].object;
        ASSERT_EQ(o->nVertices, 3);
        ASSERT_EQ(o->nFaces, 1);
        EXPECT_EQ(o->Vertices[1].Stok.x, 1.0f);
        EXPECT_EQ(o->Vertices[2].Stok.y, 1.0f);
    }
}

TEST(FbxRecords, MeshModelNamesMadeUnique) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    const char* names[][2] = {{"Box", "Mesh"}, {"Box", "Mesh"}, {"Box", "Mesh"}, {"Box", "LimbNode"},
                              {"Bone", "LimbNode"}, {"Bone", "LimbNode"}};
    for (int k = 0; k < 6; k++) AddModel(objects, 100 + k, names[k][0], names[k][1]);
    FBXBinary fbx;
    EXPECT_FALSE(fbx.Load(doc.Save("names.fbx").c_str()));
    const char* expected[] = {"Box", "Box0", "Box1", "Box2", "Bone", "Bone"};
    ASSERT_EQ(fbx.models.size(), 7u);  // and the placeholder: no geometry
    for (int k = 0; k < 6; k++) EXPECT_STREQ(fbx.models[k].name, expected[k]);
    EXPECT_TRUE(fbx.nameChanged);
    EXPECT_STREQ(fbx.models[6].name, "Tree without Object");
    EXPECT_EQ(fbx.models[4].limb, 1);
}

TEST(FbxRecords, TextureFileNamesAndSlots) {
    struct Case {
        const char* file;
        const char* stored;
    } cases[] = {{"C:\\maps\\wood.png", "wood.png"}, {"/wood.png", "/wood.png"}, {"a/b/c.jpg", "c.jpg"}, {"plain.tga", "plain.tga"}};
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    objects->Add("Texture")->addlong(1);  // no file name: its slot is taken by the next texture
    for (size_t k = 0; k < std::size(cases); k++) {
        fbxnode* t = objects->Add("Texture");
        t->addlong(10 + (int64_t)k);
        AddName(t, "tex", "Texture");
        t->Add("FileName")->addstring(cases[k].file);
    }
    FBXBinary fbx;
    fbx.Load(doc.Save("textures.fbx").c_str());
    ASSERT_EQ(fbx.textureCount, (int)std::size(cases));
    for (size_t k = 0; k < std::size(cases); k++) {
        EXPECT_STREQ(fbx.textures[k]->fileName, cases[k].stored);
        EXPECT_EQ(fbx.textures[k]->id, 10 + (int64_t)k);
    }
}

TEST(FbxRecords, VectorsNeedThreeValues) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    AddGeometry(objects, 10, "G", kQuad, kQuadFaces);
    fbxnode* properties = AddModel(objects, 20, "M", "Mesh")->Add("Properties70");
    AddP(properties, "Lcl Scaling", 2, 3, 4);
    AddP(properties, "Lcl Rotation", 10, 20, 30)->adddouble(1);  // four values: a colour, not a rotation
    AddP(properties, "GeometricTranslation", 1, 3, -2);
    FBXBinary fbx;
    EXPECT_TRUE(fbx.Load(doc.Save("vectors.fbx").c_str()));
    const FBXModel& m = fbx.models[0];
    EXPECT_EQ(m.LclScaling.y, 3.0f);
    EXPECT_EQ(m.LclRotation.x, 0.0f);
    EXPECT_EQ(m.GeometricTranslation.z, -2.0f);
}

// Damage stops the walk and keeps what came before it.
TEST(FbxRecords, DamageStopsTheWalk) {
    struct Case {
        const char* child;
        std::function<void(fbxnode*)> damage;
    } cases[] = {
        {"Data", [](fbxnode* n) { AddScalar(n, 'Q', "", 0); }},                      // unknown type
        {"Data", [](fbxnode* n) { n->addarray('d', 0xffffffffu, 0, nullptr, 0); }},  // count x size past the file
        {"PolygonVertexIndex", [](fbxnode* n) { n->addarray('i', 4, 1, "junk", 4); }},  // does not inflate
        {"Vertices", [](fbxnode* n) { n->addarray('d', 1u << 30, 1, "junk", 4); }},    // inflates past any ratio
        {"Data", [](fbxnode* n) { uint32_t big = 1u << 30; AddScalar(n, 'S', &big, 4); }},  // string past the file
        {"Weights", [](fbxnode* n) { double d = 1; AddScalar(n, 'D', &d, 8); n->propertyCount = 1u << 30; }},  // run past the record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        Doc doc;
        fbxnode* objects = doc.Top("Objects");
        AddGeometry(objects, 10, "G", kQuad, kQuadFaces);
        AddModel(objects, 20, "Kept", "Mesh");
        fbxnode* bad = AddModel(objects, 21, "Damaged", "Mesh");
        c.damage(bad->Add(c.child));
        AddModel(objects, 22, "After", "Mesh");
        FBXBinary fbx;
        fbx.Load(doc.Save("damaged.fbx").c_str());
        EXPECT_TRUE(fbx.walkStopped);
        ASSERT_GE(fbx.models.size(), 1u);
        EXPECT_STREQ(fbx.models[0].name, "Kept");
        for (const FBXModel& m : fbx.models) EXPECT_STRNE(m.name, "After");
    }
}

TEST(FbxRecords, EndOffsetsMustMoveForward) {
    Doc doc;
    AddModel(doc.Top("Objects"), 20, "M", "Mesh");
    std::vector<unsigned char> bytes = doc.Bytes(false);
    // The "Objects" record's end offset pointing back at its own header, then past the file.
    size_t at = 0;
    for (size_t k = 27; k + 7 < bytes.size(); k++)
        if (!std::memcmp(&bytes[k], "Objects", 7)) at = k - 13;
    ASSERT_GT(at, 0u);
    for (uint32_t end : {(uint32_t)at, (uint32_t)bytes.size() + 1}) {
        std::vector<unsigned char> damaged = bytes;
        std::memcpy(&damaged[at], &end, 4);
        FBXBinary fbx;
        fbx.ReadBuffer(damaged.data(), damaged.size());
        EXPECT_TRUE(fbx.walkStopped);
        EXPECT_TRUE(fbx.models.empty());
    }
}

TEST(FbxRecords, DeepNestingIsSkipped) {
    Doc doc;
    fbxnode* n = doc.Top("Objects");
    for (int level = 0; level < 40; level++) n = n->Add("Nest");
    n->Add("FBXVersion")->addint(1234);
    doc.Top("FBXVersion")->addint(7400);
    FBXBinary fbx;
    fbx.Load(doc.Save("deep.fbx").c_str());
    EXPECT_FALSE(fbx.walkStopped);
    EXPECT_EQ(fbx.version, 7400);
}

// Tables past their capacity drop the extra records; long names are cut to their fields.
TEST(FbxRecords, CapacitiesAndLongNames) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    for (int k = 0; k < 130; k++) {
        fbxnode* m = objects->Add("Material");
        m->addlong(1000 + k);
        AddName(m, "m", "Material");
        fbxnode* t = objects->Add("Texture");
        t->addlong(2000 + k);
        AddName(t, "t", "Texture");
        t->Add("FileName")->addstring(("f" + std::to_string(k) + ".png").c_str());
    }
    AddGeometry(objects, 10, "G", kQuad, kQuadFaces);
    AddModel(objects, 20, std::string(249, 'n').c_str(), "Mesh");  // with its class: 256 bytes
    FBXBinary fbx;
    const std::vector<unsigned char> bytes = doc.Bytes(false);
    fbx.ReadBuffer(bytes.data(), bytes.size());
    EXPECT_FALSE(fbx.walkStopped);
    EXPECT_EQ(fbx.materialCount, FBX_MATERIALS);
    EXPECT_EQ(fbx.textureCount, FBX_MATERIALS);
    EXPECT_EQ(fbx.materials[127]->id, 1127);
    ASSERT_EQ(fbx.models.size(), 1u);
    EXPECT_EQ(std::strlen(fbx.models[0].name), (size_t)FBX_NAME - 1);
}

TEST(FbxLoad, MissingFileGivesAnEmptyStore) {
    FBXBinary fbx;
    EXPECT_FALSE(fbx.Load("no-such-file.fbx"));
    EXPECT_TRUE(fbx.models.empty());
    EXPECT_TRUE(fbx.geometries.empty());
}

// Cluster matrices of fewer than 16 values keep the identity's other elements; index and weight
// lists of different lengths stop at the shorter; a curve's times without values are dropped.
TEST(FbxRecords, ShortListsAndMatrices) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    fbxnode* c = objects->Add("Deformer");
    c->addlong(50);
    AddName(c, "C", "SubDeformer");
    c->addstring("Cluster");
    const double four[4] = {2, 0, 0, 0};
    c->Add("Transform")->adddoubles(four, 4);
    const int32_t idx[3] = {0, 1, 2};
    c->Add("Indexes")->addints(idx, 3);
    const double w[2] = {0.5, 0.25};
    c->Add("Weights")->adddoubles(w, 2);
    fbxnode* curve = objects->Add("AnimationCurve");
    curve->addlong(60);
    const int64_t times[3] = {0, 10, 20};
    curve->Add("KeyTime")->addlongs(times, 3);
    const float values[2] = {1, 2};
    curve->Add("KeyValueFloat")->addfloats(values, 2);
    FBXBinary fbx;
    const std::vector<unsigned char> bytes = doc.Bytes(true);
    fbx.ReadBuffer(bytes.data(), bytes.size());
    ASSERT_EQ(fbx.clusters.size(), 1u);
    const FBXCluster& k = *fbx.clusters[0];
    EXPECT_EQ(k.transform.m[0][0], 2.0f);
    EXPECT_EQ(k.transform.m[1][1], 1.0f);
    EXPECT_EQ(k.transform.m[3][3], 1.0f);
    CObject3D o;
    o.Init(3, 0);
    std::memset(static_cast<void*>(o.Vertices), 0, 3 * sizeof(CVertex));
    for (int i = 0; i < 3; i++) o.Vertices[i].tag2 = i;
    FBXBinary::CompileCluster(*fbx.clusters[0], &o, {0, 1, 2}, {0, 1, 2});
    EXPECT_EQ(o.Vertices[1].Weights[0], 0.25f);
    EXPECT_EQ(o.Vertices[2].Weights[0], 0.0f);  // no partner weight
    o.Free();
}

// Found by fuzzing: a packed matrix array was unpacked into a buffer sized by its stated count
// before the count was checked (4 billion elements: 32 GB). Counts past 4,096 leave the identity.
TEST(FbxRecords, PackedMatrixCountIsCheckedFirst) {
    double link[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    std::vector<unsigned char> packed(compressBound(sizeof link));
    uLongf packedLength = (uLongf)packed.size();
    ASSERT_EQ(compress(packed.data(), &packedLength, (const Bytef*)link, sizeof link), Z_OK);
    for (uint32_t count : {16u, 0xfffffff0u}) {
        SCOPED_TRACE(count);
        Doc doc;
        fbxnode* c = doc.Top("Objects")->Add("Deformer");
        c->addlong(50);
        AddName(c, "C", "SubDeformer");
        c->addstring("Cluster");
        c->Add("TransformLink")->addarray('d', count, 1, packed.data(), (uint32_t)packedLength);
        FBXBinary fbx;
        fbx.Load(doc.Save("packed.fbx").c_str());
        ASSERT_EQ(fbx.clusters.size(), 1u);
        EXPECT_EQ(fbx.clusters[0]->transformLink.m[3][0], count == 16 ? 5.0f : 0.0f);
    }
}

// Takes past the table are dropped, keys and end times with them.
TEST(FbxAnimation, TakesPastTheTable) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    AddGeometry(objects, 10, "G", kQuad, kQuadFaces);
    AddModel(objects, 20, "Box", "Mesh");
    fbxnode* takes = doc.Top("Takes");
    for (int take = 0; take < FBX_TAKES + 2; take++) {
        fbxnode* t = takes->Add("Take");
        t->addstring("T");
        t->Add("LocalTime")->addlong(take);
        fbxnode* x = t->Add("Model");
        x->addstring("Box");
        fbxnode* c = x->Add("Channel");
        c->addstring("Transform");
        c = c->Add("Channel");
        c->addstring("T");
        c = c->Add("Channel");
        c->addstring("X");
        fbxnode* key = c->Add("Key");
        key->addlong(take);
        key->adddouble(take);
    }
    FBXBinary fbx;
    fbx.Load(doc.Save("takes33.fbx").c_str());
    EXPECT_FALSE(fbx.walkStopped);
    EXPECT_EQ(fbx.takeCount, FBX_TAKES);
    EXPECT_EQ(fbx.models[0].SlotCount(0), FBX_TAKES);
    EXPECT_EQ(fbx.models[0].Keys(0, FBX_TAKES - 1).size(), 1u);
    EXPECT_EQ(fbx.takeEnd[FBX_TAKES - 1], (float)(FBX_TAKES - 1));
}

// ------------------------------------------------------------------------ geometry and skin

TEST(FbxGeometry, QuadBecomesTwoTriangles) {
    FBXBinary fbx;
    fbx.SetFaces({0, 1, 2, -4});
    ASSERT_EQ(fbx.triangles.size(), 2u);
    EXPECT_EQ(fbx.triangles[0].v[0], 0);
    EXPECT_EQ(fbx.triangles[0].v[2], 2);
    EXPECT_EQ(fbx.triangles[1].v[1], 2);
    EXPECT_EQ(fbx.triangles[1].v[2], 3);
    fbx.SetUVIndex({0, 1, 2, 3});
    EXPECT_EQ(fbx.polygonEnds, (std::vector<int>{0, 1}));
}

// Polygons of one or two corners make no triangle and keep the later polygons' materials.
TEST(FbxGeometry, ShortPolygonsKeepMaterialsAligned) {
    FBXBinary fbx;
    fbx.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    fbx.coords = {0, 0, 1, 0, 1, 1, 0, 1};
    fbx.verticesRead = true;
    fbx.SetFaces({-1, 0, 1, -3, 0, -2, 0, 2, -4, 7, 8, -10});  // point, triangle, segment, triangle, out of range
    fbx.SetUVIndex({0, 0, 1, 2, 0, 1, 0, 2, 3, 0, 0, 0});
    fbx.materialList = {5, 6, 7, 8, 9};
    CObject3D* o = fbx.CompileMesh();
    ASSERT_EQ(o->nFaces, 2);
    EXPECT_EQ(o->Faces[0].nT, 6);
    EXPECT_EQ(o->Faces[1].nT, 8);
    Release(o);
}

// Each corner's pair splits a vertex whose earlier pair differs; copies keep their control point.
TEST(FbxGeometry, SeamsSplitVertices) {
    FBXBinary fbx;
    fbx.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    fbx.coords = {0, 0, 1, 0, 1, 1, 0.5f, 0.5f, 0, 0.000001f};
    fbx.verticesRead = true;
    fbx.SetFaces({0, 1, -3, 0, 2, -4});
    fbx.SetUVIndex({0, 1, 2, 3, 2, 4});  // vertex 0 meets (0, 0) then (0.5, 0.5)
    CObject3D* o = fbx.CompileMesh();
    ASSERT_EQ(o->nFaces, 2);
    EXPECT_EQ(o->nVertices, 5);
    EXPECT_EQ(o->Vertices[4].tag2, 0);
    EXPECT_EQ(o->Faces[1].v0, 4);
    EXPECT_EQ(o->Faces[1].v1, 2);  // (1, 1) again: shared
    for (int f = 0; f < o->nFaces; f++) {  // the corners point at the vertex array made last
        EXPECT_EQ(o->Faces[f].p0, &o->Vertices[o->Faces[f].v0]) << f;
        EXPECT_EQ(o->Faces[f].p1, &o->Vertices[o->Faces[f].v1]) << f;
        EXPECT_EQ(o->Faces[f].p2, &o->Vertices[o->Faces[f].v2]) << f;
    }
    Release(o);
}

TEST(FbxGeometry, FourHeaviestWeightsKept) {
    CObject3D o;
    o.Init(1, 0);
    std::memset(static_cast<void*>(o.Vertices), 0, sizeof(CVertex));
    struct Step {
        float w;
    } steps[] = {{0.1f}, {0.5f}, {0.2f}, {0.4f}, {0.3f}, {0.2f}};  // the last equals the lightest: not kept
    for (size_t k = 0; k < std::size(steps); k++) FBXBinary::InsertWeightIndex(&o, 0, (int)k, steps[k].w);
    const float weights[] = {0.5f, 0.4f, 0.3f, 0.2f};
    const int bones[] = {1, 3, 4, 2};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(o.Vertices[0].Weights[k], weights[k]);
        EXPECT_EQ(o.Vertices[0].Bones[k], bones[k]);
    }
    o.Free();
}

// ------------------------------------------------------------------------ animation

// A limb with `nodes` rotation curve nodes of three curves each.
std::string CurvesFile(int nodes, const std::vector<int64_t>& times) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    AddGeometry(objects, 10, "G", kQuad, kQuadFaces);
    AddModel(objects, 20, "Mesh", "Mesh");
    AddModel(objects, 30, "Bone", "LimbNode");
    fbxnode* connections = doc.Top("Connections");
    int64_t id = 1000;
    for (int k = 0; k < nodes; k++) {
        const int64_t node = id++;
        objects->Add("AnimationCurveNode")->addlong(node);
        AddLink(connections, "OP", node, 30, "Lcl Rotation");
        for (const char* axis : {"d|X", "d|Y", "d|Z"}) {
            fbxnode* c = objects->Add("AnimationCurve");
            c->addlong(id);
            c->Add("Default")->adddouble(k);
            c->Add("KeyTime")->addlongs(times.data(), (uint32_t)times.size());
            std::vector<float> values(times.size(), 1.5f);
            c->Add("KeyValueFloat")->addfloats(values.data(), (uint32_t)values.size());
            AddLink(connections, "OP", id++, node, axis);
        }
    }
    return doc.Save("curves.fbx");
}

TEST(FbxAnimation, CurveNodesFillSlots) {
    FBXBinary fbx;
    fbx.Load(CurvesFile(65, {1000, 2000, 46186158000}).c_str());
    ASSERT_EQ(fbx.curveNodes.size(), 65u);
    const int bone = fbx.GetLimb("Bone");
    ASSERT_GE(bone, 0);
    const FBXModel& m = fbx.models[bone];
    EXPECT_EQ(m.curveCount[1], 64);  // the 65th node is dropped
    for (int channel = 3; channel < 6; channel++) {
        EXPECT_EQ(m.SlotCount(channel), 64);
        const std::vector<ANM>& keys = m.Keys(channel, 63);
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_EQ(keys[1].time, 2000.0f);
        EXPECT_EQ(keys[2].time, 46186158000.0f);
        EXPECT_EQ(keys[0].value, 1.5f);
        EXPECT_EQ(m.Default(channel, 63), 63.0f);
    }
    EXPECT_EQ(m.SlotCount(0), 0);  // nothing on translation
}

TEST(FbxAnimation, OlderTakeKeys) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    AddGeometry(objects, 10, "G", kQuad, kQuadFaces);
    AddModel(objects, 20, "Box", "Mesh");
    fbxnode* takes = doc.Top("Takes");
    for (int take = 0; take < 2; take++) {
        fbxnode* t = takes->Add("Take");
        t->addstring("Take 001");
        t->Add("LocalTime")->addlong(0), t->children.back()->addlong(4000 + take);
        fbxnode* model = t->Add("Model");
        model->addstring("Box");
        fbxnode* transform = model->Add("Channel");
        transform->addstring("Transform");
        fbxnode* translation = transform->Add("Channel");
        translation->addstring("T");
        fbxnode* y = translation->Add("Channel");
        y->addstring("Y");
        y->Add("Default")->adddouble(7);
        fbxnode* key = y->Add("Key");
        key->addlong(0);
        key->adddouble(1.5);
        key->addchar('L');
        key->addlong(1000);
        key->adddouble(2.5 + take);
    }
    FBXBinary fbx;
    fbx.Load(doc.Save("takes.fbx").c_str());
    EXPECT_FALSE(fbx.walkStopped);
    EXPECT_EQ(fbx.takeCount, 2);
    EXPECT_EQ(fbx.takeEnd[1], 4001.0f);
    const FBXModel& m = fbx.models[0];
    EXPECT_EQ(m.takeDefaultTranslation.y, 7.0f);
    for (int take = 0; take < 2; take++) {
        const std::vector<ANM>& keys = m.Keys(1, take);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].time, 0.0f);
        EXPECT_EQ(keys[0].value, 1.5f);
        EXPECT_EQ(keys[1].time, 1000.0f);
        EXPECT_EQ(keys[1].value, 2.5f + take);
    }
}

// ------------------------------------------------------------------------ load passes

TEST(FbxLoad, MaterialsWithoutTexturesNameTheirImages) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    AddGeometry(objects, 10, "G", kQuad, kQuadFaces)->Add("LayerElementMaterial")->Add("Materials")->addint(1);
    AddModel(objects, 20, "Box", "Mesh");
    for (int k = 0; k < 2; k++) {
        fbxnode* m = objects->Add("Material");
        m->addlong(30 + k);
        AddName(m, k ? "Red" : "Blue", "Material");
    }
    fbxnode* connections = doc.Top("Connections");
    AddLink(connections, "OO", 30, 20);
    AddLink(connections, "OO", 31, 20);
    FBXBinary fbx;
    fbx.Load(doc.Save("scene.fbx").c_str());
    ASSERT_EQ(fbx.textureCount, 2);
    EXPECT_STREQ(fbx.textures[0]->fileName, "scene_1_BaseColor.jpg");
    EXPECT_STREQ(fbx.textures[1]->fileName, "scene_2_BaseColor.jpg");
    EXPECT_EQ(fbx.geometries[0].object->Faces[0].nT, 1);  // material slot 1 of the model: Red
}

// A full skin table (32) is taken as damaged: no limb hierarchy is built.
TEST(FbxLoad, ThirtyTwoSkinsSkipTheSkinPass) {
    for (int skins : {31, 32}) {
        SCOPED_TRACE(skins);
        Doc doc;
        fbxnode* objects = doc.Top("Objects");
        AddGeometry(objects, 10, "G", kQuad, kQuadFaces);
        AddModel(objects, 20, "Mesh", "Mesh");
        AddModel(objects, 30, "Root", "LimbNode");
        AddModel(objects, 31, "Tip", "LimbNode");
        for (int k = 0; k < skins; k++) {
            fbxnode* s = objects->Add("Deformer");
            s->addlong(500 + k);
            AddName(s, "Skin", "Deformer");
            s->addstring("Skin");
            s->Add("Version")->addint(101);
        }
        AddLink(doc.Top("Connections"), "OO", 31, 30);
        FBXBinary fbx;
        fbx.Load(doc.Save("skins.fbx").c_str());
        EXPECT_EQ(fbx.skinCount, skins);
        EXPECT_EQ(fbx.models[fbx.GetLimb("Root")].children.size(), skins == 31 ? 1u : 0u);
    }
}

// Two skinned meshes, each on a skeleton of its own (a root bone and a tip bone): besides the
// merged skin mesh, the import makes a "*TREE" copy per mesh holding that mesh's faces on a tree
// of its own skeleton only, its vertices renumbered onto that tree.
TEST(FbxLoad, TwoSkeletonsGiveACopyPerMesh) {
    Doc doc;
    fbxnode* objects = doc.Top("Objects");
    fbxnode* connections = doc.Top("Connections");
    const double side = 2;  // the second character stands 2 units along x
    for (int k = 0; k < 2; k++) {
        const int64_t geometry = 10 + k, model = 20 + k, root = 30 + 2 * k, tip = root + 1, skin = 50 + k;
        std::vector<double> quad = kQuad;
        for (size_t c = 0; c < quad.size(); c += 3) quad[c] += side * k;
        AddGeometry(objects, geometry, k ? "GB" : "GA", quad, kQuadFaces);
        AddModel(objects, model, k ? "Bob" : "Ann", "Mesh");
        AddModel(objects, root, k ? "RootB" : "RootA", "LimbNode");
        AddModel(objects, tip, k ? "TipB" : "TipA", "LimbNode");
        fbxnode* s = objects->Add("Deformer");
        s->addlong(skin);
        AddName(s, "Skin", "Deformer");
        s->addstring("Skin");
        s->Add("Version")->addint(101);
        // The root bone leads the lower edge (y = 0), the tip bone the upper one; each vertex
        // follows both (a vertex of one influence belongs to no skeleton's copy).
        for (int b = 0; b < 2; b++) {
            const int64_t cluster = 40 + 2 * k + b;
            fbxnode* c = objects->Add("Deformer");
            c->addlong(cluster);
            AddName(c, "", "SubDeformer");
            c->addstring("Cluster");
            const int32_t indexes[4] = {0, 1, 2, 3};
            const double lead = 0.75, follow = 0.25;
            const double weights[4] = {b ? follow : lead, b ? follow : lead, b ? lead : follow, b ? lead : follow};
            c->Add("Indexes")->addints(indexes, 4);
            c->Add("Weights")->adddoubles(weights, 4);
            double link[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, side * k + 0.5, (double)b, 0, 1};
            c->Add("TransformLink")->adddoubles(link, 16);
            link[12] = -link[12];
            link[13] = -link[13];
            c->Add("Transform")->adddoubles(link, 16);
            AddLink(connections, "OO", cluster, skin);
            AddLink(connections, "OO", b ? tip : root, cluster);
        }
        AddLink(connections, "OO", geometry, model);
        AddLink(connections, "OO", model, 0);
        AddLink(connections, "OO", root, 0);
        AddLink(connections, "OO", tip, root);
        AddLink(connections, "OO", skin, geometry);
    }
    BASIC3D model;
    EXPECT_EQ(FBX_Load(doc.Save("pair.fbx").c_str(), &model), 1);  // bit 0: several skeleton roots
    const struct {
        const char* name;
        const char* root;
        const char* tip;
        float low, high;  // x range of the character in the merged mesh
    } copies[] = {{"*TREE Ann", "RootA", "TipA", -1.5f, -0.5f}, {"*TREE Bob", "RootB", "TipB", 0.5f, 1.5f}};
    int found = 0;
    for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext())
        for (const auto& c : copies) {
            if (std::strcmp(m->name, c.name)) continue;
            SCOPED_TRACE(c.name);
            found++;
            EXPECT_EQ(m->flags, 65540 | 16);  // a copy of the merged skin
            EXPECT_EQ(m->object->nFaces, 2);
            ASSERT_TRUE(m->tree && m->tree->Root);
            ASSERT_EQ(m->tree->NbNodes(), 2);
            const CNode* root = m->tree->Root;
            EXPECT_STREQ(root->Name, c.root);
            ASSERT_EQ(root->NbSons, 1);
            EXPECT_STREQ(root->Sons[0]->Name, c.tip);
            EXPECT_EQ(root->Sons[0]->Id, 1);
            EXPECT_EQ(root->Sons[0]->Father, root);
            // The character's own vertices, the lower edge led by the root, the upper by the tip.
            for (int k = 0; k < m->object->nVertices; k++) {
                const CVertex& v = m->object->Vertices[k];
                EXPECT_GE(v.Stok.x, c.low - 1e-4f);
                EXPECT_LE(v.Stok.x, c.high + 1e-4f);
                const int lead = v.Stok.y < 0 ? 0 : 1;
                EXPECT_EQ(v.Bones[0], lead);
                EXPECT_EQ(v.Bones[1], 1 - lead);
                EXPECT_FLOAT_EQ(v.Weights[0], 0.75f);
            }
        }
    EXPECT_EQ(found, 2);
}

// ------------------------------------------------------------------------ real files

// Triangles of the geometries read from the file (the merged skin mesh left out: it repeats the
// skinned ones).
int FileTriangles(const FBXBinary& fbx) {
    int n = 0;
    for (const FBXModel& m : fbx.models)
        if (m.mesh >= 0 && m.compiled < 0 && m.mesh < (int)fbx.geometries.size()) n += fbx.geometries[m.mesh].object->nFaces;
    return n;
}

TEST(FbxRealFiles, TrianglesMatchAssimp) {
    struct Case {
        const char* file;
        bool layout64;
    } cases[] = {
        {"box.fbx", false},         {"phong_cube.fbx", false}, {"global_settings.fbx", false},
        {"spider.fbx", false},      {"huesitos.fbx", false},   {"animation_with_skeleton.fbx", false},
        {"boxWithCompressedCTypeArray.FBX", true}, {"boxWithUncompressedCTypeArray.FBX", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Scratch(std::string(ASSIMP_FBX) + c.file, c.file);
        FBXBinary fbx;
        fbx.Load(path.c_str());
        EXPECT_FALSE(fbx.walkStopped);
        EXPECT_EQ(fbx.layout64, c.layout64);
        EXPECT_EQ(FileTriangles(fbx), (int)AssimpTriangles(path).faces.size());
    }
}

// With the render log on, the reader writes its lines there: records indented by level, counts,
// matrices as four rows.
TEST(FbxRealFiles, DiagnosticLines) {
    const std::string path = Scratch(std::string(ASSIMP_FBX) + "huesitos.fbx", "logged.fbx");
    LOGING = 1;
    LIB3Dfirst = 1;
    FBXBinary fbx;
    fbx.Load(path.c_str());
    LOGING = 0;
    std::ifstream in(logfilelib3D);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(has("\t(Objects)"));
    EXPECT_TRUE(has("\t\t(Geometry)"));
    EXPECT_TRUE(has("FBX version(7400)"));
    // Logged before the skin pass adds the compiled skin mesh and its model.
    EXPECT_TRUE(has("FBX models, geometries, links: 15 1 " + std::to_string(fbx.links.size())));
    EXPECT_TRUE(has("FBX file(" + path + ")"));
    for (const std::string& line : lines) EXPECT_LE(line.size(), 255u);
    EXPECT_EQ(space(3), std::string("\t\t\t"));
    EXPECT_TRUE(strchar("d|X", 'X'));
    EXPECT_FALSE(strchar("d|X", 'Y'));
}

// The compressed and the uncompressed box hold the same document.
TEST(FbxRealFiles, CompressedAndUncompressedBoxesAgree) {
    FBXBinary a, b;
    a.Load(Scratch(std::string(ASSIMP_FBX) + "boxWithCompressedCTypeArray.FBX", "c.fbx").c_str());
    b.Load(Scratch(std::string(ASSIMP_FBX) + "boxWithUncompressedCTypeArray.FBX", "u.fbx").c_str());
    ASSERT_EQ(a.models.size(), b.models.size());
    for (size_t i = 0; i < a.models.size(); i++) {
        EXPECT_STREQ(a.models[i].name, b.models[i].name);
        EXPECT_EQ(a.models[i].mesh, b.models[i].mesh);
    }
    ASSERT_EQ(a.geometries.size(), b.geometries.size());
    for (size_t g = 0; g < a.geometries.size(); g++) {
        const CObject3D& p = *a.geometries[g].object;
        const CObject3D& q = *b.geometries[g].object;
        ASSERT_EQ(p.nVertices, q.nVertices);
        ASSERT_EQ(p.nFaces, q.nFaces);
        for (int k = 0; k < p.nVertices; k++) {
            EXPECT_EQ(std::memcmp(&p.Vertices[k].Stok, &q.Vertices[k].Stok, sizeof(CVector)), 0);
            EXPECT_EQ(std::memcmp(&p.Vertices[k].Map, &q.Vertices[k].Map, sizeof(CVector2)), 0);
        }
        for (int k = 0; k < p.nFaces; k++) {
            EXPECT_EQ(p.Faces[k].v0, q.Faces[k].v0);
            EXPECT_EQ(p.Faces[k].v2, q.Faces[k].v2);
            EXPECT_EQ(p.Faces[k].nT, q.Faces[k].nT);
        }
    }
    EXPECT_EQ(a.links.size(), b.links.size());
}

// The arrays of the records named `tag` (length byte + name) of a file, decoded straight from its
// bytes with zlib (32-bit headers).
std::vector<std::vector<double>> FileArrays(const std::string& path, const std::string& tag) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<double>> arrays;
    for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
        const char code = bytes[at + tag.size()];
        const size_t size = code == 'd' || code == 'l' ? 8 : 4;
        uint32_t header[3];
        std::memcpy(header, &bytes[at + tag.size() + 1], 12);
        std::vector<unsigned char> raw(header[0] * size);
        const unsigned char* payload = (const unsigned char*)&bytes[at + tag.size() + 13];
        if (header[1]) {
            uLongf n = (uLongf)raw.size();
            EXPECT_EQ(uncompress(raw.data(), &n, payload, header[2]), Z_OK);
        } else {
            std::memcpy(raw.data(), payload, raw.size());
        }
        std::vector<double> values(header[0]);
        for (uint32_t k = 0; k < header[0]; k++) {
            const unsigned char* p = raw.data() + k * size;
            if (code == 'd') { double v; std::memcpy(&v, p, 8); values[k] = v; }
            else if (code == 'f') { float v; std::memcpy(&v, p, 4); values[k] = v; }
            else if (code == 'l') { int64_t v; std::memcpy(&v, p, 8); values[k] = (double)v; }
            else { int32_t v; std::memcpy(&v, p, 4); values[k] = v; }
        }
        arrays.push_back(values);
    }
    return arrays;
}

TEST(FbxRealFiles, SkinsAndCurves) {
    for (const char* file : {"huesitos.fbx", "animation_with_skeleton.fbx"}) {
        SCOPED_TRACE(file);
        const std::string path = Scratch(std::string(ASSIMP_FBX) + file, file);
        FBXBinary fbx;
        fbx.Load(path.c_str());
        // The clusters as read hold the file's Indexes and Weights arrays. (These exporters do not
        // normalise: the files' own sums per control point run from 0.94 to 1.38.)
        const auto indexes = FileArrays(path, "\x07Indexes");
        const auto weights = FileArrays(path, "\x07Weights");
        std::map<int, double> sums;
        std::map<int, int> influences;
        {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            FBXBinary raw;
            raw.ReadBuffer((const unsigned char*)bytes.data(), bytes.size());
            std::vector<const FBXCluster*> filled;  // a cluster of no vertex has no arrays
            for (const auto& c : raw.clusters)
                if (!c->indexes.empty()) filled.push_back(c.get());
            ASSERT_EQ(filled.size(), indexes.size());
            ASSERT_EQ(filled.size(), weights.size());
            for (size_t c = 0; c < filled.size(); c++) {
                const FBXCluster& cluster = *filled[c];
                ASSERT_EQ(cluster.indexes.size(), indexes[c].size());
                ASSERT_EQ(cluster.weights.size(), weights[c].size());
                for (size_t k = 0; k < cluster.indexes.size(); k++) {
                    EXPECT_EQ(cluster.indexes[k], (int)indexes[c][k]);
                    EXPECT_EQ(cluster.weights[k], (float)weights[c][k]);
                    sums[cluster.indexes[k]] += cluster.weights[k];
                    influences[cluster.indexes[k]]++;
                }
            }
        }
        // Compiled into the mesh: the four heaviest influences of each control point.
        int skinned = 0;
        for (const FBXModel& m : fbx.models) {
            if (m.mesh < 0 || m.compiled == 1 || !fbx.geometries[m.mesh].skinned) continue;
            skinned++;
            const CObject3D& o = *fbx.geometries[m.mesh].object;
            for (int k = 0; k < o.nVertices; k++) {
                const CVertex& v = o.Vertices[k];
                const float sum = v.Weights[0] + v.Weights[1] + v.Weights[2] + v.Weights[3];
                const auto found = sums.find(v.tag2);
                if (found == sums.end()) {
                    EXPECT_EQ(sum, 0.0f);
                } else if (influences[v.tag2] <= 4) {
                    EXPECT_NEAR(sum, found->second, 1e-4) << "vertex " << k;
                } else {
                    EXPECT_LT(sum, found->second) << "vertex " << k;  // the lightest dropped
                }
            }
        }
        EXPECT_EQ(skinned, 1);
        // Curve nodes bound to limbs carry, per curve, as many keys as the file's KeyTime arrays.
        const auto times = FileArrays(path, "\x07KeyTime");
        ASSERT_EQ(times.size(), fbx.curves.size());
        for (size_t k = 0; k < times.size(); k++) EXPECT_EQ(fbx.curves[k]->times, times[k]);
        int bound = 0;
        for (const auto& node : fbx.curveNodes) {
            const int limb = fbx.GetLimbById(node->target);
            if (limb < 0 || node->kind == 0) continue;
            bound++;
            for (int axis = 0; axis < 3; axis++) {
                const FBXCurve* c = fbx.CurveFromId(node->curve[axis]);
                if (!c) continue;
                const int first = node->kind == 1 ? 0 : node->kind == 2 ? 3 : 6;
                bool found = false;
                const FBXModel& m = fbx.models[limb];
                for (int slot = 0; slot < m.SlotCount(first + axis) && !found; slot++)
                    found = m.Keys(first + axis, slot).size() == c->times.size();
                EXPECT_TRUE(found);
            }
        }
        EXPECT_GT(bound, 0);
    }
}

}  // namespace

// ------------------------------------------------------------------------ the writer's records

namespace {

uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST(FbxWriterRecords, LayoutOfADocument) {
    auto first = std::make_unique<fbxnode>("A");
    first->addstring("x\xffy");  // 0xFF written as 0x00, the length kept
    fbxnode* a = first.get();
    a->Add("Child")->addint(7);
    a->next = std::make_unique<fbxnode>("References");  // no children, still closed
    a->next->next = std::make_unique<fbxnode>("Leaf");
    const std::vector<unsigned char> b = FBXFileBytes(first.get(), 7400);
    EXPECT_EQ(std::memcmp(b.data(), "Kaydara FBX Binary  \0\x1a\0", 23), 0);
    EXPECT_EQ(U32(b, 23), 7400u);
    // A: 13 + 1 + string (1 + 4 + 3) + Child (13 + 5 + 5) + null record 13.
    const uint32_t endA = 27 + 13 + 1 + 8 + 23 + 13;
    EXPECT_EQ(U32(b, 27), endA);
    EXPECT_EQ(U32(b, 27 + 4), 1u);   // property count
    EXPECT_EQ(U32(b, 27 + 8), 8u);   // property length
    EXPECT_EQ(b[27 + 13 + 1 + 1 + 4 + 1], 0);  // the 0xFF byte
    EXPECT_EQ(U32(b, endA), endA + 13 + 10 + 13);  // References: its null record
    const uint32_t endLeaf = endA + 36 + 13 + 4;
    EXPECT_EQ(U32(b, endA + 36), endLeaf);  // Leaf: no null record
    for (size_t k = endLeaf; k < endLeaf + 13; k++) EXPECT_EQ(b[k], 0) << k;  // top-level null record
    // Footer: id, padding to 16 (16 when already aligned), 4 zeros, version, 120 zeros, magic.
    const size_t afterId = endLeaf + 13 + 16;
    const size_t padding = 16 - afterId % 16;
    ASSERT_EQ(b.size(), afterId + padding + 4 + 4 + 120 + 16);
    EXPECT_EQ(U32(b, afterId + padding + 4), 7400u);
    EXPECT_EQ(b[b.size() - 16], 0xf8);
    EXPECT_EQ(b.back(), 0x0b);
}

TEST(FbxWriterRecords, ChildrenBoundedAndIdsDistinct) {
    fbxnode n("Many");
    for (int k = 0; k < FBX_NODE_CHILDREN; k++) ASSERT_NE(n.Add("C"), nullptr);
    EXPECT_EQ(n.Add("C"), nullptr);
    std::srand(1);
    int64_t previous = fbxid();
    for (int k = 0; k < 100000; k++) {
        const int64_t id = fbxid();
        EXPECT_GT(id, previous);
        EXPECT_LE(id - previous, 1111);
        previous = id;
    }
}

}  // namespace

// ------------------------------------------------------------------------ the scene export

namespace {

struct FbxExport : ::testing::Test {
    ShowRecorder recorder;
    void SetUp() override {
        Scene.Clean();
        KEYFRAMER_KEYNUM = 0;
    }
    void TearDown() override {
        Scene.Clean();
        KEYFRAMER_KEYNUM = 0;
    }
    static CObject3D* AddWorld(CObject3D* o, const char* name) { return AddToScene(o, name, false); }
    static CObject3D* AddAdded(CObject3D* o, const char* name) { return AddToScene(o, name, true); }
};

TEST_F(FbxExport, RealFilesRoundTrip) {
    for (const char* file : {"box.fbx", "phong_cube.fbx", "global_settings.fbx", "spider.fbx", "huesitos.fbx",
                             "animation_with_skeleton.fbx", "boxWithCompressedCTypeArray.FBX",
                             "boxWithUncompressedCTypeArray.FBX"}) {
        SCOPED_TRACE(file);
        Scene.Clean();
        FBXBinary source;
        source.Load(Scratch(std::string(ASSIMP_FBX) + file, file).c_str());
        int faces = 0;
        for (const FBXModel& m : source.models) {
            if (m.mesh < 0 || m.compiled == 1) continue;
            CObject3D* o = source.geometries[m.mesh].object->Duplicate2();
            o->Coo = m.LclTranslation;
            AddAdded(o, m.name);
            faces += o->nFaces;
        }
        ASSERT_TRUE(ExportFBX("out.fbx", &Scene, true));
        EXPECT_EQ((int)AssimpTriangles("out.fbx").faces.size(), faces);
        FBXBinary back;
        back.Load("out.fbx");
        EXPECT_FALSE(back.walkStopped);
        EXPECT_EQ(FileTriangles(back), faces);
    }
}

// A cube on a bone tree of ids 0, 1 and 3 (2 missing): the lower vertices follow bone 0, the
// upper ones bone 1 (0.75) and bone 0 (0.25); bone 3 moves no vertex. Bone 1 is keyed along x.
void SkinnedCube() {
    CObject3D* o = new CObject3D;
    o->Cube(1, 1, 1);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        const bool upper = v.Stok.y > 0;
        v.Bones[0] = upper ? 1 : 0;
        v.Bones[1] = upper ? 0 : 3;
        v.Weights[0] = upper ? 0.75f : 1.0f;
        v.Weights[1] = upper ? 0.25f : 0.0f;
        v.Weights[2] = v.Weights[3] = 0;
        v.Bones[2] = v.Bones[3] = 3;
    }
    // Bone 3 is referenced by the lower vertices' second slot: it gets a cluster of weights 0.
    std::snprintf(o->Name, sizeof o->Name, "Skinned");
    Scene.WorldObjects[Scene.NbWorldObjects++] = o;
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    CNode* arm = new CNode(t->Root, 1);
    t->Root->Add(arm);
    CNode* tip = new CNode(arm, 3);
    arm->Add(tip);
    arm->SetPivot(0, 1, 0);
    tip->SetPivot(0, 2, 0);
    for (int k = 0; k < NODE_KEYS; k++) arm->KeyTranslation[k].Init((float)k, 0, 0);
    Scene.WorldTrees[0] = t;
}

TEST_F(FbxExport, SkinnedSceneKeyed) {
    for (int K : {0, 4, 10}) {
        SCOPED_TRACE(K);
        Scene.Clean();
        SkinnedCube();
        KEYFRAMER_KEYNUM = K;
        ASSERT_TRUE(ExportFBX("skinned.fbx", &Scene, true));
        EXPECT_EQ((int)AssimpTriangles("skinned.fbx").faces.size(), 12);
        const AssimpInfo info = AssimpInfoOf("skinned.fbx");
        EXPECT_EQ(info.bones, 3);  // a bone per cluster
        EXPECT_EQ(info.animations, K > 0 ? 1 : 0);  // a single key is the rest pose: nothing moves
        FBXBinary back;
        back.Load("skinned.fbx");
        EXPECT_FALSE(back.walkStopped);
        EXPECT_EQ(FileTriangles(back), 12);
        EXPECT_EQ(back.clusters.size(), 3u);
        EXPECT_EQ(back.GetLimbById(-2), -1);
        int limbs = 0;
        for (const FBXModel& m : back.models) limbs += m.mesh < 0;
        EXPECT_EQ(limbs, 4);  // bone 2, missing from the tree, written at the origin
        ASSERT_EQ(back.curves.size(), 24u);
        const int64_t step = 11546539500LL;
        for (const auto& c : back.curves) {
            ASSERT_EQ(c->times.size(), (size_t)K + 1);
            for (int j = 0; j <= K; j++) EXPECT_EQ(c->times[j], (double)(j * step));
        }
        int bound = 0;
        for (const auto& n : back.curveNodes) bound += back.GetLimbById(n->target) >= 0;
        EXPECT_EQ(bound, 8);
        // Bone 1's translation keys along x, in the skin's own axes (the cube is not turned).
        const int arm = back.GetLimb("node1");
        ASSERT_GE(arm, 0);
        const std::vector<ANM>& keys = back.models[arm].Keys(0, 0);
        ASSERT_EQ(keys.size(), (size_t)K + 1);
        if (K > 0) {
            EXPECT_EQ(keys[K].value, (float)K);
        }
    }
}

// A skinned scene on a chain of 130 bones reads back as a tree reduced below 128 nodes by
// merging leaves, which result bit 1 reports.
TEST_F(FbxExport, LongChainIsReduced) {
    Scene.Clean();
    CObject3D* o = new CObject3D;
    o->Cube(1, 1, 1);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Bones[0] = (unsigned short)(i % 4);
        v.Weights[0] = 1;
        v.Bones[1] = v.Bones[2] = v.Bones[3] = 0;
        v.Weights[1] = v.Weights[2] = v.Weights[3] = 0;
    }
    std::snprintf(o->Name, sizeof o->Name, "Chain");
    Scene.WorldObjects[Scene.NbWorldObjects++] = o;
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    CNode* last = t->Root;
    for (int id = 1; id < 130; id++) {
        CNode* n = new CNode(last, id);
        last->Add(n);
        n->SetPivot(0, 0.01f * (float)id, 0);
        last = n;
    }
    Scene.WorldTrees[0] = t;
    ASSERT_TRUE(ExportFBX("chain.fbx", &Scene, true));
    BASIC3D model;
    const int result = FBX_Load("chain.fbx", &model);
    EXPECT_EQ(result & 2, 2);
    int trees = 0;
    for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext())
        if (m->tree) {
            trees++;
            EXPECT_LT(m->tree->NbNodes(), 128);
            EXPECT_GT(m->tree->NbNodes(), 100);
        }
    EXPECT_EQ(trees, 1);
    Scene.Clean();
}

// A keyed skinned scene written by ExportFBX imports back through FBX_Load with its triangles, a
// bone tree and its take.
TEST_F(FbxExport, SkinnedSceneImportsBack) {
    Scene.Clean();
    SkinnedCube();
    KEYFRAMER_KEYNUM = 10;
    ASSERT_TRUE(ExportFBX("skinned_back.fbx", &Scene, true));
    BASIC3D model;
    EXPECT_EQ(FBX_Load("skinned_back.fbx", &model) & 4, 0);
    EXPECT_EQ(model.takeCount, 1);
    int plain = 0, trees = 0;
    for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext()) {
        if (!m->tree) {
            plain += m->object->nFaces;
            continue;
        }
        trees++;
        EXPECT_EQ(m->object->nFaces, 12);
        EXPECT_GE(m->tree->NbNodes(), 3);
        // The take's 11 keys (slots 0 to 10 of the scene) become slots 1 to 11 after the rest slot.
        EXPECT_EQ(FBX_nbAnim, 12);
    }
    // One skeleton root whose influences all name nodes: no "*CORECTED" copy is made.
    EXPECT_EQ(trees, 1);
    EXPECT_EQ(plain, 12);  // the source mesh beside the merged skin mesh
    Scene.Clean();
}

// The header records: Definitions' count, the model's translation in the file's axes.
TEST_F(FbxExport, CountsPlacementAndTextures) {
    CObject3D* a = AddWorld(Cube(3), "A");
    a->Coo.Init(1, 2, 3);
    CObject3D* b = AddAdded(Cube(3), "B");
    b->Faces[0].nT = 500;  // outside the slots: material 0
    InfoTexture& t = Scene.Textures[3];
    t.width = t.height = 4;
    t.pixels = (unsigned char*)std::malloc(64);
    for (int k = 0; k < 64; k++) t.pixels[k] = (unsigned char)(k * 4);
    ASSERT_TRUE(ExportFBX("tex.fbx", &Scene, true));
    const std::string bytes = Slurp("tex.fbx");
    const size_t definitions = bytes.find("\x0b" "Definitions");
    const size_t count = bytes.find("\x05" "Count", definitions);
    ASSERT_NE(count, std::string::npos);
    int32_t n;
    std::memcpy(&n, &bytes[count + 7], 4);
    EXPECT_EQ(n, 3 * 1 + 2 * 2 + 5);
    EXPECT_TRUE(std::filesystem::exists("texture_tex_0.png"));
    FBXBinary back;
    back.Load("tex.fbx");
    EXPECT_FALSE(back.walkStopped);
    const int A = back.GetModel("A");
    ASSERT_GE(A, 0);
    EXPECT_EQ(back.models[A].LclTranslation.x, 1.0f);
    EXPECT_EQ(back.models[A].LclTranslation.y, -2.0f);  // the file is y-up
    EXPECT_EQ(back.models[A].LclTranslation.z, -3.0f);
    ASSERT_EQ(back.textureCount, 1);
    EXPECT_STREQ(back.textures[0]->fileName, "texture_tex_0.png");
    ASSERT_EQ(back.videos.size(), 1u);
    EXPECT_EQ(back.videos[0]->content.size(), std::filesystem::file_size("texture_tex_0.png"));
    for (const FBXGeometry& g : back.geometries)
        for (int k = 0; k < g.object->nFaces; k++) EXPECT_EQ(g.object->Faces[k].nT, 0);
    EXPECT_EQ((int)AssimpTriangles("tex.fbx").faces.size(), 24);
    std::free(t.pixels);  // the scene's reset keeps raw pixels in some retention modes
    t = InfoTexture();
}

TEST_F(FbxExport, KeysCappedAndMissingPictures) {
    SkinnedCube();
    KEYFRAMER_KEYNUM = 5000;
    Scene.WorldObjects[0]->Faces[0].nT = 7;  // a slot without picture: an empty content
    ASSERT_TRUE(ExportFBX("capped.fbx", &Scene, false));
    FBXBinary back;
    back.Load("capped.fbx");
    ASSERT_FALSE(back.curves.empty());
    EXPECT_EQ(back.curves[0]->times.size(), (size_t)NODE_KEYS);
    EXPECT_EQ(back.textureCount, 2);  // slots 0 and 7, neither with a picture file
    ASSERT_EQ(back.videos.size(), 2u);
    for (const auto& v : back.videos) EXPECT_TRUE(v->content.empty());
    const std::string bytes = Slurp("capped.fbx");
    const size_t content = bytes.find("\x07" "Content");
    ASSERT_NE(content, std::string::npos);
    EXPECT_EQ(bytes[content + 8], 'R');
    EXPECT_EQ(bytes.substr(content + 9, 4), std::string(4, '\0'));
    // The framing: "References" closed by a null record, the footer aligned and ending in the magic.
    const size_t references = bytes.find("\x0a" "References");
    ASSERT_NE(references, std::string::npos);
    EXPECT_EQ(bytes.substr(references + 11, 13), std::string(13, '\0'));
    EXPECT_EQ((unsigned char)bytes[bytes.size() - 16], 0xf8);
    EXPECT_EQ((bytes.size() - 16 - 120 - 8) % 16, 0u);
}

TEST_F(FbxExport, UnwritableOutputKeepsNothing) {
    AddWorld(Cube(), "A");
    EXPECT_FALSE(ExportFBX("no/such/folder/out.fbx", &Scene, false));
    ASSERT_EQ(ShownLines().size(), 1u);
    EXPECT_NE(ShownLines()[0].find("Could not write"), std::string::npos);
}

}  // namespace
