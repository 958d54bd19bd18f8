/*
 * Builds, tears down and searches the record of one script function, and saves its variables
 * around recursive calls. The New... methods append locals to a table of fixed capacity, which the
 * lookups then search by name and the operand functions turn into addresses for generated code.
 * For recursion, FrameShape settles what a frame holds, MakeThreadFrames allocates the frames of
 * one thread, and PUSH and POP move values between the live variables and those frames. Release
 * empties the record, while HOTRelease empties it but keeps its identity and place in the function
 * list so it can be filled again.
 */
#include "script/fonction.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "script/bytecode.h"
#include "script/debuglog.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/udstructure.h"

// The order matters: QuelleCharPtrFonction answers with positions in this order, for example 8 for
// strlen, which is XSTRLEN here. Inserting a name in the middle would shift the ones after it.
const char* const XFN[18] = {"XMEMSET",  "XMEMCPY",    "XFREE",    "XALLOC",    "XSTRCMP",   "XSTRCPY",
                             "XSTRMATCH", "XSPRINT",    "XSTRLEN",  "XSTRNCPY",  "XSTRCONCAT", "XSTRCHAR",
                             "XSTRPRTHS", "XSTRGUILS",  "XSTRAPOS", "XSTRCROCHETS", "XSTRSCAN", "XSTRCPYOFS"};

// Positions without a name hold an empty string rather than null, so any of the 53 can be printed
// as text.
const char* const types_op[53] = {
    "",
    "TYPE_OPERATION", "TYPE_CONDITION", "TYPE_RETOUR", "TYPE_ACTION", "TYPE_FINCONDITION", "TYPE_FOR",
    "TYPE_NEXT", "TYPE_SWITCH", "TYPE_BREAK", "TYPE_CASE", "TYPE_ENDSWITCH", "TYPE_ELSE", "TYPE_WHILE",
    "TYPE_ENDWHILE", "TYPE_NEXTFAST", "TYPE_OPGENERATED", "TYPE_CONDITIONQ", "TYPE_CONDITIONQF",
    "TYPE_ENDWHILEQ", "TYPE_ENDWHILEQF", "TYPE_WHILEQ", "TYPE_WHILEQF", "TYPE_FORFAST", "TYPE_MERGED",
    "TYPE_CONDITIONCODE", "TYPE_ACTIONREC", "TYPE_ACTIONCODE", "TYPE_ACTIONCODEVOID", "TYPE_ACTIONCODELINK",
    "TYPE_OPERATIONOLD", "TYPE_FORFASTFIXED", "TYPE_NEXTFASTFIXED", "TYPE_RUNNABLE", "TYPE_VECINIT",
    "TYPE_OPERATIONCHST", "TYPE_OPERATIONTABST",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};

// ---------------------------------------------------------------------------------------------
// Statements and nodes

void OperationScaned::release() {
    free(textA);
    free(textB);
    free(textC);
    free(textD);
    // The pointers are cleared so that a second release finds nothing to free.
    textA = textB = textC = textD = nullptr;
    delete actionCode;
    delete conditionCode;
    actionCode = conditionCode = nullptr;
    FreeTextCall(textCall);
    textCall = nullptr;
}

// Frees a node and everything below it; null is accepted. Recursion is used for sub2, left and
// right, so stack use grows with the depth of those links and not with the length of a sub chain.
void FreeOpNode(OpNode* node) {
    // Argument lists and subtraction chains hang on sub: walk that link without recursion.
    while (node) {
        FreeOpNode(node->sub2);
        FreeOpNode(node->left);
        FreeOpNode(node->right);
        free(node->text);
        delete[] node->args;
        delete[] node->callRecords;
        FreeTextCall(node->textCall);
        // The link is read before the node that holds it is deleted.
        OpNode* next = node->sub;
        delete node;
        node = next;
    }
}

// Gives the parameter records a call should fill. A script function, or a call without arguments,
// uses the function's own params; a built-in gets a private set per call node, so nested or
// repeated calls of one built-in do not overwrite each other's records. The set is made at the
// first call, kept on the argument node and freed by FreeOpNode.
Variable* Fonction::CallRecords(OpNode* args) {
    if (builtinKind == 0 || !args) return params;
    if (!args->callRecords) {
        // plain data: the copies share the declared records' names, which stay the built-in's
        args->callRecords = new Variable[FONCTION_PARAM_RECORDS];
        // The copy is made once: a later change to params does not reach the sets already made.
        for (int k = 0; k < FONCTION_PARAM_RECORDS; k++) args->callRecords[k] = params[k];
    }
    return args->callRecords;
}

// ---------------------------------------------------------------------------------------------
// Lifetime

Fonction::~Fonction() {
    FreeBuffers();
    FreeRunSlot();
}

