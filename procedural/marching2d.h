// Flat meshes from mask images by marching squares: the image is sampled on a square grid every
// `grid` pixels; whole cells inside the mask become two triangles, boundary cells are cut on the
// image's own pixel boundary (the crossing on a cell edge is found by walking pixel by pixel from
// a corner until the value changes). The mesh lies in the XZ plane, 8 units across, mapped by
// pixel position, faces pointing along +y; Marching2D may lift it by a relief.
#pragma once

class CObject3D;

// The size of the last build, the walks' row length.
extern int W_MARCHING, H_MARCHING;

// RGBA8 pixels (first byte read), w x h. A new object, or null when nothing is inside, the size
// is not positive or grid is below 1 or above w or h. type: 0 flat, 1 cone, 2 and 3 ridges across
// x and z, 4 dome, 5 and 6 vaults across x and z, 7 the image's own relief.
CObject3D* Marching2D(char* pixels, int w, int h, int grid, int texture, int type);
// The sprite outline: inside where the first byte is 255; the cells are not split; the mesh is
// centred (mapping from -0.5). Same refusals.
CObject3D* Marching2DCCC(char* pixels, int w, int h, int grid);

// From pixel (x, y) of a buffer of 4-byte pixels (W_MARCHING a row), steps right (horizontal) or
// down until the first pixel whose first byte differs, at most `limit` steps; its x (or y).
float Point(char* buffer, int x, int y, int horizontal, int limit);
// The same by steps (dx, dy); the pixel found less (dx / 2, dy / 2).
void PointD(char* buffer, int x, int y, int dx, int dy, float* outx, float* outy, int limit);
// Weighted 7 x 7 average of a one-byte image; taps outside the image are skipped.
void tex_smooth(char* in, char* out, int w, int h);
