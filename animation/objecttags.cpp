/*
 * Edits the faces in place and hands back the same, non-null object for chaining.
 */
#include "animation/objecttags.h"

#include "mesh/object3d.h"

CObject3D* resetobjecttags(CObject3D* obj)
{
    for (int j = 0; j < obj->nFaces; j++) {
        CFace& f = obj->Faces[j];
        if (f.Flag >= 3) f.Flag = 0;
        f.tag = 0;
        f.tag2 = 0;
    }
    return obj;
}
