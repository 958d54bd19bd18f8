// The Wavefront OBJ reader (OBJ_Load, io/readers.h) and its parts: the MTL library table, the
// line cleaner shared by both files, and the rewrite of files whose vertices are interleaved with
// their faces.
//
// A group is a run of "v" lines followed by the faces that use them; each group becomes one mesh
// "Object<group>-<faces>" with keys 0, 1, 2... Normals ("vn") are not read: they are recomputed.
// Without a library the v of every "vt" is flipped (1 - v). A comment "# position x,y,z" moves
// every mesh by that vector.
//
// State is global (the tables below and OBJ_str): one OBJ import at a time.
#pragma once

constexpr int OBJ_GROUPS = 65536;  // a file with more groups is refused
constexpr int MTL_RECORDS = 256;   // materials of a library past these are ignored

// Per group: "v" lines, "vt" lines and triangles, as the counting pass found them.
extern int OBJ_nVert[OBJ_GROUPS];
extern int OBJ_nVertMap[OBJ_GROUPS];
extern int OBJ_nFace[OBJ_GROUPS];

struct MTL_RECORD {
    int index;              // its own position in mtls
    char name[128];         // after "newmtl"
    char texture[128];      // after "map_Kd", "DIFFUSE" when "Kd" came last, or empty
    float diffuse[3];
};
extern MTL_RECORD mtls[MTL_RECORDS];
extern int n_mtls;

// Path of the last converted copy ("%s.txt" beside the source).
extern char OBJ_str[1024];

// Cleans a line read with fgets in place: leading spaces go, tabs, line feeds and carriage
// returns go wherever they stand, UTF-8 e acute (C3 A9) becomes the byte E9 and any other
// two-byte sequence starting with C3 is dropped.
void str_clean_gets(char* text);

// Reads the library into mtls and n_mtls. "Kd" and "map_Kd" before the first "newmtl", and every
// statement of a material past the 256th, are ignored.
void MTL_Load(const char* path);
// Index of the first record named name exactly, or -1.
int getMTL(const char* name);

// False when some block of the file has exactly one "v" line before its faces (one new vertex
// per face): such files are rewritten by OBJ_Convert before they are read.
bool OBJ_Conform(const char* path);
// Writes "NAME.txt" (NAME the source's file name) into the import's own folder with every
// triangle unrolled into its own three vertices and
// one block per material, and leaves its path in OBJ_str. False when the copy cannot be written
// (the source is then read as it is). Corners past the file's tables drop their triangle.
bool OBJ_Convert(const char* path);
// One corner word of a face: the vertex index and the texture index (0 when none; in the
// "v//vn" forms the normal index stands there). False for forms of three or more slashes.
bool OBJ_GetFace(const char* word, int* vertex, int* texture);
