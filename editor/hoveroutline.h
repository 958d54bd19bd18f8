// The orange dashed outline round the silhouette of the object under the mouse, the dashed line
// it is drawn with, and the two shared circle meshes. Main thread, inside the frame.
//
// The outline scans the object's projected faces into screen-row bands (1/320 of the viewport
// width high, 4096 of them), keeping each band's leftmost and rightmost covered pixel, and joins
// them band to band with dashed lines, closing the first and last band across.
#pragma once

class CObject3D;
class CVertexBuffer;

// The outline is drawn only while the object's projected radius stays below RENDERX / KRCT (2).
extern int KRCT;
// The disc (33 vertices: white centre, transparent rim of radius 1) and the ring (64 vertices
// from radius 1 to 2, white fading outwards) that GenereCercles builds once; Cercle2 is editor/
// gizmos.h's.
extern CVertexBuffer* Cercle1;

// The outline of a skinned world object whose vertices are posed already (the world positions as
// they are; sets MATRIXPROJVIEWPORT); the int is not read.
void DrawCircleTree(CObject3D* object, int unused);
// The outline of an ordinary object, its world positions computed first.
void DrawCircle(CObject3D* object);
// One edge from vertex a to vertex b rasterised into the bands' left and right edges, from the
// screen x and band that the outline keeps in its vertices' second positions while it runs (x,
// band, view depth); the end band is not written, bands outside 0 to 4095 are skipped.
constexpr int OUTLINE_BANDS = 4096;
void linic(CObject3D* object, int a, int b, int* left, int* right);
// A dashed screen line: dashes and gaps one unit long (1/640 of the viewport width) marching along
// it as KT (editor/viewframe.h) advances; nothing when both ends lie beyond one side of the view,
// or when it is shorter than a unit.
void PLine(float x1, float y1, float x2, float y2, float r, float g, float b);
// Builds Cercle1 and Cercle2 with their faces.
void GenereCercles();
