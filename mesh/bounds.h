// Measures of a mesh in its own frame that a long command takes while asking its stop.
#pragma once

class CObject3D;

// CalculateRadius asking stop (when not null) every 65,536 vertices: -1 once it answered true.
float CalculateRadius(const CObject3D* o, bool (*stop)());
