// The edited scene's keyframes: the global record `Anim` (the scene reaches it through its
// AnimContainer once the editor sets that). Zero-filled at start: inactive, frame 0, no tracks.
// The operations that act on it are in keyframes.h.
#pragma once

#include "animation/bones/animclass.h"

extern anim_class Anim;
