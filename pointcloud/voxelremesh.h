// Voxel remeshers: a mesh rebuilt as the iso-surface of the solid voxel volume that rays cast
// along the three axes give (pointcloud/voxelise.h), smoothed and polygonised by CVolum at iso
// level 15.1 (which lies a voxel or two outside the filled voxels), welded and oriented by the
// outward flag of the voxelisation. The source's appearance is carried over by its texture
// coordinates (remap workers), by a colour texture painted from it, or not at all.
//
// Every remesher returns a new object the caller owns and never frees its source; it overwrites
// the source's world positions and normals with the local ones and its face bounds, and leaves
// RAYON_MINIMAL_COLLIDE_REMODEL at a fraction of the source's radius and VOLUM_K_ITERATIONS at 3.
// Input refused (said through POK_INFO) gives a full copy of the source. One call at a time
// (RemeshLock).
#pragma once

class CObject3D;

// Voxels per axis of the qualities (modes) 0 to 3.
extern const int VOXEL_REMESH_RESOLUTION[4];

// The source rebuilt at 50, 100, 150 or 200 voxels per axis (quality 0 to 3), closed, with the
// texture number of its first face on every face. textureMode 1: a colour texture painted from
// the source (GenerateTextureFromVerticesColorRef; "Object is obsolete with this triangulation"
// when it cannot be, the mesh returned all the same); other: the source's texture coordinates
// carried over by the remap workers, the unmapped faces near the source split once and probed
// again. A source without faces, or a quality outside 0 to 3: refused.
CObject3D* ReModelizeObjectSurface(CObject3D* source, int quality, int textureMode);
// The surface of ReModelizeObjectSurface without a texture step (and without its face bounds).
CObject3D* VoxelVolum(CObject3D* source, int quality);
// The source rebuilt at 50, 100, 150 or 200 voxels per axis (mode 0 to 3) with a new colour
// texture in a free slot of the edited scene: the source's texture colours where the z rays
// cross it, laid out by spherical mapping about the local origin, 16 (mode + 1) texels a side
// enlarged four times; the result spherically mapped over planar regions. Refused: a mode
// outside 0 to 3, no free texture slot, a source without faces.
CObject3D* ReModelizeObject(CObject3D* source, int mode);
// The untextured form at n voxels per axis: faces of texture number 1023, spherical mapping.
// n below 2 gives an object without faces. A source without faces: refused.
CObject3D* ReModelizeObjectVoxel(CObject3D* source, int n);
// One z sweep (no lone-crossing rule, the normals of a kind-0 source negated), no vote; the
// source's texture number and its mapping projected along the new vertices' normals; the result
// centred on its own origin, its position the former centre. The source's world positions become
// its normalised box coordinates. Refused: a mode outside 0 to 3, a source without faces.
CObject3D* ReModelizeObjectTest(CObject3D* source, int mode);

// The hole filling of the colour texture (w x w RGBA texels, alpha 0 unpainted): four passes in
// which an unpainted interior texel takes the colour of its first painted neighbour (left, right,
// up, down), then every texel left unpainted white, then every alpha 255.
void FillTextureHoles(unsigned char* texture, int w);
// The texel (column, row) of the w x w spherical layout under the object-local point p; false
// for the origin, which has no direction.
bool SphericalTexel(float x, float y, float z, int w, int& column, int& row);
