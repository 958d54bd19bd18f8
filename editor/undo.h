// The editor's undo history: 64 records in a fixed array, slot 0 the newest, of which nb_Undo (at
// most 63) may still be undone. Before an editing command changes the scene, backup_undo_editor
// (core/editorhooks.h's backup_undo once the editor starts) records the command's macro line and,
// for an undoable command, writes a record of what the command is about to change: the kind of
// the command's ID fixes what (saved object copies put to sleep, placements, counts, bone trees
// stored, object moves between the world and added arrays, lights, plants). execute_undo puts
// the newest record back and drops it.
//
// The log follows undo: a record keeps the macro log's line count from before the command's line
// was appended, and undoing it sets the count back there (a command that recorded no line, or
// two, leaves the log right).
//
// Ownership: a record owns its copies (copy, copy2, the entries' copies of kind 0), its stored
// trees and its move tables; a copy put back belongs to the scene.
//
// Threads: one at a time, without a lock (the main thread, or the command worker while the main
// thread waits for it).
#pragma once

#include "core/list.h"
#include "core/vector.h"

#include <cstdint>

class CObject3D;
class CNode;

constexpr int UNDO_RECORDS = 64, UNDO_USABLE = 63;
constexpr int UNDO_OBJECTS = 8192;  // the scene's world and added capacity
constexpr int UNDO_TABLE = 1024;    // a world object's table of temporary bone nodes

// A bone tree as CTree::Store writes it (malloc, owned), or none.
struct UndoTree {
    char* data = nullptr;
    int size = 0;
};

// What the scene keeps for an added object beside it (its collision shape, visibility, shadow
// and animation switches; for a world object the last three), saved with a deleted one.
struct UndoAddedTables {
    uint8_t shape = 0, visible = 0, shadows = 0, animated = 0;
};

// One saved object of a multi-object record. kind 0: copy holds the object; 1: a placement only;
// whole-array records of world objects: 4 x selected + the object's flag byte; of added objects:
// the selection flag.
struct UndoEntry {
    int32_t index = 0;
    int16_t kind = 0;
    CVector pos = {0, 0, 0}, rot = {0, 0, 0};
    CObject3D* copy = nullptr;
    UndoTree tree;
    uint8_t flagbyte = 1;  // deleted world objects: their flag byte
    UndoAddedTables tables;  // deleted objects
};

// Where an object of a conversion record is after the command (its slot, the table's index),
// and where it was: previous index (-1 none), status, whether it crossed between the arrays and
// its env byte.
struct UndoMove {
    int16_t newIndex = -1, prevIndex = -1, prevStatus = 0;
    uint8_t crossed = 0, prevEnv = 0;
};

// The marks of the objects a selection command may change (editor/undo.cpp), and what a
// conversion between the lists moved and released (the moved objects' copies with their slots'
// tables and tracks, the shown bytes, links and impostor sources of both lists).
struct UndoMarks;
struct UndoConversion;
// The texture slots a texture command may change, as they were (editor/undo.cpp).
struct UndoSlots;
// The names of the objects and the stored placements of added objects, as they were.
struct UndoValues;
// Which texture slots were in use before the command, and then the ones it filled.
struct UndoSlotUse;