// Overwrites the fields without freeing anything, so whatever they own must be released or saved
// beforehand, as HOTRelease does.
void Fonction::Init() {
    paramText[0] = 0;
    name = nullptr;
    translation = nullptr;
    translationClass = nullptr;
    next = nullptr;
    functionTable = nullptr;
    program = nullptr;
    progressCallback = nullptr;
    statements = nullptr;
    locals = nullptr;
    localCapacity = 0;
    classInts = nullptr;
    classFloats = nullptr;
    stringPool = nullptr;
    stringPoolSize = 0;
    codeByteCells = nullptr;
    codeIntCells = nullptr;
    codeFloatCells = nullptr;
    workBuffer4 = nullptr;
    codeArea = nullptr;
    plainFrames = false;
    recursionLocalCount = recursionParamCount = 0;
    nbLocals = nbStatements = nbParams = 0;
    builtinKind = 0;
    nbClassValues = 0;
    stringPoolUsed = 0;
    codeAreaSize = 0;
    codeAreaFill = 0;
    patchCursor = 0;
    recursive = parallel = variadic = hasStringParams = structMode = initialStorage = 0;
    // Two fields start at 1 rather than 0: a function counts as compilable until something clears
    // the flag, and its call limit begins at one.
    compilable = 1;
    callLimit = 1;
    callCount = 0;
    hasCharMember = hasStructArray = targetIsInt = 0;
    ownTree = nullptr;
}

// Keeps a copy of the text, a null becoming an empty name. The old name is freed first, so n must
// not point into it.
void Fonction::InitName(const char* n) {
    free(name);
    name = strdup(n ? n : "");
}

void Fonction::CloneRSS(Program* p) { ShareBuffers(*p); }

namespace {
void releaseStatements(Fonction* f) {
    for (int i = 0; i < f->nbStatements; i++) {
        OperationScaned& s = f->statements[i];
        // The value code pointer is dropped, not freed: release() does not handle it, so its
        // memory is not this function's to give back.
        s.valueCode = nullptr;
        s.valueCodeSize = 0;
        s.release();
    }
}
}  // namespace

// Needs the statements array, and Release and HOTRelease delete that array without calling this,
// so the trees have to be freed before either of them. The pointers are cleared, which makes a
// second call harmless. Built-ins are left alone.
void Fonction::FreeOperationTrees() {
    if (builtinKind != 0) return;
    for (int i = 0; i < nbStatements; i++) {
        OperationScaned& s = statements[i];
        FreeOpNode(s.tree1);
        FreeOpNode(s.tree2);
        FreeOpNode(s.tree3);
        s.tree1 = s.tree2 = s.tree3 = nullptr;
    }
    FreeOpNode(ownTree);
    ownTree = nullptr;
}

// Step 1 of Release: what only a script function owns.
static void releaseScriptParts(Fonction* f) {
    // Runs while nbLocals and nbStatements still hold their counts; the callers delete the arrays
    // and reset the counts afterwards.
    for (int i = 0; i < f->nbLocals; i++) f->locals[i].release();
    f->ReleaseThreadFrames();
    if (f->recursive) {
        f->plainFrames = false;
        f->recursive = 0;
    }
    f->NativeRelease();
    f->FlowRelease();
    releaseStatements(f);
}

static void freeWorkBuffers(Fonction* f) {
    free(f->codeByteCells);
    free(f->codeIntCells);
    free(f->codeFloatCells);
    free(f->workBuffer4);
    f->codeByteCells = nullptr;
    f->codeIntCells = nullptr;
    f->codeFloatCells = nullptr;
    f->workBuffer4 = nullptr;
}

void Fonction::Release() {
    // the log must not keep naming a function that is gone
    const char* n = name;
    // Clears the logged name if it is still this function's, and leaves it when another function
    // has been set since. It has to come before the name is freed, because the comparison is by
    // pointer.
    function_in_script_debug.compare_exchange_strong(n, nullptr);
    // Must precede the deletion of statements and locals below, since it walks both arrays.
    if (builtinKind == 0) releaseScriptParts(this);
    FreeRunSlot();
    free(stringPool);
    stringPool = nullptr;
    stringPoolUsed = stringPoolSize = 0;
    functionTable = nullptr;
    free(name);
    name = nullptr;
    delete[] statements;
    delete[] locals;
    statements = nullptr;
    locals = nullptr;
    nbStatements = nbLocals = 0;
    hasStringParams = 0;
    usesXFunction = 0;
    classInts = nullptr;
    classFloats = nullptr;
    freeWorkBuffers(this);
    FreeTabStrings();
}

