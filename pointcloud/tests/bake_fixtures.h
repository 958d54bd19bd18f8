// Textured references for the texture regeneration tests: pictures in slots of the edited scene,
// meshes mapped spherically onto them, and the release of what a bake leaves in the scene.
#pragma once

#include "image/image.h"
#include "image_fixtures.h"
#include "mesh/object3d.h"
#include "modelling/welding.h"
#include "remesh_fixtures.h"
#include "scene/textureslots.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// ImageMagick's picture `source`, made once per test process.
inline const RgbaPicture& Picture(const std::string& source)
{
    static std::map<std::string, RgbaPicture> made;
    auto it = made.find(source);
    if (it == made.end()) it = made.emplace(source, MagickPicture(source)).first;
    return it->second;
}

// The picture in the first free slot of the edited scene; -1 when none is free.
inline int PictureSlot(const RgbaPicture& p)
{
    const int s = Scene.GetIndexTextureNotUsed();
    if (s < 0 || p.width < 1) return -1;
    IMAGE_DATAS im{const_cast<unsigned char*>(p.rgba.data()), p.width, p.height, 1, 0};
    LoadTextureIM(s, &im, 100, 0, 0, 0, 0);
    return s;
}

// Empties every slot of the edited scene and the pending uploads.
inline void ReleaseSlots()
{
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        for (InfoTexture* t : {&Scene.Textures[s], &Scene.Bumps[s]}) {
            std::free(t->pixels);
            std::free(t->png);
            t->pixels = t->png = nullptr;
            t->pngSize = 0;
            t->used = 0;
        }
    }
    UploadTextureDeferred = UploadTextureDeferred2 = -1;
    UploadTextureBumpDeferred = UploadTextureBumpDeferred2 = -1;
}

// o mapped spherically about its origin onto slot, with its normals: a textured reference. Each
// face is mapped with corners of its own (so that the seam takes no face across the picture),
// then corners of one position and one mapping are welded again.
inline ObjectPtr SphericallyMapped(const CObject3D* o, int slot)
{
    ObjectPtr r(new CObject3D());
    r->Init(3 * o->nFaces, o->nFaces);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            r->Vertices[3 * j + k] = o->Vertices[v[k]];
            r->Vertices[3 * j + k].tag = r->Vertices[3 * j + k].tag2 = 0;
        }
        r->Faces[j] = f;
        r->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
        r->Faces[j].nT = (short)slot;
        r->Faces[j].tag = 0;
    }
    r->SetFaces();
    r->SphericalMapping();
    ObjectPtr w(ConvertLinear(r.get(), SMALLF, SMALLF2, 1));
    for (int j = 0; j < w->nFaces; j++) w->Faces[j].nT = (short)slot;
    w->CalculateNormals(-1);
    return w;
}

// A copy of o with one more vertex, at p, that no face uses: it widens the box whose diagonal
// scales the patches, so that they stay small.
inline ObjectPtr WithFarPoint(const CObject3D* o, float x, float y, float z)
{
    ObjectPtr r(new CObject3D());
    r->Init(o->nVertices + 1, o->nFaces);
    for (int v = 0; v < o->nVertices; v++) r->Vertices[v] = o->Vertices[v];
    r->Vertices[o->nVertices] = o->Vertices[0];
    r->Vertices[o->nVertices].Stok.Init(x, y, z);
    for (int f = 0; f < o->nFaces; f++) r->Faces[f] = o->Faces[f];
    r->SetFaces();
    return r;
}

// A sphere of radius 1 (n rings) spherically mapped onto slot.
inline ObjectPtr MappedSphere(int n, int slot)
{
    ObjectPtr s(new CObject3D());
    s->Sphere(1.0f, n);
    return SphericallyMapped(s.get(), slot);
}
