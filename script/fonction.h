// Fonction: one function of a script program (OPEN, LOOP, CLOSE, a parallel or ordinary user
// function) or the record that stands for one built-in procedure of the program's built-in table.
// It owns its locals, parameters and statements, and knows its program's tables (globals, user
// structures, the other functions, the built-in table). Its RSScript part shares the program's
// work buffers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/generic.h"
#include "script/reader_script.h"
#include "script/translation.h"
#include "script/variable.h"

class OperationScaned;
class Program;
struct ByteCodeInstruction;
struct ByteCodeKernel;
struct FlowCallSite;
struct TextCall;
class UDStructure;
class VirtualTextFile;
struct OpNode;

constexpr int FONCTION_PARAM_RECORDS = 20;  // parameter records of a function
constexpr int FONCTION_MAX_PARAMS = 16;     // of which a function may declare
constexpr int VARIADIC_ARGS = 16;           // arguments whose kinds a variadic call notes
constexpr int FONCTION_MAX_STATEMENTS = 8192;
constexpr int RECURSION_FRAMES = 256;
constexpr int CODE_CELLS = 128;  // byte, int and float scratch cells of generated code
constexpr int STATEMENT_TEXT_BUFFER = 512;

class Fonction;
// One thread's bookkeeping of one script function (a record per run slot of a script function):
// its runs begun and not ended on the thread, its recursion frames in use and refused, and the
// frames themselves (the saved values of the locals and parameters of its earlier calls; made at
// the thread's first saved frame, RECURSION_FRAMES x the function's frame shape, freed when the
// function's contents or the thread go). Each thread keeps its own, so two threads running one
// function side by side neither count nor pop each other's calls.
struct ThreadRun {
    int32_t calls;
    int32_t depth;
    int32_t refused;
    int32_t localCount, paramCount;  // the shape the frames were made with
    int32_t made;                    // 1 once the frames are made
    Variable* locals;  // frame f holds local i at i + f x localCount
    Variable* params;
    // The function's program, which takes the char array buffers of the frames when they go
    // while another thread walks it (one of them may be the buffer that thread writes).
    Program* owner;
};
// This thread's table of records (null and 0 until the thread's first counted run; grown as
// slots are given, freed when the thread ends). `__thread`, as WalkNesting, so that native code
// reads them at their offsets from the thread pointer.
extern __thread ThreadRun* RunRecords;
extern __thread int32_t RunRecordSlots;
// The record of f on this thread once the table has room for f's slot (a function that has no
// slot yet, one that was never compiled, takes one).
ThreadRun& RunRecordGrown(Fonction* f);
// Frees a text block a script of f lets go of (kept while another thread walks f's program:
// Program::LetGoText).
void LetGoText(Fonction* f, void* block);

