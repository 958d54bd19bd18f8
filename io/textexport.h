// The exports written straight from the scene (Scene), without the export model: face
// measurements (TXT), ASCII STL of the current world object, OBJ without or with MTL and PNG
// textures, the scene as C source (SCN) and the scene text dump with raw lightmaps (AGAM). Each
// takes the path the export front end prepared and writes through ExportSave.
#pragma once

struct ExportPath;

bool ExportTXT(const ExportPath& p);
// Nothing is written (false, no message) in added mode or without a current world object.
bool ExportSTL(const ExportPath& p);
bool ExportAGAM(const ExportPath& p);
// mtl: an MTL file beside the OBJ (its path the OBJ's with "mtl" for the last three
// characters) and each texture slot the faces use as "NAME_tex_M.png".
bool ExportOBJ(const ExportPath& p, bool mtl);
bool ExportSCN(const ExportPath& p);
