#include "shader/renderstate.h"

#include <gtest/gtest.h>

TEST(RenderState, ResetMarksEveryStateUndefined) {
    vpRenderState rs;
    rs.BLEND = 508;
    rs.STENCIL = 540;
    RS_Reset(&rs);
    const int32_t* f = &rs.BLEND;
    for (int i = 0; i < 15; i++) EXPECT_EQ(f[i], 500) << i;
    EXPECT_EQ(sizeof(vpRenderState), 15 * sizeof(int32_t));
}
