// The processor rasteriser: surfaces of one int value and one float depth per pixel, triangles
// drawn with interpolated mapping through an optional one-byte texture. It sits below the scene,
// which renders plant coverage maps with it; the software renderer of the scene completes it here.
#pragma once

#include "core/vector.h"

#include <vector>

class CSoftwareRenderer {
public:
    // The texture of the mapped draws: one byte per texel, row-major (null: untextured fill).
    const unsigned char* Texture = nullptr;
    int TextureWidth = 0, TextureHeight = 0;

    // Size of the surfaces added from now on (1 to 16,384 a side; others are refused).
    void SetScreen(int w, int h);
    // Allocates the next surface (value 0, depth 0 everywhere) and returns its number, -1 when the
    // screen has no size.
    int AddSurface();
    void SetRenderTarget(int n);
    void Clear(int value, float depth);
    // Group 1: the depth mode (0 nearer wins, 1 farther wins, 2 no depth test).
    void SetParams(int group, int value);
    // A pixel's value of the current surface; 0 outside it.
    int GetValue(int x, int y) const;
    void Free();
    // Triangle with x, y in pixels and z as depth; pixels whose centre it covers take, through a
    // texture, the nearest texel t (repeating coordinates) when t / 255 > SMALLF2: each byte c of
    // the value becomes trunc(c (1 - t / 255) + t); without a texture the value itself.
    void PrimitiveFlatMapping(CVector& p0, CVector& p1, CVector& p2, CVector2& uv0, CVector2& uv1, CVector2& uv2,
                              int value);

private:
    struct Surface {
        std::vector<int> values;
        std::vector<float> depths;
    };
    std::vector<Surface> surfaces;
    int width = 0, height = 0, target = -1, depthMode = 0;
};
