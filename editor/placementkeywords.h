// The macro language's keywords that create primitives, set the creation settings, place, merge,
// split and convert objects.
//
// PrimitiveKeywords: ADD KEY numbers... (KEY of "ADD CUBE" to "ADD DOME", "ADD OBJ1" to
//   "ADD OBJ4"): the primitive that the creation command of the key builds, from the numbers its
//   recorded line carries (modelling/creation.h's CreatePrimitiveFromLine; bevelled when PGActif's
//   style is 1), placed by ProcessGenerateParametersS* (modelling/genparams.h) as a new current
//   world object; a bank key copies that bank's object. Another key ("ADD VEGETAL") does nothing.
//   A missing number keeps the value of PGActif that the command would have recorded.
// PlacementKeywords: FIT SELECTED, GROUND, TOP, REPLACE1 to REPLACE4 (the targets replaced by a
//   bank's object), POS1 to POS3 and STYLE1, STYLE2 (PGActif's placement mode and bevel style),
//   REPLACE LIGHTS (every light a "LIGHTREPLACE" marker cube carrying its attribute text),
//   REPLACE VEGETALS [AS ADDED] (every plant a "VEGETAL" marker cube, or an added object of its
//   first model's meshes, at its place; the plants removed),
//   TOGGLE ADDED, TOGGLE SELECTION, SETSEL ADDED|WORLD|SELECTION|NOSELECTION, CREATETAG x y z,
//   ADDTOSELECTED (the previous object merged into the current one, in the mode's list: the
//   command "Add to selected"'s operation, editor/objectcopies.h).
// ConversionKeywords: CONVERT TO WORLD, CONVERT TO ADDED [FIRST] (and CONVERT_TO_...), the very
//   conversions of the commands 277 and 378 (editor/listconversion.h), so that their recorded
//   lines replay to the same scene; BOUNDING CENTER; CENTER (the changed objects' invalid
//   coordinates repaired, nothing moved); CLOSECLOSE and DETACH [ADDED] (the operations of the
//   commands Close and Detach); CENTERSIMILI.
// Main thread, through script_command (editor/scriptcommand.h).
#pragma once

#include "core/vector.h"

class CObject3D;

bool PlacementKeywords(const char* const* words, int count);
bool PrimitiveKeywords(const char* const* words, int count);
bool ConversionKeywords(const char* const* words, int count);
// A new marker cube appended to the added list at p: 0.5 a side, texture 1023 on every face, the
// name, kind 0, no rotation, no environment mapping, the scene's value; null when the list is full.
CObject3D* AddMarkerCube(const char* name, CVector p);
