// What the skeleton benchmarks share: a grid wrapped into a tube along x, bound to a straight
// chain of nodes along it.
#pragma once

#include "animation/bones/tree.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bonetube {

// The tube of around x along vertices, `length` long and of radius 0.5, bound to the chain of
// `nodes`: with `blend`, each vertex between the two nodes around it by its place, else wholly to
// the node of its span.
inline CObject3D* Tube(int around, int along, int nodes, float length, bool blend)
{
    CObject3D* o = new CObject3D;
    o->Init(around * along, 2 * around * (along - 1));
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(around * along));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)(2 * around * (along - 1)));
    for (int r = 0; r < along; r++)
        for (int a = 0; a < around; a++) {
            const float t = 6.2831853f * (float)a / (float)around, x = length * (float)r / (float)(along - 1);
            CVertex& v = o->Vertices[r * around + a];
            v.Stok = vmake(x, 0.5f * std::cos(t), 0.5f * std::sin(t));
            v.Map.Init((float)a / (float)around, (float)r / (float)along);
            if (blend) {
                const float at = x / length * (float)(nodes - 1);
                const int i = std::min(nodes - 2, (int)at);
                v.Index[0] = (unsigned short)i;
                v.Index[1] = (unsigned short)(i + 1);
                v.Weights[0] = 1.0f - (at - (float)i);
                v.Weights[1] = at - (float)i;
            } else {
                v.Index[0] = (unsigned short)std::min(nodes - 1, (int)(x / length * (float)nodes));
                v.Weights[0] = 1;
            }
        }
    int f = 0;
    for (int r = 0; r + 1 < along; r++)
        for (int a = 0; a < around; a++) {
            const int v = r * around + a, w = r * around + (a + 1) % around;
            o->Faces[f++].Init(v, v + around, w);
            o->Faces[f++].Init(w, v + around, w + around);
        }
    o->SetFaces();
    o->Coo = o->Rot = vmake(0, 0, 0);
    return o;
}

// The straight chain of `nodes` along the tube; keys(node) fills a node's key slots.
template <class Keys>
CTree* Chain(int nodes, float length, Keys keys)
{
    CTree* t = new CTree;
    t->MakeEmpty();
    CNode* last = nullptr;
    for (int k = 0; k < nodes; k++) {
        CNode* n = new CNode(last, k);
        n->Pivot = vmake(length * (float)k / (float)nodes, 0, 0);
        n->Father = last;
        keys(n);
        if (last)
            last->Add(n);
        else
            t->Root = n;
        last = n;
    }
    return t;
}

}  // namespace bonetube
