/*
 * Turns objects into bytes with store and checks those bytes, then feeds them to read and checks
 * the object that comes out. record_of does the writing, and i32, f32 and u16 pick single fields
 * out of the result by offset. triangle supplies an object whose field values are easy to tell
 * apart. The layout test pins down the offsets that the corruption tests rely on: a 436-byte
 * header, then key names if present, vertices and faces. The remaining tests cover round trips,
 * recomputed normals, cut or altered records and a record read from a file.
 */
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "scene/stream/datacontainer.h"

namespace {

// Returns a copy of the bytes, because the container that holds them ends with this call. The
// length check runs for each object written here, so every test that uses this helper also tests
// storedSize.
std::vector<char> record_of(CObject3D* o) {
    CDataContainer c;
    o->store(&c);
    EXPECT_EQ(o->storedSize(), (int64_t)c.getLength());  // what a sleep reserves for the record
    char* d = c.getData();
    return std::vector<char>(d, d + c.getLength());
}

// Copies the bytes instead of casting the pointer, since a field need not be aligned: key names of
// odd length shift what follows them. The value is taken in the machine's byte order, and the
// caller must keep at + 4 within the record.
int32_t i32(const std::vector<char>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

float f32(const std::vector<char>& b, size_t at) {
    float v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// The result is unsigned, so a stored -1 shows as 0xFFFF and -2 as 0xFFFE.
uint16_t u16(const std::vector<char>& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, &b[at], 2);
    return v;
}

// A triangle with every stored field given a distinct value.
CObject3D* triangle() {
    CObject3D* o = fixtures::make({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}});
    std::strcpy(o->Name, "tri");
    o->Coo.Init(10, 11, 12);
    o->Rot.Init(0, 90, 0);
    o->Env = 1;
    o->Rare->nPlanes = 2;
    // Values follow the index, so a test can work out what to expect: Params[23] is 11.5 and
    // Attribut[31] is 131.
    for (int i = 0; i < 24; i++) o->Rare->Params[i] = 0.5f * i;
    for (int i = 0; i < 32; i++) o->Attribut[i] = 100 + i;
    o->Radius = 3.5f;
    o->Status = 88;  // keeps the stored normals, so they can be compared
    o->Status2 = 2;
    o->Status3 = 1;
    o->Status4 = 4;
    o->Status5 = 5;
    for (int i = 0; i < 3; i++) {
        CVertex& v = o->Vertices[i];
        v.Map.Init(0.25f * i, 0.5f * i);
        v.Norm.Init(0, 0, 1);
        v.coef = 1.5f * i;
        // Vertex 1 gets 10 to 13 and vertex 2 gets 20 to 23, so a mixed-up vertex or slot shows at
        // once.
        for (int k = 0; k < 4; k++) v.Index[k] = (unsigned short)(10 * i + k);
        v.SetDiffuse(0.1f, 0.2f, 0.3f, 0.4f + i);
        v.tag = -1;
        v.tag2 = 7;
    }
    CFace& f = o->Faces[0];
    f.Norm.Init(0, 0, -1);
    f.Center.Init(4, 5, 6);
    f.coef = 2.25f;
    f.mp0.Init(0, 1);
    f.mp1.Init(2, 3);
    f.mp2.Init(4, 5);
    f.tag = 3;
    f.tag2 = -1;
    f.nT = 12;
    f.nT2 = -2;
    // 70000 does not fit in 16 bits, so reading it back proves that nL keeps its full width.
    f.nL = 70000;
    f.nLV = -9;
    f.ref = 1;
    f.Flag = 200;
    return o;
}

}  // namespace

