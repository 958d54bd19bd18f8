// Registration of a set of overlapping scans into one frame. The scans are the objects whose
// `selected` entry is non-zero (at most 8192, in index order). The greedy forms place the scan
// with the largest box diagonal first, then repeatedly fit the unplaced scan whose box overlaps a
// placed one's (enlarged by a quarter of that diagonal) the most onto it; only positions change
// (rotations too for the full form).
#pragma once

class CObject3D;

// Greedy placement by ICP_FIT_FRUSTUM(candidate, placed, type).
void ApplyFitPointCloudTranslate(CObject3D** objects, int count, const int* selected, int type);
// Greedy placement by the rigid ICP_FIT(candidate, placed).
void ApplyFitPointCloudFull(CObject3D** objects, int count, const int* selected);
// Passes over the placed scans, each fitting candidates onto them by ICP_FIT_FRUSTUM: the best
// candidate of each placed scan (immediate 0), or the first overlapping one in list order
// (immediate non-zero); fitted candidates count as placed, and the passes end when one fits none.
void ApplyFitPointCloudTranslateFull(CObject3D** objects, int count, const int* selected, int type, int immediate);
// Every selected scan is fitted by ICP_FIT_FRUSTUM onto every unselected object whose box,
// enlarged by a quarter of the largest selected diagonal, its box meets, in index order.
void ApplyFitPointCloudTranslateSelected(CObject3D** objects, int count, const int* selected, int type);
