// Program: one script program, from the reading of its text until it is released: the entry
// functions OPEN, LOOP and CLOSE, the chain of user functions (and, once linked, one record per
// built-in procedure), the globals, the structure types, the #define and #class records, the
// scratch statement pool of reading and the slots of running parallel functions.
//
// Life: constructed (four structure types, nothing else) -> read (ReadProgramFromFile) -> linked
// (Prepare) -> running -> Release (back to constructed; the globals table, the reader buffers and
// the four built-in structures stay) -> destroyed (which releases what is left).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "script/reader_script.h"
#include "script/translation.h"
#include "script/udstructure.h"
#include "script/variable.h"

class Fonction;
class OperationScaned;
class VirtualTextFile;

constexpr int PROGRAM_MAX_DEFINES = 4096;
constexpr int PROGRAM_MAX_FUNCTIONS = 4096;
constexpr int PROGRAM_MAX_STRUCTURES = 128;
constexpr int PROGRAM_BUILTIN_STRUCTURES = 4;
constexpr int PROGRAM_POOL_STATEMENTS = 8192;
constexpr int PROGRAM_INCLUDE_BUFFER = 16384;  // CR LF, the text, a zero: 16,381 characters
constexpr int PROGRAM_INCLUDE_DEPTH = 16;      // nested #include levels
constexpr int DEFINE_RECORD_SIZE = 512;        // name in the first 256 bytes, value in the next 256

class Program : public RSScript {
public:
    Fonction* loopFunction = nullptr;
    Fonction* openFunction = nullptr;
    Fonction* closeFunction = nullptr;
    Fonction* functions = nullptr;  // head of the chain
    TranslationVars* translation = nullptr;
    TranslationClass* classes = nullptr;
    char* defines[PROGRAM_MAX_DEFINES] = {};
    int32_t defineCount = 0;
    Variable* globals = nullptr;  // globalCapacity records, owned
    int32_t globalCount = 0;
    UDStructure structures[PROGRAM_MAX_STRUCTURES];
    int32_t structureCount = 0;
    Fonction* functionTable[PROGRAM_MAX_FUNCTIONS] = {};
    int32_t functionCount = 0;
    OperationScaned* statementPool = nullptr;
    // 1 fresh; 0 while a worker thread compiles the program; -1 when that worker has finished.
    std::atomic<int32_t> compileState{1};
    int32_t tab = 0;
    std::atomic<Fonction*> running{nullptr};  // the function whose statement runs (any thread)
    int32_t* classDataA = nullptr;  // owned
    int32_t* classDataB = nullptr;
    int32_t classCount = 0;
    // 1 while a parallel function runs in the slot; set by the starting thread, cleared by the
    // worker when the function ends.
    std::atomic<int32_t> parallelSlots[4] = {};
    std::mutex parallelMutex;  // guards the thread handles
    std::thread parallelThreads[4];
    // Threads in a walk of the program's functions (each counted from its first walk of the
    // program to the end of its last, whichever program's walk it was called from). The functions' variables are one storage for every thread, so a text block a script
    // lets go of (free, a new block for a text variable, a call's own block at its end, a copy
    // given to a parameter) may still be read by another thread that took it from a variable:
    // while another thread walks, the block is kept, and freed once no thread walks the program,
    // every variable still naming it cleared first (blocks kept meanwhile are counted).
    std::atomic<int32_t> walkers{0};
    std::atomic<int32_t> keptCount{0};
    std::mutex keptLock;
    std::unordered_set<void*> keptBlocks;
    // Held while a call's frame of text locals is saved or restored: the char array buffers it
    // swaps and the pointers it hands back stay with one owner each.
    std::mutex frameTextLock;
    uint8_t logScript = 0;
    int32_t localCapacity = 128;
    int32_t globalCapacity = 128;
    int32_t secondLimit = 8192;
    int32_t includeDepth = 0;  // #include levels read so far in this reading

    Program();
    explicit Program(int n);
    // A thread's first walk of a function of the program begins, and its last ends.
    void WalkEntered();
    void WalkLeft();
    // Frees a text block the script lets go of, or keeps it while another thread walks (any
    // thread, for a caller that does not walk the program itself).
    void LetGoText(void* block, bool walking = true);
    // The kept blocks freed (keptLock held, no thread walking).
    void FreeKeptBlocks();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void InitRSS();
    void FreeRSS();

    // Global declarations (each appends one record, refused when the table is full).
    Variable* NewVarGlobale(char* name, int type);
    Variable* NewVarGlobale1(char* name, int type, int n, int m);
    Variable* NewVarGlobale2(char* name, int type, float f, int i, char* text);
    Variable* NewVecteur(char* name);
    Variable* NewMatrice(char* name);
    Variable* NewStruct(const char* name, const char* typeName, int n);
    Variable* NewStruct1(const char* name, const char* typeName, int n, int m);

    // Reading and the life cycle.
    bool ReadProgramFromFile(VirtualTextFile* file);
    // Appends a new function record to the chain; the walk to the chain's end starts at `from`
    // when given (a record of the chain, so that appending many records stays linear).
    Fonction* CreateFAnnexes(const char* name, int annex, Fonction* from = nullptr);
    static Fonction* LAST_FA(Fonction* f);
    void Release();
    void ReInit();
    void CleanupFuncs();
    void CleanupMainFuncs();
    void CleanupVariableGlobale(const char* name);
    int DeleteFunc(const char* name);
    void WaitParallels();
    // Linking to a built-in table and compiling; true when the program has a LOOP function.
    bool Prepare(TranslationVars* table, TranslationClass* classes);
    void SetTranslation(TranslationVars* table, TranslationClass* classes);
    void Affecte(TranslationVars* table, TranslationClass* classes, Fonction* f);
    void LogFonctionsAnnexes(Fonction* f, bool flag);
    void Log(bool) {}
    void SetNBArrays(int locals, int second);
    // Index of the first global named `name`, or -1.
    int FindGlobal(const char* name) const;

private:
    void construct(int n);
    Variable* appendGlobal(char* name);
    void readInclude(VirtualTextFile* file, char* line);
    void readDefine(VirtualTextFile* file, char* line);
    void readClass(VirtualTextFile* file, char* line);
    bool readStructure(VirtualTextFile* file, char* line);
    bool readFunction(VirtualTextFile* file, char* line);
    void skipSection(VirtualTextFile* file, bool elseToo);
};

// The compiler's lock: every reading and linking of a program, and every code string compiled at
// run time, holds it (the diagnostics log, the debug mode and the reporting state are the
// compiler's globals). It covers compiling only, never running.
std::recursive_mutex& ScriptCompileLock();

// True when a row of the table's variable section has exactly the text name.
bool TRconstants(TranslationVars* table, char* name);
// True when s holds a digit or a '.'.
bool numbie(char* s);

// Fetches the text of an #include file into a 16,384-byte buffer (CR LF, the text, a zero):
// the script library's methodGetDataInclude, set by the host; null: every include fails.
extern bool (*ScriptIncludeReader)(const char* name, char* buffer);
// True for an include name that stays in the script's folder: a relative path (separators '/' or
// '\') none of whose parts is "..", without a drive or device prefix (':').
bool IncludeNameAllowed(const char* name);