TEST(ObjectRecord, ByteLayoutOfATriangle) {
    CObject3D* o = triangle();
    std::vector<char> b = record_of(o);
    ASSERT_EQ(b.size(), 712u);  // 436 + 3 x 64 + 84
    EXPECT_EQ(i32(b, 0), 1001);
    EXPECT_EQ(i32(b, 4), 3);
    EXPECT_EQ(i32(b, 8), 1);
    EXPECT_EQ(i32(b, 12), 0);
    EXPECT_EQ(i32(b, 16), 0);
    EXPECT_EQ(i32(b, 20), 0);
    EXPECT_EQ(f32(b, 24), 10.0f);
    // Coo takes bytes 24 to 35 and Rot 36 to 47, which puts Rot.y at 40.
    EXPECT_EQ(f32(b, 40), 90.0f);
    EXPECT_EQ(i32(b, 48), 1);
    // Four bytes are compared so that the terminating zero is included. Name occupies 128 bytes,
    // from 52 up to nPlanes at 180.
    EXPECT_EQ(std::memcmp(&b[52], "tri", 4), 0);
    EXPECT_EQ(i32(b, 180), 2);
    EXPECT_EQ(f32(b, 184 + 4 * 23), 11.5f);
    // The 24 floats of Params start at 184 and take 96 bytes, so Attribut begins at 280; its 32
    // integers end at 408, where Radius follows.
    EXPECT_EQ(i32(b, 280), 100);
    EXPECT_EQ(i32(b, 280 + 4 * 31), 131);
    EXPECT_EQ(f32(b, 408), 3.5f);
    EXPECT_EQ(i32(b, 412), 88);
    EXPECT_EQ(i32(b, 428), 5);
    EXPECT_EQ(i32(b, 432), -1);  // no key names
    // Second vertex: Stok, Map, Norm, coef, Index, Diffuse, tag, tag2.
    size_t v = 436 + 64;
    EXPECT_EQ(f32(b, v), 4.0f);
    EXPECT_EQ(f32(b, v + 12), 0.25f);
    EXPECT_EQ(f32(b, v + 28), 1.0f);
    EXPECT_EQ(f32(b, v + 32), 1.5f);
    EXPECT_EQ(u16(b, v + 36), 10);
    EXPECT_EQ(u16(b, v + 42), 13);
    EXPECT_FLOAT_EQ(f32(b, v + 56), 1.4f);
    EXPECT_EQ(u16(b, v + 60), 0xFFFF);
    EXPECT_EQ(u16(b, v + 62), 7);
    // The face comes after three vertices of 64 bytes. Its three indices fill the first 12 bytes,
    // then Norm starts, so Norm.z is at 12 + 8 = 20.
    size_t f = 436 + 192;
    EXPECT_EQ(i32(b, f + 8), 2);
    EXPECT_EQ(f32(b, f + 20), -1.0f);
    EXPECT_EQ(f32(b, f + 24), 4.0f);
    EXPECT_EQ(f32(b, f + 36), 2.25f);
    EXPECT_EQ(f32(b, f + 60), 5.0f);
    EXPECT_EQ(u16(b, f + 64), 3);
    EXPECT_EQ(u16(b, f + 66), 0xFFFF);
    EXPECT_EQ(u16(b, f + 68), 12);
    EXPECT_EQ(u16(b, f + 70), 0xFFFE);
    EXPECT_EQ(i32(b, f + 72), 70000);
    EXPECT_EQ(i32(b, f + 76), -9);
    EXPECT_EQ(u16(b, f + 80), 1);
    EXPECT_EQ(u16(b, f + 82), 200);
    fixtures::destroy(o);
}