class Fonction : public RSScript {
public:
    TranslationVars* translation = nullptr;
    TranslationClass* translationClass = nullptr;
    char* name = nullptr;  // owned
    int32_t annex = 0;     // built-in record: 1; user function: 1 with a result, 0 without
    int32_t nbLocals = 0;
    int32_t nbStatements = 0;
    OperationScaned* statements = nullptr;  // owned (new[])
    Variable* locals = nullptr;             // owned (new[]), room for the program's localCapacity
    int32_t localCapacity = 0;              // records of `locals`
    Variable params[FONCTION_PARAM_RECORDS];
    char paramText[256] = {};
    int32_t nbParams = 0;
    UDStructure* structures = nullptr;  // the program's 128 structure types
    int32_t* nbStructures = nullptr;    // the program's structureCount
    Variable* globals = nullptr;
    int32_t nbGlobals = 0;
    BuiltinInt intEntry = nullptr;
    BuiltinFloat floatEntry = nullptr;
    BuiltinProgram programEntry = nullptr;
    int32_t builtinKind = 0;  // 0 script function; 1, 2, 3 built-in called by int, float, program entry
    int32_t* classInts = nullptr;
    float* classFloats = nullptr;
    void* callArgs = nullptr;
    Fonction* next = nullptr;
    Fonction* firstFunction = nullptr;
    Fonction** functionTable = nullptr;
    Program* program = nullptr;
    void (*progressCallback)(float) = nullptr;
    uint8_t hasStringParams = 0;
    char* stringPool = nullptr;  // owned; parameter names and copied strings
    int32_t stringPoolUsed = 0;
    int32_t stringPoolSize = 0;
    uint8_t recursive = 0;
    // 1 when a local's initial value lives in storage (an int, float or char array given its
    // values, a vector or pixel given its values, a char* or string given a literal): each call
    // puts it back, as it puts back the initial int and float values.
    uint8_t initialStorage = 0;
    // Runs of this function begun and not ended on this thread's calls' stack (its walk's begin
    // to its end), counted in the thread's record at `runSlot`: a call from another function while
    // the count is above 0 reaches it again (a calls b calls a). Each thread counts its own, so a
    // function called from a parallel function's thread and the main thread at once is running
    // again on neither. A function with neither locals nor parameters has no frame to keep: its
    // runs are not counted.
    int32_t runSlot = -1;  // given when it is compiled, kept by HOTRelease, freed by Release
    bool hasFrame() const { return (nbLocals | nbParams) != 0; }
    ThreadRun& run() {
        uint32_t k = (uint32_t)runSlot;
        return k < (uint32_t)RunRecordSlots ? RunRecords[k] : RunRecordGrown(this);
    }
    // The record without making room for it (a thread that has none has no run and no frame).
    const ThreadRun* runIfAny() const {
        uint32_t k = (uint32_t)runSlot;
        return k < (uint32_t)RunRecordSlots ? &RunRecords[k] : nullptr;
    }
    int32_t runningCalls() const {
        const ThreadRun* r = runIfAny();
        return r ? r->calls : 0;
    }
    // The record of a function whose run or frames this thread has begun: the thread's table
    // only grows, so it is there (no check of its room).
    ThreadRun& runKnown() { return RunRecords[runSlot]; }
    void runBegun() {
        if (hasFrame()) run().calls++;
    }
    void runEnded() {
        if (hasFrame()) runKnown().calls--;
    }
    void TakeRunSlot();  // a slot of its own when it has none
    void FreeRunSlot();
    // This thread's frames in use (0 to RECURSION_FRAMES) and the frames flow code was refused
    // whose calls have not ended.
    int32_t& frameDepth() { return run().depth; }
    int32_t& refusedFrames() { return run().refused; }
    // This thread's record with its frames made.
    ThreadRun& frames() {
        ThreadRun& r = run();
        if (!r.made) MakeThreadFrames(r);
        return r;
    }
    int32_t recursionLocalCount = 0;  // the frame shape: nbLocals when it was fixed
    int32_t recursionParamCount = 0;
    bool plainFrames = false;  // every local and parameter an int or a float (fixed types)
    uint8_t usesXFunction = 0;
    int16_t nbClassValues = 0;
    int32_t argCountError = 0;
    uint8_t structMode = 0;
    unsigned char* codeByteCells = nullptr;  // owned, CODE_CELLS bytes
    int32_t* codeIntCells = nullptr;         // owned, CODE_CELLS ints
    float* codeFloatCells = nullptr;         // owned, CODE_CELLS floats
    int16_t codeByteCellCount = 0;
    int16_t codeIntCellCount = 0;
    int16_t codeFloatCellCount = 0;
    unsigned char* codeArea = nullptr;
    int32_t codeAreaFill = 0;
    int32_t codeAreaSize = 0;
    // Flow code (flow.h): the function's statements joined into one routine (native code, in the
    // code area, its stub first) or one instruction sequence (bytecode); flowEntry[i] is where
    // statement i starts in it when the walk may enter there, else -1.
    unsigned char* flowCode = nullptr;
    int32_t flowCodeSize = 0;
    ByteCodeInstruction* flowProgram = nullptr;  // owned (new[])
    int32_t flowProgramCount = 0;
    int32_t* flowEntry = nullptr;  // owned (malloc), nbStatements entries
    FlowCallSite* flowCallSites = nullptr;  // owned: the script calls of its flow code
    ByteCodeKernel* flowKernels = nullptr;   // owned: the loop kernels of its flow sequence
    int16_t compilable = 0;
    int16_t registerCode = 0;
    int16_t compileClass = 0;
    int16_t mergeLast = 0;
    int16_t mergeHead = 0;
    uint8_t parallel = 0;
    uint8_t variadic = 0;
    int32_t patchCursor = 0;
    char seemBuffer[512] = {};
    int32_t resultType = 0;  // 0 none, 1 int, 2 float (from the header)
    // Analysis state of the tree optimiser (read by the statement compiler).
    int16_t callCount = 0;
    int32_t callLimit = 1;
    uint8_t hasCharMember = 0;
    uint8_t hasStructArray = 0;
    uint8_t targetIsInt = 0;
    char* workBuffer4 = nullptr;  // owned: the fourth of the compiler's work buffers
    OpNode* ownTree = nullptr;    // a tree held by the function itself (freed with the statements' trees)
    // 1 while a start of this parallel function runs on its thread (a second start is refused).
    std::atomic<int32_t> parallelRunning{0};
    char methodText[STATEMENT_TEXT_BUFFER] = {};  // the last method text GetOOMethod made
    bool compileFailedHard = false;  // a structure-assignment error stopped the compilation

