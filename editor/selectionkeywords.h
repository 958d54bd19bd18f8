// The macro language's keywords that set what later lines act on, and those that replay direct
// picks and face creation in the view.
//
// Selection and tagging (SelectionKeywords):
//   SELECTED n: the previous index takes the current one, the current index becomes n;
//   VERTICES SELECT, FACES SELECT: toggle the vertex or face selection mode; leaving the other
//     mode outside multi-selection carries the selection across (tagged faces become their
//     vertices, selected vertices the faces they touch); the two modes exclude each other;
//   TAG i1 i2 ...: the listed vertices (vertex mode) or faces (face mode) of the current object
//     selected; UNTAG i1 ...: faces untagged (face mode); TAGALL; TAGS RESET (every object's face
//     and vertex marks cleared); indices outside the object are ignored;
//   TAGCLOSE n, FULLTAGCLOSE n: the faces connected to face n tagged (modelling/facetags.h's
//     TAGCLOSE through shared vertices, or through coinciding positions);
//   SELECTBYNAMES w, SELECTADDEDBYNAMES w, SELECTBYTEXTURE n, SELECTADDEDBYTEXTURE n,
//     SELECTADDEDSTRICT name, SELECTADDEDBASE, SELECTADDEDBYSCRIPT w, SELECTADDEDBYSCRIPTLESS w,
//     SELECTADDEDWITHOUTSCRIPT, ALLWORLD, ALLINTERIOR, ALLADDED, INVSELECTION: object selections.
// Picking and face creation (PickKeywords):
//   WOS n: the selection flag of object n of the mode's list toggled;
//   CREATEFACE i0 i1 i2: one triangle added to the current world object; an index i >= 0 names
//     its vertex i, a negative one vertex -i - 1 of the previous world object, copied at the same
//     world place. A missing vertex (or previous object) makes the line false with nothing
//     changed; the new face takes the texture of the object's last face (0 without faces); no
//     vertex of either object stays selected.
// Main thread, through script_command (editor/scriptcommand.h).
#pragma once

class CObject3D;

bool SelectionKeywords(const char* const* words, int count);
bool PickKeywords(const char* const* words, int count);

// Every face's selection tag copied into its working tag; the number of tagged faces.
int setTagsBeforeApply(CObject3D* object);
