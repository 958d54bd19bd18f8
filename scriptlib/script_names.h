// Object names of scripts: an index's name, the first and the next object of a name, equality and
// substring tests, the script tags cleared at once, and the clipping margin of the scene's
// visibility tests (of the running scene or of a secondary scene). The script's thread only.
#pragma once

class Variable;

// The last world and added object found by name (-1 none): -1 at start, kept with the editor's
// scene tabs, not reset by a script start.
extern int TAGWOBYNAME, TAGADDBYNAME;

// nameWorld(int n,char *s), nameAdded(int n,char *s): the object's name into s (cut to its
// storage); an n outside the objects raises the count message; 0 either way.
int script_name_world(Variable* a);
int script_name_added(Variable* a);
// resetTagWorld(), resetTagAdded(): all 8192 script tags 0; 0.
int script_reset_tag_world(Variable* a);
int script_reset_tag_added(Variable* a);
// getWOByName(char *_name), getWOAddedByName: the lowest index whose name equals _name, else -1,
// kept in the cursor. The Next forms search after the cursor (from 0 when it is negative), so
// repeated calls cycle through the matches; getWOAddedByNameNext without added objects raises
// "No Added matching [NAME]" and returns -1, the cursor kept.
int script_get_wo_by_name(Variable* a);
int script_get_wo_added_by_name(Variable* a);
int script_get_wo_by_name_next(Variable* a);
int script_get_wo_added_by_name_next(Variable* a);
// checkWOName(int wo,char *_name), checkWOAddedName: 1 when the name equals _name, 0 when not,
// -1 for a wo outside the objects. checkMatchWOName, checkMatchWOAddedName: 1 when _name occurs
// in the name; without objects of the kind "No World matching [NAME]" / "No Added matching
// [NAME]" and -1; -1 for a wo outside the objects.
int script_check_wo_name(Variable* a);
int script_check_wo_added_name(Variable* a);
int script_check_match_wo_name(Variable* a);
int script_check_match_wo_added_name(Variable* a);
// getWOName(int wo,char *s), getWOAddedName: the name into s for a wo within the objects; 0 (s
// unchanged outside them); without objects of the kind "No Added matching." and -1.
int script_get_wo_name(Variable* a);
int script_get_wo_added_name(Variable* a);
// setClipping(float clip): the running scene's clipping factor; 0. secondarySceneClipping(int
// scn,float clip): secondary scene scn's; -1 with "Parameters not initialized, negative value."
// (scn < 0), "Overbounds (secondarySceneClipping in NAME) N of [0..8191]" (past the slots) or
// "Parameters not initialized." (an empty slot).
int script_set_clipping(Variable* a);
int script_secondary_scene_clipping(Variable* a);
