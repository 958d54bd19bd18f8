// The relief mesh made from a texture's bump map.
#pragma once

class CObject3D;
struct InfoTexture;

// The editor's current texture number.
extern int TEXTURE_NT;
// Resolution of the relief mesh (32).
extern int size_rendering_object;

// A grid of size_rendering_object x size_rendering_object vertices whose heights follow the
// darkness of the bump map (cells whose mean darkness is below threshold stay flat), centred,
// turned to face up, every face on texture number texture. Null, with a message, when the map is
// missing or smaller than the grid in either direction.
CObject3D* BumpReliefObject(const InfoTexture& bump, int threshold, int texture);
// Appends the relief of the current texture's bump map to the world objects and makes it current;
// refused with a message when the world array is full or the map is unusable.
void DumpBump3D(int threshold);
