// Bank scene files for the bank tests, written by the scene writer: cubes in a row, cube k
// textured with slot textures[k] (-1: none), each slot a 32 x 32 image of its own colour.
#pragma once

#include "animation/bones/animclass.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The colour of slot s's image.
inline void BankSlotColour(int s, unsigned char* rgb) {
    rgb[0] = (unsigned char)(60 * s);
    rgb[1] = (unsigned char)(200 - 30 * s);
    rgb[2] = 90;
}

inline void bankFile(const std::string& path, const std::vector<int>& textures) {
    std::unique_ptr<ZOR> z(new ZOR);
    std::unique_ptr<anim_class> anim(new anim_class());
    std::memset(anim.get(), 0, sizeof(anim_class));
    z->AnimContainer = anim.get();
    for (size_t k = 0; k < textures.size(); k++) {
        CObject3D* o = new CObject3D;
        o->Cube(2, 2, 2);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
        o->Coo = vmake(3.0f * (float)k, 0, 0);
        std::snprintf(o->Name, sizeof o->Name, "cube%zu", k);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)textures[k];
        z->WorldObjects[z->NbWorldObjects++] = o;
        const int s = textures[k];
        if (s < 0 || z->Textures[s].used) continue;
        std::vector<unsigned char> px(32 * 32 * 4);
        for (int i = 0; i < 32 * 32; i++) {
            BankSlotColour(s, &px[4 * (size_t)i]);
            px[4 * (size_t)i + 3] = 255;
        }
        InfoTexture& t = z->Textures[s];
        t.used = 1;
        t.width = t.height = 32;
        t.pixels = (unsigned char*)std::malloc(px.size());
        std::memcpy(t.pixels, px.data(), px.size());
        int length = 0;
        t.png = EncodeSlotPNG(px.data(), 32, 32, true, 0, &length);
        t.pngSize = length;
    }
    ASSERT_TRUE(z->Save(path.c_str(), false, 0, false, 0));
    z->Clean();
}