// Empties a script function for reloading. Pointers to the object stay valid, and because next,
// the function table and the program are kept, it remains where it was in the list. A built-in is
// refused with false and left untouched.
bool Fonction::HOTRelease() {
    if (builtinKind != 0) return false;
    releaseScriptParts(this);
    free(stringPool);
    delete[] statements;
    delete[] locals;
    freeWorkBuffers(this);
    FreeTabStrings();
    // What survives is set aside here because Init nulls these fields and cuts paramText at its
    // first byte; the whole parameter text is put back after it.
    char* keepName = name;
    char keepParams[sizeof(paramText)];
    memcpy(keepParams, paramText, sizeof(paramText));
    TranslationVars* keepTranslation = translation;
    TranslationClass* keepClass = translationClass;
    Fonction* keepNext = next;
    Fonction** keepTable = functionTable;
    Program* keepProgram = program;
    Init();
    name = keepName;
    memcpy(paramText, keepParams, sizeof(paramText));
    translation = keepTranslation;
    translationClass = keepClass;
    next = keepNext;
    functionTable = keepTable;
    program = keepProgram;
    return true;
}

// Resets the locals in one of three ways: with initialData, an initialised int or float array gets
// its first contents back; an initialised variable of another kind, or without such data, keeps
// what it holds; the rest are set to zero. Strings keep their text in every case.
void Fonction::CleanupVars() {
    for (int i = 0; i < nbLocals; i++) {
        Variable& v = locals[i];
        // Cells of the array, in 64 bits so the product cannot overflow. A dim2 below 1 means one
        // dimension: length 10 gives 10 cells with dim2 0 and 30 with dim2 3.
        int64_t n = (int64_t)v.length * (v.dim2 < 1 ? 1 : v.dim2);
        if (v.initialised) {
            if (!v.initialData) continue;
            size_t bytes = (size_t)(v.count > 0 ? v.count : 0);
            // Here count is the size of the initial data in bytes, cut to what the array can hold:
            // 100 bytes for an array of 10 cells become 40.
            if (n > 0 && bytes > (size_t)n * 4) bytes = (size_t)n * 4;
            if (v.type == VAR_INT_ARRAY && v.intData) memcpy(v.intData, v.initialData, bytes);
            else if (v.type == VAR_FLOAT_ARRAY && v.floatData) memcpy(v.floatData, v.initialData, bytes);
            continue;
        }
        v.intValue = 0;
        v.floatValue = 0;
        // A block's length is already in bytes, while an array's is in cells of four bytes, hence
        // the different sizes.
        if (v.type == VAR_BLOCK && v.intData && v.length > 0) memset(v.intData, 0, (size_t)v.length);
        else if (v.type == VAR_INT_ARRAY && v.intData && n > 0) memset(v.intData, 0, (size_t)n * 4);
        else if (v.type == VAR_FLOAT_ARRAY && v.floatData && n > 0) memset(v.floatData, 0, (size_t)n * 4);
    }
}

// Writes the declared contents into each local that has initialData, whatever its initialised flag
// says, unlike CleanupVars. It also covers blocks, char arrays and pointers.
void Fonction::PutInitialStorage() {
    for (int l = 0; l < nbLocals; l++) {
        Variable& v = locals[l];
        if (!v.initialData) continue;
        const int64_t n = (int64_t)v.length * (v.dim2 < 1 ? 1 : v.dim2);
        if (v.type == VAR_INT_ARRAY || v.type == VAR_FLOAT_ARRAY) {
            void* to = v.type == VAR_INT_ARRAY ? (void*)v.intData : (void*)v.floatData;
            const int64_t bytes = v.count < n * 4 ? v.count : n * 4;
            if (to && bytes > 0) memcpy(to, v.initialData, (size_t)bytes);
        } else if (v.type == VAR_BLOCK) {
            // The full length of the block is copied, so its initial data must be at least that
            // long; count is not consulted here.
            if (v.intData && v.length > 0) memcpy(v.intData, v.initialData, (size_t)v.length);
        } else if (v.type == VAR_STRING && v.fixedText) {
            // The shorter of the data and the buffer is copied: 6 bytes of data in a buffer of 4
            // give 4, and bytes beyond shorter data are left as they were.
            const int32_t bytes = v.count < v.length ? v.count : v.length;
            if (v.text && bytes > 0) memcpy(v.text, v.initialData, (size_t)bytes);
        } else if (v.type == VAR_STRING) {
            // a pointer given a literal: into a block of its own that holds it, else a new one
            // (never into the block its caller's frame lent it)
            const char* literal = (const char*)v.initialData;
            // The terminating zero is counted, so "abc" needs 4 bytes.
            const size_t need = strlen(literal) + 1;
            const bool own = v.text && v.length > 0 && !v.borrowedText && !v.textByReference;
            if (own && (size_t)v.length >= need) {
                memcpy(v.text, literal, need);
                continue;
            }
            char* b = (char*)malloc(need);
            // Without memory the pointer keeps its present text, since nothing has been let go
            // yet.
            if (!b) continue;
            memcpy(b, literal, need);
            // The old block goes after the literal has been copied to the new one, and only when
            // it was the variable's own.
            if (own) LetGoText(this, v.text);
            v.text = b;
            v.length = (int32_t)need;
            v.borrowedText = 0;
        }
    }
}

