// Realtime secondary probes: the scene round a point drawn face by face into one secondary surface
// (the capture) and each face warped at once into a second one (the destination), which then
// holds the point's whole environment map for effects to sample in the same frame; nothing is
// read back. The cube probe unwraps six 90-degree faces into a longitude-latitude map through
// the warp tables below; the tetrahedral probe draws four 120-degree faces through the scene's
// polar-mapping tetrahedra (ZOR::CreatePolarMappingTetra). Both put back what CaptureState
// (editor/probes.h) saves; they leave tagprobe alone. Main thread.
#pragma once

#include "core/vector.h"

class CVertexBuffer;
class Fonction;

// The warp tables, generated on first use (WarpPolaris) by the rule: each cube face is a grid of
// 20 x 20 cells over its capture's (u, v), two triangles a cell; a point turned into its direction
// d by the face's axes lands at x = 0.5 + atan2(d.x, -d.z) / 2 pi, y = 0.5 + asin(d.y / |d|) / pi,
// all four values kept to five decimals. A triangle across the seam at longitude +-pi is there
// twice (x up to 1, and shifted left by one width); the pole vertex has x 0.5 and the triangles
// touching it are there once. Vertices: x, y, u, v; triangles: three vertex indices (triangle k
// uses 3k to 3k + 2) and the face (0 to 5) whose capture it samples.
extern int nv_warp_polaris, nf_warp_polaris;
extern const float* verts_warp_polaris;
extern const int* faces_warp_polaris;
void WarpPolaris();

// The direction of cube face f (0 -z, 1 +x, 2 +z, 3 -x, 4 +y, 5 -y) and its mirror flags: face 4
// alone is mirrored both ways.
CVector RealtimeProbeDirection(int face, int* mirrorU, int* mirrorV);
// Face f (0 to 3) of the tetrahedral probe: its unit direction, none mirrored.
CVector RealtimeProbeDirection4(int face);

// The six warp meshes and the two warp effects: built once, kept for the program's life.
extern CVertexBuffer* vb_rt_probe[6];
extern CVertexBuffer *vb_shader_rt_probe, *vb_shader_rt_probe4;

// A new buffer holding the warp mesh of cube face f: its triangles in table order, positions
// (x, y, 0.9), mappings (u, 1 - v), white.
CVertexBuffer* ProbeFace(int face);
// The six meshes and the cube probe's effect on the first call; nothing later.
void InitRealtimeProbe();
// Warps cube face f (or tetrahedral face f) into the current drawing surface of width x height,
// sampling the texture selected for immediate primitives (C3DAPIBASE::SetTexture).
void DrawRealtimeProbeFace(int face, int width, int height, int mirrorU, int mirrorV);
void DrawRealtimeProbeFace4(int face, int width, int height, int mirrorU, int mirrorV);
// Fills secondary surface destination with the environment map at pos, drawing each face into
// secondary surface capture first (by the hook when one is given, else RenderScene(true)); the
// destination is cleared to black once. Surfaces outside 50038 to 50061 draw nothing. Return 0.
int DrawSecondaryProbe(int destination, int capture, CVector pos, Fonction* hook);
int DrawSecondaryProbe4(int destination, int capture, CVector pos, Fonction* hook);
