#include "render/vertexbuffer.h"

#include "mesh/object3d.h"

CVertexBuffer::CVertexBuffer() { OBJECT3D_FREE_VB = FreeVB; }

void FreeVB(CVertexBuffer* vb) {
    // The buffer holds no stream or GPU object of its own yet: releasing it is deleting it.
    delete vb;
}