// Copies the values and the contents of arrays and blocks into storage dst already has; no pointer
// changes hands. Sizes come from src, so dst must be at least as large, which holds for frame
// records made by DUPLICATEVARS from the same local. Text is not copied: PUSH and POP treat it
// separately.
void Fonction::VARSCOPY(Variable* dst, const Variable* src) {
    dst->intValue = src->intValue;
    dst->floatValue = src->floatValue;
    int64_t n = (int64_t)src->length * (src->dim2 < 1 ? 1 : src->dim2);
    if (src->type == VAR_INT_ARRAY && dst->intData && src->intData && n > 0)
        memcpy(dst->intData, src->intData, (size_t)n * 4);
    else if (src->type == VAR_FLOAT_ARRAY && dst->floatData && src->floatData && n > 0)
        memcpy(dst->floatData, src->floatData, (size_t)n * 4);
    else if (src->type == VAR_BLOCK && dst->intData && src->intData && src->length > 0)
        memcpy(dst->intData, src->intData, (size_t)src->length);
}

// Makes dst a record of the same shape with zeroed storage of its own. Values are copied but array
// contents are not, the name and initial data are shared by pointer, and a string that is a plain
// pointer gets no text. The earlier contents of dst are overwritten without being released.
void Fonction::DUPLICATEVARS(Variable* dst, const Variable* src) {
    *dst = Variable();
    dst->name = src->name;
    dst->initialData = src->initialData;
    dst->type = src->type;
    dst->structIndex = src->structIndex;
    dst->intValue = src->intValue;
    dst->initialInt = src->initialInt;
    dst->floatValue = src->floatValue;
    dst->initialFloat = src->initialFloat;
    dst->length = src->length;
    dst->dim2 = src->dim2;
    dst->count = src->count;
    int64_t n = (int64_t)src->length * (src->dim2 < 1 ? 1 : src->dim2);
    if (src->type == VAR_INT_ARRAY && n > 0) dst->intData = (int32_t*)calloc((size_t)n, 4);
    else if (src->type == VAR_FLOAT_ARRAY && n > 0) dst->floatData = (float*)calloc((size_t)n, 4);
    else if (src->type == VAR_BLOCK && src->length > 0) {
        dst->intData = (int32_t*)calloc((size_t)src->length, 1);
        // Both pointers name one block, so it must be freed through one of them only.
        dst->floatData = (float*)dst->intData;
    } else if (src->type == VAR_STRING && src->fixedText && src->text && src->length > 0) {
        dst->text = (char*)calloc((size_t)src->length, 1);
        dst->fixedText = 1;
    }
}

namespace {
// An int or float parameter of a function whose parameter types are fixed changes nothing but its
// two values while the function runs: a frame keeps those.
bool valuesOnly(const Fonction* f, const Variable& v) { return !f->variadic && (v.type == VAR_INT || v.type == VAR_FLOAT); }

// A pointer (char* or string) local: its frame keeps the pointer, never the block it points to.
bool pointerText(const Variable& v) { return v.type == VAR_STRING && !v.fixedText; }

// The pointer saved for the call about to run. The local keeps it, lent, for the call's
// arguments and until the call gives the local a value of its own; the record never owns it.
void savePointer(Variable& saved, Variable& local) {
    saved.text = local.text;
    saved.length = local.length;
    saved.textByReference = 1;
    saved.borrowedText = local.borrowedText;
    // Marked as lent, the block is neither freed by restorePointer nor overwritten by
    // PutInitialStorage, which allocates another block for its literal instead.
    local.borrowedText = local.text != nullptr;
}

// The pointer back after the call: a block the call gave the local is reachable from nowhere
// else (assignments copy characters, parameters are the call's own), so it is freed.
void restorePointer(Fonction* f, Variable& local, Variable& saved) {
    // Frees the present block only when it is not the saved one and the local owns it: a positive
    // length, not lent, not by reference.
    if (local.text && local.text != saved.text && local.length > 0 && !local.borrowedText && !local.textByReference)
        LetGoText(f, local.text);
    local.text = saved.text;
    local.length = saved.length;
    // The flag returns to its state before the matching push. With two nested calls the inner
    // return leaves the pointer still marked as lent, and the outer return makes it owned again if
    // it was at first.
    local.borrowedText = saved.borrowedText;
    saved.text = nullptr;
    saved.length = -1;
}

// A char array local: the caller's buffer moves into the frame, where it stays while the call
// runs, so a pointer to it (a parameter of a call below) keeps reaching the caller's text and
// never the call's own; the call starts with a copy of it, as it starts with its caller's values.
bool ownText(const Variable& v) { return v.type == VAR_STRING && v.fixedText; }

// Exchanges the buffers by pointer and length; no character moves.
void swapText(Variable& a, Variable& b) {
    char* t = a.text;
    int32_t n = a.length;
    a.text = b.text;
    a.length = b.length;
    b.text = t;
    b.length = n;
}

void saveText(Variable& saved, Variable& local) {
    swapText(saved, local);
    // After the swap, saved holds the caller's buffer and local the frame's, so this gives the
    // call its starting copy. The shorter length bounds it.
    if (local.text && saved.text && local.length > 0 && saved.length > 0)
        memcpy(local.text, saved.text, (size_t)(saved.length < local.length ? saved.length : local.length));
    saved.intValue = local.intValue;
    saved.floatValue = local.floatValue;
}

// The caller's buffer returns to the local, and the call's goes back to the frame, where the next
// push at this depth reuses it.
void restoreText(Variable& local, Variable& saved) {
    swapText(local, saved);
    local.intValue = saved.intValue;
    local.floatValue = saved.floatValue;
}
}  // namespace

