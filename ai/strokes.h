// Thick 2D strokes and circles in screen pixels of the current render surface, over whatever the
// frame has drawn: a stroke is a quad between two points with a half-width at each end, with
// round caps, or textured along or across. Triangles collect in one process-wide vertex buffer
// (the triangle batch, 4,096 triangles, created on first use and kept) and go to the render
// object's alpha-tested quad effect in one draw; a drawing larger than the batch is drawn in
// several. The triangles turn clockwise on screen: front faces under the editor's winding. Main
// thread (OpenGL); texture 1023 is plain white (the editor's start-up makes it); without a render
// device (a command-line run) nothing is drawn.
#pragma once

#include "core/vector.h"

class CVertexBuffer;

constexpr int nbtrimcmax = 4096;
extern CVertexBuffer vbtemptrimc;

// Creates the batch when it does not exist yet.
void InitTriMC();
// One triangle into the batch (screen pixels, shifted by the viewport's centre), the batch drawn
// first when full.
void TriMC(float x1, float y1, float x2, float y2, float x3, float y3, float u1, float v1, float u2, float v2,
           float u3, float v3, float r, float g, float b, float a);
// Draws and empties the batch.
void DoTriMC();

// Untextured stroke with round caps (2 + 2n triangles, n = trunc(max(R1, R2) / 8 + 4) slices a
// cap); a stroke whose ends coincide draws its two caps, a disc.
void Drawlinestuff(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a);
// Textured strokes of the current texture, without caps: u along the stroke (tex) or across it
// (tex2); the R forms lengthened by R1 at both ends and drawn triangle by triangle.
void Drawlinestufftex(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a);
void Drawlinestufftex2(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a);
void DrawlinestufftexR(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a);
void Drawlinestufftex2R(float x1, float y1, float x2, float y2, float R1, float R2, float r, float g, float b, float a);

// The drawing built-ins (0). drawLineStrength and drawLineStrengthTwo flip y on a secondary
// surface (culling 4 while they draw, 5 after); the others never flip.
int drawLineStrength(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a);
int drawLineStrengthTwo(float x1, float y1, float x2, float y2, float R, float R2, float r, float g, float b, float a);
int drawLineStrengthTexture(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a);
int drawLineStrengthTextureCW(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a);
int drawLineStrengthTextureR(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a);
int drawLineStrengthTextureRCW(float x1, float y1, float x2, float y2, float R, float r, float g, float b, float a);
// Outline of 64 screen lines; filled disc of 64 triangles.
int drawCircle(float x, float y, float R, float r, float g, float b);
int drawCircleSolid(float x, float y, float R, float r, float g, float b, float a);

// The recogniser's last normalised drawing (`lines`, NB segments) as black strokes of half-width
// 5 over the half window; 0.
int patternDrawlines();
// n segments copied into `lines`, their box fitted onto w x h at (x, y) (a flat axis in its
// middle) and drawn as red screen lines.
void drawcarAN(const CVector* starts, const CVector* ends, int n, float x, float y, float w, float h);
