// A coarse order of a cloud's vertices along its longest axis, and the selection of the
// vertices close to the selected ones found through it.
#pragma once

class CObject3D;

// With 256 vertices or more, reorders the vertex array into 128 buckets along the longest axis
// of the local positions (each bucket keeping its vertices' relative order; a coordinate that
// is not a number goes to bucket 64) and returns the largest bucket's count; with fewer, changes
// nothing and returns the vertex count. Face indices are not renumbered (clouds have none).
int ReorderY(CObject3D* object);
// Reorders the cloud (ReorderY) and marks the unselected vertices strictly closer than 1/128 of
// the cloud's radius to a selected vertex within twice the largest bucket in array order; with
// replace they become the whole selection, otherwise they are added to it. Uses the tags.
void JustClosePCSelect(CObject3D* cloud, int replace);