TEST(ObjectRecord, RoundTripKeepsEveryStoredField) {
    CObject3D* o = triangle();
    std::vector<char> b = record_of(o);
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D* back = new CObject3D;
    ASSERT_TRUE(back->read(&r));
    // The cursor at the end shows that read consumed the whole record and left nothing over for
    // whatever follows it in a stream.
    EXPECT_EQ(r.cursor, (int)b.size());
    EXPECT_STREQ(back->Name, "tri");
    EXPECT_EQ(back->nVertices, 3);
    EXPECT_EQ(back->nFaces, 1);
    EXPECT_EQ(back->Coo.z, 12.0f);
    EXPECT_EQ(back->Rot.y, 90.0f);
    EXPECT_EQ(back->Env, 1);
    EXPECT_EQ(back->Rare->nPlanes, 2);
    EXPECT_EQ(back->Rare->Params[23], 11.5f);
    EXPECT_EQ(back->Attribut[31], 131);
    EXPECT_EQ(back->Radius, 3.5f);
    EXPECT_EQ(back->Status, 88);
    EXPECT_EQ(back->Status5, 5);
    EXPECT_EQ(back->KeyNames, nullptr);
    EXPECT_EQ(back->Cloth, nullptr);
    const CVertex& v = back->Vertices[2];
    EXPECT_EQ(v.Stok.x, 7.0f);
    EXPECT_EQ(v.Map.y, 1.0f);
    EXPECT_EQ(v.Norm.z, 1.0f);  // Status 88: stored normals kept
    EXPECT_EQ(v.coef, 3.0f);
    EXPECT_EQ(v.Index[3], 23);
    EXPECT_FLOAT_EQ(v.Diffuse.a, 2.4f);
    // On the next write 65535 narrows to 0xFFFF again, so the widened tag does not stop the second
    // record from matching the first.
    EXPECT_EQ(v.tag, 65535);  // stored as 16 bits, read back zero-extended
    EXPECT_EQ(v.tag2, 7);
    // group has no place in the 64 bytes of a vertex, nor visited in the 84 of a face; both are
    // expected to be zero after a read.
    EXPECT_EQ(v.group, 0);
    const CFace& f = back->Faces[0];
    // The record holds corner indices, not addresses, so read has to point the corners into the
    // new object's own vertex array.
    EXPECT_EQ(f.p2, &back->Vertices[2]);
    EXPECT_EQ(f.Center.y, 5.0f);
    EXPECT_EQ(f.mp1.x, 2.0f);
    EXPECT_EQ(f.tag, 3);
    EXPECT_EQ(f.tag2, -1);  // a 16-bit field keeps its sign
    EXPECT_EQ(f.nT2, -2);
    EXPECT_EQ(f.nL, 70000);
    EXPECT_EQ(f.ref, 1);
    EXPECT_EQ(f.Flag, 200);
    EXPECT_EQ(f.visited, 0);
    // Written again, the record is the same bytes.
    EXPECT_EQ(record_of(back), b);
    fixtures::destroy(back);
    fixtures::destroy(o);
}

TEST(ObjectRecord, NormalsAreRecomputedUnlessStatus88) {
    CObject3D* o = triangle();
    o->Status = 0;
    std::vector<char> b = record_of(o);
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D* back = new CObject3D;
    ASSERT_TRUE(back->read(&r));
    // The reference gets the same normal pass instead of a hand-worked direction: the corners step
    // by (3, 3, 3) along one line, so the triangle has no area and no direction of its own.
    CObject3D* ref = triangle();
    ref->Status = 0;
    ref->CalculateNormals(-1);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(back->Vertices[i].Norm.x, ref->Vertices[i].Norm.x);
        EXPECT_FLOAT_EQ(back->Vertices[i].Norm.z, ref->Vertices[i].Norm.z);
    }
    // Rules out that both sides simply kept the (0, 0, 1) that triangle put there, which the
    // comparison above would not notice.
    EXPECT_NE(back->Vertices[0].Norm.z, 1.0f);
    fixtures::destroy(ref);
    fixtures::destroy(back);
    fixtures::destroy(o);
}

