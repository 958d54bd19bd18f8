// The object clipboard: objects of the edited scene (meshes, placement, attributes, the bone trees
// of world objects) with every texture and bump map their faces use, written into a binary
// payload (CDataContainer), packed by zlib and carried as one line of text on the system
// clipboard: the signature "VAZUVIRADOVE", the packed block in upper-case hexadecimal (int32
// packed length P, int32 raw length L, both low byte first, then the P packed bytes) and "END".
//
// A paste adds the objects to the array they were copied from, moved by the generation position
// (POZWORLD), and their textures to the slots above the highest slot in use. The text may come
// from any program: a paste reads the whole block into staging first (hexadecimal digits, P
// within the decoded bytes, L at most 1 GiB, the stream inflating to exactly L bytes, every read
// inside them, counts and indices that fit) and changes the scene only when all of it holds; else
// it says "The clipboard holds no objects to paste." and changes nothing. Text without the
// signature is not the object clipboard's and is passed over in silence.
//
// Main thread (the script built-ins call CopySelected where they run).
#pragma once

#include "core/vector.h"

#include <cstdint>
#include <string>

class CObject3D;
class CDataContainer;
class CDataReader;

extern const char* const signCP;
extern const char COPYPASTE[17];  // the hexadecimal digits, upper case
// The offset every pasted object's position takes (the generation position at the paste).
extern CVector POZWORLD;
// The index of the first object a paste added since the start (-1 before); a paste sets the
// scene's current index to it when that index is negative.
extern int selectedwo;
// The largest raw payload a paste accepts.
constexpr int64_t CLIPBOARD_PAYLOAD_MAX = (int64_t)1 << 30;

// Copies the current selection of the array TOGGLE_ADDED chooses (every selected object in
// multi-selection, else the current object; none: the textures alone, a count of 0) to the
// clipboard. A payload zlib cannot pack leaves the clipboard as it was, with a message.
void Copy();
// The same for object index of the added (added != 0) or world array.
void CopySelected(int added, int index);
// The clipboard text of the objects of one array (indices in order); false, with a message,
// when it cannot be packed.
bool ObjectClipboardText(bool added, const int* indices, int count, std::string* text);
// Writes one object's record; flag: the vertices' skinning data and the faces' second texture
// numbers are written (world objects with a tree).
void PutObject(CObject3D* object, CDataContainer* container, int* remap, int flag);
// Hands a text to the system clipboard unchanged.
void UploadClipboard(char* text);

// A packed block: P, L and the P packed bytes (malloc).
struct PackedBlock {
    int32_t packed = 0, raw = 0;
    char* data = nullptr;
};
// The container's bytes packed by zlib at its default level; false when they cannot be.
bool compressZLIB(CDataContainer* container, PackedBlock* block);
// The reader set to the L bytes a block inflates to (its buffer replaced); false, the reader
// empty, when the block is not exactly a zlib stream of L bytes within `available` bytes.
bool uncompressZLIB(CDataReader* reader, const char* block, int64_t available);
// The value of one hexadecimal digit of the clipboard text ('0'-'9', 'A'-'F'); -1 for others.
int getCOPYPASTE(int c);

// Adds the objects and textures of a clipboard text to the scene (see above).
void PasteAction(const char* text);
// Reads one object record into a freshly constructed object, texture numbers shifted by base;
// false when the record does not lie whole in the reader or names vertices, keys or texture
// slots it cannot have (slot limit: the highest texture number allowed after the shift).
bool SetObject(CObject3D* object, CDataReader* reader, int base, int slotLimit = 447);
// The clipboard's text pasted, then the current index set to selectedwo when negative.
void Paste();
// Appends an object to the world or added array at the position moved by POZWORLD: selected, or
// made current.
void PasteWO(CObject3D* object, bool selected);
void PasteADD(CObject3D* object, bool selected);
