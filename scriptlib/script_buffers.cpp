/*
 * Turns scene objects into bytes held in script string variables and back, and reads or writes
 * numbers inside such strings. Storing runs from storeSource, which picks the object and the
 * variable, through a CDataContainer into giveBytes. Reading parses all the bytes before
 * bufferReadObject changes a scene table, so refused bytes leave the scene as it was. A variable's
 * length above 0 means its text is its own to free; length 0 marks text that is not freed here.
 * The script_ functions at the end unpack script arguments and pass them on.
 */
#include "scriptlib/script_buffers.h"

#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_net.h"

#include <cstdlib>
#include <cstring>
#include <memory>

// Slots hold the text pointers themselves, not copies, and no function here frees through a slot.
char* bufferstackptr[BUFFER_STACK];
// Added to the face texture numbers of each object that bufferReadObject rebuilds, until it is set
// again.
int texture_offset_unpack = 0;

namespace {

const char* text(const Variable& v) { return v.text ? v.text : ""; }

// The string variable's text and its bytes; null when missing (*isString false when it is not a
// string).
char* bytesOf(const char* name, bool* found, bool* isString, int* bytes) {
    // A null result can also mean a string whose text is null, so callers test found first, then
    // isString, then the pointer.
    Variable* v = ScriptStringVariable(name, isString, bytes);
    *found = v != nullptr;
    return v && *isString ? v->text : nullptr;
}

// The sum is taken in 64 bits so that a huge ofs cannot wrap to a negative number and pass. With
// 10 bytes, ofs 6 and n 4 fit exactly (10 <= 10), while ofs 7 gives 11 and is refused.
bool fits(int ofs, int n, int bytes) { return ofs >= 0 && n >= 0 && (long long)ofs + n <= (long long)bytes; }

// The variable's text replaced by a copy of the container's bytes.
int giveBytes(Variable* v, CDataContainer& c) {
    const int n = c.getLength();
    // At least one byte is asked for, because malloc(0) may return null and would then look like a
    // failed allocation.
    char* copy = (char*)std::malloc(n > 0 ? (size_t)n : 1);
    if (!copy) return -1;
    std::memcpy(copy, c.getData(), (size_t)n);
    // The old text goes only after the copy exists, so a failed allocation leaves the variable
    // unchanged. Text of length 0 is not freed, as bufferGetCharPtr sets that length on text
    // shared through the table.
    if (v->length > 0) std::free(v->text);
    v->text = copy;
    v->length = n;
    return n;
}

// A tree owns its palette and reference matrices as the scene's trees do.
struct TreeDrop {
    void operator()(CTree* t) const { DeleteSceneTree(t); }
};

void offsetTextures(CObject3D* o) {
    // Texture numbers are relative to the offset: with an offset of 40, face texture 3 becomes 43.
    // The sum is cut to a short, so it has to stay within that range.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)(o->Faces[f].nT + texture_offset_unpack);
}

}  // namespace

void initbufferstackptr() {
    // Only forgets the pointers; the texts they point to are not freed.
    for (char*& p : bufferstackptr) p = nullptr;
}

namespace {

// The object to store and the string variable to store it in: null with *result set (0 after
// the run-time error for a number outside the scene, -1 for a missing or non-string variable).
CObject3D* storeSource(bool world, int n, const char* svar, Variable** v, int* result) {
    ZOR* z = ActualScene;
    // Without a scene the count is 0, so every number fails the range test below and z is not
    // dereferenced.
    const int count = z ? (world ? z->NbWorldObjects : z->NbAddedObjects) : 0;
    CObject3D* o = n >= 0 && n < count ? (world ? z->WorldObjects : z->AddedObjects)[n] : nullptr;
    if (!o) {
        if (world) ScriptRuntimeError("bufferStoreObjectWorld", "Number of -World Objects- is overpassed.");
        else ScriptRuntimeError("bufferStoreObjectAdded", "Number of -Additionnals- is overpassed.");
        *result = 0;
        return nullptr;
    }
    bool isString;
    int bytes;
    *v = ScriptStringVariable(svar, &isString, &bytes);
    *result = -1;
    return *v && isString ? o : nullptr;
}

}  // namespace

int bufferStoreObjectAdded(int add, const char* svar) {
    Variable* v;
    int result;
    CObject3D* o = storeSource(false, add, svar, &v, &result);
    if (!o) return result;
    CDataContainer c;
    // The leading flag tells bufferReadObject whether a second object follows the first.
    c.storeInt(o->SubObject ? 1 : 0);
    o->store(&c);
    if (o->SubObject) o->SubObject->store(&c);
    return giveBytes(v, c);
}

