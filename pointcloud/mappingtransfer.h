// Mapping transfer from a reference object placed around an object: the object is cut into
// patches of faces facing roughly the same way, each patch is looked at along its mean normal, the
// reference faces in its view are rasterised into a buffer of their interpolated mapping, and each
// patch corner takes the mapping under it and its faces the reference's texture number. No texture
// is made. Caller's thread.
#pragma once

class CObject3D;

// Always true. Rewrites the object's tags, texture numbers and face and vertex mapping (marked
// modified) and both objects' world positions. A corner over no reference face takes (-666, -666),
// one outside the raster (0, 0); a patch takes the texture number of the last reference face drawn
// in the call, and keeps its own before any was drawn. Patches flat in x (or inverted in y) keep
// their mapping and carry tag -1. Reference faces whose number names no slot with pixels are not
// drawn.
bool GenerateTextureFromVerticesColorRefMapCoo(CObject3D* object, CObject3D* reference);
