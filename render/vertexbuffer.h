// Vertex buffers: the vertex and index streams a mesh is drawn from, with their GPU objects.
#pragma once

class CVertexBuffer {
public:
    // Every buffer is made through here, which hands FreeVB to the meshes (OBJECT3D_FREE_VB,
    // mesh/object3d.h) so that CObject3D::Free can release the buffers it owns.
    CVertexBuffer();
};

// Releases a vertex buffer with its streams and GPU objects; null is ignored.
void FreeVB(CVertexBuffer* vb);