TEST(ObjectRecord, KeysKeyNamesAndClothRoundTrip) {
    CObject3D* o = fixtures::tetrahedron();
    o->Status = 88;
    o->nKeys = 2;
    for (int k = 0; k < 2; k++) {
        // A key holds six floats per vertex, here 4 x 6 = 24. The value is 100 times the key plus
        // the slot, so the last slot of key 1 is 123.
        o->Keys[k] = new float[4 * 6];
        for (int i = 0; i < 24; i++) o->Keys[k][i] = 100.0f * k + i;
    }
    const char names[] = "walk\0run";
    o->KeyNames = (char*)std::malloc(sizeof names);
    std::memcpy(o->KeyNames, names, sizeof names);
    // The names take nine bytes in memory: the zero between them counts towards the length, the
    // final one does not.
    EXPECT_EQ(anim_stringlen(o), 8);
    o->Cloth = new CVector[4];
    std::vector<char> b = record_of(o);
    // The terms are header, key names, vertices, faces and keys, 1228 bytes in total. Cloth adds
    // nothing to the sum, although the object has one.
    EXPECT_EQ(b.size(), 436u + 8 + 4 * 64 + 4 * 84 + 2 * 4 * 24);
    EXPECT_EQ(i32(b, 432), 8);
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D* back = new CObject3D;
    ASSERT_TRUE(back->read(&r));
    ASSERT_EQ(back->nKeys, 2);
    EXPECT_EQ(back->Keys[1][23], 123.0f);
    EXPECT_EQ(back->Keys[0][4], 4.0f);
    ASSERT_NE(back->KeyNames, nullptr);
    EXPECT_STREQ(back->KeyNames, "walk");
    // The second name starts after the four letters of "walk" and its zero. The last zero was not
    // among the eight stored bytes, so read has to supply it for this to be a string.
    EXPECT_STREQ(back->KeyNames + 5, "run");
    ASSERT_NE(back->Cloth, nullptr);
    // The cloth points have no bytes in the record, so the array is expected to come back zeroed,
    // not with the writer's contents.
    EXPECT_EQ(back->Cloth[3].x, 0.0f);
    EXPECT_EQ(back->Cloth2, nullptr);
    EXPECT_EQ(record_of(back), b);
    fixtures::destroy(back);
    fixtures::destroy(o);
}

TEST(ObjectRecord, ShortRecordsWithoutFull) {
    CObject3D* o = fixtures::tetrahedron();
    o->Full = 0;
    std::vector<char> b = record_of(o);
    // Without Full a vertex shrinks from 64 to 20 bytes and a face from 84 to 12, just enough for
    // its three indices: 436 + 80 + 48 = 564.
    EXPECT_EQ(b.size(), 436u + 4 * 20 + 4 * 12);
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D* back = new CObject3D;
    // Full is set before read so that the reading object expects the same short layout as the one
    // that wrote it.
    back->Full = 0;
    ASSERT_TRUE(back->read(&r));
    EXPECT_EQ(back->Faces[3].v2, 3);
    EXPECT_EQ(back->Vertices[3].Stok.z, 1.0f);
    fixtures::destroy(back);
    fixtures::destroy(o);
}

TEST(ObjectRecord, WrongTagConsumesFourBytesOnly) {
    std::vector<char> b(8, 0);
    // One below the expected 1001. The object must keep its name and stay without vertices, so the
    // tag has to be checked before anything is assigned.
    int32_t t = 1000;
    std::memcpy(b.data(), &t, 4);
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D o;
    std::strcpy(o.Name, "kept");
    EXPECT_FALSE(o.read(&r));
    EXPECT_EQ(r.cursor, 4);
    EXPECT_STREQ(o.Name, "kept");
    EXPECT_EQ(o.Vertices, nullptr);
}

TEST(ObjectRecord, EveryTruncationFailsCleanly) {
    CObject3D* o = fixtures::cube();
    o->nKeys = 1;
    o->Keys[0] = new float[8 * 6]();
    o->KeyNames = (char*)std::calloc(5, 1);
    std::strcpy(o->KeyNames, "open");
    std::vector<char> b = record_of(o);
    // Tries each length from 0 up to one byte short of the whole. The buffer behind the reader
    // stays complete, so the length passed to get is the only sign of the cut.
    for (size_t n = 0; n < b.size(); n++) {
        CDataReader r;
        r.get(b.data(), (int)n);
        CObject3D back;
        std::strcpy(back.Name, "untouched");
        ASSERT_FALSE(back.read(&r)) << "cut at " << n;
        ASSERT_EQ(back.Vertices, nullptr);
        ASSERT_EQ(back.Faces, nullptr);
        ASSERT_EQ(back.nVertices, 0);
        ASSERT_EQ(back.nKeys, 0);
        ASSERT_EQ(back.KeyNames, nullptr);
        // The name sits in the header, yet it must survive even when the cut falls in the last
        // key. read may therefore change the object only once the whole record has proved good.
        ASSERT_STREQ(back.Name, "untouched");
    }
    fixtures::destroy(o);
}