    Fonction() = default;
    ~Fonction();
    Fonction(const Fonction&) = delete;
    Fonction& operator=(const Fonction&) = delete;

    // Lifetime.
    void Init();
    void InitName(const char* name);
    void CloneRSS(Program* p);
    void Release();
    bool HOTRelease();
    void CleanupVars();
    void PutInitialStorage();
    bool PUSH();  // false when all frames are in use
    void POP();
    // The frame of this function, already running, saved before another function calls it
    // again, as a call of itself saves it; false, with "Recursion too deep." pending, when all
    // frames are in use.
    bool PushReentered();
    // Fixes the frame shape from the locals and parameters (a recursive function's when it has
    // been read, any other's when it is compiled).
    void FrameShape();
    void MakeThreadFrames(ThreadRun& r);
    // The frames of this function on every thread freed (its contents go).
    void ReleaseThreadFrames();
    // PUSH and POP of plain frames (room for one more pushed checked by the caller): the int and
    // float value of each local and parameter, side by side in a record.
    void pushValues() { pushValues(frames()); }
    void popValues() { popValues(frames()); }
    // The same on this thread's record `r`, its frames made.
    void pushValues(ThreadRun& r) {
        int f = r.depth++;
        copyFrameValues(r.locals + (size_t)f * (size_t)recursionLocalCount, locals,
                        recursionLocalCount < nbLocals ? recursionLocalCount : nbLocals);
        copyFrameValues(r.params + (size_t)f * (size_t)recursionParamCount, params, recursionParamCount);
    }
    void popValues(ThreadRun& r) {
        int f = --r.depth;
        copyFrameValues(locals, r.locals + (size_t)f * (size_t)recursionLocalCount,
                        recursionLocalCount < nbLocals ? recursionLocalCount : nbLocals);
        copyFrameValues(params, r.params + (size_t)f * (size_t)recursionParamCount, recursionParamCount);
    }
    static void copyFrameValues(Variable* to, const Variable* from, int n) {
        static_assert(offsetof(Variable, floatValue) == offsetof(Variable, intValue) + 4, "the two values side by side");
        for (int i = 0; i < n; i++) memcpy(&to[i].intValue, &from[i].intValue, 8);
    }
    void DUPLICATEVARS(Variable* dst, const Variable* src);
    static void VARSCOPY(Variable* dst, const Variable* src);
    void Log_Operations_et_Variables(bool) {}
    void FreeOperationTrees();

    // Reading.
    bool ReadFonctionFromFile(VirtualTextFile* file, const char* paramList);
    bool AddOperation(unsigned char kind, const char* first, const char* second, const char* third);
    bool AddOperation2(unsigned char kind, const char* first, const char* second, const char* third,
                       const char* fourth);

    // Locals.
    void NewVar(char* name, int type);
    void NewVar2(char* name, int type, float f, int i, char* text);
    void NewVar1(char* name, int type, int n, int m);
    void NewStruct(char* name, const char* typeName, int n);
    void NewStruct1(char* name, const char* typeName, int n, int m);
    void NewVecteur(char* name);
    void NewMatrice(char* name);
    char* NewStringP(const char* text);

    // Lookups.
    int QuelleVariable(const char* name);
    int QuelleVariableGlobale(const char* name);
    int QuelParametre(const char* name);
    Variable* QuelleVarLocale(const char* name);
    Variable* QuelleVar(const char* name);
    int QuelleVarIndex(const char* name);
    int QuelleTranslation(const char* name);
    int QuelleTranslationClass(const char* name);
    int QuelleFonction(const char* name);
    int QuelleFonctionUtilisateur(const char* name);
    int QuelleFonctionFromPtr(Fonction* f);
    int QuelleCharPtrFonction(const char* name);
    // The function at position n of the list (null when absent).
    Fonction* FonctionAt(int n);

