/*
 * Answers link queries by scanning the scene's records on each call, with no cache to refresh.
 * Both loops are also capped by the array sizes, so an excessive count cannot read past them.
 */
#include "animation/objectlinks.h"

#include "scene/zor.h"

// A child listed in records 2 and 5 gets the parent of record 5.
int Ancestor(int n)
{
    int parent = -1;
    for (int r = 0; r < Scene.NbLinks && r < SCENE_LINKS; r++) {
        const LinkRecord& l = Scene.Links[r];
        for (int k = 0; k < l.NbChildren && k < LINK_CHILDREN; k++)
            if (l.Children[k] == n) parent = l.Parent;
    }
    return parent;
}

int HasChilds(int n)
{
    int record = -1;
    for (int r = 0; r < Scene.NbLinks && r < SCENE_LINKS; r++)
        if (Scene.Links[r].Parent == n) record = r;
    return record;
}

CVector Pivotfc(int parent, int child)
{
    CVector p;
    p.Init(0, 0, 0);
    for (int r = 0; r < Scene.NbLinks && r < SCENE_LINKS; r++) {
        const LinkRecord& l = Scene.Links[r];
        if (l.Parent != parent) continue;
        for (int k = 0; k < l.NbChildren && k < LINK_CHILDREN; k++)
            if (l.Children[k] == child) p = l.Offsets[k];
    }
    return p;
}
