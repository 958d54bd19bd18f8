// What the day-light map and the single and generic maps draw alike (shadowmapsingle.cpp).
#pragma once

class CObject3D;
class CVertexBuffer;
class ZOR;

// Draws the point-cloud world objects inside the map's view into it; true when one was drawn.
bool DrawPointCloudCasters(ZOR& z);

// Draws world object o's buffer vb into the map with effect e (a clone being drawn lends its
// shader parameters).
void DrawWorldIntoMap(ZOR& z, CObject3D* o, CVertexBuffer* vb, CVertexBuffer* e);
