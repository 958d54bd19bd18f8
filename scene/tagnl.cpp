#include "scene/tagnl.h"

#include "mesh/object3d.h"

#include <vector>

void tagNL(CObject3D* obj)
{
    const int nf = obj->nFaces;
    if (nf <= 0) return;
    obj->SetF012Near();
    for (int j = 0; j < nf; j++) obj->Faces[j].tag = 0;
    // A group is everything reachable from its first face through the neighbour indices; an
    // explicit stack keeps large groups off the call stack.
    std::vector<int> stack;
    int g = 1;
    for (int seed = 0; seed < nf; seed++) {
        if (obj->Faces[seed].tag != 0) continue;
        obj->Faces[seed].tag = g;
        stack.push_back(seed);
        while (!stack.empty()) {
            const CFace& f = obj->Faces[stack.back()];
            stack.pop_back();
            for (int n : {f.f01, f.f12, f.f20})
                if (n >= 0 && n < nf && obj->Faces[n].tag == 0) {
                    obj->Faces[n].tag = g;
                    stack.push_back(n);
                }
        }
        g++;
    }
    for (int j = 0; j < nf; j++) {
        obj->Faces[j].nL = obj->Faces[j].tag;
        obj->Faces[j].tag = 0;
    }
}