// One undo record; a field its kind does not use keeps the value InsertUndo gave it.
struct Modification {
    int32_t index = 0, index2 = 0;
    CObject3D* copy = nullptr;
    CObject3D* copy2 = nullptr;
    uint8_t flagbyte = 0, flagbyte2 = 0;
    int32_t type = -1;  // the command ID; -1 an empty slot
    // Two-object records: 1 while the copy replaces the object in its slot, 0 once the command
    // removed that object (the last object then took its slot: removedAt is the slot, removedLast
    // the former last index, removal the order of the removals, 1 or 2).
    int32_t valid = -1, valid2 = -1;
    int32_t removedAt[2] = {-1, -1}, removedLast[2] = {-1, -1}, removal[2] = {0, 0};
    CVector pos = {0, 0, 0}, rot = {0, 0, 0};
    int32_t added = 0;
    int32_t world_count = -1;
    float light_colour[4] = {0, 0, 0, 0};
    int32_t plant = 0;
    int32_t plant_params[10] = {};
    CList<UndoEntry> entries;
    int32_t mode = 0, env = 0, with_copy = 0, added_before = 0;
    int32_t plant_block[28] = {};
    int32_t first_new = 0, count = -1, count2 = -1;
    UndoMove* moves_added = nullptr;  // UNDO_OBJECTS entries (new[]), conversion records
    UndoMove* moves_world = nullptr;
    // Conversion records: the selection flags before the command (UNDO_OBJECTS entries, new[]).
    // The two tables live apart so that a record stays small: each new record moves all 64.
    uint8_t* selection = nullptr;
    UndoTree tree;
    int32_t table_count = 0;
    CNode** table = nullptr;  // a deleted world object's temporary nodes (UNDO_TABLE entries, new[])
    int32_t log_count = -1;  // the macro log's line count before the command's line; -1 none
    UndoAddedTables tables;  // a deleted object
    UndoMarks* marks = nullptr;            // tag records (owned)
    UndoConversion* conversion = nullptr;  // conversion records (owned)
    UndoSlots* textureSlots = nullptr;     // texture-slot records (owned)
    UndoValues* values = nullptr;          // name and stored-placement records (owned)
    UndoSlotUse* slotUse = nullptr;        // the slots the command filled (owned)
    uint32_t serial = 0;                   // the order records were opened in, from 1
    // The editor's list, selection mode, current and previous objects before the command, which
    // a command that makes objects may switch: its undo switches them back.
    int32_t toggleAdded = 0, toggleSelection = 0, currentBefore = -1, previousBefore = -1;
    float viewDistance = 0;  // the scene's view distance, which the tag and impostor boxes set
};

extern Modification Undo[UNDO_RECORDS];
extern int nb_Undo;

// The spray painting's own undo history of one texture or bump slot (slot -1: free): the image
// taken when the slot was first painted and the rectangles of pixels recorded since, oldest
// first (at most SPRAY_UNDO_RECORDS; the oldest is merged into the image before it goes, so a
// replay stays exact). The brushes record the region before a dab (save, saveinstant), the spray
// tool the painted region at the end of a frame (actual); undo replays the image and all records
// but the newest. A history whose slot changed size is dropped; so is one whose slot no longer
// holds the image its replay gives (another tool changed it), at the next undo. Main thread.
constexpr int SPRAY_UNDO_RECORDS = 1024;
struct UndoSprayRecord {
    int empty = 0, x = 0, y = 0, w = 0, h = 0;
    unsigned char* pixels = nullptr;
};
struct undo_spray_mgr {
    int slot = -1;
    unsigned char* snapshot = nullptr;
    int width = 0, height = 0;
    CList<UndoSprayRecord> records;
    int bpp = -1;
    int dirty[4] = {0, 0, 0, 0};  // min x, min y, max x, max y; empty: (width, height, 0, 0)
    float reference = -1.0f;      // the dirty area at the first save after a pushed one; -1 none
    int refreshed[4] = {0, 0, 0, 0};  // the region the last apply uploaded: x, y, w, h
    // Frees the image and the records; the history is free again.
    void Free();
    // Takes image (W x H, bpp bytes a pixel) as the history of slot s, without records.
    void Init(int s, const unsigned char* image, int W, int H, int bytes);
    // The region about to change: grows the dirty rectangle; a record when it has grown past
    // three times the reference area.
    void save(int x, int y, int w, int h, unsigned char* image, int W, int H, int bytes);
    // Grows the dirty rectangle and always records.
    void saveinstant(int x, int y, int w, int h, unsigned char* image, int W, int H, int bytes);
    // The frame's painted region recorded (when it is not empty) as it is now; the slot set.
    void actual(int s, unsigned char* image, int W, int H, int bytes);
    // The slot's image rebuilt from the first image and all records but the n newest, and the
    // changed region (plus 10 pixels) uploaded.
    void apply(int n);
    // apply(n), then the n newest records dropped and the slot flagged for its update (its bump
    // map for a bump history). Nothing for a free or empty history.
    void undo(int n);
    // The slot's current image when it still has the history's size, else null.
    unsigned char* Image() const;

private:
    void grow(int x, int y, int w, int h);
    void push(const unsigned char* image);
};
extern undo_spray_mgr undo_manager[448][2];

