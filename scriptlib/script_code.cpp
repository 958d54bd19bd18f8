/*
 * Compiles source text held in script strings into functions of the running program and runs them.
 * Finding, compiling and adding a function happen under ScriptCompileLock, which is recursive so
 * that an entry point can hold it while compile takes it again; the run starts after its release.
 * A new function goes to the end of the chain, and its chain position is also its index in
 * functionTable and the base of its handle. A failed compile takes the function out again and
 * leaves its message in str_error, which has its own lock. Arguments are lent to the function's
 * parameters and withdrawn after the run.
 */
#include "scriptlib/script_code.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "script/virtualtextfile.h"
#include "scriptlib/script_text.h"

using namespace scripttext;

namespace {

// Added to a table index to make a handle: index 3 is handed out as 65539. CODE_FAILED lies below
// it, so byHandle turns down the result of a failed compileCode.
constexpr int FUNCTION_HANDLE = 65536;
constexpr int CODE_FAILED = 666;

// The error text of the last failed compilation ("" after a success); threads may compile.
std::mutex errorLock;
// Read and written together under errorLock, so no thread sees a new text with an old flag.
std::string str_error;
bool errorSet = false;

// The error text of the compiler's messages: each keeps its offending text and its bracketed
// message, without its line and function, blanks before it and line breaks in it dropped.
std::string resultError() {
    std::string out;
    bool first = true;
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) {
        const char* m = e->data;
        const char* c = m ? strchr(m, ',') : nullptr;
        // A message without a comma adds nothing, so the result can be empty although the
        // compilation failed; compile then puts its own text in place. As an example, "3,In
        // function f, x [bad]" comes out as "x [bad]".
        if (!c) continue;
        const char* piece = c + 1;
        if (strstr(piece, "In function ")) {
            const char* c2 = strchr(piece, ',');
            if (!c2) continue;
            piece = c2 + 1;
        }
        while (*piece == ' ' || *piece == '\t') piece++;
        std::string clean;
        for (const char* p = piece; *p; p++)
            if (*p != '\t' && *p != '\n' && *p != '\r') clean += *p;
        if (!first) out += '\n';
        out += clean;
        first = false;
    }
    if (out.size() > CODE_ERROR_MAX - 1) out.resize(CODE_ERROR_MAX - 1);
    return out;
}

void setError(const std::string& text) {
    std::lock_guard<std::mutex> hold(errorLock);
    str_error = text;
    errorSet = true;
}

// The running program and the place of the function called name in its chain: the first one
// (last false) or the last one; -1 when none.
int findFunction(Program* p, const char* name, bool last) {
    // k counts unnamed functions too, since the result is used as an index into functionTable. The
    // callers hold the compile lock, so the chain cannot grow during the walk.
    int found = -1, k = 0;
    for (Fonction* f = p->functions; f; f = f->next, k++)
        if (f->name && strcmp(f->name, name) == 0) {
            found = k;
            if (!last) break;
        }
    return found;
}

Program* runningProgram() {
    Fonction* f = function_in_execution;
    return f ? f->program : nullptr;
}

