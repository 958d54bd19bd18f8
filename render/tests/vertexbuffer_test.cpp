#include "render/vertexbuffer.h"

#include <gtest/gtest.h>

#include "mesh/object3d.h"

// A mesh releases the buffers made for it through the render layer's FreeVB (the sanitizer
// build reports the buffers as leaked otherwise).
TEST(VertexBuffer, MeshFreeReleasesItsBuffers) {
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    o->Buffer = new CVertexBuffer;
    o->Buffer2 = new CVertexBuffer;
    EXPECT_EQ(OBJECT3D_FREE_VB, &FreeVB);
    o->Free();
    EXPECT_EQ(o->Buffer, nullptr);
    EXPECT_EQ(o->Buffer2, nullptr);
    delete o;
}
