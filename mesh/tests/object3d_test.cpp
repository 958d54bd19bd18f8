#include "mesh/object3d.h"

#include "mesh/arrayprint.h"
#include "mesh/facerecord.h"
#include "mesh/largearrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "mesh/tests/mesh_fixtures.h"

TEST(Object3D, ConstructionDefaults) {
    CObject3D o;
    EXPECT_EQ(o.nVertices, 0);
    EXPECT_EQ(o.Vertices, nullptr);
    EXPECT_EQ(o.Radius, -1.0f);
    EXPECT_EQ(o.Status2, 2);
    EXPECT_EQ(o.Modified, 1);
    EXPECT_EQ(o.Full, 1);
    EXPECT_EQ(o.TempId, -1);
    EXPECT_EQ(o.RefObject, -1);
    EXPECT_EQ(o.SmoothingGroup, -1);
    EXPECT_EQ(o.Rare->OccRadius, -1.0f);
    EXPECT_EQ(o.Rare->AddedVBValue, -666.0f);
    EXPECT_EQ(o.EffectIds[8], -1);
    for (int i = 0; i < 32; i++) EXPECT_EQ(o.Attribut[i], -1);
    EXPECT_EQ(o.MatrixObj.m[3][3], 1.0f);
    EXPECT_EQ(o.MatrixObj.m[0][1], 0.0f);
    EXPECT_EQ(o.Physic->Type, 0);
    EXPECT_EQ(o.Physic->Pob, nullptr);
    EXPECT_EQ(o.Physic->Restitution, 0.3f);
}

TEST(Object3D, InitSizes) {
    struct Case {
        int nv, nf, result;
        bool faces;
    } cases[] = {{5, 0, 1, false}, {0, 3, 0, false}, {4, -1, 0, false}, {3, 2, 1, true}};
    for (const Case& c : cases) {
        CObject3D o;
        o.Status = 5;
        EXPECT_EQ(o.Init(c.nv, c.nf) != 0, c.result != 0);
        EXPECT_EQ(o.Faces != nullptr, c.faces);
        if (c.result) {
            EXPECT_EQ(o.nVertices, c.nv);
            EXPECT_EQ(o.nFaces, c.nf);
            EXPECT_EQ(o.Status, 0);
            EXPECT_EQ(o.Vertices[c.nv - 1].group, 0);
            if (c.faces) {
                EXPECT_EQ(o.Faces[c.nf - 1].ref, 0);
            }
        } else {
            EXPECT_EQ(o.Vertices, nullptr);
            EXPECT_EQ(o.nVertices, 0);
        }
        o.Free();
    }
    CObject3D o;
    o.Status = 5;
    ASSERT_TRUE(o.Init2(3, 2, 0));
    EXPECT_EQ(o.Status, 5);
    EXPECT_EQ(o.Faces[1].nT, 0);
    o.Free();
    // Free leaves the object reusable.
    EXPECT_TRUE(o.Init(3, 1));
    o.Free();
}

// A maker sets only the fields it uses, and the object record stores more (a vertex's colour,
// weights and coef, a face's lightmap numbers): Init's and Init2's arrays hold zero bytes
// whatever the memory they reuse held, so that a file written from them never carries it.
TEST(Object3D, InitArraysHoldZeroBytesWhateverTheHeapHeld) {
    auto zero = [](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++)
            if (b[i] != 0) return false;
        return true;
    };
    for (const int n : {1, 7, 1000}) {
        for (const bool second : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (second ? " Init2" : " Init"));
            // Blocks of the arrays' sizes, filled and freed for the arrays to take.
            for (const size_t size : {sizeof(CVertex) * (size_t)n, sizeof(CFace) * (size_t)n}) {
                void* dirty = std::malloc(size);
                std::memset(dirty, 0xA5, size);
                std::free(dirty);
            }
            CObject3D o;
            ASSERT_TRUE(second ? o.Init2(n, n, 0) : o.Init(n, n));
            EXPECT_TRUE(zero(o.Vertices, sizeof(CVertex) * (size_t)n));
            EXPECT_TRUE(zero(o.Faces, sizeof(CFace) * (size_t)n));
            o.Free();
        }
    }
}