int compile(Program* p, const std::string& name, const std::string& params, const std::string& body, int resultType) {
    std::lock_guard<std::recursive_mutex> compiling(ScriptCompileLock());
    // The braces and line breaks add 4 bytes and the limit below counts the terminator, so the
    // longest body accepted is 16379 bytes.
    const std::string wrapped = "{\n" + body + "}\n";
    int chain = 0;
    Fonction* last = nullptr;
    for (Fonction* g = p->functions; g; g = g->next, chain++) last = g;
    if (wrapped.size() + 1 > CODE_STRING_MAX || params.size() > 255 || chain >= PROGRAM_MAX_FUNCTIONS || !last) {
        // Refusals come before anything in the program is touched, so there is nothing to undo.
        setError(wrapped.size() + 1 > CODE_STRING_MAX ? "\"" + name + "\" -> [code string too long]"
                 : params.size() > 255              ? "\"" + name + "\" -> [parameter list too long]"
                                                    : "\"" + name + "\" -> [too many functions (4096 at most)]");
        return -1;
    }
    VirtualTextFile file;
    file.Mem(wrapped.c_str());
    // A define keeps its name at the start of its buffer and its replacement 256 bytes further on;
    // an empty name is skipped.
    for (int i = 0; i < p->defineCount && i < PROGRAM_MAX_DEFINES; i++)
        if (p->defines[i] && p->defines[i][0]) file.Replace(p->defines[i], p->defines[i] + 256);
    // A pool the program already has is used and left in place; only one made here is deleted at
    // the end.
    const bool ownPool = !p->statementPool;
    if (ownPool) p->statementPool = new OperationScaned[PROGRAM_POOL_STATEMENTS];
    Fonction* f = p->CreateFAnnexes(name.c_str(), 1, last);
    const int k = chain;
    p->functionTable[k] = f;
    ActiveDebug(2);
    SetDebugFileName("");
    // Emptied before the parse, because any entry in list_debug_strings afterwards counts as a
    // failure of this compilation.
    CleanDebug();
    // The function works on the program's own structures, globals, classes and table through these
    // pointers, so code strings change the same globals as the other functions.
    f->structures = p->structures;
    f->nbStructures = &p->structureCount;
    f->globals = p->globals;
    f->nbGlobals = p->globalCount;
    f->resultType = resultType;
    f->CloneRSS(p);
    f->program = p;
    f->translation = p->translation;
    f->translationClass = p->classes;
    f->nbClassValues = (int16_t)p->classCount;
    f->classInts = p->classDataA;
    f->classFloats = (float*)p->classDataB;
    f->functionTable = p->functionTable;
    f->firstFunction = p->functions;
    // A parse that reports success but left a message still fails. Compile runs only after a clean
    // parse, and the list is then looked at again for messages of its own.
    bool ok = f->ReadFonctionFromFile(&file, params.c_str()) && !list_debug_strings.first;
    if (ok) {
        f->Compile();
        ok = !list_debug_strings.first;
    }
    if (!ok) {
        // The text has to be taken before CleanDebug empties the list, and the chain and table
        // must let go of f before it is deleted.
        const std::string text = resultError();
        last->next = nullptr;  // the new function leaves the chain
        p->functionTable[k] = nullptr;
        f->FreeOperationTrees();
        f->Release();
        delete f;
        setError(text.empty() ? "\"" + name + "\" -> [syntax error]" : text);
    } else {
        if (p->functionCount < k + 1) p->functionCount = k + 1;
        std::lock_guard<std::mutex> hold(errorLock);
        str_error.clear();
        errorSet = false;
    }
    CleanDebug();
    ActiveDebug(0);
    if (ownPool) {
        delete[] p->statementPool;
        p->statementPool = nullptr;
    }
    file.Free();
    return ok ? k : -1;
}

// Fills f's declared parameters from the arguments from `first` on (texts, arrays and structures
// shared with the caller); false when a structure parameter gets no structure storage and checked
// is set.
bool passArguments(Fonction* f, Variable* a, int first, bool checked, const char* fn) {
    // Keeps first + i below FONCTION_MAX_PARAMS. Parameters past that limit get no new value.
    const int n = f->nbParams < FONCTION_MAX_PARAMS - first ? f->nbParams : FONCTION_MAX_PARAMS - first;
    for (int i = 0; i < n; i++) {
        Variable& P = f->params[i];
        const Variable& A = a[first + i];
        if (checked && P.type == VAR_BLOCK && (!A.floatData || A.type != VAR_BLOCK)) {
            if (!SCRIPT_RUNTIME_ERROR.load()) ScriptRuntimeError(fn, "Parameters Invalid.");
            return false;
        }
        // Both number fields are filled whatever the declared type: a float argument of -2.7 gives
        // intValue -2, an int argument of 3 gives floatValue 3.0.
        P.intValue = A.type == VAR_FLOAT ? (int32_t)std::trunc(A.floatValue) : A.intValue;
        P.floatValue = A.type == VAR_INT ? (float)A.intValue : A.floatValue;
        if (P.type == VAR_STRING || P.type == VAR_BLOCK) {
            P.text = A.text;
            P.length = A.length;
            P.intData = A.intData;
            P.floatData = A.floatData;
            P.count = A.count;
        }
    }
    return true;
}