// With a program, the block is handed to it to dispose of; a function without one frees it at
// once.
void LetGoText(Fonction* f, void* block) {
    if (f && f->program) f->program->LetGoText(block);
    else free(block);
}

// Saves the locals and parameters in the calling thread's next frame. False means the frames are
// used up and nothing was saved, so no POP may follow; no error is raised here, which is what
// PushReentered adds.
bool Fonction::PUSH() {
    ThreadRun& r = frames();
    int f = r.depth;
    if (f >= RECURSION_FRAMES) return false;
    if (plainFrames) {
        // This path returns before the depth is raised below, so pushValues has to count the frame
        // itself, as popValues has to uncount it.
        pushValues();
        return true;
    }
    std::unique_lock<std::mutex> hold;
    if (program) hold = std::unique_lock<std::mutex>(program->frameTextLock);
    if (r.locals)
        for (int i = 0; i < recursionLocalCount && i < nbLocals; i++) {
            // Frames lie one after another, each recursionLocalCount records long: with 3 locals,
            // local 1 of frame 2 is record 1 + 2 * 3 = 7.
            Variable& saved = r.locals[i + f * recursionLocalCount];
            if (pointerText(locals[i])) savePointer(saved, locals[i]);
            else if (ownText(locals[i])) {
                saveText(saved, locals[i]);
                continue;
            }
            // A pointer local comes here too, for its int and float values; a char array does not,
            // because saveText has already stored them.
            VARSCOPY(&saved, &locals[i]);
        }
    if (r.params)
        for (int i = 0; i < recursionParamCount; i++) {
            Variable& saved = r.params[i + f * recursionParamCount];
            // The two values are enough once the record has the parameter's type. Until then, as
            // at the first push into a fresh record, the whole record is copied, which sets the
            // type.
            if (valuesOnly(this, params[i]) && saved.type == params[i].type) {
                saved.intValue = params[i].intValue;
                saved.floatValue = params[i].floatValue;
            } else {
                saved = params[i];
            }
        }
    r.depth++;
    return true;
}

// Undoes the latest PUSH of this thread; with no frame in use it does nothing.
void Fonction::POP() {
    ThreadRun& r = frames();
    if (r.depth == 0) return;
    if (plainFrames) {
        popValues();
        return;
    }
    std::unique_lock<std::mutex> hold;
    // The lock is held while restorePointer hands blocks to the program, so the program's
    // LetGoText must not take frameTextLock again.
    if (program) hold = std::unique_lock<std::mutex>(program->frameTextLock);
    // Lowered before use because depth is the number of frames in use: at depth 3 the latest frame
    // is number 2.
    int f = --r.depth;
    if (r.locals)
        for (int i = 0; i < recursionLocalCount && i < nbLocals; i++) {
            Variable& saved = r.locals[i + f * recursionLocalCount];
            if (pointerText(locals[i])) restorePointer(this, locals[i], saved);
            else if (ownText(locals[i])) {
                restoreText(locals[i], saved);
                continue;
            }
            VARSCOPY(&locals[i], &saved);
        }
    if (r.params)
        for (int i = 0; i < recursionParamCount; i++) {
            const Variable& saved = r.params[i + f * recursionParamCount];
            if (valuesOnly(this, saved) && saved.type == params[i].type) {
                params[i].intValue = saved.intValue;
                params[i].floatValue = saved.floatValue;
            } else {
                params[i] = saved;
            }
        }
}

// Has to run once the locals and parameters are complete, as the counts set here size the frames
// and space their records. One array, string or block among them, or a variadic function, rules
// out the short form; a function with no variables qualifies.
void Fonction::FrameShape() {
    recursionLocalCount = nbLocals;
    recursionParamCount = nbParams;
    // a frame of int and float values only: a push copies the values
    plainFrames = !variadic;
    for (int i = 0; i < nbLocals; i++) plainFrames = plainFrames && (locals[i].type == VAR_INT || locals[i].type == VAR_FLOAT);
    for (int i = 0; i < nbParams; i++) plainFrames = plainFrames && (params[i].type == VAR_INT || params[i].type == VAR_FLOAT);
}

