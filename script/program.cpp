/*
 * Holds the storage of one script program and takes it down in an order that lets its threads
 * finish first. Global declarations go through one append routine into a table of fixed size,
 * while functions form a chain whose head each record also knows. Text blocks let go of during
 * walks pass through a shared set: the count of walkers decides whether a block is freed at once
 * or kept, and the last walker to leave frees the kept ones. Release waits for the parallel
 * functions, then frees kept blocks, functions, structures and globals, and the destructor relies
 * on it.
 */
#include "script/program.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/parallelslots.h"
#include "script/virtualtextfile.h"

bool (*ScriptIncludeReader)(const char* name, char* buffer) = nullptr;

namespace {
// The bodies are written in script syntax and read by the structure reader. Their order matters:
// NewVecteur uses index 0 and NewMatrice index 1. The matrix fields run down the columns, a11,
// a21, a31, a41, then a12.
const char* const BUILTIN_STRUCTURES[PROGRAM_BUILTIN_STRUCTURES][2] = {
    {"vector", "{\nfloat x;\nfloat y;\nfloat z;\n}\n"},
    {"matrix",
     "{\nfloat a11;\nfloat a21;\nfloat a31;\nfloat a41;\nfloat a12;\nfloat a22;\nfloat a32;\nfloat a42;\nfloat "
     "a13;\nfloat a23;\nfloat a33;\nfloat a43;\nfloat a14;\nfloat a24;\nfloat a34;\nfloat a44;\n}\n"},
    {"pixel", "{\nfloat x;\nfloat y;\n}\n"},
    {"quaternion", "{\nfloat s;\nfloat x;\nfloat y;\nfloat z;\n}\n"},
};
}  // namespace

Program::Program() { construct(128); }

Program::Program(int n) { construct(n); }

void Program::construct(int n) {
    // The reader buffers come first, because the structure reader below is handed this program.
    InitRSS();
    if (n < 1) n = 1;
    globalCapacity = n;
    globals = new Variable[n];
    structureCount = PROGRAM_BUILTIN_STRUCTURES;
    for (int s = 0; s < PROGRAM_BUILTIN_STRUCTURES; s++) {
        VirtualTextFile f;
        f.Mem(BUILTIN_STRUCTURES[s][1]);
        structures[s].ReadStructureFromFile(BUILTIN_STRUCTURES[s][0], &f, this);
        f.Free();
    }
}

Program::~Program() {
    // an owner that forgot Release loses nothing: releasing twice has no effect
    Release();
    // Must follow Release, which still goes through the records of this table.
    delete[] globals;
    globals = nullptr;
    structureCount = 0;
    delete[] statementPool;
    statementPool = nullptr;
    classDataA = classDataB = nullptr;
    FreeRSS();
    for (int s = PROGRAM_MAX_STRUCTURES - 1; s >= 0; s--) structures[s].Free();
}

void Program::InitRSS() { AllocBuffers(); }

void Program::FreeRSS() { FreeBuffers(); }

// ---------------------------------------------------------------------------------------------
// Globals

Variable* Program::appendGlobal(char* name) {
    // The table never grows, so pointers to records handed out earlier stay valid.
    if (globalCount >= globalCapacity) {
        // A limit of the whole program: said once, the further globals counted.
        AddDebugOnce("Maximum number of variables.", name);
        // The name passes to this method even when it is refused, so it must come from malloc and
        // the caller may not use it after a null result.
        free(name);
        return nullptr;
    }
    // The slot may have served before a Release, so a fresh record is written over it.
    Variable* v = &globals[globalCount++];
    *v = Variable();
    v->name = name;
    v->line = position_in_script_debug;
    return v;
}

Variable* Program::NewVarGlobale(char* name, int type) {
    Variable* v = appendGlobal(name);
    if (v) v->type = (uint32_t)type;
    return v;
}

namespace {
// Zeroed storage of n elements of 4 bytes, or null when the size is absurd.
void* zeroed(int64_t n) {
    if (n < 1 || n > SCRIPT_MAX_ELEMENTS) return nullptr;
    return calloc((size_t)n, 4);
}
}  // namespace