    // Expression compiler.
    char* RecursCompileSymbolicExpression(const char* text);
    char* RecursCompileSymbolicExpressionStruct(const char* text);
    char* RecursCompileBooleanExpression(const char* text);
    char* CompileParametres(int function, const char* args);
    char* CompileParametresX(int function, const char* args);
    char* CompileParametresArgs(int function, const char* args);
    void IndexageTableauDim2(char* text);
    char* FunctionSeeming(const char* message, const char* name);
    char* VariableSeeming(const char* message, const char* name);
    char* VariableStructureSeeming(const char* message, const char* name);

    // Trees.
    OpNode* NodeRecursEvalueSymbolicExpression(const char* text, int start, int length);
    void OptimiseNodeRecursEvalueSymbolicExpression(OpNode* tree);
    void OptimiseNodeRecursEvalueSymbolicExpression(int depth, OpNode* tree);

    // Compilation (the statement compiler).
    void Compile();
    void ReplaceSizeof(char* text);
    void SetCodePointer(OperationScaned* s);
    void TestValidNodeRecursEvalueSymbolicExpression(int depth, OpNode* node);
    bool EvalueOpTreeBoolean(OpNode* node);
    // Names of the compiler's decisions (a step of the declaration resolution).
    bool TypeVariableChar2(const char* name);
    bool TypeVariableChar(const char* operand);
    bool TypeVariableStructure(const char* text);
    bool TypeVariableStructureVM(const char* text);
    int* IfStructureChar(const char* operand, int index, int len);
    // The method text of a call of a method of a vector, pixel, matrix or hash variable
    // ("M%c:%s(%s)" and its siblings), or null.
    char* GetOOMethod(const char* text);
    float fGetValue(const char* text);
    int iGetValue(const char* text);

    // Evaluation.
    int IntNodeRecursEvalueSymbolicExpression(OpNode* node);
    float FloatNodeRecursEvalueSymbolicExpression(OpNode* node);
    int IntRecursEvalueSymbolicExpression(const char* text, int start, int length);
    float FloatRecursEvalueSymbolicExpression(const char* text, int start, int length);
    int IntEvalueSymbolicExpression(const char* text);
    float FloatEvalueSymbolicExpression(const char* text);
    bool EvalueBooleanExpression(const char* text);
    bool EvalueBooleanExpressionPosLen(const char* text, int start, int length);
    OpNode* NodeEvalueBooleanExpressionPosLen(const char* text, int start, int length);

    // Stores.
    void AffectationIntN2(int value, OpNode* destination);
    void AffectationFloatN2(float value, OpNode* destination);
    void AffectationAddIntN2(float value, OpNode* destination);
    void AffectationAddFloatN2(float value, OpNode* destination);
    void AffectationInt(const char* operand, int value);
    void AffectationFloat(const char* operand, float value);
    void AffectationIntN(const char* operand, int value, OpNode* index);
    void AffectationFloatN(const char* operand, float value, OpNode* index);
    void AffectationFloats(const char* operand, const float* values, int n);
    void VariableFloatsRead(const char* operand, float* values, int n);
    Variable* Translate(const char* operand);

    // Texts.
    char* CharPtrEvalueSymbolicExpression(const char* text, int start, int length, int& size);
    void AffectationCharPtr(const char* operand, char* block, int size);
    char* CharPtr(const char* operand);
    void AffectationFloatStructureChar(float value, const char* op, OpNode* destination);
    void vecInit(OperationScaned* s);
    // One of the eighteen inline string and memory operations; `arguments` from its '(' on, or
    // their list split beforehand (a statement's or a tree's own).
    int DoXFunction(int operation, const char* arguments, const TextCall* prepared = nullptr);
    int textOperation(int operation, const TextCall& arguments);
    // A method statement ("X", "H", "L", "N" or "M" text).
    void RunMethodStatement(const char* text);

