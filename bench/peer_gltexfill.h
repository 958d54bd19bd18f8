// llvmpipe drawing textured triangles: the peer of the processor rasteriser's textured fill. The
// triangles come as screen positions and mapping (x, y, u, v per corner) over a side x side
// target, drawn orthographically with one bilinear RGBA texture, nearer over farther by order.
#pragma once

// Makes the headless context (LP_NUM_THREADS as set), a side x side framebuffer and the texture.
// False when there is no GL context.
bool GlTexFillStart(int side, const unsigned char* rgba, int width, int height);
// Clears and draws the triangles (12 floats each), then waits for the driver to finish.
void GlTexFillDraw(const float* corners, int triangles);
// Releases the framebuffer and the texture.
void GlTexFillStop();
