// The macro language's object management keywords and the single-word commands that end the
// keyword chain.
//
// ObjectKeywords (in the chain): BOOLEAN ADD, BOOLEAN SUB, WAZABOOL (outside multi-selection, the
// boolean operations of modelling/booleans.h on the current and previous world objects); BROKEN n
// (the selected world objects of a non-zero kind, or the current one, fractured with n passes;
// false when none could be); BROKEPATCH p q n, BROKE i n, BROKEDOWN i n (world object p or i, of
// a non-zero kind, fractured; false when refused); XCHG (the current and previous objects swap
// their places). After a fracture the pieces are the selection (multi-selection on).
//
// ScriptStringCommands (the lookup of script_strings that ends the chain): OPTIMIZE, MERGE (world
// objects: the command "Merge"'s operation), MERGEADDED, DUPLICATE [STAY] (the command
// "Duplicate"'s copies; STAY leaves the copy on its source), DELETE (the selected light, the
// current plant, or the selected or current objects, as the command "Delete" deletes them), the
// translate and rotate steps TPOSX ... RNEGZ (editor/transformkeywords.h), GHOST and FULLBOOL
// (switches), ATTR k (the current object's attribute kind). Any other index answers false.
// Main thread.
#pragma once

// 1 while the full boolean variants are chosen (the switch FULLBOOL flips).
extern int FULLBOOL_MANIA;

bool ObjectKeywords(const char* const* words, int count);
// index: the entry of script_strings that word 0 matched.
bool ScriptStringCommands(int index, const char* const* words, int count);
