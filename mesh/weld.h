// The all-pairs welder for small meshes (the member welders are declared with CObject3D).
#pragma once

class CObject3D;

// New object in which vertices closer than 0.0001 with mappings closer than 0.0001 (squared)
// are merged; every face kept, re-indexed, with tag 0, nL 0 and zero corner mappings. The
// source's vertex tag (kept 1 / welded 0) and tag2 (result index) are left as scratch.
CObject3D* ConvertConnerie(CObject3D* o);
