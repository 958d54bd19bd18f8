// The macro language's keywords that create primitives, set the creation settings, place, merge,
// split and convert objects.
//
// PrimitiveKeywords: ADD KEY numbers... (KEY of "ADD CUBE" to "ADD DOME", "ADD OBJ1" to
//   "ADD OBJ4"): the primitive that the creation command of the key builds, from the numbers its
//   recorded line carries (modelling/creation.h's CreatePrimitiveFromLine; bevelled when PGActif's
//   style is 1), placed by ProcessGenerateParametersS* (modelling/genparams.h) as a new current
//   world object; a bank key copies that bank's object. Another key ("ADD VEGETAL") does nothing.
//   A missing number keeps the value of PGActif that the command would have recorded.
// Main thread, through script_command (editor/scriptcommand.h).
#pragma once

bool PrimitiveKeywords(const char* const* words, int count);
