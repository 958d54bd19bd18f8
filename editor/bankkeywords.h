// The macro language's keywords of model import, of the object banks and of the placements that
// copy bank objects.
//
// ImportKeywords: IMPORT3D OPEN (FILE), IMPORT3D SET MERGE|TO, IMPORT3D GET (MESH), IMPORT3D
//   CLOSE: the lines the editor's import records, replayed on the one intermediate model
//   ActualBASIC3D (io/basic3d.h) and one mesh builder: each mesh taken becomes a world object
//   (named after the mesh, centred on its vertices) or an added object "WOA n", or, with SET
//   MERGE, joins the one object CLOSE makes. GET or CLOSE without an OPEN that read its file do
//   nothing.
// BankKeywords: LOADBANK (N) OPEN (FILE), LOADBANK TOP, TEX, GET (MESH), CLOSE (the meshes taken
//   merged into bank N, centred, with TOP its lowest point at y = 0); GETBANK N (the current
//   object into bank N, turned inside out for a world object of a non-zero kind); GRID XYZ nx ny
//   nz PC pc bank; POPULATED scale numbers density seed bank; FRACTAL depth numbers percent seed
//   orientation bank; the impostor and grass scatterings IMPOSTORS, IMPOSTORSNOUNDER,
//   [VERTICAL|VERTICALSINGLE]IMPOSTORS[NOUNDER] BANK n ...; the shaping outline's BACKUPSHAPE,
//   RESTORESHAPE, RESETSHAPE, SHAPE x y z and the copies along it SHAPED bank pc orientation;
//   PROCEDURALBANK1 to 4 keep scale grid decal (the current object remeshed with that bank).
//   Bank numbers outside 0 to 3 are ignored; an unreadable model file leaves the banks as they
//   were.
// Main thread, through script_command (editor/scriptcommand.h).
#pragma once

bool ImportKeywords(const char* const* words, int count);
bool BankKeywords(const char* const* words, int count);
