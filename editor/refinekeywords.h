// The macro language's mesh refinement keywords, in chain order: FACES DEL (the current object
// without its tagged faces; none tagged: an identical copy), FACES TESSELATE, RTPATCH,
// TESSELATECOOMAP, TESSELATELENGTH f (a length above 0), TESSELATEROUND f (the rounded
// refinement at -f), TESSELATE, TESSELATEBUMP levels scale borders (the relief at depth
// scale / 100), INVNORMALS (the tagged faces re-wound; in multi-selection every selected object
// whole), ALPHATESSHIGH, ALPHATESS, NURBS, NURBSLOW (with indices, NURBS I...: the objects I
// alone, their tags kept, as a selection's run with tagged faces or cancelled part-way did them;
// NURBS TAGGED: the tags kept, the tagged faces alone subdivided), NORMALIZE, DOUBLE, DISPATCHVERTICES,
// RECENTERVERTICES, RECENTERVERTICESCLOSE (in vertex selection mode only), EXTRACT (the tagged
// faces copied into a new object of the same list, which becomes current). Each result takes the
// place of the object it came from. Every keyword answers true. Main thread.
#pragma once

bool RefineKeywords(const char* const* words, int count);
