// What the texture commands of the executor share: the slot chosen in the texture strip, the mask
// of the texels they edit, the tooltip.
#pragma once

#include <vector>

namespace texturecommon {

// The slot of the strip's chosen entry, also left in TEXTURE_NT; -1 when no entry is chosen.
int GallerySlot();
// One byte a texel of slot s's texture (bump: its bump map), non-zero for the texels to edit:
// under the current object's selected faces in face-selection mode, else every texel. Empty for
// a map without pixels.
std::vector<unsigned char> TextureMask(int s, bool bump);
// Slot s's bump map dropped whole (pixels, copies, render textures); the slot's bump unused.
void DropBump(int s);
// The masked texels of a w x h RGBA image blurred from the image as it was (radius r; rgbOnly:
// the colours only, each texel keeping its alpha), on worker threads by bands of rows (each writes
// its own rows: the result does not depend on their order); false without memory.
bool BlurTexels(unsigned char* px, int w, int h, const std::vector<unsigned char>& mask, int r, bool rgbOnly);
// Each channel of the masked texels moved from the masked mean by the factor k; false (nothing
// changed) for an empty mask.
bool ContrastTexels(unsigned char* px, const std::vector<unsigned char>& mask, float k);
// The masked texels painted with at most `levels` colours taken over the whole image (the others
// keep theirs); false without memory.
bool PosteriseTexels(unsigned char* px, int w, int h, const std::vector<unsigned char>& mask, int levels);
// The tooltip text shown for 50 frames.
void Tooltip(const char* text);

}  // namespace texturecommon