TEST(Object3D, Naming) {
    char dst[128];
    std::string n127(127, 'a'), n128(128, 'b');
    EXPECT_EQ(naming(dst, n127.c_str()), 127);
    EXPECT_EQ(std::string(dst), n127);
    EXPECT_EQ(naming(dst, n128.c_str()), 128);
    EXPECT_STREQ(dst, "OBJ");
    EXPECT_EQ(naming(dst, "cube"), 4);
    EXPECT_STREQ(dst, "cube");
}

TEST(Object3D, AnimStringlen) {
    CObject3D o;
    EXPECT_EQ(anim_stringlen(&o), 0);
    const char names[] = "walk\0run";
    o.KeyNames = (char*)std::malloc(sizeof names);
    std::memcpy(o.KeyNames, names, sizeof names);
    o.nKeys = 2;
    EXPECT_EQ(anim_stringlen(&o), 8);
    o.nKeys = 0;
    EXPECT_EQ(anim_stringlen(&o), 4);
    std::free(o.KeyNames);
    o.KeyNames = nullptr;
}

TEST(Object3D, Nanish) {
    EXPECT_TRUE(__nanish(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(__nanish(-std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(__nanish(std::numeric_limits<float>::signaling_NaN()));
    EXPECT_FALSE(__nanish(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(__nanish(-std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(__nanish(0.0f));
}

TEST(Object3D, Duplicate2CopiesGeometryAndCarriedSettings) {
    CObject3D* o = fixtures::cube();
    std::memset(o->Name, 'n', 128);  // 128 characters without a NUL
    for (int i = 0; i < 32; i++) o->Attribut[i] = i;
    o->Status = 3;
    o->Status5 = 9;
    o->Coo.Init(1, 2, 3);
    o->Group = 7;
    o->RefObject = 4;
    o->Ref = 11;
    o->Radius = 2.0f;
    o->nKeys = 1;
    o->Keys[0] = new float[8 * 6];
    for (int i = 0; i < 48; i++) o->Keys[0][i] = (float)i;
    o->KeyNames = (char*)std::calloc(5, 1);
    std::strcpy(o->KeyNames, "pose");
    o->Child = fixtures::tetrahedron();
    o->Faces[3].tag = 42;
    CObject3D* d = o->Duplicate2();
    EXPECT_STREQ(d->Name, "OBJ");
    ASSERT_EQ(d->nVertices, 8);
    ASSERT_EQ(d->nFaces, 12);
    EXPECT_NE(d->Vertices, o->Vertices);
    EXPECT_EQ(d->Faces[3].tag, 42);
    EXPECT_EQ(d->Faces[5].p1, &d->Vertices[d->Faces[5].v1]);
    EXPECT_EQ(d->Keys[0][47], 47.0f);
    EXPECT_NE(d->Keys[0], o->Keys[0]);
    EXPECT_STREQ(d->KeyNames, "pose");
    EXPECT_EQ(d->Attribut[15], 15);
    EXPECT_EQ(d->Attribut[16], -1);
    EXPECT_EQ(d->Status, 3);
    EXPECT_EQ(d->Status5, 0);
    EXPECT_EQ(d->Coo.z, 3.0f);
    EXPECT_EQ(d->Group, 7);
    EXPECT_EQ(d->RefObject, 4);
    EXPECT_EQ(d->Ref, 11);
    EXPECT_EQ(d->Radius, -1.0f);
    EXPECT_EQ(d->Child, nullptr);
    fixtures::destroy(d);
    fixtures::destroy(o);
}

namespace {
int stopCalls = 0, stopAt = 0;
bool countingStop() { return ++stopCalls == stopAt; }

// A strip of nf faces over nv vertices (past nv - 2 faces it starts again), every vertex and face
// record distinct: 100,000 vertices are about 10.8 MB, 60,000 faces 5 MB.
CObject3D* stripObject(int nv, int nf) {
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    for (int i = 0; i < nv; i++) {
        std::memset(static_cast<void*>(&o->Vertices[i]), 0, sizeof(CVertex));
        o->Vertices[i].Stok.Init((float)i, (float)(i % 7), 0.5f);
        o->Vertices[i].Norm.Init(0.25f, (float)(i % 5), -1.0f);
        o->Vertices[i].tag = i;
        o->Vertices[i].group = (short)(i % 3);
    }
    for (int f = 0; f < nf; f++) {
        std::memset(static_cast<void*>(&o->Faces[f]), 0, sizeof(CFace));
        const int v = f % (nv - 2);
        o->Faces[f].Init(v, v + 1, v + 2);
        o->Faces[f].tag = f;
        o->Faces[f].mp1.Init((float)f, 0.5f);
        o->Faces[f].Norm.Init(0, 1, (float)(f % 3));
    }
    o->SetFaces();
    return o;
}
}  // namespace

// Copied in pieces that ask their stop, a large object's copy has the same records as the plain
// one; a stop answering true gives null (nothing left allocated: the leak check).
TEST(Object3D, Duplicate2InPiecesStopsWhenAsked) {
    const int nv = 100000, nf = 60000;
    CObject3D* o = stripObject(nv, nf);
    CObject3D* plain = o->Duplicate2();
    stopCalls = 0;
    stopAt = -1;
    CObject3D* pieces = o->Duplicate2(countingStop);
    ASSERT_NE(pieces, nullptr);
    EXPECT_GT(stopCalls, 3);
    ASSERT_EQ(pieces->nVertices, nv);
    ASSERT_EQ(pieces->nFaces, nf);
    EXPECT_EQ(std::memcmp(plain->Vertices, pieces->Vertices, sizeof(CVertex) * nv), 0);
    for (int f = 0; f < nf; f++) {
        const CFace &a = plain->Faces[f], &b = pieces->Faces[f];
        ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.v2 == b.v2 && a.tag == b.tag) << f;
        ASSERT_EQ(b.p2, &pieces->Vertices[b.v2]) << f;
    }
    for (int at : {1, 2, stopCalls}) {
        stopCalls = 0;
        stopAt = at;
        EXPECT_EQ(o->Duplicate2(countingStop), nullptr) << at;
    }
    stopAt = -1;
    // The digests taken while copying are those of the source arrays, with or without the stop;
    // a copy to be stored at once leaves its faces' corner pointers unset.
    for (bool (*stop)() : {countingStop, static_cast<bool (*)()>(nullptr)}) {
        uint64_t vd = 0, fd = 0;
        CObject3D* printed = o->Duplicate2(stop, &vd, &fd, false);
        ASSERT_NE(printed, nullptr);
        EXPECT_EQ(vd, ArrayDigest(o->Vertices, sizeof(CVertex) * nv));
        EXPECT_EQ(fd, ArrayDigest(o->Faces, sizeof(CFace) * nf));
        EXPECT_EQ(std::memcmp(plain->Vertices, printed->Vertices, sizeof(CVertex) * nv), 0);
        EXPECT_EQ(printed->Faces[nf - 1].v2, plain->Faces[nf - 1].v2);
        printed->SetFaces();
        EXPECT_EQ(printed->Faces[nf - 1].p2, &printed->Vertices[printed->Faces[nf - 1].v2]);
        fixtures::destroy(printed);
    }
    fixtures::destroy(pieces);
    fixtures::destroy(plain);
    fixtures::destroy(o);
}

// The turned-over copy asking its stop as it goes has the records of the plain one (every face
// turned over, every normal reversed); a stop answering true gives null, nothing left allocated.
TEST(Object3D, Inverse2AskingItsStopTurnsTheSameRecords) {
    const int nv = 100000, nf = 160000;
    CObject3D* o = stripObject(nv, nf);
    CObject3D* plain = o->Inverse2();
    stopCalls = 0;
    stopAt = -1;
    CObject3D* asked = o->Inverse2(countingStop);
    ASSERT_NE(asked, nullptr);
    EXPECT_GE(stopCalls, 4);
    ASSERT_EQ(asked->nVertices, nv);
    ASSERT_EQ(asked->nFaces, nf);
    EXPECT_EQ(std::memcmp(plain->Vertices, asked->Vertices, sizeof(CVertex) * nv), 0);
    EXPECT_EQ(asked->Vertices[9].Norm.y, -4.0f);
    for (int f = 0; f < nf; f++) {
        const CFace &a = plain->Faces[f], &b = asked->Faces[f];
        ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.v2 == b.v2 && a.tag == b.tag && a.mp2.x == b.mp2.x && a.Norm.z == b.Norm.z) << f;
        ASSERT_EQ(b.p1, &asked->Vertices[b.v1]) << f;
    }
    EXPECT_EQ(asked->Faces[7].v1, 9);
    EXPECT_EQ(asked->Faces[7].mp2.x, 7.0f);
    for (int at : {1, 2, stopCalls}) {
        stopCalls = 0;
        stopAt = at;
        EXPECT_EQ(o->Inverse2(countingStop), nullptr) << at;
    }
    fixtures::destroy(asked);
    fixtures::destroy(plain);
    fixtures::destroy(o);
}

TEST(Object3D, ByValueCopiesShareArraysButNotPhysicsTrees) {
    CObject3D* o = fixtures::tetrahedron();
    o->Physic->Pob = new CPOB;
    o->Physic->Tree = new CSphereTree;
    o->Physic->Partition = new SPHERE_PARTITION;
    {
        CObject3D copy(*o);
        EXPECT_EQ(copy.Vertices, o->Vertices);
        EXPECT_EQ(copy.Physic->Pob, nullptr);
        CObject3D other;
        other = *o;
        EXPECT_EQ(other.Faces, o->Faces);
        EXPECT_EQ(other.Physic->Tree, nullptr);
    }  // the copies go without touching o's trees
    EXPECT_NE(o->Physic->Pob, nullptr);
    CObject3D dup = o->Duplicate();
    EXPECT_EQ(dup.nFaces, 4);
    EXPECT_NE(dup.Vertices, o->Vertices);
    dup.Free();
    fixtures::destroy(o);  // the destructor releases the trees and the partition
}

// The tables few objects use take their room on first use: a fresh object, its copies and the
// reads of a const object make none; a copy holds its own table of the same values (a key table
// of the same pointers), so a copy's new key leaves its source's alone; assigning an object
// without a table drops the target's; threads that reach an unmade table together make one.
TEST(Object3D, TablesAreMadeOnFirstUseAndCopiedWhole) {
    CObject3D* o = new CObject3D;
    const CObject3D& view = *o;
    EXPECT_EQ(view.Keys[5], nullptr);
    EXPECT_EQ(view.RayTracerTable[0], 0);
    EXPECT_EQ(view.DetailTextureList[255], 0);
    EXPECT_EQ(view.Physic->Restitution, 0.3f);
    // Tables and the record of seldom used values read their start values unmade.
    EXPECT_EQ(view.LightSlots[31], -1);
    EXPECT_EQ(view.LightSlots.data()[16], -1);
    EXPECT_EQ(view.Attribut[0], -1);
    EXPECT_EQ(view.EffectIds[8], -1);
    EXPECT_EQ(view.Effects[8], nullptr);
    EXPECT_EQ(view.ObjectLights[1].Range, 12.0f);
    EXPECT_EQ(view.Rare->MatrixObj2.m[3][3], 1.0f);
    EXPECT_EQ(view.Rare->HitFace, -1);
    EXPECT_EQ(view.Rare->AddedVBValue, -666.0f);
    EXPECT_FALSE(o->Keys.Made() || o->RayTracerTable.Made() || o->DetailTextureList.Made() || o->Physic.Made() ||
                 o->LightSlots.Made() || o->Attribut.Made() || o->Rare.Made());
    {
        CObject3D copy(*o);
        EXPECT_FALSE(copy.Keys.Made() || copy.Physic.Made() || copy.Rare.Made());
        // Copying part of a table between two unmade tables makes neither.
        copy.Attribut.CopyFirst(o->Attribut, 16);
        EXPECT_FALSE(copy.Attribut.Made() || o->Attribut.Made());
    }
    o->Attribut[3] = 7;
    o->LightSlots[16] = 2;
    o->Rare->BoxMinMax[5] = 4.0f;
    o->Rare->nPlanes = 2;
    {
        CObject3D copy(*o);
        EXPECT_EQ(copy.Attribut[3], 7);
        EXPECT_EQ(copy.Attribut[4], -1);
        EXPECT_EQ(copy.LightSlots[16], 2);
        EXPECT_EQ(copy.Rare->BoxMinMax[5], 4.0f);
        EXPECT_EQ(copy.Rare->nPlanes, 2);
        copy.Rare->nPlanes = 3;
        copy.Attribut[3] = 8;
        EXPECT_EQ(o->Rare->nPlanes, 2);
        EXPECT_EQ(o->Attribut[3], 7);
        CObject3D fresh;
        fresh.Attribut.CopyFirst(o->Attribut, 16);
        EXPECT_EQ(fresh.Attribut[3], 7);
        EXPECT_EQ(fresh.Attribut[16], -1);
    }
    float* key = new float[6]();
    o->Keys[3] = key;
    o->nKeys = 4;
    o->DetailTextureList[7] = 12;
    o->Physic->Mass = 2.0f;
    {
        CObject3D copy(*o);
        EXPECT_EQ(copy.Keys[3], key);
        EXPECT_EQ(copy.DetailTextureList[7], 12);
        EXPECT_EQ(copy.Physic->Mass, 2.0f);
        copy.Keys[3] = nullptr;
        copy.Physic->Mass = 5.0f;
        EXPECT_EQ(o->Keys[3], key);
        EXPECT_EQ(o->Physic->Mass, 2.0f);
        CObject3D plain;
        copy = plain;
        EXPECT_FALSE(copy.Keys.Made() || copy.DetailTextureList.Made());
        EXPECT_EQ(copy.Physic->Mass, 0.0f);  // the defaults of a body never made
    }
    CObject3D other;
    other.Keys.Swap(o->Keys);
    EXPECT_EQ(other.Keys[3], key);
    EXPECT_FALSE(o->Keys.Made());
    o->Keys.Swap(other.Keys);
    o->Free();  // releases the key block
    delete o;

    CObject3D shared;
    std::vector<float**> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) threads.emplace_back([&, t] { seen[(size_t)t] = &shared.Keys[t]; });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 8; t++) EXPECT_EQ(seen[(size_t)t], &shared.Keys[t]);
}

// Vertex buffers are the render layer's: the tests stand in for it with tokens and a release
// that records them.
namespace {
std::vector<CVertexBuffer*> released_buffers;
CVertexBuffer* bufferToken(int i) {
    static char tokens[4];
    OBJECT3D_FREE_VB = [](CVertexBuffer* vb) { released_buffers.push_back(vb); };
    return reinterpret_cast<CVertexBuffer*>(&tokens[i]);
}
}  // namespace

TEST(Object3D, FreeReleasesOwnedPartsAndVertexBuffers) {
    released_buffers.clear();
    CObject3D* o = fixtures::cube();
    o->Child = fixtures::tetrahedron();
    o->Child2 = fixtures::tetrahedron();
    o->Child3 = fixtures::tetrahedron();
    o->SubObject = fixtures::tetrahedron();
    o->Subdivided = fixtures::tetrahedron();
    o->Cloth = new CVector[8];
    o->EdgesD = new EdgeListD;
    o->EdgesD->Init(36);
    o->Buffer = bufferToken(0);
    o->Buffer2 = bufferToken(1);
    o->BoneEdges = bufferToken(3);
    o->Free();
    EXPECT_EQ(released_buffers, (std::vector<CVertexBuffer*>{bufferToken(0), bufferToken(1), bufferToken(3)}));
    EXPECT_EQ(o->Vertices, nullptr);
    EXPECT_EQ(o->nFaces, 0);
    EXPECT_EQ(o->Child, nullptr);
    EXPECT_EQ(o->SubObject, nullptr);
    EXPECT_EQ(o->Subdivided, nullptr);
    EXPECT_EQ(o->BoneEdges, nullptr);
    EXPECT_EQ(o->Cloth, nullptr);
    EXPECT_EQ(o->EdgesD, nullptr);
    EXPECT_EQ(o->Buffer, nullptr);
    delete o;
}

TEST(Object3D, FreeOfAPackedObjectReleasesOnlyItsBlock) {
    CObject3D o;
    CVertex* v = new CVertex[2];
    o.Vertices = v;  // as a packing left it: arrays already gone, pointer kept
    o.nVertices = 0;
    o.Block = std::malloc(16);
    released_buffers.clear();
    o.Buffer = bufferToken(2);
    o.Free();
    EXPECT_EQ(released_buffers.size(), 1u);
    EXPECT_EQ(o.Block, nullptr);
    EXPECT_EQ(o.Vertices, v);
    EXPECT_EQ(o.Buffer, nullptr);
    delete[] v;
}

TEST(Object3D, SmallInitialisers) {
    CRGBA c;
    c.Init(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(c.a, 1.0f);
    c.Init(1, 2, 3, 4);
    EXPECT_EQ(c[3], 4.0f);
    CVertex v;
    v.SetDiffuse(1, 2, 3, 4);
    EXPECT_EQ(v.Weights[2], 3.0f);
    CFace f;
    f.Init(4, 5, 6);
    EXPECT_EQ(f.v2, 6);
    CShortVertex s;
    s.InitStok(1, 2, 3);
    s.InitNorm(0, 1, 0);
    EXPECT_EQ(s.Norm.y, 1.0f);
    SetLightMapSize(32);
    EXPECT_EQ(SIZE_LIGHTMAPS, 32);
    SetLightMapSize(16);
}

// A face record written whole holds what a cleared record with the same fields set holds, byte
// for byte (padding included).
TEST(Object3D, FaceRecordWrittenWholeEqualsAClearedOneWithItsFields) {
    CVertex v[8];
    const CVector normals[] = {{0.0f, 0.0f, 1.0f}, {-0.0f, 0.6f, -0.8f}, {0.0f, 0.0f, 0.0f}};
    for (const CVector& n : normals)
        for (short texture : {0, 3, -1}) {
            CFace whole, fields;
            std::memset(static_cast<void*>(&whole), 0xAB, sizeof whole);
            WriteFaceRecord(whole, 5, 1, 7, v, n, texture);
            std::memset(static_cast<void*>(&fields), 0, sizeof fields);
            fields.Init(5, 1, 7);
            fields.p0 = &v[5];
            fields.p1 = &v[1];
            fields.p2 = &v[7];
            fields.Norm = n;
            fields.nT = texture;
            EXPECT_EQ(std::memcmp(&whole, &fields, sizeof whole), 0) << texture;
        }
}

// Freed arrays of 32 MB and more are kept and given once to an array of their size; smaller ones
// are not kept. Other tests of the program may have left arrays kept: the test takes its own by
// an odd size that none of theirs has, and releases what it takes of theirs.
TEST(Object3D, LargeArraysAreKeptForArraysOfTheirSize) {
    char* small = new char[4096];
    EXPECT_FALSE(KeepLargeArray(small, 4096));
    delete[] small;
    EXPECT_EQ(TakeLargeArray(4096), nullptr);
    const size_t large = (size_t(96) << 20) + 48;
    char* a = new char[large];
    ASSERT_TRUE(KeepLargeArray(a, large));
    auto other = [&](size_t bytes) {
        void* p = TakeLargeArray(bytes);
        EXPECT_NE(p, static_cast<void*>(a)) << bytes;
        delete[] static_cast<char*>(p);
    };
    other(large + 16);  // too small for it
    EXPECT_EQ(TakeLargeArray(large), static_cast<void*>(a));
    other(large);  // given once
    delete[] a;
}

// The free memory in blocks of a large page or more, from the system's table of free blocks by
// size: the zones summed, the smaller blocks left out; no zone line gives -1.
TEST(Object3D, FreeLargeBlocksFromTheTableOfFreeBlocks) {
    const long long page = 4096, large = 2 << 20;
    const struct {
        const char* table;
        long long bytes;
    } cases[] = {
        {"Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
         "Node 0, zone    DMA32    297    245    235    301    158    121     92     68     43     56    685 \n"
         "Node 0, zone   Normal    219   3042   6270   5268  18300  15501   8280   3137   1108      1    811 \n",
         (1 + 56 + 1) * large + (3 + 685 + 811) * 2 * large},
        {"Node 0, zone   Normal  38536  36730  10448   2076    968   1807   1044    549    306      0      0\n", 0},
        // A second node, and a line cut short (its counts stop at the blocks of 256 pages).
        {"Node 0, zone Normal 1 1 1 1 1 1 1 1 1 2 0\nNode 1, zone Normal 5 5 5 5 5 5 5 5 5\n", 2 * large},
        {"Node 0, zone Normal 0 0 0 0 0 0 0 0 0 0 0 1", 4 * large},  // no end of line
        {"", -1},
        {"not the table\n", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FreeBytesInBlocks(c.table, (size_t)page, (size_t)large), c.bytes) << c.table;
}

// The room under the memory limits of the process's cgroups: the least over the cgroup and those
// above it; a hierarchy's root, a "none" and a missing file set no limit; usage above a limit
// leaves no room; the separate hierarchy's memory line wins over the unified one's.
TEST(Object3D, RoomUnderTheMemoryLimitsOfTheProcessesCgroups) {
    const long long none = 9223372036854771712ll;  // what the separate hierarchy writes for "no limit"
    const struct {
        const char* cgroups;
        std::map<std::string, long long> files;  // a file not listed is missing (or says "max")
        long long room;
    } cases[] = {
        {"12:pids:/x\n5:memory:/box/run\n0::/ignored\n",
         {{"/sys/fs/cgroup/memory/box/run/memory.limit_in_bytes", 600},
          {"/sys/fs/cgroup/memory/box/run/memory.usage_in_bytes", 450},
          {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", none},
          {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", 450},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", none},
          {"/sys/fs/cgroup/memory/memory.usage_in_bytes", 9000}},
         150},
        // The limit above: the parent's room is the smaller.
        {"3:cpu,memory,blkio:/a/b/\n",
         {{"/sys/fs/cgroup/memory/a/b/memory.limit_in_bytes", none},
          {"/sys/fs/cgroup/memory/a/b/memory.usage_in_bytes", 100},
          {"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", 1000},
          {"/sys/fs/cgroup/memory/a/memory.usage_in_bytes", 960}},
         40},
        {"0::/user.slice/app.scope\n",
         {{"/sys/fs/cgroup/user.slice/app.scope/memory.max", 5000},
          {"/sys/fs/cgroup/user.slice/app.scope/memory.current", 5200},
          {"/sys/fs/cgroup/user.slice/memory.max", 8000},
          {"/sys/fs/cgroup/user.slice/memory.current", 7000}},
         0},
        {"0::/user.slice/app.scope\n",
         {{"/sys/fs/cgroup/user.slice/app.scope/memory.current", 5200},
          {"/sys/fs/cgroup/user.slice/memory.current", 7000}},
         -1},
        {"0::/\n", {{"/sys/fs/cgroup/memory.current", 7000}}, -1},
        {"4:memory:/\n", {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", none}, {"/sys/fs/cgroup/memory/memory.usage_in_bytes", 5}}, -1},
        // No memory line, a line without its fields, nothing at all.
        {"7:cpu:/x\n", {{"/sys/fs/cgroup/memory/x/memory.limit_in_bytes", 10}, {"/sys/fs/cgroup/memory/x/memory.usage_in_bytes", 1}}, -1},
        {"garbage\n", {}, -1},
        {"", {}, -1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> read;
        const long long room = RoomUnderMemoryLimits(c.cgroups, [&](const std::string& file, long long& v) {
            read.push_back(file);
            const auto at = c.files.find(file);
            if (at == c.files.end()) return false;
            v = at->second;
            return true;
        });
        EXPECT_EQ(room, c.room) << c.cgroups;
        for (const std::string& f : read) EXPECT_EQ(f.find("//"), std::string::npos) << f;
    }
}
