// The macro language's keywords that set per-object attributes and display settings: the kinds
// (SET EMPTY, SET PLAIN, SET EXTERIOR and SETEMPTY, SETPLAIN, SETEXTERIOR: the kind
// bits of added targets, the kind of world targets with their faces reversed between kind 0 and
// the others; METABALLS POSITIVE|NEGATIVE), the drawing flags of the current object outside
// multi-selection (DRAWAFTER, NOCOLLIDE, NOLODDRAW, DRAWBEFORE, DRAWFLAT, ONLYSHADOW,
// DRAWFLATAFTER), the view camera (CAMERA a b d, degrees and distance), the bone-node renaming
// (RENAME NODE a b), the glow of every used texture slot (SETALLOVERGLOW colour), the smoothing of
// world targets (SMOOTHING n), the environment mapping and collision shapes of added targets but
// the tag cubes (ENVMAPPING n, SETMESH, SETBOX, SETFULLMESH, SETSPHERE), the names (SETNAMES
// w1 w2 ..., cut to the 127 characters of a name), and the lights (SELECTLIGHT n; ADDLIGHT n
// POSITION x y z COLOR r g b AR p q [FO f], which raises the light count to reach light n), and
// the stored placements of added objects that the commands "Store position N" and "Read position
// N" record (SET POS1 to SET POS4, GET POS1 to GET POS4), and ALLEXTERIOR (every world object,
// selected or not, exterior: the line "All Exterior" records). Every keyword of the family answers
// true, also without a target. Main thread, through script_command (editor/scriptcommand.h).
#pragma once

#include <cstddef>

class CObject3D;

bool AttributeKeywords(const char* const* words, int count);

// The stored placements of the added targets (the selected added objects in multi-selection, else
// the current one), records 1 to 4: stored as position, rotation and scale (1, 1, 1), replacing
// the record; read back into position and rotation where the record exists. Nothing outside the
// added mode (editor/attributecommands.cpp).
void StoreAddedPosition(int record);
// Every world object made exterior (kind 2, its faces reversed when it was of kind 0), in any mode.
void AllWorldExterior();
void ReadAddedPosition(int record);

// The attribute text of o rebuilt in a buffer of `room` bytes: `line` after the old text (or
// before it, with `first`), a carriage return and a line feed between them. False, the text
// unchanged, when the result with its terminator does not fit (ATTRIBUTE_TEXT_FULL is the
// commands' message then) or the buffer cannot be had.
bool AddAttributeLine(CObject3D* o, const char* line, size_t room, bool first);
extern const char* const ATTRIBUTE_TEXT_FULL;
