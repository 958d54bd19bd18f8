/*
 * Checks the operations that build a new object from part of another, chosen by face tag, texture
 * number or vertex tag, and the one that turns an object inside out. An extraction marks the
 * source's vertices through their tag, then copies the marked ones in source order and renumbers
 * the faces to match. Tags set on the source's vertices beforehand are therefore lost. The results
 * have their own vertices and are destroyed separately from the source. The last test stops an
 * extraction at every point where it asks.
 */
#include "mesh/extract.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mesh/tests/mesh_fixtures.h"

TEST(Extract, NothingTaggedGivesNullAndClearsTags) {
    CObject3D* o = fixtures::cube();
    for (int i = 0; i < 8; i++) o->Vertices[i].tag = 3;
    // No face has tag 5, so there is no object to return, yet the vertex tags have already been
    // reset from 3 to 0.
    EXPECT_EQ(o->DuplicateSelected2(5), nullptr);
    for (int i = 0; i < 8; i++) EXPECT_EQ(o->Vertices[i].tag, 0);
    // The form returning by value can't give null; it answers with an object that has no vertices.
    CObject3D v = o->DuplicateSelected(5);
    EXPECT_EQ(v.nVertices, 0);
    EXPECT_EQ(v.Vertices, nullptr);
    fixtures::destroy(o);
}

TEST(Extract, TopOfACube) {
    CObject3D* o = fixtures::cube();
    std::strcpy(o->Name, "box");
    o->Faces[10].tag = 1;  // the +x side: vertices 1, 3, 5, 7
    o->Faces[11].tag = 1;
    o->Faces[11].tag2 = 9;
    o->Vertices[5].tag2 = 4;
    o->Attribut[2] = 77;
    CObject3D* s = o->DuplicateSelected2(1);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->Name, "box");
    ASSERT_EQ(s->nVertices, 4);
    ASSERT_EQ(s->nFaces, 2);
    EXPECT_EQ(s->Vertices[0].Stok.x, 1.0f);  // source vertex 1
    EXPECT_EQ(s->Vertices[3].Stok.z, 1.0f);  // source vertex 7
    EXPECT_EQ(s->Vertices[2].tag2, 4);       // source vertex 5
    // Kept vertices are numbered in source order: 1, 3, 5, 7 become 0, 1, 2, 3. Face 10 used 1, 3,
    // 7 and so reads 0, 1, 3.
    EXPECT_EQ(s->Faces[0].v0, 0);
    EXPECT_EQ(s->Faces[0].v1, 1);
    EXPECT_EQ(s->Faces[0].v2, 3);
    EXPECT_EQ(s->Faces[1].tag2, 9);
    // The vertex pointers must lead into the copy's own array; pointing at the source, they would
    // dangle once it is destroyed.
    EXPECT_EQ(s->Faces[1].p1, &s->Vertices[3]);
    EXPECT_EQ(s->Attribut[2], 77);
    // The marks stay on the source afterwards: 1 on the odd vertices that were taken, 0 on the
    // others.
    for (int i = 0; i < 8; i++) EXPECT_EQ(o->Vertices[i].tag, (i & 1) ? 1 : 0);

    // The ten remaining faces still touch all eight corners, so the four on the border exist in
    // both pieces.
    CObject3D* n = o->DuplicateSelectedNot2(1);
    EXPECT_EQ(n->nVertices, 8);
    EXPECT_EQ(n->nFaces, 10);
    fixtures::destroy(n);
    fixtures::destroy(s);
    fixtures::destroy(o);
}

TEST(Extract, SelectedNotOfEverythingIsEmptyButNamed) {
    CObject3D* o = fixtures::tetrahedron();
    std::strcpy(o->Name, "t");
    o->nKeys = 1;
    // A key holds six floats for each vertex, here four vertices, all zero.
    o->Keys[0] = new float[4 * 6]();
    o->KeyNames = (char*)std::calloc(4, 1);
    std::strcpy(o->KeyNames, "key");
    // Tag 0 excludes every face. Unlike the selecting form, this one then returns an object
    // without geometry that still carries the name and the keys.
    CObject3D* n = o->DuplicateSelectedNot2(0);
    EXPECT_EQ(n->nVertices, 0);
    EXPECT_EQ(n->nFaces, 0);
    EXPECT_EQ(n->Vertices, nullptr);
    EXPECT_STREQ(n->Name, "t");
    EXPECT_EQ(n->nKeys, 1);
    EXPECT_STREQ(n->KeyNames, "key");
    fixtures::destroy(n);
    fixtures::destroy(o);
}

