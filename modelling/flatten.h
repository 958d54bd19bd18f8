// Edge flattening of a copy's bent part (the full tools belong to the cut and join tools). Until
// a tool is installed in its hook the call reports that it is not available and changes nothing.
#pragma once

class CObject3D;

void FlattenEdgesZero(CObject3D* o, int check);
void FlattenEdgesShortZero(CObject3D* o, int check);
extern void (*FlattenEdgesZeroHook)(CObject3D* o, int check);
extern void (*FlattenEdgesShortZeroHook)(CObject3D* o, int check);