int bufferStoreObjectWorld(int wo, const char* svar) {
    Variable* v;
    int result;
    CObject3D* o = storeSource(true, wo, svar, &v, &result);
    if (!o) return result;
    ZOR* z = ActualScene;
    // The tree table runs parallel to the world objects and may be absent. A tree without a root
    // is stored as no tree.
    CTree* tree = z->WorldTrees ? z->WorldTrees[wo] : nullptr;
    if (tree && !tree->Root) tree = nullptr;
    CDataContainer c;
    c.storeInt(tree ? 1 : 0);
    o->store(&c);
    if (tree) {
        // The node count gives the scratch size, since Store writes to plain memory. The length n
        // goes in front of the tree's bytes so that the reader can check it and step over them.
        int nodes = 0;
        tree->GetNbEntries(tree->Root, &nodes);
        const int64_t room = TreeStoredSize(nodes);
        std::unique_ptr<char[]> scratch(new char[(size_t)room]);
        const int n = tree->Store(scratch.get());
        c.storeInt(n);
        c.store(scratch.get(), n);
    }
    return giveBytes(v, c);
}

int bufferReadObject(const char* svar, int ofs, int len, bool world, int place) {
    bool found, isString;
    int bytes;
    char* data = bytesOf(svar, &found, &isString, &bytes);
    if (!found) return -1;
    if (!isString) return 0;
    ZOR* z = ActualScene;
    // At least 4 bytes are needed for the leading flag.
    if (!z || !data || !fits(ofs, len, bytes) || len < 4) return -1;
    if (place >= SCENE_OBJECTS || (place < 0 && place != -1)) return -1;
    const int count = world ? z->NbWorldObjects : z->NbAddedObjects;
    // Appending needs a free slot; replacing does not, so a full table still accepts a place.
    if (place == -1 && count >= SCENE_OBJECTS) return -1;
    CDataReader r;
    r.get(data + ofs, len);
    r.setRaw();
    const int flag = r.readInt();
    std::unique_ptr<CObject3D> o(new CObject3D);
    if (!o->read(&r)) return -1;
    std::unique_ptr<CObject3D> second;
    std::unique_ptr<CTree, TreeDrop> tree;
    // The same flag has two meanings: a sub-object for an added object, a length and a tree for a
    // world object.
    if (flag == 1 && !world) {
        second.reset(new CObject3D);
        if (!second->read(&r)) {
            o->Free();
            return -1;
        }
    } else if (flag == 1 && world) {
        const int n = r.readInt();
        // The length comes from the data, so it is held against the bytes left: with size 100 and
        // cursor 60, 41 is refused and 40 accepted.
        if (r.overrun || n <= 0 || n > r.size - r.cursor) {
            o->Free();
            return -1;
        }
        tree.reset(new CTree);
        // A false result from Read is still accepted if a root was built.
        if (!tree->Read(r.data + r.cursor, n) && !tree->Root) {
            o->Free();
            return -1;
        }
        r.cursor += n;
    }
    // Last test before the scene is touched; a read past the end at any earlier step shows up
    // here.
    if (r.overrun) {
        o->Free();
        if (second) second->Free();
        return -1;
    }
    offsetTextures(o.get());
    if (second) {
        offsetTextures(second.get());
        // Ownership of the second object passes to the first.
        o->SubObject = second.release();
    }
    const int n = place == -1 ? count : place;
    CObject3D** table = world ? z->WorldObjects : z->AddedObjects;
    // The scene's clean-up for the slot runs while the old object is still in the table; only then
    // is the object freed and deleted.
    if (place != -1 && table[n]) {
        if (world) z->SRCleanWO(n);
        else z->SRCleanWOAdded(n);
        table[n]->Free();
        delete table[n];
    }
    table[n] = o.release();
    if (world && z->WorldTrees) {
        // An appended slot is just overwritten, while a replaced one gives up its old tree first.
        // When the bytes held no tree, null is stored, so the new object does not inherit the old
        // one's.
        if (place != -1) DeleteSceneTree(z->WorldTrees[n]);
        z->WorldTrees[n] = tree.release();
    }
    if (place == -1) {
        if (world) z->NbWorldObjects++;
        else z->NbAddedObjects++;
    }
    return world ? n : (place == -1 ? n : 1);
}

namespace {

// The 4 bytes at ofs of the variable's text, read into or written from value: 1 done, 0 not a
// string, -1 missing or outside the text.
template <class T>
int valueAt(const char* svar, int ofs, T* value, bool write) {
    bool found, isString;
    int bytes;
    char* data = bytesOf(svar, &found, &isString, &bytes);
    if (!found) return -1;
    if (!isString) return 0;
    if (!data || !fits(ofs, (int)sizeof(T), bytes)) return -1;
    // memcpy, because ofs may be any byte position and need not be aligned for T.
    if (write) std::memcpy(data + ofs, value, sizeof(T));
    else std::memcpy(value, data + ofs, sizeof(T));
    return 1;
}

}  // namespace