TEST(Extract, KeysFollowTheKeptVertices) {
    CObject3D* o = fixtures::cube();
    o->nKeys = 1;
    o->Keys[0] = new float[8 * 6];
    for (int i = 0; i < 48; i++) o->Keys[0][i] = (float)i;
    o->Faces[10].tag = 1;
    CObject3D* s = o->DuplicateSelected2(1);  // vertices 1, 3, 7
    ASSERT_EQ(s->nVertices, 3);
    // Each key float equals its own index. New vertex 2 is source vertex 7, whose six floats start
    // at 7 * 6 = 42.
    EXPECT_EQ(s->Keys[0][6 * 2], 42.0f);
    fixtures::destroy(s);
    fixtures::destroy(o);
}

TEST(Extract, ByTextureNumber) {
    CObject3D* o = fixtures::cube();
    std::strcpy(o->Name, "named");
    for (int i = 0; i < 12; i++) o->Faces[i].nT = 0;
    o->Faces[0].nT = -1;
    o->Faces[1].nT = 1;
    struct Case {
        int n, faces;
    } cases[] = {{-1, 2}, {0, 10}, {1, 1}, {-2, 11}, {5, 0}};
    for (const Case& c : cases) {
        CObject3D* t = o->DuplicateSelected_nT2(c.n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->nFaces, c.faces) << c.n;
        EXPECT_STREQ(t->Name, "");  // the name is not taken
        fixtures::destroy(t);
    }
    fixtures::destroy(o);
}

TEST(Extract, VerticesOnly) {
    CObject3D* o = fixtures::cube();
    for (int i = 0; i < 8; i++) o->Vertices[i].tag = i < 3 ? 2 : 0;
    CObject3D* v = o->DuplicateVerticesSelected(2);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->nVertices, 3);
    EXPECT_EQ(v->nFaces, 0);
    EXPECT_EQ(v->Faces, nullptr);
    // Here the copied vertices keep the tag they were chosen by, whereas extraction by face leaves
    // it at 0.
    EXPECT_EQ(v->Vertices[2].tag, 2);
    EXPECT_EQ(o->DuplicateVerticesSelected(9), nullptr);
    fixtures::destroy(v);
    fixtures::destroy(o);
}

TEST(Extract, InverseTwiceRestores) {
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    // Different values on the two corners make a swap visible.
    o->Faces[2].mp1.Init(1, 2);
    o->Faces[2].mp2.Init(3, 4);
    CObject3D* i1 = o->Inverse2();
    // Exchanging corners 1 and 2 reverses the winding. The mapping coordinates must move with
    // their corners and the normals change sign, or texture and shading would no longer fit the
    // face.
    EXPECT_EQ(i1->Faces[2].v1, o->Faces[2].v2);
    EXPECT_EQ(i1->Faces[2].mp1.x, 3.0f);
    EXPECT_EQ(i1->Faces[2].Norm.x, -o->Faces[2].Norm.x);
    EXPECT_EQ(i1->Vertices[3].Norm.y, -o->Vertices[3].Norm.y);
    CObject3D* i2 = i1->Inverse2();
    // Swapping twice and negating twice are exact, so the floats can be compared for equality.
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(i2->Faces[i].v1, o->Faces[i].v1);
        EXPECT_EQ(i2->Faces[i].v2, o->Faces[i].v2);
        EXPECT_EQ(i2->Faces[i].mp1.y, o->Faces[i].mp1.y);
        EXPECT_EQ(i2->Faces[i].Norm.z, o->Faces[i].Norm.z);
    }
    for (int i = 0; i < 8; i++) EXPECT_EQ(i2->Vertices[i].Norm.x, o->Vertices[i].Norm.x);
    int open = 0, closed = 0;
    i1->CountEdgesD(&open, &closed);
    // Reversing every face reverses both runs along each shared side, so they still close each
    // other.
    EXPECT_EQ(open, 0);
    fixtures::destroy(i2);
    fixtures::destroy(i1);
    fixtures::destroy(o);
}