TEST(ObjectRecord, CorruptCountsAndIndicesAreRefused) {
    CObject3D* o = fixtures::tetrahedron();
    std::vector<char> good = record_of(o);
    // Each case overwrites four bytes of a good record. A fifth vertex would need 64 bytes more
    // than there are, and one key 4 x 6 x 4 = 96 more. 0x40000000 faces of 84 bytes come to 21 x
    // 2^32, which is zero in 32 bits, so a size computed that narrowly would pass. Faces start at
    // 436 + 256 = 692, and with four vertices the index 4 is the first one out of range.
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"negative vertex count", 4, -1},
        {"huge vertex count", 4, 0x7FFFFFFF},
        {"vertex count one too many", 4, 5},
        {"faces without vertices", 4, 0},
        {"negative face count", 8, -3},
        {"huge face count", 8, 0x40000000},
        {"negative key count", 12, -1},
        {"key count past 1024", 12, 2000},
        {"key count without data", 12, 1},
        {"plane count past 6", 180, 7},
        {"key-name length below -1", 432, -2},
        {"key-name length past the end", 432, 0x7FFFFFF0},
        {"face index past the vertices", 436 + 4 * 64 + 84 + 4, 4},
        {"negative face index", 436 + 3 * 84 + 4 * 64, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the changes apart, so a refusal comes from that one
        // field.
        std::vector<char> b = good;
        std::memcpy(&b[c.at], &c.value, 4);
        CDataReader r;
        r.get(b.data(), (int)b.size());
        CObject3D back;
        EXPECT_FALSE(back.read(&r));
        EXPECT_EQ(back.Vertices, nullptr);
        EXPECT_EQ(back.nFaces, 0);
    }
    fixtures::destroy(o);
}

TEST(ObjectRecord, EmptyObjectRoundTrips) {
    CObject3D o;
    std::strcpy(o.Name, "empty");
    std::vector<char> b = record_of(&o);
    // With no vertices, faces, keys or names the record is the bare header, and reading it leaves
    // Vertices null.
    EXPECT_EQ(b.size(), 436u);
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D back;
    ASSERT_TRUE(back.read(&r));
    EXPECT_STREQ(back.Name, "empty");
    EXPECT_EQ(back.nVertices, 0);
    EXPECT_EQ(back.Vertices, nullptr);
}

TEST(ObjectRecord, AnUnterminatedNameIsCutToAString) {
    CObject3D* o = fixtures::tetrahedron();
    std::memset(o->Name, 'x', 128);
    std::vector<char> b = record_of(o);
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D* back = new CObject3D;
    ASSERT_TRUE(back->read(&r));
    // Name has 128 bytes and all were filled, so the last one has to give way to the terminating
    // zero.
    EXPECT_EQ(std::strlen(back->Name), 127u);
    fixtures::destroy(back);
    fixtures::destroy(o);
}

