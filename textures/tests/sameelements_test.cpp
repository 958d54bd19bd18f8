// Face sorting, selection of elements shaped like the selection, and per-element mappings.
#include "textures/sameelements.h"

#include "fixtures.h"
#include "mesh/generator.h"

namespace {

// Triangle strips of the given face counts side by side (strip k from x = 100 k), each a
// separate element.
ObjectPtr Strips(const std::vector<int>& counts)
{
    int nv = 0, nf = 0;
    for (int c : counts) nv += c + 2, nf += c;
    ObjectPtr o(new CObject3D());
    o->Init(nv, nf);
    int v = 0, f = 0;
    for (size_t k = 0; k < counts.size(); k++) {
        const int first = v;
        for (int i = 0; i < counts[k] + 2; i++, v++) {
            o->Vertices[v].Stok.Init(100.0f * k + (float)(i / 2), (float)(i % 2), 0);
            o->Vertices[v].Map.Init(0, 0);
        }
        for (int i = 0; i < counts[k]; i++, f++) {
            const int a = first + i;
            if (i % 2 == 0) o->Faces[f].Init(a, a + 1, a + 2);
            else o->Faces[f].Init(a + 1, a, a + 2);
            o->Faces[f].tag2 = 0;
        }
    }
    o->SetFaces();
    return o;
}

TEST(SameElements, ElementsOfTheSelectionsSize)
{
    const struct {
        int tolerant;
        std::vector<int> selected;  // strips left selected
    } cases[] = {{0, {0, 2}}, {1, {0, 1, 2, 3}}};
    for (const auto& k : cases) {
        ObjectPtr o = Strips({12, 11, 12, 13, 6});
        for (int f = 0; f < 12; f++) o->Faces[f].tag2 = 1;
        TagObjSameElements(o.get(), k.tolerant);
        int f = 0;
        const int counts[] = {12, 11, 12, 13, 6};
        for (int s = 0; s < 5; s++)
            for (int i = 0; i < counts[s]; i++, f++) {
                const bool want = std::find(k.selected.begin(), k.selected.end(), s) != k.selected.end();
                EXPECT_EQ(o->Faces[f].tag2 != 0, want) << k.tolerant << " strip " << s;
            }
    }
    ObjectPtr none = Strips({12, 12});
    TagObjSameElements(none.get(), 1);
    for (int f = 0; f < none->nFaces; f++) EXPECT_EQ(none->Faces[f].tag2, 0);
}

TEST(SameElements, SortingPutsTheLargestKeyFirst)
{
    // Three lone triangles at heights 0, 5 and 2, at distances 0-ish, 5 and 2 from the origin.
    ObjectPtr o(new CObject3D());
    o->Init(9, 3);
    const float h[3] = {0, 5, 2};
    for (int t = 0; t < 3; t++) {
        for (int c = 0; c < 3; c++) o->Vertices[3 * t + c].Stok.Init(0.1f * c, h[t] + 0.1f * (c == 2), 0);
        o->Faces[t].Init(3 * t, 3 * t + 1, 3 * t + 2);
        o->Faces[t].tag2 = (short)t;  // follows its face
    }
    o->SetFaces();
    const struct {
        int type;
        int order[3];
    } cases[] = {{0, {1, 2, 0}}, {1, {0, 2, 1}}, {2, {1, 2, 0}}};
    for (const auto& k : cases) {
        SortingFaces(o.get(), k.type);
        for (int f = 0; f < 3; f++) EXPECT_EQ(o->Faces[f].tag2, k.order[f]) << k.type << " " << f;
        for (int f = 0; f < 3; f++) EXPECT_EQ(o->Faces[f].v0, 3 * o->Faces[f].tag2);
    }
    // All at one height: types 0 and 1 have no range to divide by and keep the order.
    for (int v = 0; v < 9; v++) o->Vertices[v].Stok.y = 1;
    const int order[3] = {o->Faces[0].tag2, o->Faces[1].tag2, o->Faces[2].tag2};
    for (int type : {0, 1}) {
        SortingFaces(o.get(), type);
        for (int f = 0; f < 3; f++) EXPECT_EQ(o->Faces[f].tag2, order[f]) << type;
    }
}

TEST(SameElements, CylindricalAndAdjustedMappings)
{
    // A ring of 8 upright quads around the y axis, radius 1, height 2, selected: one element.
    ObjectPtr o(new CObject3D());
    o->Init(16, 16);
    for (int k = 0; k < 8; k++) {
        const float a = k * 3.14159265f / 4.0f;
        o->Vertices[2 * k].Stok.Init(std::sin(a), 3, std::cos(a));
        o->Vertices[2 * k + 1].Stok.Init(std::sin(a), 5, std::cos(a));
    }
    for (int k = 0; k < 8; k++) {
        const int a = 2 * k, b = 2 * ((k + 1) % 8);
        o->Faces[2 * k].Init(a, b, b + 1);
        o->Faces[2 * k + 1].Init(a, b + 1, a + 1);
    }
    for (int f = 0; f < 16; f++) o->Faces[f].tag2 = 1;
    o->SetFaces();
    CylindricalMappingTagSameElements(o.get());
    float umin = 2, umax = -1, vmin = 2, vmax = -1;
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        umin = std::fmin(umin, x.Map.x), umax = std::fmax(umax, x.Map.x);
        vmin = std::fmin(vmin, x.Map.y), vmax = std::fmax(vmax, x.Map.y);
        EXPECT_NEAR(x.Map.y, x.Stok.y == 5 ? 1.0f : 0.0f, 1e-5f);
    }
    // The element's centre carries rounding, so the corner at angle 0 may fall just below it
    // and wrap to 1.
    EXPECT_GE(umin, 0.0f);
    EXPECT_LE(umax, 1.0f);
    EXPECT_GT(umax, 0.8f);
    EXPECT_FLOAT_EQ(vmin, 0.0f);
    EXPECT_FLOAT_EQ(vmax, 1.0f);
    // About the object's own axis: the corner at angle 0 (x = 0, z > 0) gets u = 0, the one at
    // a quarter turn (x > 0, z = 0) 0.25.
    CMatrix id;
    id.Id();
    for (int f = 0; f < 16; f++) o->Faces[f].tag = f == 0 ? 7 : 0;
    CylindricalMapping22(o.get(), 7, id);
    EXPECT_NEAR(o->Faces[0].mp0.x, 0.0f, 1e-6f);  // corner 0: (0, 3, 1)
    EXPECT_NEAR(o->Faces[0].mp1.x, 0.125f, 1e-6f);
    // Corners at one height keep their v.
    for (int f = 0; f < 16; f++) o->Faces[f].tag = f == 0 ? 7 : 0;
    for (int v = 0; v < 16; v++) o->Vertices[v].Stok.y = 4;
    CylindricalMapping22(o.get(), 7, id);
    EXPECT_FLOAT_EQ(o->Faces[0].mp0.y, 4.0f);
    // (0.1, 0.2, 0.3): only the span from u0 to u2 is above the mean: u0 becomes 0.325.
    o->Faces[1].tag = 3;
    o->Faces[1].mp0.Init(0.1f, 0.5f);
    o->Faces[1].mp1.Init(0.2f, 0.5f);
    o->Faces[1].mp2.Init(0.3f, 0.5f);
    AdjustMapping(o.get(), 3);
    EXPECT_NEAR(o->Faces[1].mp0.x, 0.325f, 1e-6f);
    EXPECT_NEAR(o->Faces[1].mp1.x, 0.2f, 1e-6f);
    EXPECT_NEAR(o->Faces[1].mp2.x, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(o->Faces[1].mp0.y, 0.5f);  // equal v stay
}

}  // namespace