// The fields an extraction does not copy are zero whatever the memory it was given held, so two
// extractions of the same faces store the same bytes (a detached piece saved differently each
// time).
TEST(Extract, FieldsNotCopiedAreZero) {
    CObject3D* o = fixtures::cube();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f < 4 ? 1 : 0;
    for (int round = 0; round < 3; round++) {
        // Memory that a freed block full of ones may hand to the next allocation.
        std::vector<unsigned char*> dirty;
        for (int k = 0; k < 8; k++) {
            dirty.push_back(new unsigned char[4096]);
            std::memset(dirty.back(), 0xA5, 4096);
        }
        for (unsigned char* d : dirty) delete[] d;
        CObject3D* s = o->DuplicateSelected2(1);
        ASSERT_NE(s, nullptr);
        for (int f = 0; f < s->nFaces; f++) {
            EXPECT_EQ(s->Faces[f].coef, 0.0f) << f;
            EXPECT_EQ(s->Faces[f].Center.x, 0.0f) << f;
            EXPECT_EQ(s->Faces[f].cell, 0) << f;
        }
        for (int v = 0; v < s->nVertices; v++) {
            EXPECT_EQ(s->Vertices[v].coef, 0.0f) << v;
            // The source's vertices are marked 1 while being taken; the mark must not travel into
            // the copy.
            EXPECT_EQ(s->Vertices[v].tag, 0) << v;
        }
        fixtures::destroy(s);
    }
    fixtures::destroy(o);
}

namespace {
// Kept outside the test because the stop callback is a plain function without arguments.
int extractAsks = 0, extractStopAt = -1;
// Counts from 1 and answers true at one ask only, so -1 never stops. A further ask after the stop
// would push the counter past extractStopAt and be noticed.
bool countedExtractStop() { return ++extractAsks == extractStopAt; }
}  // namespace

// The extraction asking a stop gives the plain extraction's records, its faces pointing at its own
// vertices; answered true at any of its asks it gives null, says it was stopped, asks no more and
// leaves nothing allocated (the leak check). A grid of 180,000 faces, every third one not taken,
// so that each of its passes asks more than once.
TEST(Extract, AskingItsStopGivesThePlainCopyOrNothing) {
    CObject3D* o = fixtures::squares(300, 300);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f % 3 == 0 ? 0 : 1;
    CObject3D* plain = o->DuplicateSelected2(1);
    ASSERT_NE(plain, nullptr);
    extractAsks = 0;
    extractStopAt = -1;
    bool stopped = false;
    CObject3D* asked = DuplicateSelected2(o, 1, countedExtractStop, &stopped);
    ASSERT_NE(asked, nullptr);
    EXPECT_FALSE(stopped);
    // The length of a full run, which bounds the loop below so that it stops at each ask once.
    const int asks = extractAsks;
    EXPECT_GE(asks, 8);
    ASSERT_EQ(asked->nVertices, plain->nVertices);
    ASSERT_EQ(asked->nFaces, plain->nFaces);
    // Compares whole records, padding included, so unset bytes would show. Faces are compared
    // field by field instead, since their pointers differ between the two copies.
    EXPECT_EQ(std::memcmp(asked->Vertices, plain->Vertices, sizeof(CVertex) * (size_t)plain->nVertices), 0);
    for (CObject3D* d : {plain, asked})
        for (int j = 0; j < d->nFaces; j++) {
            const CFace &f = d->Faces[j], &p = plain->Faces[j];
            ASSERT_TRUE(f.v0 == p.v0 && f.v1 == p.v1 && f.v2 == p.v2 && f.tag == p.tag) << j;
            ASSERT_TRUE(f.p0 == &d->Vertices[f.v0] && f.p1 == &d->Vertices[f.v1] && f.p2 == &d->Vertices[f.v2]) << j;
        }
    fixtures::destroy(asked);
    fixtures::destroy(plain);
    for (int at = 1; at <= asks; at++) {
        extractAsks = 0;
        extractStopAt = at;
        stopped = false;
        EXPECT_EQ(DuplicateSelected2(o, 1, countedExtractStop, &stopped), nullptr) << "stopped at ask " << at << " of " << asks;
        EXPECT_TRUE(stopped) << at;
        EXPECT_EQ(extractAsks, at);
    }
    fixtures::destroy(o);
}