int bufferGetInt(const char* svar, int ofs) {
    int v = 0;
    const int r = valueAt(svar, ofs, &v, false);
    // The status doubles as the result, so 0 and -1 can be stored values as well as statuses.
    return r == 1 ? v : r;
}

float bufferGetFloat(const char* svar, int ofs) {
    float v = 0.0f;
    const int r = valueAt(svar, ofs, &v, false);
    return r == 1 ? v : (float)r;
}

int bufferSetInt(const char* svar, int ofs, int value) {
    const int r = valueAt(svar, ofs, &value, true);
    // Success is reported as 0, the same as for a variable that is not a string; -1 means nothing
    // was written.
    return r == 1 ? 0 : r;
}

int bufferSetFloat(const char* svar, int ofs, float value) {
    const int r = valueAt(svar, ofs, &value, true);
    return r == 1 ? 0 : r;
}

int bufferSetObjectTextureOffset(int ofs) {
    texture_offset_unpack = ofs;
    return 0;
}

int bufferSetCharPtr(int ndx, const char* svar) {
    bool isString;
    int bytes;
    Variable* v = ScriptStringVariable(svar, &isString, &bytes);
    if (!v) return -1;
    if (!isString) return 0;
    if (ndx < 0 || ndx >= BUFFER_STACK) return -1;
    // Variable and slot now share the same bytes, so a change made through one is seen through the
    // other.
    bufferstackptr[ndx] = v->text;
    return 1;
}

int bufferGetCharPtr(int ndx, const char* svar) {
    bool isString;
    int bytes;
    Variable* v = ScriptStringVariable(svar, &isString, &bytes);
    if (!v) return -1;
    if (!isString) return 0;
    // Only the upper bound is refused: a negative index is a request to empty the variable.
    if (ndx >= BUFFER_STACK) return -1;
    // The text now belongs to the variable it came from: this one no longer frees it. Its own
    // former buffer is freed unless the table still shares it.
    bool shared = false;
    // If this text sits in slot 3, for example, it is kept, so that slot 3 stays usable.
    for (char* p : bufferstackptr) shared = shared || (p && p == v->text);
    if (v->length > 0 && !shared) std::free(v->text);
    v->text = ndx < 0 ? nullptr : bufferstackptr[ndx];
    // Length 0 keeps the next replacement from freeing the shared text.
    v->length = 0;
    return 1;
}

int script_buffer_store_object_world(Variable* a) { return bufferStoreObjectWorld(a[0].intValue, text(a[1])); }
int script_buffer_read_object_world(Variable* a) {
    return bufferReadObject(text(a[0]), a[1].intValue, a[2].intValue, true, -1);
}
int script_buffer_read_object_world_num(Variable* a) {
    // A negative number stops here; passed on, -1 would append instead of replace.
    return a[0].intValue < 0 ? -1 : bufferReadObject(text(a[1]), a[2].intValue, a[3].intValue, true, a[0].intValue);
}
int script_buffer_store_object_added(Variable* a) { return bufferStoreObjectAdded(a[0].intValue, text(a[1])); }
int script_buffer_read_object_added(Variable* a) {
    return bufferReadObject(text(a[0]), a[1].intValue, a[2].intValue, false, -1);
}
int script_buffer_read_object_added_num(Variable* a) {
    return a[0].intValue < 0 ? -1 : bufferReadObject(text(a[1]), a[2].intValue, a[3].intValue, false, a[0].intValue);
}
int script_buffer_get_int(Variable* a) { return bufferGetInt(text(a[0]), a[1].intValue); }
float script_buffer_get_float(Variable* a) { return bufferGetFloat(text(a[0]), a[1].intValue); }
int script_buffer_set_int(Variable* a) { return bufferSetInt(text(a[0]), a[1].intValue, a[2].intValue); }
int script_buffer_set_float(Variable* a) { return bufferSetFloat(text(a[0]), a[1].intValue, a[2].floatValue); }
int script_buffer_set_object_texture_offset(Variable* a) { return bufferSetObjectTextureOffset(a[0].intValue); }
int script_buffer_set_char_ptr(Variable* a) { return bufferSetCharPtr(a[0].intValue, text(a[1])); }
int script_buffer_get_char_ptr(Variable* a) { return bufferGetCharPtr(a[0].intValue, text(a[1])); }