// Allocates all frames of one thread at once, so a push copies values without allocating records
// or arrays. Records already present are kept.
void Fonction::MakeThreadFrames(ThreadRun& r) {
    // (a push writes every value a pop reads: a parameter's frame record is copied whole the
    // first time)
    r.localCount = recursionLocalCount;
    r.paramCount = recursionParamCount;
    r.owner = program;
    if (recursionLocalCount > 0 && !r.locals) {
        const int n = recursionLocalCount < nbLocals ? recursionLocalCount : nbLocals;
        r.locals = new Variable[(size_t)RECURSION_FRAMES * recursionLocalCount];
        // Each local in each frame gets separate storage; shared storage would let a deeper call
        // overwrite what an outer one saved.
        for (int fr = 0; fr < RECURSION_FRAMES; fr++)
            for (int i = 0; i < n; i++) DUPLICATEVARS(&r.locals[i + fr * recursionLocalCount], &locals[i]);
    }
    if (recursionParamCount > 0 && !r.params) r.params = new Variable[(size_t)RECURSION_FRAMES * recursionParamCount];
    r.made = 1;  // (only once both are there: a failed allocation leaves them to be made again)
}

// On refusal the script error is set, and the caller must not pop.
bool Fonction::PushReentered() {
    if (PUSH()) return true;
    SetScriptRuntimeError("Recursion too deep.");
    return false;
}

// ---------------------------------------------------------------------------------------------
// Locals

namespace {
// Tells whether no local can be added; a missing table counts as full. When it answers true it has
// freed ownedName, so the caller must return without using it. The message comes first because
// detail may be that same text.
bool localsFull(Fonction* f, const char* detail, char* ownedName) {
    if (f->locals && f->nbLocals < f->localCapacity) return false;
    AddDebug("Maximum number of variables.", detail);
    free(ownedName);
    return true;
}

// Takes over name and the next record. The caller must have had false from localsFull, since no
// bound is checked here. The table is not moved, so pointers to earlier locals stay valid.
Variable* appendLocal(Fonction* f, char* name) {
    Variable* v = &f->locals[f->nbLocals++];
    *v = Variable();
    v->name = name;
    v->line = position_in_script_debug;
    return v;
}
}  // namespace

void Fonction::NewVar(char* n, int type) {
    if (localsFull(this, name, n)) return;
    appendLocal(this, n)->type = (uint32_t)type;
}

// The values are stored twice, as current and as initial ones, and text is kept by pointer, not
// copied. The name n is taken over, or freed when the table is full.
void Fonction::NewVar2(char* n, int type, float fv, int iv, char* text) {
    if (localsFull(this, n, n)) return;
    Variable* v = appendLocal(this, n);
    v->type = (uint32_t)type;
    v->floatValue = v->initialFloat = fv;
    v->intValue = v->initialInt = iv;
    v->text = text;
}

void Fonction::NewVar1(char* n, int type, int a, int b) {
    // Computed in 64 bits so the limit test sees the true size: 100000 by 100000 is 10000000000,
    // beyond a 32-bit int.
    int64_t count = (int64_t)a * b;
    if (a < 1 || b < 1 || count > SCRIPT_MAX_ELEMENTS) {
        AddDebug2("error defining array...", n);
        free(n);
        return;
    }
    if (localsFull(this, n, n)) return;
    Variable* v = appendLocal(this, n);
    v->type = (uint32_t)type;
    void* d = calloc((size_t)count, 4);
    // Any type other than VAR_INT_ARRAY gets its cells as floats.
    if (type == VAR_INT_ARRAY) v->intData = (int32_t*)d;
    else v->floatData = (float*)d;
    v->length = a;
    v->dim2 = b;
}

void Fonction::NewStruct(char* n, const char* typeName, int count) { NewStruct1(n, typeName, count, 0); }

// Adds a local holding one or more structures in a single zeroed block. A b below 1 means one
// dimension. On each failure n is freed and no local is added.
void Fonction::NewStruct1(char* n, const char* typeName, int a, int b) {
    int slot = -1;
    int nbs = nbStructures ? *nbStructures : 0;
    for (int s = 0; s < nbs && structures; s++)
        if (structures[s].name && strcmp(structures[s].name, typeName) == 0) {
            slot = s;
            break;
        }
    if (slot < 0) {
        AddDebug2("unknown structure type...", typeName);
        free(n);
        return;
    }
    // With a = 4, b = 2 and a structure of 12 bytes, count is 8 and bytes 96. The second dimension
    // is thus already in length, which is why the code that clears or copies a block uses length
    // alone.
    int64_t count = b >= 1 ? (int64_t)a * b : a;
    int64_t bytes = count * structures[slot].size;
    if (count < 1 || bytes < 1 || count > SCRIPT_MAX_ELEMENTS || bytes > SCRIPT_MAX_ELEMENTS * 4) {
        AddDebug2("error defining array...", n);
        free(n);
        return;
    }
    if (localsFull(this, n, n)) return;
    Variable* v = appendLocal(this, n);
    v->type = VAR_BLOCK;
    v->structIndex = slot;
    v->count = (int32_t)count;
    v->length = (int32_t)bytes;
    if (b >= 1) v->dim2 = b;
    v->intData = (int32_t*)calloc((size_t)bytes, 1);
    // Int and float fields share the block, each reached through the pointer of its type.
    v->floatData = (float*)v->intData;
}

