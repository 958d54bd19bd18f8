// Tagging by frustum and normal, selection growing and the flat-drawing keyword: walls, floors and
// slopes by the normal taggers, the frustum of an object seen from its normals' side, groups and
// forms grown from the selection, and the keyword texts (long texts and key names kept).
#include "modelfixtures.h"

#include "modelling/frustumtags.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace mfix;

namespace {

// Three separate triangles: a wall (normal y 0), a floor (normal y -1) and a slope (normal y
// about 0.5), each on its own vertices.
CObject3D* shapes()
{
    CObject3D* o = new CObject3D;
    o->Init(9, 3);
    const float s = std::sqrt(3.0f);
    const CVector p[9] = {vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 1, 0),    // wall in z = 0
                          vmake(3, 0, 0), vmake(4, 0, 0), vmake(3, 0, 1),    // floor in y = 0
                          vmake(6, 0, 0), vmake(7, 0, 0), vmake(6, s, 1)};   // slope
    for (int v = 0; v < 9; v++) o->Vertices[v].Stok = p[v];
    for (int f = 0; f < 3; f++) o->Faces[f].Init(3 * f, 3 * f + 1, 3 * f + 2);
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

std::string textOf(const CObject3D* o, size_t skip = 0) { return o->KeyNames ? std::string(o->KeyNames + skip) : std::string(); }

void setText(CObject3D* o, const std::string& t)
{
    std::free(o->KeyNames);
    o->KeyNames = static_cast<char*>(std::malloc(t.size() + 1));
    std::memcpy(o->KeyNames, t.c_str(), t.size() + 1);
}

}  // namespace

TEST(FrustumTags, NormalTaggers)
{
    CObject3D* o = shapes();
    CObject3D* other = cube();
    struct Case {
        int (*tagger)(CObject3D*, CObject3D*, float);
        bool wall, floor, slope;
    };
    const Case cases[] = {{TagObjectFromForm, false, true, false}, {TagObjectFromForm2, true, true, false}, {TagObjectFromForm3, true, false, false}};
    for (const Case& c : cases) {
        for (int v = 0; v < 9; v++) o->Vertices[v].tag = 5;
        const int n = c.tagger(o, other, 0);
        EXPECT_EQ(n, (int)c.wall + (int)c.floor + (int)c.slope);
        EXPECT_EQ(o->Vertices[0].tag2, (int)c.wall);
        EXPECT_EQ(o->Vertices[3].tag2, (int)c.floor);
        EXPECT_EQ(o->Vertices[6].tag2, (int)c.slope);
        EXPECT_EQ(o->Vertices[0].tag, 0);
    }
    release(o);
    release(other);
}

// b is a floor grid facing -y (seen from above); a's faces over it are inside b's frustum, those
// far to the side are not.
TEST(FrustumTags, FrustumOfInterest)
{
    CObject3D* b = new CObject3D;
    b->FlatGrid(2, 2, 4);
    placed(b);
    b->CalculateNormals(-1);
    b->Calculate();
    CVector fr[5];
    FrustumOfInterest(b, fr, 1.5f);
    for (int k = 0; k < 5; k++) EXPECT_TRUE(std::isfinite(fr[k].x) && std::isfinite(fr[k].y) && std::isfinite(fr[k].z));
    CObject3D* a = new CObject3D;
    a->Init(6, 2);
    const CVector p[6] = {vmake(-0.2f, -0.1f, -0.2f), vmake(0.2f, -0.1f, -0.2f), vmake(0, -0.1f, 0.2f),
                          vmake(20, -0.1f, 0), vmake(21, -0.1f, 0), vmake(20, -0.1f, 1)};
    for (int v = 0; v < 6; v++) a->Vertices[v].Stok = p[v];
    a->Faces[0].Init(0, 1, 2);
    a->Faces[1].Init(3, 4, 5);
    a->SetFaces();
    a->CalculateNormals(-1);
    placed(a);
    EXPECT_EQ(TagObjectFromFrustum(a, b, 1.5f), 1);
    EXPECT_EQ(a->Vertices[0].tag2, 1);
    EXPECT_EQ(a->Vertices[3].tag2, 0);
    // Only faces that lie flat pass the planar form: both here are level.
    EXPECT_EQ(TagObjectFromFrustumOnlyPlane(a, b, 1.5f), 1);
    CObject3D* empty = new CObject3D;
    EXPECT_EQ(TagObjectFromFrustum(empty, b, 1.5f), 0);
    delete empty;
    release(a);
    release(b);
}

