// The shaping outline.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"

TEST(Shaping, DefaultOutlineAndActions)
{
    InitShaping();
    ASSERT_EQ(SHAPING.count, 37);
    EXPECT_NEAR(SHAPING.Get(0)->x, 8, 1e-5f);
    EXPECT_NEAR(SHAPING.Get(36)->x, 8, 1e-4f);
    EXPECT_NEAR(std::fabs(SHAPING.Get(36)->z), 0, 1e-4f);
    EXPECT_NEAR(SizeShaping(), 16 * std::sin(5 * 3.14159265 / 180), 1e-4);

    // Code 12 on point 3 alone: away from the centre of all points along x by 5 %.
    CVector c = vmake(0, 0, 0);
    for (int i = 0; i < 37; i++) vaccum(c, *SHAPING.Get(i));
    c = vscale(c, 1.0f / 37);
    std::vector<CVector> before;
    for (int i = 0; i < 37; i++) before.push_back(*SHAPING.Get(i));
    TOGGLE_SELECTSHAPE = 1;
    tags_shaping[3] = 1;
    DoACTShaping(12);
    for (int i = 0; i < 37; i++) {
        const CVector& p = *SHAPING.Get(i);
        if (i == 3) {
            EXPECT_NEAR(p.x - c.x, 1.05f * (before[3].x - c.x), 1e-4f);
            EXPECT_EQ(p.z, before[3].z);
        } else {
            EXPECT_EQ(vdist2(p, before[(size_t)i]), 0.0f) << i;
        }
    }
    TOGGLE_SELECTSHAPE = 0;
    for (int fast : {0, 1}) {
        TabKeys[32] = fast;
        const float x0 = SHAPING.Get(10)->x;
        DoACTShaping(0);
        EXPECT_NEAR(SHAPING.Get(10)->x, x0 - (fast ? 0.5f : 0.05f), 1e-5f);
    }
    TabKeys[32] = 0;
    // A turn keeps the segment lengths; an unknown code moves nothing.
    InitShaping();
    const float size = SizeShaping();
    DoACTShaping(8);
    EXPECT_NEAR(SizeShaping(), size, 1e-4f);
    const CVector p0 = *SHAPING.Get(0);
    Bouton[0] = Bouton[1] = 1;
    DoACTShaping(99);
    EXPECT_EQ(vdist2(*SHAPING.Get(0), p0), 0.0f);
    EXPECT_EQ(Bouton[0], 0);  // the left button is released even by an unknown code
    EXPECT_EQ(Bouton[1], 1);
    Bouton[0] = 1;
    DoACTShaping(3);
    EXPECT_EQ(Bouton[0], 0);
    Bouton[1] = 0;

    SHAPING.Free();
    SHAPING.Add(vmake(1, 2, 3));
    EXPECT_TRUE(std::isnan(SizeShaping()));
    DoACTShaping(1);
    InitShaping();
}
