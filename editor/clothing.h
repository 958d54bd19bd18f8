// The clothing fit onto a posed body, drawn in the editor's view (a tool of the view; the
// clothing is prepared by ZOR::MakeObjectDoingLikeClothe). Main thread.
#pragma once

class CObject3D;
class CSoftwareRenderer;

// The body's two depth images along z (surface 0 the nearest faces, 1 the farthest), the view's
// size bounded to 2,048 a side; made on the first fit and kept, remade when the view's size changes.
extern CSoftwareRenderer SoftRender;

// Four steps of the clothing's simulation, then the clothing drawn flat at its position, faces
// that met a too steep part of the body in red (their tag 1; the face colours take the bytes from
// nL on). The body is world object cloth->RefObject with a
// skinned tree (any other index: none, the clothing only falls). The pinned vertices (tag2 1)
// follow the body's bone nearest to them from their rest positions Stok2, the free ones fall and
// keep their edges' rest lengths (cloth->Edges; edges naming vertices outside the clothing are
// skipped) with their velocities in Cloth and forces in Cloth2. Without those arrays nothing is
// done but a line in the log.
void do_clothing(CObject3D* cloth);
