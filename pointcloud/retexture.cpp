/*
 * Both functions work through a second object: one takes mapping and texture from a temporary
 * re-triangulated mesh and releases it, the other clears tags on crossing faces and copies the
 * rest.
 */
#include "pointcloud/retexture.h"

#include "collision/bspvolumic.h"
#include "collision/tribox.h"
#include "mesh/object3d.h"
#include "pointcloud/remap.h"
#include "pointcloud/retriangulate.h"

void ReTexturageMappingDelaunay(CObject3D* object)
{
    if (!object) return;
    CObject3D* t = ReModelizeObjectTriangulateMesh(object, 20, 3, 0);
    if (!t) return;
    if (t->nFaces > 0) {
        ProjectMappingFrom(object, t, 20);
        // Reading face 0 relies on the face count check above; its texture goes to every face.
        for (int f = 0; f < object->nFaces; f++) object->Faces[f].nT = t->Faces[0].nT;
        object->Modified = 1;
    }
    ReleaseObject(t);
}

CObject3D* SuppressRedondant(CObject3D* object)
{
    object->Calculate();
    for (int f = 0; f < object->nFaces; f++) object->Faces[f].tag = 1;
    for (int i = 0; i < object->nFaces; i++) {
        // Skipping dropped faces makes order matter: if 0 crosses 1 and 1 crosses 2 only, face 1
        // goes and face 2 stays.
        if (object->Faces[i].tag != 1) continue;
        for (int k = i + 1; k < object->nFaces; k++)
            if (object->Faces[k].tag == 1 && CalcFacesCollision(&object->Faces[i], &object->Faces[k])) object->Faces[k].tag = 0;
    }
    CObject3D* kept = object->DuplicateSelected2(1);
    // A null selection copy falls back to a duplicate of the whole object, crossing faces
    // included.
    return kept ? kept : object->Duplicate2();
}