TEST(FrustumTags, GrowingSelections)
{
    CObject3D* o = new CObject3D;
    o->FlatGrid(4, 4, 4);
    placed(o);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    CloseFaceGroups(o, 0);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag2, 0) << "nothing selected";
    o->Faces[5].tag2 = 1;
    CloseFaceForms(o, 1);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag2, 1) << "a flat grid is one form";
    release(o);
    // A cube: the forms stop at the edges (90 degrees), the group takes it all.
    CObject3D* c = cube();
    for (int f = 0; f < c->nFaces; f++) c->Faces[f].tag2 = 0;
    c->Faces[0].tag2 = 1;
    CloseFaceForms(c, 1);
    int n = 0;
    for (int f = 0; f < c->nFaces; f++) n += c->Faces[f].tag2;
    EXPECT_EQ(n, 2);
    CloseFaceGroups(c, 1);
    n = 0;
    for (int f = 0; f < c->nFaces; f++) n += c->Faces[f].tag2;
    EXPECT_EQ(n, c->nFaces);
    release(c);
}

TEST(FrustumTags, DrawFlatKeyword)
{
    struct Case {
        const char* before;  // null: no text
        const char* after;
    };
    const Case cases[] = {
        {nullptr, "DRAWFLAT\n"},
        {"", "DRAWFLAT\n"},
        {"DRAWFLAT\n", ""},
        {"NOSHADOW\nDRAWFLAT\n", "NOSHADOW\n"},
        {"DRAWFLAT", "DRAWFLATDRAWFLAT\n"},
        {"SCALE 2\n", "SCALE 2\nDRAWFLAT\n"},
    };
    for (const Case& c : cases) {
        CObject3D* o = cube();
        if (c.before) setText(o, c.before);
        ToggleDrawFlat(o);
        EXPECT_EQ(textOf(o), c.after) << (c.before ? c.before : "(none)");
        release(o);
    }
    // A text far past 2,048 characters is handled whole.
    CObject3D* o = cube();
    std::string lines;
    for (int k = 0; k < 400; k++) lines += "LINE " + std::to_string(k) + "\n";
    setText(o, lines + "DRAWFLAT\nEND\n");
    ToggleDrawFlat(o);
    EXPECT_EQ(textOf(o), lines + "END\n");
    release(o);
}

// A morphed object's attribute field starts with its key names: they stay, the keyword goes after.
TEST(FrustumTags, DrawFlatKeepsKeyNames)
{
    CObject3D* o = cube();
    const char block[] = "open\0shut\0";  // two key names, then an empty text
    o->KeyNames = static_cast<char*>(std::malloc(sizeof block));
    std::memcpy(o->KeyNames, block, sizeof block);
    o->nKeys = 2;
    ASSERT_EQ(anim_stringlen(o), 9);
    ToggleDrawFlat(o);
    EXPECT_EQ(std::string(o->KeyNames), "open");
    EXPECT_EQ(std::string(o->KeyNames + 5), "shut");
    EXPECT_EQ(textOf(o, 10), "DRAWFLAT\n");
    ToggleDrawFlat(o);
    EXPECT_EQ(textOf(o, 10), "");
    EXPECT_EQ(std::string(o->KeyNames + 5), "shut");
    o->nKeys = 0;  // no key blocks were made
    release(o);
}