// Drops the pointers borrowed from the caller, so the function holds no storage it does not own
// once the run is over. The type test must match the one in passArguments.
void releaseArguments(Fonction* f) {
    for (int i = 0; i < f->nbParams && i < FONCTION_MAX_PARAMS; i++) {
        Variable& P = f->params[i];
        if (P.type == VAR_STRING || P.type == VAR_BLOCK) P.text = nullptr, P.intData = nullptr, P.floatData = nullptr;
    }
}

Fonction* byHandle(Program* p, int handle) {
    if (!p || handle < FUNCTION_HANDLE) return nullptr;
    std::lock_guard<std::recursive_mutex> table(ScriptCompileLock());
    const int k = handle - FUNCTION_HANDLE;
    return k < PROGRAM_MAX_FUNCTIONS ? p->functionTable[k] : nullptr;
}

// executeCode and executeCodeFloat: the function of that name (the last one), compiled first
// when there is none; null after a failure.
Fonction* codeFunction(Variable* a, int resultType) {
    Program* p = runningProgram();
    if (!p) return nullptr;
    // the chain is read and grown under the compiler's lock: another thread may compile
    std::lock_guard<std::recursive_mutex> table(ScriptCompileLock());
    const std::string name = Str(a[0]);
    // When the name exists, the parameter list, body and result type passed now are ignored: a
    // changed body takes effect only after the old function is deleted.
    int k = findFunction(p, name.c_str(), true);
    if (k < 0) k = compile(p, name, Str(a[1]), Str(a[2]), resultType);
    return k >= 0 ? p->functionTable[k] : nullptr;
}

}  // namespace

int CompileCodeString(const char* name, const char* params, const char* body) {
    Program* p = runningProgram();
    if (!p || !name) return -1;
    std::lock_guard<std::recursive_mutex> table(ScriptCompileLock());
    const int k = findFunction(p, name, false);
    // An existing function gives its handle without compiling, and the error text stays as it was.
    if (k >= 0) return FUNCTION_HANDLE + k;
    const int c = compile(p, name, params ? params : "", body ? body : "", 1);
    return c < 0 ? -1 : FUNCTION_HANDLE + c;
}

std::string CodeStringError() {
    std::lock_guard<std::mutex> hold(errorLock);
    return errorSet ? str_error : std::string();
}

int script_code_error(Variable* a) {
    std::lock_guard<std::mutex> hold(errorLock);
    Put(a[0], errorSet ? str_error : std::string());
    return errorSet ? 1 : 0;
}

int script_compile_code(Variable* a) {
    const std::string name = Str(a[0]), params = Str(a[1]), body = Str(a[2]);
    const int h = CompileCodeString(name.c_str(), params.c_str(), body.c_str());
    return h < 0 ? CODE_FAILED : h;
}

int script_execute_code(Variable* a) {
    Fonction* f = codeFunction(a, 1);
    if (!f || !passArguments(f, a, 3, true, "executeCode")) return -1;
    const int r = f->intExecute(nullptr, nullptr);
    releaseArguments(f);
    return r;
}

float script_execute_code_float(Variable* a) {
    Fonction* f = codeFunction(a, 2);
    if (!f || !passArguments(f, a, 3, true, "executeCodeFloat")) return -1.0f;
    const float r = f->floatExecute(nullptr, nullptr);
    releaseArguments(f);
    return r;
}

int script_execute_func(Variable* a) {
    // The arguments start at a[1] here, after the handle, and structure parameters are not
    // checked. An unknown handle gives 0.
    Fonction* f = byHandle(runningProgram(), a[0].intValue);
    if (!f) return 0;
    passArguments(f, a, 1, false, "executeFunc");
    const int r = f->intExecute(nullptr, nullptr);
    releaseArguments(f);
    return r;
}

float script_execute_func_float(Variable* a) {
    Fonction* f = byHandle(runningProgram(), a[0].intValue);
    if (!f) return 0.0f;
    passArguments(f, a, 1, false, "executeFuncFloat");
    const float r = f->floatExecute(nullptr, nullptr);
    releaseArguments(f);
    return r;
}

int script_delete_func(Variable* a) {
    Program* p = runningProgram();
    if (!p) return 0;
    std::lock_guard<std::recursive_mutex> compiling(ScriptCompileLock());
    const std::string name = Str(a[0]);
    p->DeleteFunc(name.c_str());
    return 0;
}