// Depends on a structure named "vector" being declared; otherwise it is reported as unknown and n
// is freed.
void Fonction::NewVecteur(char* n) { NewStruct1(n, "vector", 1, 0); }

void Fonction::NewMatrice(char* n) { NewStruct1(n, "matrix", 1, 0); }

// Takes the next piece of the pool. With 10 bytes used, "abc" is put at offset 10 and 14 are used
// afterwards. Null means no pool or not enough room, and then nothing is used up. The pool is not
// moved here, so earlier strings stay where they are until it is freed.
char* Fonction::NewStringP(const char* text) {
    int n = (int)strlen(text) + 1;
    if (!stringPool || stringPoolUsed + n > stringPoolSize) return nullptr;
    char* r = stringPool + stringPoolUsed;
    memcpy(r, text, (size_t)n);
    stringPoolUsed += n;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Lookups

int Fonction::QuelleVariable(const char* n) {
    for (int i = 0; i < nbLocals; i++)
        if (locals[i].name && strcmp(locals[i].name, n) == 0) return i;
    return -1;
}

int Fonction::QuelleVariableGlobale(const char* n) {
    for (int i = 0; i < nbGlobals; i++)
        if (globals[i].name && strcmp(globals[i].name, n) == 0) return i;
    return -1;
}

int Fonction::QuelParametre(const char* n) {
    // The search stops at FONCTION_MAX_PARAMS even when nbParams is larger.
    for (int i = 0; i < nbParams && i < FONCTION_MAX_PARAMS; i++)
        if (params[i].name && strcmp(params[i].name, n) == 0) return i;
    return -1;
}

Variable* Fonction::QuelleVarLocale(const char* n) {
    int i = QuelleVariable(n);
    return i < 0 ? nullptr : &locals[i];
}

// The order decides which variable a name means: a local hides a global, and a global hides a
// parameter.
Variable* Fonction::QuelleVar(const char* n) {
    int i = QuelleVariable(n);
    if (i >= 0) return &locals[i];
    i = QuelleVariableGlobale(n);
    if (i >= 0) return &globals[i];
    i = QuelParametre(n);
    return i < 0 ? nullptr : &params[i];
}

// Searches in the order of QuelleVar but gives a bare index, which does not say its table: 2 may
// be local 2, global 2 or parameter 2.
int Fonction::QuelleVarIndex(const char* n) {
    int i = QuelleVariable(n);
    if (i >= 0) return i;
    i = QuelleVariableGlobale(n);
    if (i >= 0) return i;
    return QuelParametre(n);
}

int Fonction::QuelleTranslation(const char* n) {
    if (!translation) return -1;
    // The table carries no count; it must end with an entry of kind -1. Entries without text are
    // skipped.
    for (int i = 0; translation[i].kind != -1; i++)
        if (translation[i].text && strcmp(translation[i].text, n) == 0) return i;
    return -1;
}

int Fonction::QuelleTranslationClass(const char* n) {
    if (!translationClass) return -1;
    for (int i = 0; translationClass[i].kind != -1; i++)
        if (translationClass[i].name && strcmp(translationClass[i].name, n) == 0) return i;
    return -1;
}

// Gives the position in the function list, the number FonctionAt turns back into a function.
// Comparing the first character spares most calls of strcmp. When names repeat, the first in the
// list is found.
int Fonction::QuelleFonction(const char* n) {
    int k = 0;
    for (Fonction* f = firstFunction; f; f = f->next, k++)
        if (f->name && f->name[0] == n[0] && strcmp(f->name, n) == 0) return k;
    return -1;
}

int Fonction::QuelleFonctionUtilisateur(const char* n) { return QuelleFonction(n); }

int Fonction::QuelleFonctionFromPtr(Fonction* g) {
    int k = 0;
    for (Fonction* f = firstFunction; f; f = f->next, k++)
        if (f == g) return k;
    return -1;
}

// A number past the end runs off the list and gives null, as a negative one does.
Fonction* Fonction::FonctionAt(int n) {
    Fonction* f = firstFunction;
    for (int k = 0; f && k < n; k++) f = f->next;
    return n < 0 ? nullptr : f;
}

// Several names share a number, such as alloc, malloc, newstring and stralloc, which all give 3.
// An unknown name gives -1.
int Fonction::QuelleCharPtrFonction(const char* n) {
    char buf[512];
    // Cleaning changes the text in place, so it works on a copy, cut at 511 characters.
    snprintf(buf, sizeof(buf), "%s", n);
    rs_str_clean(buf);
    static const struct {
        const char* name;
        int index;
    } names[] = {{"strlen", 8},       {"strcmp", 4},   {"strmatch", 6},   {"strchar", 11},  {"strapostrophes", 14},
                 {"strcrochets", 15}, {"alloc", 3},    {"malloc", 3},     {"newstring", 3}, {"stralloc", 3},
                 {"memset", 0},       {"memcpy", 1},   {"free", 2},       {"strcpy", 5},    {"strcpyofs", 17},
                 {"strconcat", 10},   {"strncpy", 9},  {"sprintf", 7},    {"sprint", 7},    {"sscanf", 16},
                 {"sscan", 16}};
    for (auto& e : names)
        if (strcmp(buf, e.name) == 0) return e.index;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Operand functions of the code generators

void VarOperationsPtr(Fonction* f, int statement, int type) {
    OperationScaned& s = f->statements[statement];
    OpNode* t = s.tree3;
    if (!t) return;
    int k = t->kind, v = t->value;
    switch (type) {
        case 2:
            if (k == NODE_LOCAL_CHAR) s.elementBase = &f->locals[v].text;
            else if (k == NODE_GLOBAL_CHAR) s.elementBase = &f->globals[v].text;
            else if (k == NODE_PARAM_CHAR) s.elementBase = &f->params[v].text;
            break;
        case 3:
            if (k == NODE_LOCAL_INT_ELEM) s.elementBase = &f->locals[v].intData;
            else if (k == NODE_GLOBAL_INT_ELEM) s.elementBase = &f->globals[v].intData;
            else if (k == NODE_PARAM_INT_ELEM) s.elementBase = &f->params[v].intData;
            break;
        case 4:
            if (k == NODE_LOCAL_FLOAT_ELEM) s.elementBase = &f->locals[v].floatData;
            else if (k == NODE_GLOBAL_FLOAT_ELEM) s.elementBase = &f->globals[v].floatData;
            else if (k == NODE_PARAM_FLOAT_ELEM) s.elementBase = &f->params[v].floatData;
            break;
        case 66: {
            Variable* var = nullptr;
            if (k == NODE_GLOBAL_FIELD_INT || k == NODE_GLOBAL_FIELD_FLOAT) var = &f->globals[v];
            else if (k == NODE_LOCAL_FIELD_INT || k == NODE_LOCAL_FIELD_FLOAT) var = &f->locals[v];
            if (!var || var->structIndex < 0 || !f->structures) break;
            UDStructure& st = f->structures[var->structIndex];
            if (t->field < 0 || t->field >= st.nbFields) break;
            int32_t* base = k == NODE_GLOBAL_FIELD_FLOAT || k == NODE_LOCAL_FIELD_FLOAT ? (int32_t*)var->floatData : var->intData;
            // Unlike the cases above, this is an address inside the data, valid while that block
            // stays where it is. Offsets count cells of four bytes: an offset of 2 is 8 bytes in,
            // and a structure of 12 bytes gives a stride of 3.
            s.elementBase = base + st.fieldOffsets[t->field];
            s.stride = st.size / 4;
            break;
        }
        default: break;
    }
}

// Gives the variable behind the statement's tree3 for elements, characters and fields of locals
// and globals. Parameter kinds fall to the default and give null, so callers must handle null.
Variable* VariableVarOperationsPtr(Fonction* f, int statement, int) {
    OpNode* t = f->statements[statement].tree3;
    if (!t) return nullptr;
    switch (t->kind) {
        case NODE_LOCAL_INT_ELEM: case NODE_LOCAL_CHAR: case NODE_LOCAL_FLOAT_ELEM:
        case NODE_LOCAL_FIELD_INT: case NODE_LOCAL_FIELD_FLOAT:
            return &f->locals[t->value];
        case NODE_GLOBAL_INT_ELEM: case NODE_GLOBAL_CHAR: case NODE_GLOBAL_FLOAT_ELEM:
        case NODE_GLOBAL_FIELD_INT: case NODE_GLOBAL_FIELD_FLOAT:
            return &f->globals[t->value];
        default: return nullptr;
    }
}

int TypeIntegerOperationsPtr(int kind) {
    switch (kind) {
        // Kinds are matched by number, so a change in their numbering has to be carried here; one
        // that is not listed answers 0.
        case 20: case 21: case 22: case 23: case 25: case 26: case 28: case 44: case 48: return 1;
        default: return 0;
    }
}
