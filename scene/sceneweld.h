// The scene's own vertex welder (faces keep their tags, materials and order), the duplicate-face
// tests behind the doubled-face selection, and small utilities of the scene tools: freeing a node
// list, a random float from the fixed table and a one-string stash.
#pragma once

class CObject3D;
class CNode;

// A new object with close vertices merged: vertex j joins the first earlier vertex k not merged
// itself whose position lies closer than d and whose mapping lies closer than uv in squared
// distance. Faces that collapse are dropped; the others keep their order, normal, tag, materials
// and lightmap values, with zero corner mappings. Placement, material floats, planes, the first 16
// light slots, attribute, reflection, reference, env flag and name are copied; the text block
// moves to the new object. Clears o's face selection marks and vertex bone references; an object
// with morph keys is welded by ConvertLinearSimple_m instead. `o` stays allocated.
CObject3D* _ConvertLinear(CObject3D* o, float d, float uv);
CObject3D* _ConvertLinear(CObject3D* o);  // SMALLF, 0.001
// A new welded and simplified copy of o (two rounds of weld and boolean re-triangulation).
CObject3D* _Optimize(CObject3D* o);
// Faces i and j use the same three vertex indices (nine comparisons, exactly three equal); a face
// with a repeated index is never a copy.
bool confou(CObject3D* o, int i, int j);
// confou, or exactly three vertex pairs of equal group value closer than SMALLF (squared).
bool doublons(CObject3D* o, int i, int j);
// Marks (selection mark 1) one face of every doubled pair of o: same orientation with `reversed`
// 0, back to back with `reversed` set (then the face whose world normal points down is marked).
// Unpaired faces end unmarked.
void SelectDoublonsVertical(CObject3D* o, int reversed);
// Deletes and clears the non-null entries of a 1024-entry node list.
void ZORFREENODEARRAY(CNode** nodes);
// The next value of the fixed random table, remainder by 10000, times 0.0001: 0 to 0.9999.
float floatrand();
// The stash of one string (2048 bytes): pushstr copies s in, cut to 2047 bytes; popstr copies it
// out with its terminator.
extern char tempstrpushpop[2048];
void pushstr(char* s);
void popstr(char* s);
