// The cylinder mapping shows its box in display slot 0: drawn headless and read back red and
// half transparent over the background.
#include "render/tests/renderdevice.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/mapping.h"
#include "modelling/orientedboxes.h"
#include "render/3d_api_base.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

class BoxDisplay : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        BeginWindowFrame();
        LookAlongZ(8);
    }
    void TearDown() override
    {
        ClearMappingPOB();
        GLTest::TearDown();
    }
};

}  // namespace

TEST_F(BoxDisplay, CylinderMappingBoxInSlotZero)
{
    CObject3D* o = new CObject3D;
    o->Cylindre(3, 1, 16);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    o->CalculateNormals(-1);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
    OrientedCyl(o, false);
    ASSERT_NE(vb_mapping_oriented[0], nullptr) << "the mapping uploaded its box";
    Render.SetEffect(nullptr);
    DrawVertexBuffersPOB();
    // The middle of the view lies inside the box: red at about half strength over black.
    const CVector2 c = Render.Project2D(vmake(0, 0, 0));
    const int x = (int)std::lround(c.x), y = GLTest::HEIGHT - 1 - (int)std::lround(c.y);
    std::vector<unsigned char> px = gltest_read_rgba(x, y, 1, 1);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_GT(px[0], 90) << (int)px[0] << " " << (int)px[1] << " " << (int)px[2];
    EXPECT_LT(px[0], 230);
    EXPECT_LT(px[1], 40);
    EXPECT_LT(px[2], 40);
    // Far outside the box the background stays.
    std::vector<unsigned char> corner = gltest_read_rgba(2, 2, 1, 1);
    EXPECT_LT(corner[0], 20);
    o->Free();
    delete o;
}
