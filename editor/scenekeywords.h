// The macro language's keywords over the whole scene (SceneKeywords):
//   SCENEDISPLACE x y z TAG L F: with L = 1 every light of the render device moves by (x, y, z),
//     keeping its colour and distance factors, and nothing else; otherwise every world and added
//     object moves by it, with each stored placement of the added objects, and the lights too
//     when F is 0;
//   LINK OBJS a b VECTOR x y z: added object b linked under added object a with the offset
//     (x, y, z); a and b must be two added objects neither of which is the other's parent;
//   UNLINK OBJS a b: the link of added object b under added object a removed;
//   DAYLIGHTVECTOR x y z, DAYLIGHT r g b, LIGHTCOLOR r g b, AMBIENTINTERIOR r g b, AMBIENT r g b:
//     the daylight's direction, the daylight's colour, the editor's light colour, the interior
//     ambient colour and the ambient colour, each component from its word when it holds a number
//     (so "DAYLIGHT 0.5 0.25" keeps blue).
// The numbers SCENEDISPLACE, LINK and UNLINK need make the line do nothing when a word lacks one.
// And the cloud layer (CloudsKeywords):
//   CLOUDS DIM W H MIN MAX PARAMS SEED REPEAT FRAME (defaults 64 64 70 130, 666 0 1): the field
//     of W x H cells by midpoint displacement from the fixed random table skipped SEED values
//     (modelling/clouds.h), mirrored from its top-left quarter with REPEAT, its values put into
//     the band MIN to MAX with FRAME, made a mesh of quads and added as a new world object of
//     kind 0 at the macro placement (ProcessGenerateParametersSWorld), current. A field no quad of
//     which stands (every value outside the band, a width of 1) adds nothing, as the clouds
//     dialog makes nothing of it. A side below 1 or above 8,192, a field whose bytes cannot be
//     had or a full world list make the line false, nothing added.
// Every other line answers true. Main thread, through script_command (editor/scriptcommand.h).
#pragma once

bool SceneKeywords(const char* const* words, int count);
bool CloudsKeywords(const char* const* words, int count);
