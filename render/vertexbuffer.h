// Vertex buffers: the vertex and index streams a mesh is drawn from, with their GPU objects.
#pragma once

class CVertexBuffer {
public:
};

// Releases a vertex buffer with its streams and GPU objects; null is ignored.
void FreeVB(CVertexBuffer* vb);
