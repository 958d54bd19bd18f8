/*
 * Files each undirected edge under its lower vertex, so Register and Lookup search one list;
 * BuildArrays then spreads the nodes into arrays by edge index.
 */
#include "mesh/quickedges.h"

void QuickEdges::Init(int nVertices)
{
    nVertexLists = nVertices > 0 ? nVertices : 0;
    // At least one list is allocated, so the pointer Free tests is non-null even without vertices.
    VertexLists = new CList<QuickEdgeNode>[nVertexLists > 0 ? nVertexLists : 1];
    nEdges = 0;
    EdgeA = EdgeB = EdgeShared = nullptr;
}

int QuickEdges::Register(int p, int q)
{
    int a = p < q ? p : q, b = p < q ? q : p;
    CList<QuickEdgeNode>& l = VertexLists[a];
    for (CElement<QuickEdgeNode>* e = l.first; e; e = e->next)
        if (e->data.other == b) {
            e->data.shared = 1;
            return e->data.index;
        }
    // Faces 0,1,2 then 2,1,3: the first takes indices 0 to 2, the second finds 1-2 at index 1 and
    // adds 1-3 as 3 and 2-3 as 4.
    QuickEdgeNode n = {b, nEdges, 0};
    l.Add(n);
    return nEdges++;
}

int QuickEdges::Lookup(int p, int q)
{
    int a = p < q ? p : q, b = p < q ? q : p;
    for (CElement<QuickEdgeNode>* e = VertexLists[a].first; e; e = e->next)
        if (e->data.other == b) return e->data.index;
    return -1;
}

void QuickEdges::BuildArrays()
{
    // Edges registered later need another call, which replaces the earlier arrays.
    delete[] EdgeA;
    delete[] EdgeB;
    delete[] EdgeShared;
    int n = nEdges > 0 ? nEdges : 1;
    EdgeA = new int[n];
    EdgeB = new int[n];
    EdgeShared = new int[n];
    for (int v = 0; v < nVertexLists; v++)
        for (CElement<QuickEdgeNode>* e = VertexLists[v].first; e; e = e->next) {
            EdgeA[e->data.index] = v;
            EdgeB[e->data.index] = e->data.other;
            EdgeShared[e->data.index] = e->data.shared;
        }
}

void QuickEdges::Free()
{
    if (!VertexLists) return;
    delete[] VertexLists;  // each list deletes its nodes
    VertexLists = nullptr;
    nVertexLists = 0;
    nEdges = 0;
    delete[] EdgeA;
    delete[] EdgeB;
    delete[] EdgeShared;
    EdgeA = EdgeB = EdgeShared = nullptr;
}
