// Shadow maps of one light: which casters' shadows can reach the camera's shadow pyramid.
#include <gtest/gtest.h>

#include "mesh/vecops.h"
#include "scene/zor.h"

#include <memory>

namespace {

// The camera at the origin looking along +z, its shadow pyramid's far corners at x, y = +-10,
// z = 20; the light and the shadow axis travel along +y.
TEST(BallShadow, VisibleUnlessATangentPlanePartsItsColumnFromThePyramid) {
    std::unique_ptr<ZOR> z(new ZOR);
    z->ViewEye = vmake(0, 0, 0);
    const float c[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (int k = 0; k < 4; k++) z->ViewCorners[k] = vmake(c[k][0], c[k][1], 20);
    z->ShadowLightDir = vmake(0, 1, 0);
    struct Case {
        const char* what;
        CVector centre;
        float radius;
        bool visible;
    } cases[] = {
        {"far to the side", vmake(100, 5, 10), 1, false},
        {"far to the side but behind the eye along the light", vmake(100, -5, 10), 1, true},
        {"straight above the view", vmake(0, 5, 10), 1, true},
        {"at any height above the view", vmake(0, 1000, 10), 1, true},
        {"the corners on its tangent plane", vmake(12, 5, 10), 2, true},
        {"the corners just short of its tangent plane", vmake(12.5f, 5, 10), 2, false},
        {"beyond the far end of the pyramid", vmake(0, 5, 23), 2, false},
        {"overlapping the eye's side of the pyramid", vmake(0, 5, -1.5f), 2, true},
    };
    for (const Case& k : cases) {
        CVector axis = vmake(0, 1, 0), centre = k.centre;
        EXPECT_EQ(z->BallShadowVisible(axis, centre, k.radius), k.visible) << k.what;
    }
    z->Clean();
}

}  // namespace
