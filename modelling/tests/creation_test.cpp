// Primitives of the creation commands, plain and bevelled.
#include "modelfixtures.h"

#include "modelling/creation.h"
#include "modelling/edgetable.h"
#include "modelling/genparams.h"

using namespace mfix;

namespace {

const int IDS[] = {40069, 40070, 40071, 40072, 40073, 40074, 40170, 40203, 40212, 342, 592, 593, 626, 15110, 16616, 16708};

int verticesOf(std::function<void(CObject3D*)> build)
{
    CObject3D* o = new CObject3D;
    build(o);
    const int n = o->nVertices;
    release(o);
    return n;
}

}  // namespace

TEST(Creation, EveryPrimitivePlainAndBevelled)
{
    PGActif = PGDefault;
    for (int id : IDS) {
        PGEdit = PGDefault;
        CObject3D* plain = CreatePrimitiveObject(id);
        ASSERT_TRUE(plain) << id;
        EXPECT_STREQ(plain->Name, "OBJ");
        EXPECT_GT(plain->nFaces, 0) << id;
        // The 32-ring environment sphere's pole triangles are slivers of about 1e-8 area.
        valid(plain, id != 15110);
        const bool closedPlain = CountOpenEdges(plain) == 0;
        for (int j = 0; j < plain->nFaces; j++) EXPECT_EQ(plain->Faces[j].tag2, 0);
        PGEdit.style = 1;
        CObject3D* bev = CreatePrimitiveObject(id);
        ASSERT_TRUE(bev) << id;
        valid(bev, id != 15110);
        if (closedPlain) {
            EXPECT_EQ(CountOpenEdges(bev), 0) << "bevelled " << id;
        }
        const bool bevels = id != 40071 && id != 15110;
        EXPECT_EQ(bev->Status, bevels ? (id == 592 ? 1 : 0) : plain->Status) << id;
        release(plain);
        release(bev);
    }
    PGEdit = PGDefault;
    EXPECT_EQ(CreatePrimitiveObject(12345), nullptr);
}

TEST(Creation, DefaultCounts)
{
    PGActif = PGDefault;
    PGEdit = PGDefault;
    struct Case {
        int id, num, style;
        std::function<void(CObject3D*)> same;
    };
    for (const Case& c : std::vector<Case>{
             {592, 8, 0, [](CObject3D* o) { o->Tore(4, 2, 12); }},
             {16616, 8, 0, [](CObject3D* o) { o->Disk(8, 32, 8); }},
             {40071, 8, 0, [](CObject3D* o) { o->Tunnel(2, 4, 4, 4); }},
             {40071, 7, 0, [](CObject3D* o) { o->Tunnel(2, 4, 4, 3); }},
             {40071, 8, 1, [](CObject3D* o) { o->Tunnel2(2, 4, 4, 8); }},
             {40069, 8, 0, [](CObject3D* o) { o->Cube2i(4, 4, 4); }},
         }) {
        PGActif.num = c.num;
        PGActif.style = c.style;
        CObject3D* o = CreatePrimitiveObject(c.id);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->nVertices, verticesOf(c.same)) << c.id << " " << c.num;
        release(o);
    }
    PGActif = PGDefault;
    // Zero depth divisor: the arc is still made.
    PGActif.p = 0;
    CObject3D* a = CreatePrimitiveObject(40212);
    EXPECT_TRUE(a);
    release(a);
    PGActif = PGDefault;
}