    // Whole vector, matrix and pixel values.
    OpNode* NodeGenericRecursEvalueSymbolicExpression(const char* text, int start, int length);
    ScGeneric GenericNodeRecursEvalueSymbolicExpression(OpNode* node);
    ScGeneric GenericNodeRecursEvalueSymbolicExpressionType(OpNode* node);
    ScGeneric GenericRecursEvalueSymbolicExpression(const char* text, int start, int length);
    OpNode* NodeGenericAffectationVecteur(const char* target, OpNode* value);
    void NodeAffectationVecteur(OpNode* destination, ScGeneric value);
    void AffectationVecteur(const char* target, ScGeneric value);

    // Native code (x86-64): a statement's routines, made by the generators of native_gen.cpp, and
    // the function's executable area.
    unsigned char* InitAsmCode(OperationScaned* s, int size);  // the statement's valueCode block
    void InitGenCode();                                        // the cell counters back to 0
    void FGenCode(int index, OperationScaned* s, int targetMode, bool targetRegister);
    bool NativeConditionCode(int index);
    void NativeCallCode(int index, Fonction* callee);
    void NativeFlow();     // the function's native flow code
    void ByteCodeFlow();   // its bytecode flow sequence
    void FlowRelease();    // the flow entries and sequence freed
    void NativeGather();   // the routines into one mapping, readable and executable
    void NativeRelease();  // the mapping unmapped, the statements' code pointers cleared

    // Execution.
    int Execute(void* args, char* text);
    int intExecute(void* args, char* text);
    float floatExecute(void* args, char* text);
    int Run();
    // One statement without control flow (assignment by handler, call, method statement), as the
    // walk runs it; its code (bytecode or native) run alone.
    void plainStatement(OperationScaned& s, void* args);
    void runCode(OperationScaned& s);
    // Where the walk goes on after the condition of loop end i faulted in flow code.
    int flowRedo(int i);

    // Run-time helpers shared by the evaluators (element reads and writes with bounds).
    // `records`: the arguments a built-in is called with (its own `params` when null).
    template <class R>
    R walk(void* args, Variable* records = nullptr);
    // A built-in's call with its argument records.
    template <class R>
    R builtinCall(Variable* records);
    // The argument records of a call of this function whose argument list begins at `args`: a
    // built-in's call has records of its own (copied from the declared ones), so that calls of one
    // built-in running at once on other threads write none of each other's; a script function's
    // call has the function's parameters. Made on the compiling thread: the compile makes them for
    // every call of its trees, the code generators for the calls they code; a run only reads them.
    Variable* CallRecords(OpNode* args);
    // What the walk puts back when it leaves: the class values into the host's block, the caller's
    // bookkeeping.
    struct WalkExit {
        void* args;
        const char* savedFn;
        int32_t savedLine;
    };
    // The walk's statement loop from statement i (redo: see flowRedo), then its leave.
    template <class R>
    R steps(const WalkExit& exit, int i, int redo);
    // The walk's entry and leave, defined in script/walk.h for the walker and the interpreter,
    // which makes calls in place with the same steps.
    inline void leaveWalk(const WalkExit& e);
    // What a walk does before its first statement: the caller's bookkeeping kept (`line` the
    // caller's, given back at the leave), the class values taken, the locals at their initial
    // values; then the first statement's marks.
    // `record`: this thread's record of the function when the caller holds it.
    inline WalkExit walkBegin(void* args, int32_t line, ThreadRun* record = nullptr);
    inline void firstStatement();
    // The end of a walk after its first statement's flow code answered: its value (the walk
    // going on when the code did not return).
    template <class R>
    inline R flowEnd(const WalkExit& exit, int answer);
    int runFlow(int i, bool intValue);
    void flowAnswer(int r, int* i, int* redo);
    template <class R>
    R runCall(OpNode* node, bool recursive);
    // The call of c on trees with its argument list `list` (not null): the arguments bound, the
    // walk, the texts handed back. A built-in's call passes them in its call site's records while
    // it holds them, else in a copy of its own.
    template <class R>
    R callOnTrees(Fonction* c, OpNode* list, void* args);
    float intTargetValue(OpNode* value, int* exact, bool* isExact);

private:
    // The argument lists of the variadic calls in tree n and the records of its built-in calls
    // (made at the compile).
    void callArguments(OpNode* n);
    // callOnTrees with the records given, and with a copy of the built-in's declared records.
    template <class R>
    R callWithRecords(Fonction* c, OpNode* list, void* args, Variable* records);
    template <class R>
    R callOnCopy(Fonction* c, OpNode* list, void* args);
    std::string compileLeaf(const char* text, bool fromOperators);
    void compileStatement(int i);
    bool compileAssignment(int i);
    void compileCall(int i);
    void compileMethodCall(int i, int x);
    bool compileStructureAssignment(int i);
    char* compileList(int function, const char* args, int mode);
    OpNode* buildLeaf(const char* text, int start, int length, OpNode* node);
    OpNode* buildNumber(const char* text, int start, int length, OpNode* node);
    bool growStringPool(int extra);
    OpNode* floatSubtree(const char* text, int start, int length);
    OpNode* genericError(const char* text, int start, int length, OpNode* node);
    OpNode* genericOperand(const char* text, int start, int length, OpNode* node);
};

