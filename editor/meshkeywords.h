// The macro language's first group of mesh editing keywords (MeshEditKeywords), in chain order:
//   BEVEL (the current object bevelled as the command "Bevel" bevels it), REDONDANT, DELAUNAY
//   REMAP n, DELAUNAY COLOR n, DELAUNAY n, DEGEN (every world object without its degenerate
//   faces; those left without faces removed; DEGEN I... the world objects I alone, none
//   removed, as a run over part of them, a cancelled run or a run on the current world object
//   left them; DEGEN ADDED I... the added objects I alone, as a run on the current added object
//   left them; DEGEN REMOVE the world objects without faces deleted as that run deletes them),
//   OEF n (OEF n I...: the objects I alone, as a cancelled run left them), MERGEVERTICES
//   (MergeSingle with
//   SCALING_FACTOR until no face is left to collapse), APPLY ROTATION, APPLY (the placement baked
//   as the command "Apply" bakes it), REMESH (the command "Rebuild"'s copy, which records it),
//   SORTING [RECURS|ALEA], COMPLETE X|Y|Z, TOPOLOGIZE, SET TO CALC, SELECT CONTOURS, CLOSE MERGE,
//   SMOOTHNORMALS, VERTICES CLOSE FACES, ORIENTATION PLANE, ALTER axis amount (random moves and
//   scalings: the fixed random table restarts first, so that a line gives the same result from
//   the same start).
// The vertex operations that stand after the import keywords (VertexKeywords): VERTICES MERGE (the
//   selected vertices onto their mean and welded, as the command "Merge Vertices to Single"
//   does), VERTICES SPLIT, VERTICES DUPLICATE.
// The second group (MeshEditKeywords2): QUICK UNSEEN, CUT LOCAL [TWICE] (the current object, and
//   with TWICE the previous one too, trimmed where the other passes through it), FIT AFFINE,
//   PLANE APPROX (the fitted square appended to the world objects), BORDER FIT, INSIDE REPLICATE
//   [ORIENTED], BORDER SMOOTH, REDUCE [MORE|AGGRESSIVE|EDGES|MORE EDGES|EDGES MORE] (85 or 50 per
//   cent; in multi-selection every selected object in place), LOD DELETEALL, LOD DELETE, LOD
//   HALF|QUARTER|SIXTH (a level of detail of 50, 20 or 10 per cent for an object that is no
//   copy), LINEARMESH, LINEARAPPROX, LINEAR (the welds), EXTRUSION (the tagged faces extruded,
//   vertex selection mode on), WARP X|Y|Z (the first letter counts), PLUME4 and PLUME x y z
//   texture count1 count2 density width length (the fur dialog's scattering on the current world
//   object, along four axes or one, the fur settings kept for the next), FLATTEN n (the current
//   world object draped onto the previous one, n thousandths above it).
// Targets as the interpreter's frame says (editor/scriptcommand.h); a missing target does nothing
// and the line is still recognised. Main thread.
#pragma once

// The welding distance of MergeVertices, also the mapping factor and the plants' extra size factor
// of the scene scaling keywords (1 at start).
extern float SCALING_FACTOR;
// The axis factors of FULLSCENESCALING (1 at start), kept for the next line.
extern float SCALING_FACTORX, SCALING_FACTORY, SCALING_FACTORZ;

bool MeshEditKeywords(const char* const* words, int count);
bool MeshEditKeywords2(const char* const* words, int count);
bool VertexKeywords(const char* const* words, int count);