// The history emptied: nb_Undo 0, every slot empty (InitUndo resets the slots, FreeUndo also
// frees what they hold and empties the spray stores).
void InitUndo();
void FreeUndo();
// A free slot 0 for a new record (the oldest falls out).
void InsertUndo();
// Drops the newest record (its copies stay: after an undo the scene owns them).
void DeleteUndo();
// Drops the record opened as `serial` (UndoSerial) wherever it stands among those that may be
// undone, the records taken after it kept: a command cancelled once others have recorded takes
// away its own record alone. False when it is not there (dropped already, or fallen out).
bool DeleteUndoRecord(uint32_t serial);
// DeleteUndoRecord, and the macro log's lines taken with the record gone too (those up to the
// next record's stay, the next records' line counts moved down over them).
bool DeleteUndoRecordAndLines(uint32_t serial);
// Copies every field of src into dst, the pointers as they are (a tab keeps its history so).
void copyModification(Modification* dst, const Modification* src);
// The index of object in the array ended by a null entry (at most 8192 read); -1 when absent.
int retPtrObjs(CObject3D* object, CObject3D** array);

// The snapshot of command id before it changes the scene (the hook backup_undo): the command's
// macro line, then its record.
void backup_undo_editor(int id, int param);
// backup_undo(id, param) for a command that ends with DropUnchangedUndoRecord: its snapshot hashes
// what the record keeps, which that compares. Any other snapshot takes no hash, and its record is
// never dropped so.
void BackupUndoCompared(int id, int param);
// The hook backup_undo_replaced: object 1 or 2 of the two-object record just opened is replaced
// in its slot (flag 1) or was removed (flag 0).
void backup_undo_replaced_editor(int object, int flag);
// The macro log's line count before a line its caller appended before the snapshot (the typed
// command line); backup_undo_editor takes it (and sets it back to -1) instead of the count.
extern int UndoLogLinesBefore;

// Undoes the newest record; nothing when there is none.
void execute_undo();
// The serial of the newest record opened so far (0 before any): a command compares it before and
// after it runs to know whether the newest record is its own.
uint32_t UndoSerial();
// The end of a command that began when UndoSerial() was `since`: its record, when it made one,
// takes the texture slots the command filled (free before it, in use now), which its undo empties
// again.
void FinishUndoRecord(uint32_t since);
// The record of the command that began at `since` dropped when the command ended having changed
// nothing that the record keeps nor any field of the scene (a selection with nothing to do): the
// next undo then takes back the command before it, and with it the log's lines from there. The
// command's own line stays. False when it keeps its record.
bool DropUnchangedUndoRecord(uint32_t since);
// The record `serial` of a command whose change a later frame made (the snapshots), once that
// frame made it: it takes the texture slots filled since it was opened, or goes when none was.
// Nothing when a newer record stands above it.
void FinishDeferredUndoRecord(uint32_t serial);
// The newest record undone when the command that began at `since` made it (a command cancelled or
// refused: the scene as it was, the record and its log line gone); false when it made none.
bool UndoOwnRecord(uint32_t since);
// The bend and taper tools switched off after an undo.
void marvelous_undo();
// The display name of a command ID in the history (null: none).
const char* string_undo(int id);
// The command ID of the newest record (-1 none); the records that may be undone, newest first.
int NewestUndoType();
int UndoRecordCount();
int UndoRecordType(int i);

// The conversion commands' before and after states (the record's move tables) and their undo.
// The records of 277 and 378 also keep a copy of each object they move with what its list held
// for it, and the links, shown bytes and collision bytes of both lists: their undo deletes the
// moved objects from the target list and puts the copies back in their places.
void InitUndoMoves();
void FinishUndoMoves();
void RecoverUndoMoves();

// The snapshot kind of a command ID (0: none; the kinds of the table in undo.cpp).
int UndoKind(int id);
// The transform bookkeeping: the kind of the last nudge (1 translation, 2 rotation, 3 scale;
// -666 none), the step counter (0 to 7) and its period.
extern int OldwmId, SELECT_VERTICES_COUNT_UNLOAD;
constexpr int CONGRUENCE_SELECT_VERTICES_MODIF_COUNTER = 8;
// The frame programme's latch of the Space dialogs (1 at start); a snapshot with Space held clears
// it.
extern int TA_last;
