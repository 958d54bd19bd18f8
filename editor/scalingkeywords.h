// The macro language's whole-scene scaling keywords (ScalingKeywords):
//   MAPPERFULLSCENESCALING f: SCALING_FACTOR := f, then the mapping coordinates of the selected
//     objects of the active list (of every object of it outside multi-selection) multiplied by it,
//     so that textures keep their size on objects that were scaled;
//   FULLSCENESCALING label s fx fy fz label p2 p3: SCALING_FACTOR := s, SCALING_FACTORX, ...Y, ...Z
//     := fx, fy, fz, tag_preserve2 := p2 (added objects only move), tag_preserve3 := p3 (plants
//     only move), then the scene scaled by the three factors (scene/scaling.h's FullSceneScaling,
//     s the extra factor of the regenerated plants). The world objects without a bone tree or a
//     node list are scaled in the scene's axes: their placement baked into the vertices first, the
//     pivot at the average vertex after, rotation 0. An animation of 0 frames is left alone.
// A word without a number keeps the value of the last line; a factor that reads as no finite
// number ("nan", "inf") refuses the line, the scene unchanged. Both answer true. Main thread.
#pragma once

bool ScalingKeywords(const char* const* words, int count);
