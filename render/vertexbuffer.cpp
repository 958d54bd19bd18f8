#include "render/vertexbuffer.h"

void FreeVB(CVertexBuffer* vb) {
    // The buffer holds no stream or GPU object of its own yet: releasing it is deleting it.
    delete vb;
}
