// Clean-up selections of scanned clouds: each sets the selection mark of the vertices it judges
// to be noise and never clears a mark. Vertices with a NaN or infinite coordinate are skipped;
// a cloud without extent selects nothing.
#pragma once

class CObject3D;

// Sparse regions over a 100-cell grid: t = n / (shift + 1); a vertex's cell is cleared (its
// vertices selected) when none of its 26 neighbour cells holds more than t vertices, or with
// shift fewer than 8 do. Cells are read as they stand, so earlier clearings count for later
// vertices.
void SelectDensityVertices(CObject3D* cloud, int n, int shift);
// Rare normal orientations over a 65-cell grid: for 48 directions d, a vertex whose normal lies
// within d (dot above 0.8) is selected when fewer than k other vertices of its cell do, or fewer
// than the others / n; with Shift held its normal is also pulled toward d. Leaves the tags
// holding the last direction's classification.
void SelectNormalDensityVertices(CObject3D* cloud, int n, int k);
// Dark vertices: 0.3 r + 0.6 g + 0.1 b of the diffuse colour below threshold.
void SelectIntensityVertices(CObject3D* cloud, float threshold);
