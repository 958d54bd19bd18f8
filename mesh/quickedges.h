// The edge table of the refinements: every undirected edge of a face set gets a dense index in
// the order the faces meet it. One list per vertex holds the edges whose lower end is that vertex,
// so finding an edge walks only the few edges of one vertex.
//
// Use: a zero-initialised value on the stack (QuickEdges qe = {};), Init, Register the edges of
// the faces, BuildArrays, then read EdgeA/EdgeB/EdgeShared or Lookup; Free before returning.
#pragma once

#include "core/list.h"

struct QuickEdgeNode {
    int other;   // higher end
    int index;   // dense edge index
    int shared;  // 1 once the edge was registered again
};

struct QuickEdges {
    CList<QuickEdgeNode>* VertexLists;
    int nVertexLists;
    int nEdges;
    int* EdgeA;       // per edge, its lower vertex
    int* EdgeB;       // per edge, its higher vertex
    int* EdgeShared;  // per edge, 1 when registered a second time

    void Init(int nVertices);
    // Registers p-q (either order); a repeat sets the edge's shared flag. Returns the edge index.
    int Register(int p, int q);
    // Registers the three edges of the face a, b, c: a-b, b-c then c-a.
    void RegisterFace(int a, int b, int c)
    {
        Register(a, b);
        Register(b, c);
        Register(c, a);
    }
    // Index of the registered edge p-q, -1 when it is not registered.
    int Lookup(int p, int q);
    // Fills EdgeA, EdgeB and EdgeShared (exactly nEdges entries each).
    void BuildArrays();
    void Free();
};
