// Edge tables: mesh edges as pairs of vertex indices, in plain arrays searched linearly.
//
// Tools build one on the stack, size it with Init (usually three edges per face), fill it from
// faces, read the public arrays directly and release it with Free. The directed tables split the
// edges into an open array (met in one direction only: the boundary of a consistently oriented
// face set) and a closed array (met in both directions: inner edges).
//
// Capacity: the tables keep their fixed capacity `nMax` as callers size them, but an add that
// would go past it grows the array instead of writing past its end, so an undersized table is
// slow, never corrupt.
#pragma once

#include <cstdint>

// Copies the whole 32-bit words contained in `bytes` (bytes / 4 of them) from src to dst, front
// to back; a remainder of one to three bytes is not copied.
void memcopy(void* dst, const void* src, int bytes);

struct EDGE {
    int a, b;
    int mark;     // 1 once AddEdge_ met the edge a second time; tested by Next
    union {
        int data[3];  // free for the user (face users: data[1] first face, data[2] second face)
        float length;  // the cloth preparation's rest length of the edge (the word of data[0])
    };
    int key;      // a + b (wrapping), the quick pre-filter of undirected lookups
};

// Undirected edges with a quick key.
class EdgeList {
public:
    EDGE* List;
    int nList;
    int nMax;

    EdgeList() : List(nullptr), nList(0), nMax(0) {}
    ~EdgeList();
    EdgeList(const EdgeList&) = delete;
    EdgeList& operator=(const EdgeList&) = delete;

    void Init(int n);
    void Free();
    int WitchEdge(int a, int b);
    int WitchEdge2(int from, int a, int b);
    int WitchEdgeStrict(int a, int b);
    int Next(int v);
    void AddEdge(int a, int b);
    int iAddEdge(int a, int b);
    void AddEdge_(int a, int b);
    int AddEdgeR(int a, int b);
    void AddEdge2(int a, int b);
    void Del(int i);
    void DelDoubleEdges();

private:
    int append(int a, int b);
};

struct EDGE2 {
    uint32_t a, b;
    uint32_t key;  // (min << 16) + max: unique only while both indices are below 65536
};

struct EdgeList2Index;

// Undirected edges with a packed key. The key alone decides equality only for meshes whose
// indices all fit in 16 bits; beyond that the ends are compared too, so two different edges
// are never reported as one. The records are found through a hash of their two ends (the
// answer is the first record with those ends, as a search from record 0 finds it), so filling
// a table costs linear time; records are added through AddEdge only.
class EdgeList2 {
public:
    EDGE2* List;
    int nList;
    int nMax;
    EdgeList2Index* Index;  // owned: made by Init, released by Free

    void Init(int n);
    int WitchEdge(int a, int b);
    void AddEdge(int a, int b);
    void Free();
};

struct EDGED {
    int a, b;  // directed from a to b
    int mark;
    int data[4];  // free for the user
};

// Directed edges, open and closed arrays of capacity nMax each. No destructor: owners call Free.
class EdgeListD {
public:
    EDGED* List;   // open edges
    int nList;
    EDGED* ListD;  // closed edges
    int nListD;
    int nMax;

    EdgeListD() : List(nullptr), nList(0), ListD(nullptr), nListD(0), nMax(0) {}

    void Init(int n);
    void Free();
    int QuelEdge(int a, int b);
    int QuelEdge0(int a, int b);
    int QuelEdge2(int a, int b);
    int WitchEdge(int a, int b) { return QuelEdge2(a, b); }
    int QuelEdgeD(int a, int b);
    int QuelEdgeD2(int a, int b);
    int nbEdge(int a, int b);
    int nbEdgeD(int a, int b);
    int Next(int v);
    int Suivant(int v) { return Next(v); }
    int Nextz(int v);
    int Next2(int v);
    int Next2(int v, const int* cls);
    int AddEdge(int a, int b);
    void AddEdge22(int a, int b);
    void AddEdgeD(int a, int b);
    void AddEdgeD2(int a, int b);
    void AddEdge2(int a, int b);
    void AddEdge3(int a, int b);
    void AddEdge0(int a, int b, int m);
    int Elimine(int i);
    void Elimine2(int i);

private:
    void appendOpen(int a, int b, int mark);
    void close(int i, bool swap);
};

struct _EDGED {
    int a, b;
    int mark;
    int nt;  // texture number of the face that opened the edge
};

// Directed edges carrying the texture number of the opening face.
class _EdgeListD {
public:
    _EDGED* List;
    int nList;
    _EDGED* ListD;
    int nListD;
    int nMax;

    _EdgeListD() : List(nullptr), nList(0), ListD(nullptr), nListD(0), nMax(0) {}

    void Init(int n);
    void Free();
    int QuelEdge(int a, int b);
    int QuelEdge0(int a, int b);
    int QuelEdge2(int a, int b);
    int WitchEdge(int a, int b) { return QuelEdge2(a, b); }
    int QuelEdgeD(int a, int b);
    int Next(int v);
    int Suivant(int v) { return Next(v); }
    int Next2(int v);
    int Next2(int v, const int* cls);
    int AddEdge(int a, int b);
    int AddEdgeNT(int a, int b, int nt);
    void AddEdge2(int a, int b);
    void AddEdge3(int a, int b);
    void AddEdge0(int a, int b, int m);
    int Elimine(int i);

private:
    void appendOpen(int a, int b, int mark, bool setNt, int nt);
    void close(int i);
};