// Around a call of `callee` made by another function: when the callee is running already on this
// thread (reached again through the functions it calls), its frame is kept over the call as a
// call of itself keeps it. `refused`: all frames in use, the error pending; the call is not made.
struct ReenteredFrame {
    Fonction* callee;
    bool saved = false, refused = false;
    ReenteredFrame(const Fonction* caller, Fonction* c) : callee(c) {
        if (c && c != caller && c->runningCalls() > 0) refused = !(saved = c->PushReentered());
    }
    ~ReenteredFrame() {
        if (saved) callee->POP();
    }
    ReenteredFrame(const ReenteredFrame&) = delete;
    ReenteredFrame& operator=(const ReenteredFrame&) = delete;
};

// The argument list of a string operation of f's ("(a,b,...)") split once; null when its
// parenthesis does not close. FreeTextCall frees it (null allowed).
TextCall* PrepareTextCall(Fonction* f, const char* arguments);
void FreeTextCall(TextCall* t);

// The quick comparisons of two plain int leaves, and of two plain float leaves ("==" against the
// right value truncated; "!=" its negation in the while forms, the plain compare in the if form).
bool QuickIntTruth(const OpNode* t);
bool QuickFloatTruth(const OpNode* t, bool whileForm);

// Operand functions of the code generators.
void VarOperationsPtr(Fonction* f, int statement, int type);
Variable* VariableVarOperationsPtr(Fonction* f, int statement, int);
int TypeIntegerOperationsPtr(int kind);

// The statement text limit of the readers: 255 characters and a terminator.
constexpr int STATEMENT_MAX = 255;

// The next scratch cell of generated code (count moves on); past the last one, the last cell again,
// with failed set.
template <class T>
T* NextCodeCell(int16_t& count, T* cells, bool& failed) {
    int t = count++;
    if (t >= CODE_CELLS) {
        failed = true;
        t = CODE_CELLS - 1;
    }
    return &cells[t];
}

// The function of number n of f's program (its function table, or the list before linking).
Fonction* CalleeOf(Fonction* f, int n);
// Whether tree n's value may hold a fraction: a float variable, element, field or number, a maths
// function, a call of a function that gives a float, and with `divisions` any quotient (worked out
// in floats). A recursive call's int parameter takes such a value worked out in floats and cut
// (rd(n - 0.5) gets n - 1), any other in ints (exact past 2^24); a typed function's return value
// likewise.
bool FloatValuedTree(Fonction* f, const OpNode* n, bool divisions = false);
// The address of the structure member an encoded operand names (its field number in *field).
int* StructureMemberAddress(Fonction* f, const char* operand, int index, int len, int* field);
// The character storage an encoded operand names and its capacity in bytes, or null.
char* CharStorage(Fonction* f, const char* operand, int64_t* capacity);
// The reference of the first float of the vector, pixel or matrix an encoded object names.
std::string FirstFloatReference(const char* object);
// `source` without its first and last character.
char* strptr(char* destination, const char* source);
// The value of a hash method call in an expression (its Peek), from its "H" text.
int HashPeek(Fonction* f, const char* text, int length);

extern const char* const matrix_methods[19];
extern const char* const hash_methods[5];
extern const char* const vector_methods[2];
// The hash-map service of the script library (set by the host): a method of a hash variable bound
// to a scene texture; null: every call gives -1.
extern int (*ScriptHashMap)(Variable* map, int a0, int a1, int a2, int a3, int a4, int a5, int a6, int method);

// 1 when generated code can store the arguments of a call of callee.
int isParamsCompilables(Fonction* caller, Fonction* callee, OpNode* list);