Variable* Program::NewVarGlobale1(char* name, int type, int n, int m) {
    Variable* v = appendGlobal(name);
    if (!v) return nullptr;
    v->type = (uint32_t)type;
    // The product is formed in 64 bits, so that 70000 by 70000 reaches the size test as
    // 4,900,000,000 instead of a wrapped number.
    void* d = zeroed((int64_t)n * m);
    if (type == VAR_INT_ARRAY) v->intData = (int32_t*)d;
    else v->floatData = (float*)d;
    // When there is no storage the record is still returned, with a length of 0. For these arrays
    // length is the first dimension, not a number of bytes.
    v->length = d ? n : 0;
    v->dim2 = d ? m : 1;
    return v;
}

Variable* Program::NewVarGlobale2(char* name, int type, float f, int i, char* text) {
    Variable* v = appendGlobal(name);
    if (!v) return nullptr;
    v->type = (uint32_t)type;
    // The initial values are kept beside the current ones for ReInit and CleanupVariableGlobale to
    // restore.
    v->floatValue = v->initialFloat = f;
    v->intValue = v->initialInt = i;
    v->text = text;
    return v;
}

Variable* Program::NewVecteur(char* name) {
    Variable* v = appendGlobal(name);
    if (!v) return nullptr;
    v->type = VAR_BLOCK;
    v->structIndex = 0;
    v->floatData = (float*)calloc(3, sizeof(float));
    v->intData = (int32_t*)v->floatData;
    v->count = 1;
    // For a block, length is in bytes: three floats of 4 bytes here, sixteen in NewMatrice.
    v->length = 12;
    return v;
}

Variable* Program::NewMatrice(char* name) {
    Variable* v = appendGlobal(name);
    if (!v) return nullptr;
    v->type = VAR_BLOCK;
    v->structIndex = 1;
    v->floatData = (float*)calloc(16, sizeof(float));
    v->intData = (int32_t*)v->floatData;
    v->count = 1;
    v->length = 64;
    return v;
}

Variable* Program::NewStruct(const char* name, const char* typeName, int n) { return NewStruct1(name, typeName, n, 0); }

Variable* Program::NewStruct1(const char* name, const char* typeName, int n, int m) {
    int slot = -1;
    for (int s = 0; s < structureCount; s++)
        if (structures[s].name && strcmp(structures[s].name, typeName) == 0) {
            slot = s;
            break;
        }
    if (slot < 0) {
        AddDebug2("unknown structure type...", typeName);
        return nullptr;
    }
    // An m below 1 means a single dimension. For n = 4 and m = 3 with a structure of 12 bytes,
    // count is 12 and bytes 144.
    int64_t count = m >= 1 ? (int64_t)n * m : n;
    int64_t bytes = count * structures[slot].size;
    // Tested before the record is appended, so a refused definition takes no slot in the table.
    // The limits also come before the values are narrowed to 32 bits.
    if (count < 1 || bytes < 1 || count > SCRIPT_MAX_ELEMENTS || bytes > SCRIPT_MAX_ELEMENTS * 4) {
        AddDebug2("error defining struct array...", name);
        return nullptr;
    }
    Variable* v = appendGlobal(strdup(name));
    if (!v) return nullptr;
    v->type = VAR_BLOCK;
    v->structIndex = slot;
    v->count = (int32_t)count;
    v->length = (int32_t)bytes;
    if (m >= 1) v->dim2 = m;
    v->intData = (int32_t*)calloc((size_t)bytes, 1);
    // Both pointers name the same block, so int and float fields use the same offsets and the
    // block must be freed only once.
    v->floatData = (float*)v->intData;
    return v;
}

