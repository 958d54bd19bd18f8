// One world or added object of the edited scene drawn into the editor's 3D view, with the
// overlays that belong to the object itself: the layer and shown filters, its world matrix, the
// point-cloud, splat or mesh draw, the edges and vertex markers of the selected object, the
// bones of the selected skinned mesh (coloured edges, hovered node), the copies' highlight and
// the hover outline. The selection glow and translucent overlays are editor/selectionoverlays.h's.
// Main thread, between the render device's begin and end, with the view's matrices loaded.
#pragma once

class CObject3D;
class CVertexBuffer;

// The 24 bone colours (RGB) of the bone-coloured edges.
extern const float nodescolors[24][3];
// The bone node under the mouse in this frame (-1 none), and the last one found (kept in frames
// that find none: its joint stays highlighted).
extern int SELECTIONNODE_TEMP, SELECTIONNODE_TEMP_BLUE;
// 0 draws every object without the alpha test.
extern int ENABLEALPHATEST;

// World object index (a valid slot of Scene's world objects).
void do_aff_wo(int index);
// Added object index (a valid, non-null slot of Scene's added objects).
void do_aff_woadded(int index);

// The bone-edge colour of a face whose vertices' first bones are b0, b1, b2: nodescolors entry
// ((b0 + b1 + b2) / 3) mod 24.
const float* BoneEdgeColour(unsigned b0, unsigned b1, unsigned b2);
// The bone-edge buffer of an object: 6 vertices a face, its three edges (first-second,
// second-third, third-first) at the local positions, in the face's bone colour. Null for an
// object without faces. The caller owns it.
CVertexBuffer* MakeBoneEdges(const CObject3D* o);
