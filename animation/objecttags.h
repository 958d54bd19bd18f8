// Clearing of the marks an object's faces carry between editing operations.
#pragma once

class CObject3D;

// For every face: the state byte (Flag) becomes 0 when it is 3 or more (0 to 2 stay), the face
// tag and the selection mark (tag2) become 0. Returns the object.
CObject3D* resetobjecttags(CObject3D* obj);
