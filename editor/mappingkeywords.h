// The macro language's mapping and texture number keywords, in chain order: TEXTUREENV n and
// TEXTURE n (the second or first texture number of every face of the targets), TEXTURE UNGROUP
// and TEXTURE GROUP, REFLECTALL nb [koef] and REFLECT np nb [koef] (the reflection settings of
// the current world object's plane slots; a slot outside 0 to 5 does nothing), MAPPER ALL, MAPPER
// THIS, the MAPPER projections, inversions, rotations, bounds and scales that the mapping commands
// record, RANDOMIZE, RANDOMIZE2, RANDOMIZE4, RANDOMIZE05 (from the start of the fixed random
// table), MAPPER BOUND ORTHO, MAPPER BOUND (in multi-selection the common box), MAPPING BOUND
// ORTHO, MAPPING BOUND n, MAPPER AUTOMATIC. The targets are the selected objects in
// multi-selection, else the current object. Every keyword answers true. Main thread.
#pragma once

bool MappingNumberKeywords(const char* const* words, int count);
