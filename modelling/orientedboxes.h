// Oriented boxes in the editor's view and the tools that align, fit and stretch with them: the
// eight display slots of translucent boxes, alignment of an object to the box of its selection,
// the fit of one object's selected vertices onto another's, and stretching beyond a selection.
#pragma once

class CObject3D;
class CPOB;
class CTree;
class CVertexBuffer;

// The display slots: slot i shows one box, null when empty.
extern CVertexBuffer* vb_mapping_oriented[8];

// Builds the display buffer of the box placed by the object in a slot (0 to 7; others ignored):
// red and half transparent in slot 0, cyan in the others; nothing without a box. A buffer
// already in the slot is released. The box mappings reach it through UploadVertexBufferPOB
// (modelling/mapping.h), which points here.
void BuildVertexBufferPOB(int slot, CObject3D* object, CPOB* box);
// Draws the filled slots through the render device: depth tested but not written, blended.
void DrawVertexBuffersPOB();
// Releases and empties the eight slots.
void ClearMappingPOB();

// Turns the object about the centre of the oriented box of its selected vertices (else selected
// faces, else everything) so that the box's axes become the coordinate axes. An object without
// faces is left as it is.
void UnsetFromOrientedBox(CObject3D* object);
// The same, turning the tree's node pivots along; an object without faces is first meshed from
// its vertices (ModelizePointCloud; without that service it is left as it is).
void UnsetFromOrientedBox(CObject3D* object, CTree* tree);
// Moves A's selected vertices onto B's: the ICP fit (ICP_FIT_VERTICESSEL; the identity without
// that service), then each onto the nearest selected vertex of B within 100. Nothing without
// selected vertices in either.
void FitFromSelectedVertices(CObject3D* a, CObject3D* b);
// Stretches the part beyond the selected vertices towards larger y (StretchDown, y growing
// downwards) or smaller y (StretchUp) in up to 16 levels of 10 % each. The selection is cleared;
// with no selected vertex, or all at one height, nothing moves. Returns the object.
CObject3D* StretchDown(CObject3D* object);
CObject3D* StretchUp(CObject3D* object);
