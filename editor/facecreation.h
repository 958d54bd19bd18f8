// The create-face tool: three clicked vertices, of the current object or of the previous one (a
// vertex of the previous object is copied into the current object where it stands in the world),
// become a new face of the current object. Main thread, from the input dispatcher.
#pragma once

// The clicked vertices in click order: v >= 0 is vertex v of the current object, a negative v is
// vertex -(v + 1) of the previous object.
extern int SELECTED_VERTICES_TO_CREATE_FACE[3];
extern int COMPTEUR_VERTEX;                     // how many are stored (0 to 2 between clicks)
extern int TMP_SELECTED_VERTICES_TO_CREATE_FACE;  // the vertex under the cursor, -1 none

// One frame of the tool (nothing unless the scene's create-face flag is set). The third click
// creates the face ("CREATEFACE s1 s2 s3" in the macro log, an undo record first); a stored index
// that no longer lies within its object's vertex count is never used: those clicks are dropped.
void CreateFace();