int Program::FindGlobal(const char* name) const {
    for (int i = 0; i < globalCount; i++)
        if (globals[i].name && strcmp(globals[i].name, name) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

Fonction* Program::CreateFAnnexes(const char* name, int annex, Fonction* from) {
    Fonction* f = new Fonction();
    f->Init();
    f->InitName(name);
    f->annex = annex;
    if (!functions) {
        functions = f;
    } else {
        // The new record goes to the end of the chain, so the indices of earlier functions do not
        // change.
        LAST_FA(from ? from : functions)->next = f;
    }
    // Each record knows the head, the first one pointing to itself; DeleteFunc rewrites this when
    // the chain changes.
    f->firstFunction = functions;
    return f;
}

Fonction* Program::LAST_FA(Fonction* f) {
    while (f->next) f = f->next;
    return f;
}

void Program::Release() {
    // No parallel function may still be running when the functions and variables below are freed.
    WaitParallels();
    {
        // Done while the variables still exist, because FreeKeptBlocks clears those that name a
        // kept block; their own release then does not meet it again.
        std::lock_guard<std::mutex> hold(keptLock);
        FreeKeptBlocks();
    }
    for (int i = 0; i < defineCount; i++) {
        free(defines[i]);
        defines[i] = nullptr;
    }
    defineCount = 0;
    auto drop = [](Fonction* f) {
        f->FreeOperationTrees();
        f->Release();
        delete f;
    };
    for (Fonction* f = functions; f;) {
        // Read before drop deletes the record that holds it.
        Fonction* next = f->next;
        drop(f);
        f = next;
    }
    // The entry functions are held outside the chain and may be missing.
    for (Fonction* f : {loopFunction, openFunction, closeFunction})
        if (f) drop(f);
    // The table only repeats pointers to records deleted above, so its entries are cleared, not
    // freed.
    for (auto& e : functionTable) e = nullptr;
    openFunction = loopFunction = closeFunction = functions = nullptr;
    classes = nullptr;
    translation = nullptr;
    for (int s = PROGRAM_BUILTIN_STRUCTURES; s < structureCount; s++) structures[s].Free();
    structureCount = PROGRAM_BUILTIN_STRUCTURES;
    for (int i = 0; i < globalCount; i++) globals[i].release();
    globalCount = 0;
    free(classDataA);
    classDataA = classDataB = nullptr;
    classCount = 0;
}

// Only int and float scalars go back to their initial values; arrays, texts and blocks keep their
// contents.
void Program::ReInit() {
    for (int i = 0; i < globalCount; i++) {
        Variable& v = globals[i];
        if (v.type == VAR_INT) v.intValue = v.initialInt;
        else if (v.type == VAR_FLOAT) v.floatValue = v.initialFloat;
    }
}

void Program::CleanupFuncs() {
    for (Fonction* f = functions; f; f = f->next) f->CleanupVars();
}

void Program::CleanupMainFuncs() {
    for (Fonction* f : {openFunction, loopFunction, closeFunction})
        if (f) f->CleanupVars();
}

void Program::CleanupVariableGlobale(const char* name) {
    int i = FindGlobal(name);
    if (i < 0) return;
    Variable& v = globals[i];
    switch (v.type) {
        case VAR_INT: v.intValue = v.initialInt; break;
        case VAR_FLOAT: v.floatValue = v.initialFloat; break;
        case VAR_INT_ARRAY:
        case VAR_FLOAT_ARRAY: {
            // A dim2 below 1 counts as 1, and each element takes 4 bytes: 10 by 3 clears 120
            // bytes.
            int64_t n = (int64_t)v.length * (v.dim2 < 1 ? 1 : v.dim2);
            void* d = v.type == VAR_INT_ARRAY ? (void*)v.intData : (void*)v.floatData;
            if (d && n > 0) memset(d, 0, (size_t)n * 4);
            break;
        }
        case VAR_STRING:
            if (v.text) {
                // A negative length means the size is taken from the text itself, including its
                // zero. The block stays allocated.
                size_t n = v.length >= 0 ? (size_t)v.length : strlen(v.text) + 1;
                memset(v.text, 0, n);
            }
            break;
        case VAR_BLOCK:
            // Here length is already in bytes, so there is no factor of 4.
            if (v.intData && v.length > 0) memset(v.intData, 0, (size_t)v.length);
            break;
        default: break;
    }
}

int Program::DeleteFunc(const char* name) {
    Fonction* prev = nullptr;
    for (Fonction* f = functions; f; prev = f, f = f->next) {
        // Built-in records are passed over, and only the first function with the name is removed.
        if (f->builtinKind != 0 || !f->name || strcmp(f->name, name) != 0) continue;
        if (prev) prev->next = f->next;
        else functions = f->next;
        f->FreeOperationTrees();
        f->Release();
        delete f;
        break;
    }
    // The table is rebuilt from the chain even when no name matched. With A, B and C, deleting B
    // puts C at index 1, so an index taken earlier for a later function no longer names it. The
    // result is the number of entries, not a sign of success.
    int n = 0;
    for (Fonction* f = functions; f && n < PROGRAM_MAX_FUNCTIONS; f = f->next) functionTable[n++] = f;
    for (int k = n; k < PROGRAM_MAX_FUNCTIONS; k++) functionTable[k] = nullptr;
    for (Fonction* f = functions; f; f = f->next) f->firstFunction = functions;
    functionCount = n;
    return n;
}

// Never destroyed: a program that is a static of some file waits on them from its destructor,
// whatever the order of the statics' ends.
std::mutex& ParallelSlotLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::condition_variable& ParallelSlotFreed() {
    static std::condition_variable* freed = new std::condition_variable;
    return *freed;
}

void FreeParallelSlot(Program* p, int slot) {
    {
        std::lock_guard<std::mutex> g(ParallelSlotLock());
        p->parallelSlots[slot] = 0;
    }
    // Waiters for one free slot and waiters for all of them share this condition, so all are
    // woken; a single wake could go to one whose test still fails.
    ParallelSlotFreed().notify_all();
}

// Only the thread that raises the count from 0 while blocks are kept takes the lock, and it drops
// it at once. The count goes up first, so a WalkLeft that gets the lock later sees the new walker
// and frees nothing.
void Program::WalkEntered() {
    // a freeing of the kept blocks that began before this walk ends before it reads a variable
    if (walkers.fetch_add(1) == 0 && keptCount.load() > 0) std::lock_guard<std::mutex> wait(keptLock);
}

void Program::WalkLeft() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last walker.
    if (walkers.fetch_sub(1) != 1 || keptCount.load() == 0) return;
    std::lock_guard<std::mutex> hold(keptLock);
    // Tested again under the lock, since another thread may have begun a walk in between.
    if (walkers.load() == 0) FreeKeptBlocks();
}

void Program::LetGoText(void* block, bool walking) {
    if (!block) return;
    // A caller that walks is itself counted. With walking true, a count of 1 means no other thread
    // walks and the block can go; a count of 2 means it is kept.
    const int32_t alone = walking ? 1 : 0;
    // The short way also needs an empty set: a block already kept and freed here would be freed
    // again by FreeKeptBlocks.
    if (walkers.load() <= alone && keptCount.load() == 0) {
        free(block);
        return;
    }
    std::lock_guard<std::mutex> hold(keptLock);
    // (a block kept already, let go again from a variable that still named it, goes with the rest)
    if (keptBlocks.count(block)) return;
    // The count is read again under the lock, as it may have changed since the first test.
    if (walkers.load() > alone) {
        keptBlocks.insert(block);
        // Mirrors the size of the set, so that the other methods can test it without taking the
        // lock.
        keptCount.store((int32_t)keptBlocks.size());
        return;
    }
    free(block);
}

void Program::FreeKeptBlocks() {
    if (keptBlocks.empty()) return;
    auto clear = [this](Variable& v) {
        if (v.type == VAR_STRING && v.text && keptBlocks.count(v.text)) {
            v.text = nullptr;
            v.length = 0;
            v.borrowedText = 0;
        }
    };
    for (int i = 0; i < globalCount; i++) clear(globals[i]);
    auto each = [&clear](Fonction* f) {
        // Entry functions may be null, and only script functions, of kind 0, have their variables
        // searched.
        if (!f || f->builtinKind != 0) return;
        for (int i = 0; i < f->nbLocals; i++) clear(f->locals[i]);
        for (Variable& v : f->params) clear(v);
    };
    for (Fonction* f = functions; f; f = f->next) each(f);
    for (Fonction* f : {openFunction, loopFunction, closeFunction}) each(f);
    // The blocks go last, when no variable searched above still names one.
    for (void* b : keptBlocks) free(b);
    keptBlocks.clear();
    keptCount.store(0);
}

void Program::WaitParallels() {
    {
        std::unique_lock<std::mutex> g(ParallelSlotLock());
        // The sum is tested under the lock before each sleep and after each wake, so a slot freed
        // meanwhile is not missed.
        ParallelSlotFreed().wait(g, [this] {
            int sum = 0;
            for (auto& s : parallelSlots) sum += s.load();
            return sum <= 0;
        });
    }
    // A free slot does not mean its thread has ended, so the handles are joined as well. A thread
    // that gets here from its own parallel function skips itself, because it cannot join itself.
    std::lock_guard<std::mutex> lock(parallelMutex);
    for (std::thread& t : parallelThreads)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
}

void Program::SetNBArrays(int locals, int second) {
    localCapacity = locals;
    secondLimit = second;
}

// Recursive, so a thread that already holds it can take it again in a nested reading or linking.
std::recursive_mutex& ScriptCompileLock() {
    static std::recursive_mutex lock;
    return lock;
}
