// Scanning of text FBX files: the value getters the section readers share, the small extractors
// of names, file names, vectors and connection names, the 4x4 matrix reader, and the hand-over of
// a transformed mesh copy into the intermediate model.
//
// Number arrays come in two generations and the same getters read both: the older one is the
// keyword followed by comma-separated numbers over any number of lines, ended by the first token
// that is not a number; the newer one is the keyword, "*count {", a line "a: numbers" and a line
// "}". Meeting the star sets version2013, so that a reader knows the "}" ending the array is the
// array's own and not the end of the enclosing block.
//
// Every getter reads one token: separators are skipped, then characters are stored up to the
// next tab, line end, space or comma (consumed, not stored). Tokens longer than the buffer are
// cut (the rest is read and dropped). End of file ends the token; a getter then returns false
// when nothing was stored.
//
// version2013 and fbx_str_sname are process-wide: one text import at a time.
#pragma once

#include "core/maths.h"

#include <cstddef>
#include <cstdio>
#include <vector>

class BASIC3D;
class BASIC3D_Mesh;
class CObject3D;

constexpr int FBX_SNAME = 4096;          // fbx_str_sname, 4095 characters + 0
constexpr int FBX_CNX = 1024;            // connection names are cleaned in a buffer of this size

extern bool version2013;                 // the last array read was of the newer generation
extern char fbx_str_sname[FBX_SNAME];    // result of str_return_guillemet and getfilename

// One token into buf (size characters with the 0). float_get and int_get skip tab, line ends,
// space, comma, colon and "a" (the "a:" prefix); float_get_AZ skips ASCII letters, tab, space and
// comma but stops at line ends (giving an empty token) and colons. True when the token holds a
// digit, "-" or "." (int_get: a digit or "-"); the caller parses the value.
bool float_get(FILE* f, char* buf, size_t size);
bool int_get(FILE* f, char* buf, size_t size);
bool float_get_AZ(FILE* f, char* buf, size_t size);

// One whitespace-separated word, as "%s" reads it (its terminator stays in the stream), cut to
// size - 1 characters; false at the end of the file.
bool FBXWord(FILE* f, char* buf, size_t size);

// 16 values in storage order (row by row). False at the first token that is not a number, with
// the elements already read kept and the others as they were.
bool FBXReadMatrix(FILE* f, CMatrix& M);
// The last three comma-separated numbers of a property line; (0, 0, 0) with fewer than three
// commas.
CVector FBXExtractVector(const char* line);
// The text between the first two double quotes, copied into fbx_str_sname (cut to 4,095
// characters); null when there are not two quotes.
char* str_return_guillemet(const char* text);
// The rest of the current line between the next pair of double quotes, in fbx_str_sname (empty
// when the line ends or the file ends first).
char* getfilename(FILE* f);
// In place: tab, line ends, space and double quotes removed, cut at the first comma and to 1,023
// characters. The _cl form keeps spaces.
void str_cleancnx(char* text);
void str_cleancnx_cl(char* text);
// The offset just past the first occurrence of key in text, -1 when absent.
int str_cmp_match_ofs(const char* text, const char* key);

class FBXBinary;
struct FBXModel;
struct ANM;
// The store both readers fill (one import at a time).
extern FBXBinary FBX;

// Reads one mesh block whose opening line (holding the quoted name and the "{") was just read,
// up to its closing brace, into a new object and a model record of FBX. Both generations: comma
// lists and "*count { a: ... }" arrays. A block without vertices or polygons gives a unit box.
// model is not used.
void FBXReadMesh(BASIC3D* model, FILE* f, const char* line);

// Limb, root and null models ("Model:" lines that are not meshes): name (the decimal id in the
// newer generation, the quoted name in the older), Lcl properties (rotation negated), mesh -1 and
// as id the model's limb count. A block the file cuts short adds nothing.
void FBXReadLimb(BASIC3D* model, FILE* f, const char* line);
// A "Texture:" block with a "FileName:" appends a texture and a material numbered by the model's
// material count; the texture's fileName is the object's name or id (cut to 127 characters).
void FBXReadTexture(BASIC3D* model, FILE* f, const char* line);
// A "Video:" block: its file name (the relative one when given) and its embedded content (the
// quoted base64 pieces after "Content:", decoded) become one FBXVideo of FBX. Content past
// FBX_VIDEO_BYTES is refused with a message and the video dropped.
void FBXReadVideo(FILE* f, const char* line);
constexpr size_t FBX_VIDEO_BYTES = 256u << 20;
// A skin cluster: its indices and weights go into the first object of FBX (at most four
// influences a vertex, by file-vertex index), then its Transform and TransformLink. End of file
// inside the lists ends the read. Returns 0.
int FBXReadCluster(BASIC3D* model, FILE* f, const char* line);

// The "Connections:" section up to its "}": one FBXLink per "C:" or "Connect:" line (quoted
// names in the older generation, decimal ids in the newer); a "DiffuseColor" link moves the
// texture named by its child id to its material id and marks it used.
void FBXReadConnections(BASIC3D* model, FILE* f, const char* line);
// A "Pose:" block: each PoseNode's matrix becomes the bind pose of the limb its quoted node names;
// nodes that name no limb are skipped.
void FBXReadPose(BASIC3D* model, FILE* f, const char* line);

// The "Takes:" section (after its line) of the older generation: per take its end time
// (model->takeEnd[takeCount], takes past MODEL_TAKES ignored) and, per limb named in it, the key
// lists of the "Transform" channel into that limb's slots of its next take (channels TX ... SZ).
// Keys are (time, value) pairs with letters between them; a list ends at its key count, a "}" or
// the end of the file. Models that name no limb are read and dropped.
void FBXReadTakes(BASIC3D* model, FILE* f);
void FBXReadTake(BASIC3D* model, FILE* f);
void FBXReadModelTake(FILE* f, const char* name);
// kind: 0 translation, 1 rotation, 2 scaling; target null skips the key lists.
void FBXReadModelTakeChannel(FILE* f, FBXModel* target, int kind);
// One sub-channel block into keys (null: read and dropped); "Default:" goes to *defaultValue.
void FBXReadModelTakeChannelKeys(FILE* f, std::vector<ANM>* keys, float* defaultValue);
void FBXReadVoidModelTakeChannelKeys(FILE* f);

// FBX 7 text as the binary form's records (io/fbxtextrecords.cpp): every record with its
// properties typed as binary files type them (object ids and connections 64-bit, "P" numbers by
// their type string, index arrays 32-bit integers, key times 64-bit, other arrays doubles, object
// names "Name", 0, 1, "Class"), serialised as a binary document into bytes. False for text that
// is not well formed (an unclosed block, an array of another length than it says).
bool FBXTextRecords(const char* text, size_t size, std::vector<unsigned char>& bytes);
// The records of the text file at PATH when it is an FBX 7 file with a skin: such files are
// read through their records, as binary ones are (the text reader has no 7 skin path). False
// for other files, those that do not open, and text that is not well formed.
bool FBXTextSkinRecords(const char* path, std::vector<unsigned char>& bytes);

// The text reader's name for the model's transformed-copy hand-over (ADD2BASIC3D): the mesh of
// that key (appended when absent) gets a copy of object transformed by M; a replaced object is
// freed.
BASIC3D_Mesh* ADDTOBASIC3D(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix M);
