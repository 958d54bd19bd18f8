// The macro language's keywords that bake a texture or carry a mapping from a reference object, or
// make a texture from vertex colours:
//   IMPOSTOR TEXTURE n, ETOILE TEXTURE n: an impostor of the current object (boxes, or a star of
//     crossed quads) appended to the added objects, turned inside out, named "IMPTEX" and textured
//     from the object at resolution n (default 0); it becomes the current object, in added-object
//     mode;
//   COLORMAP n: the current object textured from the previous one at resolution n (no number: no
//     work);
//   MAPPING APPROX n: the current object given the mapping of the previous one's surface, n
//     probing cells across the previous one's shortest side (default 0: no work);
//   RETEXTURING: the current object given a fresh texture from its vertex colours.
// Outside multi-selection only; without a current object a keyword does nothing. The textures come
// from GenerateTextureFromVerticesColorRefTotal (textures/cloudhooks.h): no texture while it is
// not set. Main thread.
#pragma once

// One line's words as the interpreter splits them (word 0 the keyword; words from `count` on are
// empty). True when the line is one of these keywords, whether or not it found a target.
bool BakeKeywords(const char* const* words, int count);
