// Extrusion of selected faces, prepared in place: the selected faces move onto their own copies of
// their vertices and a band of side faces joins them to the rest along the selection's border.
// Nothing moves yet (the band has no area): the new cap's vertices and the band's upper corners
// are the selected vertices of the result, which the vertex moves then pull out.
#pragma once

class CObject3D;

// A new object: the source's vertices, then a copy of every vertex of a selected face (selected);
// the unselected faces, then the selected ones on the copies (selected); then per border edge a->b
// four vertices (copies of a, b, copy(b), copy(a)) and two faces textured as a strip standing
// perpendicular to the border in texture space (texture of the last selected face); the mapping
// is then split where faces disagree. Left Control held: the whole result selected, followed by
// an unselected copy of the source (whose selection is cleared). The source keeps its geometry;
// its face corners take its vertices' mapping.
CObject3D* Extrude(CObject3D* source);