TEST(ObjectRecord, ReadsARecordFromAnIndependentWriter) {
    // Written byte by byte by tests/data/make_records.py.
    FILE* f = std::fopen((std::string(KESTOMAR_TEST_DATA) + "/tetra.rec").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<char> b(4096);
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    // The sum is 436 for the header, 7 for the names "up" and "down" with the zero between them, 4
    // x 64 for vertices, 4 x 84 for faces and 2 x 4 x 24 for keys.
    ASSERT_EQ(b.size(), 1227u);
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D* o = new CObject3D;
    ASSERT_TRUE(o->read(&r));
    EXPECT_EQ(r.cursor, 1227);
    EXPECT_STREQ(o->Name, "tetra");
    EXPECT_EQ(o->Coo.z, 3.0f);
    EXPECT_EQ(o->Rot.y, 45.0f);
    EXPECT_EQ(o->Status2, 2);
    ASSERT_EQ(o->nKeys, 2);
    EXPECT_EQ(anim_stringlen(o), 7);
    EXPECT_STREQ(o->KeyNames + 3, "down");
    EXPECT_EQ(o->Keys[1][6 * 1], 0.5f);  // vertex 1 x moved by -0.5
    ASSERT_NE(o->Cloth, nullptr);
    EXPECT_EQ(o->Faces[3].v1, 2);
    EXPECT_EQ(o->Vertices[2].Diffuse.g, 1.0f);
    // Normals were recomputed from the positions (the file holds zeros).
    float n = o->Faces[0].Norm.x * o->Faces[0].Norm.x + o->Faces[0].Norm.y * o->Faces[0].Norm.y +
              o->Faces[0].Norm.z * o->Faces[0].Norm.z;
    EXPECT_NEAR(n, 1.0f, 1e-5f);
    fixtures::destroy(o);
}

TEST(ObjectRecord, KeyNamesFewerThanTheKeysAreRefused) {
    CObject3D* o = fixtures::tetrahedron();
    o->nKeys = 2;
    for (int k = 0; k < 2; k++) o->Keys[k] = new float[4 * 6]();
    const char names[] = "walk\0run";
    o->KeyNames = (char*)std::malloc(sizeof names);
    std::memcpy(o->KeyNames, names, sizeof names);
    std::vector<char> b = record_of(o);
    // Names start right after the header, so offset 4 is the zero that ends "walk". The length
    // field still says 8, which means read must count the names and not just trust the length.
    b[436 + 4] = 'x';  // "walkxrun": one name for two keys
    CDataReader r;
    r.get(b.data(), (int)b.size());
    CObject3D back;
    EXPECT_FALSE(back.read(&r));
    EXPECT_EQ(back.KeyNames, nullptr);
    fixtures::destroy(o);
}

// A mesh read back from its record has the normals CalculateNormals(-1) gives it, bit for bit,
// whatever normals the record held, and each face's corner pointers into its own vertices.
TEST(ObjectRecord, ReadMeshHasTheObjectPassNormals) {
    for (const char* name : {"elephant", "bunny00"}) {
        SCOPED_TRACE(name);
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        // The expected normals are saved first. The object's own are then overwritten with values
        // of the wrong length, so a match after reading can only come from recomputing them.
        o->CalculateNormals(-1);
        std::vector<CVector> faceNormals, vertexNormals;
        for (int f = 0; f < o->nFaces; f++) faceNormals.push_back(o->Faces[f].Norm);
        for (int i = 0; i < o->nVertices; i++) vertexNormals.push_back(o->Vertices[i].Norm);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].Norm.Init(7, -7, 7);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Norm.Init(-7, 7, 7);
        std::vector<char> b = record_of(o);
        CDataReader r;
        r.get(b.data(), (int)b.size());
        CObject3D* back = new CObject3D;
        ASSERT_TRUE(back->read(&r));
        ASSERT_EQ(back->nFaces, o->nFaces);
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = back->Faces[f];
            // Comparing bytes is stricter than comparing floats: it also tells 0 from -0, so the
            // reader has to do the same arithmetic in the same order.
            ASSERT_EQ(std::memcmp(&F.Norm, &faceNormals[(size_t)f], sizeof(CVector)), 0) << "face " << f;
            ASSERT_TRUE(F.p0 == &back->Vertices[F.v0] && F.p1 == &back->Vertices[F.v1] && F.p2 == &back->Vertices[F.v2]) << f;
        }
        for (int i = 0; i < o->nVertices; i++)
            ASSERT_EQ(std::memcmp(&back->Vertices[i].Norm, &vertexNormals[(size_t)i], sizeof(CVector)), 0) << "vertex " << i;
        fixtures::destroy(back);
        cgalmesh::Release(o);
    }
}
