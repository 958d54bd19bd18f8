// Solid trees of extruded volumes for the older tree: cones and prisms over a face, a quad, a
// tagged region or a face group's outlines, and the tree of a whole mesh in local coordinates.
// The volumes are the same as those of CBSPVolumic (collision/volumes.cpp), which builds them;
// the older tree takes over the nodes.
#include "collision/bsportho.h"

namespace {

// Runs a builder of the newer tree and hands its nodes to the older one.
template <class Make>
CBSPNode* take(Make make)
{
    CBSPVolumic builder;
    make(builder);
    CBSPNode* r = builder.root;
    builder.root = nullptr;
    return r;
}

}  // namespace

void CBSPVolumicOld::BuildVolumeFace(CObject3D* obj, int face, float scale, float tolerance, CVector P)
{
    root = take([&](CBSPVolumic& b) { b.BuildVolumeFace(obj, face, scale, tolerance, P); });
}

void CBSPVolumicOld::BuildVolumeFaceNormal(CObject3D* obj, int face, float scale, float tolerance)
{
    root = take([&](CBSPVolumic& b) { b.BuildVolumeFaceNormal(obj, face, scale, tolerance); });
}

void CBSPVolumicOld::BuildVolumeQuadNormal(CVector& N, CVector& P0, CVector& P1, CVector& P2, CVector& P3, float scale,
                                           float tolerance)
{
    root = take([&](CBSPVolumic& b) { b.BuildVolumeQuadNormal(N, P0, P1, P2, P3, scale, tolerance); });
}

void CBSPVolumicOld::BuildVolume(CObject3D* obj, int n, float scale, float tolerance, CVector P, int tag)
{
    root = take([&](CBSPVolumic& b) { b.BuildVolume(obj, n, scale, tolerance, P, tag); });
}

void CBSPVolumicOld::BuildGroupVolume(CObject3D* obj, void* group, float scale, float tolerance, CVector P)
{
    CFaceGROUP* g = static_cast<CFaceGROUP*>(group);
    CFigureGroup outlines;
    outlines.Figures = g ? g->figures : nullptr;  // borrowed: the group keeps its outlines
    root = take([&](CBSPVolumic& b) { b.BuildGroupVolume(obj, &outlines, scale, tolerance, P); });
    outlines.Figures = nullptr;
}

CBSPNode* CBSPVolumicOld::BuildNode2(CTriangle2* triangles, int count, float tolerance, int depth, int side)
{
    CBSPVolumic builder;
    return builder.BuildNode2(triangles, count, tolerance, depth, side);
}

void CBSPVolumicOld::BuildObjectVolume(CObject3D* obj, float scale, float tolerance)
{
    root = take([&](CBSPVolumic& b) { b.BuildObjectVolume(obj, scale, tolerance); });
}
