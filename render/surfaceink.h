// The part of a secondary surface that holds anything: the box of its texels that are not all
// zero (colour and alpha), read back from its colour texture. A full-surface pass whose result is
// nothing wherever its input is zero nearby (the selection's halo) need only be drawn over that box.
//
// Threads: main thread only (it reads the GL context's texture).
#pragma once

class C3DAPIBASE;

struct SurfaceInk {
    // The box's texels, from the surface's bottom-left corner as GL stores it (x0..x1 by y0..y1,
    // inclusive), and the surface's size.
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int width = 0, height = 0;
};

// The inked box of the secondary surface `surface` (SURFACE_SECONDARY + k); false when the surface
// has no texture or every texel is zero. The caller's texture binding and pack alignment are kept.
bool SecondaryInk(C3DAPIBASE& R, int surface, SurfaceInk* ink);

// True when the current context draws on the processor (Mesa's llvmpipe, softpipe or swrast):
// there a read-back costs little beside a pass over every pixel of the view; on a graphics card it
// is the other way round (the read-back waits for the card's queue to drain).
bool SoftwareRasterizer();
