// The older solid tree: construction, point and face walks, distinct planes and release. The
// nodes, the grouping of faces and the splitting of triangles are those of CBSPVolumic, so the
// two trees built from one mesh are the same tree; only the cutting (booleanold.cpp) differs.
#include "collision/bspold.h"

#include "mesh/vecops.h"

void CBSPVolumicOld::Build(CObject3D* obj, float scale, float tolerance)
{
    CBSPVolumic builder;
    builder.Coplanar = GroupCoplanar != 0;
    builder.Build(obj, scale, tolerance);
    root = builder.root;
    builder.root = nullptr;
}

CBSPNode* CBSPVolumicOld::BuildNode(CList<CTriangles>* groups, float tolerance)
{
    CBSPVolumic builder;
    return builder.BuildNode(groups, tolerance);
}

// Walks without recursion: a tree of many groups is as deep as it has groups.
static const CBSPNode* walk(const CBSPNode* n, const CVector& p, float threshold)
{
    while (n && n->kind == 1) n = (planeDistance(n, p) > (double)threshold) ? n->front : n->back;
    return n;
}

bool CBSPVolumicOld::Inside(CVector& p)
{
    if (!root) return false;
    const CBSPNode* leaf = walk(root, p, -SMALLF);
    return leaf && leaf->kind == 3;
}

bool CBSPVolumicOld::Outside(CVector& p)
{
    if (!root) return false;
    const CBSPNode* leaf = walk(root, p, -SMALLF);
    return leaf && leaf->kind != 3;
}

bool CBSPVolumicOld::FaceInside(CBSPNode* start, CFace* face, float tolerance)
{
    if (!start) return false;
    if (start == root) {
        CVector s = vadd(vadd(face->vp[0]->Calc, face->vp[1]->Calc), face->vp[2]->Calc);
        Centre = vscale(s, 0.33333334f);
    }
    const CBSPNode* leaf = walk(start, Centre, SMALLF * tolerance);
    return leaf && leaf->kind == 3;
}

bool CBSPVolumicOld::ShortFaceInside(CBSPNode* start, CShortFaceMap* face)
{
    if (!start) return false;
    CVector s = vadd(vadd(face->vp[0]->Calc, face->vp[1]->Calc), face->vp[2]->Calc);
    CVector c = vscale(s, 0.33333334f);
    const CBSPNode* leaf = walk(start, c, 0.0f);
    return leaf && leaf->kind == 3;
}

void CBSPVolumicOld::ListePlans(CBSPNode* node)
{
    CBSPVolumic lister;
    lister.Plans = std::move(Plans);
    lister.ListePlans(node);
    Plans = std::move(lister.Plans);
}

void CBSPVolumicOld::FreeNode(CBSPNode* node)
{
    CBSPVolumic freer;
    freer.FreeNode(node);
}

void CBSPVolumicOld::Free()
{
    Plans.Free();
    if (root) FreeNode(root);
    root = nullptr;
}
