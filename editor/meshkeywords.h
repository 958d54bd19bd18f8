// The macro language's first group of mesh editing keywords (MeshEditKeywords), in chain order:
//   BEVEL (the current object bevelled as the command "Bevel" bevels it), REDONDANT, DELAUNAY
//   REMAP n, DELAUNAY COLOR n, DELAUNAY n, DEGEN (every world object without its degenerate
//   faces; those left without faces removed), OEF n, MERGEVERTICES (MergeSingle with
//   SCALING_FACTOR until no face is left to collapse), APPLY ROTATION, APPLY (the placement baked
//   as the command "Apply" bakes it), REMESH (the command "Rebuild"'s copy, which records it),
//   SORTING [RECURS|ALEA], COMPLETE X|Y|Z, TOPOLOGIZE, SET TO CALC, SELECT CONTOURS, CLOSE MERGE,
//   SMOOTHNORMALS, VERTICES CLOSE FACES, ORIENTATION PLANE, ALTER axis amount (random moves and
//   scalings: the fixed random table restarts first, so that a line gives the same result from
//   the same start).
// The vertex operations that stand after the import keywords (VertexKeywords): VERTICES MERGE (the
//   selected vertices onto their mean and welded, as the command "Merge Vertices to Single"
//   does), VERTICES SPLIT, VERTICES DUPLICATE.
// Targets as the interpreter's frame says (editor/scriptcommand.h); a missing target does nothing
// and the line is still recognised. Main thread.
#pragma once

// The welding distance of MergeVertices (1 at start).
extern float SCALING_FACTOR;

bool MeshEditKeywords(const char* const* words, int count);
bool VertexKeywords(const char* const* words, int count);
