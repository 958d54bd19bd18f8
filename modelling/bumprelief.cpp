// The relief mesh of a bump map.
#include "modelling/bumprelief.h"

#include "core/messages.h"
#include "mesh/object3d.h"
#include "modelling/creation.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>

// Default editor texture number; DumpBump3D checks its range before use.
int TEXTURE_NT = 0;
int size_rendering_object = 32;

CObject3D* BumpReliefObject(const InfoTexture& bump, int threshold, int texture)
{
    const int S = size_rendering_object, W = bump.width, H = bump.height;
    // A map at least S pixels wide and high gives every cell below one pixel or more, and S of 2
    // or more keeps S - 1 from being a zero divisor in Map.
    if (!bump.pixels || S < 2 || W < S || H < S) {
        POK_INFO("The current texture has no bump map of at least 32 x 32 pixels.");
        return nullptr;
    }
    CObject3D* o = new CObject3D;
    o->Init(S * S, 2 * (S - 1) * (S - 1));
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(S * S));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)(2 * (S - 1) * (S - 1)));
    for (int z = 0; z < S; z++)
        for (int x = 0; x < S; x++) {
            long sum = 0, n = 0;
            // Neighbouring cells share their integer bounds, so no row is skipped or read twice:
            // with H = 100 and S = 32 the first cell takes rows 0 to 2 and the last rows 96 to 99.
            for (int row = z * H / S; row < (z + 1) * H / S; row++)
                for (int col = x * W / S; col < (x + 1) * W / S; col++) {
                    sum += 255 - bump.pixels[(size_t)row * (size_t)W + (size_t)col];
                    n++;
                }
            const float a = n ? (float)sum / (float)n : 0.0f;
            // Dark cells sink: a mean pixel of 127 gives a = 128 and h = -2, unless threshold is
            // above 128, which leaves the cell at 0.
            const float h = a >= (float)threshold ? -a / 64.0f : 0.0f;
            CVertex& v = o->Vertices[z * S + x];
            v.Stok.Init((float)x, h, (float)z);
            v.Map.Init((float)x / (float)(S - 1), (float)z / (float)(S - 1));
            v.Diffuse.Init(1, 1, 1, 1);
        }
    for (int z = 0; z < S - 1; z++)
        for (int x = 0; x < S - 1; x++) {
            const int f = 2 * ((S - 1) * z + x);
            // With S = 32, the cell x = 1, z = 0 gives face 2 (1, 2, 34) and face 3 (1, 34, 33),
            // which share the diagonal 1-34.
            o->Faces[f].Init(z * S + x, z * S + x + 1, (z + 1) * S + x + 1);
            o->Faces[f + 1].Init(z * S + x, (z + 1) * S + x + 1, (z + 1) * S + x);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Centered();
    o->SetRefTexture();
    o->InverseOrientation();
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = (short)texture;
    return o;
}

void DumpBump3D(int threshold)
{
    if (WorldObjectsFull()) return;
    // Tested before the mesh is built, since TEXTURE_NT indexes Scene.Bumps directly below.
    if (TEXTURE_NT < 0 || TEXTURE_NT >= SCENE_TEXTURES) {
        POK_INFO("The current texture has no bump map of at least 32 x 32 pixels.");
        return;
    }
    CObject3D* o = BumpReliefObject(Scene.Bumps[TEXTURE_NT], threshold, TEXTURE_NT);
    if (!o) return;
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Status = 0;
    AppendWorldObject(o);
    POK_INFO("An object has been created with the values of the bump map.");
}
