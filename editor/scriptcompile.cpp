/*
 * Turns the text of the script editor into the program that the animation runs, and can replace
 * one function of that program without recompiling the rest. Text passes from TextEditor to
 * Text_script_anim and the scene's own copy, then through CompileAndVerifyErrorsScript into
 * AnimProg; messages gather in SCRIPT_COMPILE_MESSAGES, from which LogScriptErrors marks the
 * editor's lines. Four slots, the scene script and three panel scripts, each keep a text, an
 * editor position and a program pointer, swapped in and out by PushTextEditor and PopTextEditor.
 * AnimProg and a slot may point at the same program, so slots must forget it before it is deleted.
 */
#include "editor/scriptcompile.h"

#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "gui/edit.h"
#include "editor/scriptrun.h"
#include "editor/scripttexts.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/debuglog.h"
#include "script/operationscaned.h"
#include "script/virtualtextfile.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_run.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// One entry for each slot: PushTextEditor fills them from the editor's caret, selection and scroll
// fields, and PopTextEditor puts them back.
int TextEditorline[4], TextEditorcol[4], TextEditorselline1[4], TextEditorselcol1[4];
int TextEditorselline2[4], TextEditorselcol2[4], TextEditorpostext[4], TextEditorposline[4];
int TextEditorscrollh[4];
int VR_AVAIABLE = 0;
char SCRIPT_INFOS_MISC[256] = "...";
int SCENE_MODIFIED = 0;
// Empty after a compile means that it succeeded; each new compile clears the list first.
std::vector<std::string> SCRIPT_COMPILE_MESSAGES;

namespace {

// Takes the pointer by reference to null it, but other copies of the pointer are not touched: a
// program that a slot may share goes through forgetInSlot first.
void dropProgram(Program*& p) {
    if (!p) return;
    p->Release();
    delete p;
    p = nullptr;
}

// The current slot forgets the program that is about to be deleted.
void forgetInSlot(Program* p) {
    // Without this, PopTextEditor could bring a deleted program back into AnimProg.
    if (!p) return;
    for (Program*& s : AnimProgCheck)
        if (s == p) s = nullptr;
}

// A backup that cannot be written is passed over silently, and the compile goes on.
void writeBackup(const char* text) {
    // Without a user data folder there is no backup folder: never the root's or the current one's.
    if (!parentdir[0]) return;
    const std::string path = ScriptBackupPath();
    // Splits off the folder part; mkdir makes that last folder alone, so parentdir itself must
    // exist.
    const size_t cut = path.rfind('/');
    if (cut != std::string::npos) mkdir(path.substr(0, cut).c_str(), 0755);  // an existing folder: EEXIST
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text, 1, std::strlen(text), f);
        std::fclose(f);
    }
}

// The strict comparison leaves one byte for the terminator. A text that is too long is reported to
// the user here, so callers just stop.
bool fits(size_t length) {
    if (length < (size_t)SCRIPT_TEXT_SIZE) return true;
    char m[160];
    std::snprintf(m, sizeof m, "The script is %zu bytes long: at most %d fit.", length, SCRIPT_TEXT_SIZE - 1);
    POK_INFO(m);
    return false;
}

}  // namespace

// The scene's file name without its folders, under "bak" in the user data folder: "scenes/a.zor"
// gives "/bak/a.zor.backup.script.txt" after parentdir. Scenes of the same name in different
// folders therefore share one backup.
std::string ScriptBackupPath() {
    const char* name = ZOR_FILENAME;
    for (const char* c = ZOR_FILENAME; *c; c++)
        if (*c == '/' || *c == '\\') name = c + 1;
    return std::string(parentdir) + "/bak/" + name + ".backup.script.txt";
}

void PushTextEditor(int k) {
    if (k < 0 || k > 3) return;
    const Edit& e = TextEditor;
    TextEditorline[k] = e.line;
    TextEditorcol[k] = e.col;
    TextEditorselline1[k] = e.selline1;
    TextEditorselcol1[k] = e.selcol1;
    TextEditorselline2[k] = e.selline2;
    TextEditorselcol2[k] = e.selcol2;
    TextEditorpostext[k] = e.postext;
    TextEditorposline[k] = e.posline;
    TextEditorscrollh[k] = e.scrollh;
    if (fits((size_t)e.len)) {
        std::memcpy(Text_script_anim, e.text, (size_t)e.len + 1);
        std::memcpy(Text_script_anim_stack[k], e.text, (size_t)e.len + 1);
    }
    // The slot gets the pointer, not a copy: until one of them changes, it and AnimProg are the
    // same program.
    AnimProgCheck[k] = AnimProg;
    init_anim_prog_check[k] = init_anim_prog;
}

// The way back from PushTextEditor. The caret, selection and scroll fields are written after
// setText, so the saved values stand whatever setText does to them.
void PopTextEditor(int k) {
    if (k < 0 || k > 3) return;
    TextEditor.clearErrors();
    // AnimScript files the program it compiles under undoslot, and EditScriptAnimationCloseHot
    // refuses to work when SCRIPT_CHECK is not 0, so both must follow the slot shown.
    TextEditor.undoslot = k;
    SCRIPT_CHECK = k;
    std::memcpy(Text_script_anim, Text_script_anim_stack[k], std::strlen(Text_script_anim_stack[k]) + 1);
    TextEditor.setText(Text_script_anim);
    Edit& e = TextEditor;
    e.line = TextEditorline[k];
    e.col = TextEditorcol[k];
    e.selline1 = TextEditorselline1[k];
    e.selcol1 = TextEditorselcol1[k];
    e.selline2 = TextEditorselline2[k];
    e.selcol2 = TextEditorselcol2[k];
    e.postext = TextEditorpostext[k];
    e.posline = TextEditorposline[k];
    e.scrollh = TextEditorscrollh[k];
    if (ANIM == 0) e.flash = 1.0f;
    AnimProg = AnimProgCheck[k];
    init_anim_prog = init_anim_prog_check[k];
}

// Wraps src in a block of its own. dst needs strlen(src) + 6 bytes and must not overlap src: "a;"
// becomes 7 characters and a terminator, 8 bytes. The last copy takes 4 bytes to bring the
// terminator along.
void DupScript(char* dst, const char* src) {
    const size_t n = std::strlen(src);
    std::memcpy(dst, "{\n", 2);
    std::memcpy(dst + 2, src, n);
    std::memcpy(dst + 2 + n, "\n}\n", 4);
}

// The caller owns the result. An empty or null text gives a new, empty program, not null; null
// means that there were errors, listed in SCRIPT_COMPILE_MESSAGES.
Program* CompileAndVerifyErrorsScript(const char* text) {
    Program* p = new Program();
    TextEditor.clearErrors();
    SCRIPT_COMPILE_MESSAGES.clear();
    if (!text || !text[0]) return p;
    writeBackup(text);
    // The one compile of scene scripts: the editor and `script check` agree.
    SCRIPT_COMPILE_MESSAGES = CompileSceneScript(p, text);
    if (SCRIPT_COMPILE_MESSAGES.empty()) return p;
    dropProgram(p);
    return nullptr;
}

// Mode 0 discards the program, 666 compiles the scene script and then the panel slots, and other
// modes compile the scene script alone. The result speaks for the scene script: a panel script
// that fails just leaves its slot's flag at 0.
bool AnimScript(int mode) {
    // A plain search of the text, so the name counts even inside a comment of the script.
    VR_AVAIABLE = std::strstr(Text_script_anim, "setVRSingleEyeDraw") ? 1 : 0;
    ClearScriptHooks();
    // Mode 0 discards the program whatever the text holds.
    if (mode == 0) {
        FreeScriptObjectTexts();
        std::snprintf(SCRIPT_INFOS_MISC, sizeof SCRIPT_INFOS_MISC, "...");
        // Must precede dropProgram, which nulls AnimProg and would leave forgetInSlot nothing to
        // look for.
        forgetInSlot(AnimProg);
        dropProgram(AnimProg);
        init_anim_prog = 0;
        return true;
    }
    bool result = true;
    if (Text_script_anim[0]) {
        FreeScriptObjectTexts();
        SCENE_MODIFIED = 1;
        forgetInSlot(AnimProg);
        dropProgram(AnimProg);
        init_anim_prog = 0;
        // The old program is already gone here, so after a failed compile AnimProg is null and
        // init_anim_prog 0.
        AnimProg = CompileAndVerifyErrorsScript(Text_script_anim);
        if (!AnimProg) {
            result = false;
        } else {
            init_anim_prog = 1;
            for (ScriptTextAnim& t : list_text) t.state = 1;
            const int slot = TextEditor.undoslot >= 0 && TextEditor.undoslot < 4 ? TextEditor.undoslot : 0;
            AnimProgCheck[slot] = AnimProg;
            init_anim_prog_check[slot] = 1;
            int functions = 0;
            // Built-in functions share the chain and are left out. The open, loop and close
            // functions are held apart and added next: 3 user functions and a loop function alone
            // give 4.
            for (Fonction* f = AnimProg->functions; f; f = f->next) functions += f->builtinKind == 0;
            for (Fonction* f : {AnimProg->openFunction, AnimProg->loopFunction, AnimProg->closeFunction}) functions += f != nullptr;
            std::snprintf(SCRIPT_INFOS_MISC, sizeof SCRIPT_INFOS_MISC, "%d Variables, %d Structures and %d Functions",
                          AnimProg->globalCount, AnimProg->structureCount - PROGRAM_BUILTIN_STRUCTURES, functions);
        }
        if (mode != 666) return result;
    } else if (mode != 666) {
        // With an empty text the current program stays as it is and the call counts as a success.
        return true;
    }
    // The scene loader's form: the panel slots are compiled too.
    AnimProgCheck[0] = AnimProg;
    init_anim_prog_check[0] = init_anim_prog;
    for (int k = 1; k < 4; k++) {
        // A slot without text keeps its program pointer but is flagged as having none ready.
        init_anim_prog_check[k] = 0;
        if (!Text_script_anim_stack[k][0]) continue;
        // With undoslot at 2, the compile above has put AnimProg in slot 2 as well; dropping it
        // here would delete the scene's program while AnimProg and slot 0 still point at it.
        if (AnimProgCheck[k] != AnimProg) dropProgram(AnimProgCheck[k]);
        AnimProgCheck[k] = CompileAndVerifyErrorsScript(Text_script_anim_stack[k]);
        init_anim_prog_check[k] = AnimProgCheck[k] ? 1 : 0;
    }
    return result;
}

namespace {

void logErrors(int offset, bool goToFirst) {
    bool first = true;
    for (const std::string& m : SCRIPT_COMPILE_MESSAGES) {
        const size_t comma = m.find(',');
        if (comma == std::string::npos) continue;
        int line = 0;
        std::sscanf(m.substr(0, comma).c_str(), "In line %d", &line);
        line += offset;
        std::string text = m.substr(comma + 1, 1024);
        TextEditor.addError(text.c_str(), line);
        if (first && goToFirst) TextEditor.gotoLine(line);
        first = false;
    }
}

}  // namespace

void LogScriptErrors() {
    POK_INFO("Errors found in script...Cannot compile !");
    logErrors(0, true);
}

// For a text that is just part of what the editor numbers: offset moves its line numbers to the
// editor's. Unlike the form above, it empties the messages, so a caller must note the failure
// beforehand.
void LogScriptErrors(int offset) {
    logErrors(offset, true);
    SCRIPT_COMPILE_MESSAGES.clear();
}

// The scene owns its copy, which comes from malloc and is released with free. The new copy is
// complete before the old one is freed, so a failed allocation keeps the old text, and text may be
// that old copy itself or Text_script_anim.
bool SetSceneScriptText(const char* text) {
    const size_t n = std::strlen(text);
    if (!fits(n)) return false;
    if (text != Text_script_anim) std::memcpy(Text_script_anim, text, n + 1);
    char* copy = (char*)std::malloc(n + 1);
    if (!copy) return false;
    std::memcpy(copy, text, n + 1);
    std::free(Scene.ScriptTexts[0]);
    Scene.ScriptTexts[0] = copy;
    return true;
}

bool CopyEditorScriptText() { return SetSceneScriptText(TextEditor.text); }

void EditScriptAnimation() { TextEditor.setText(Text_script_anim); }

void EditScriptAnimationClose2() { CopyEditorScriptText(); }

void EditScriptAnimationClose() {
    // Compiling deletes AnimProg, which the running animation is using.
    if (ANIM) {
        POK_INFO("You cannot compile script when running.");
        return;
    }
    POK_WAIT();
    SCENE_MODIFIED = 1;
    if (!CopyEditorScriptText()) return;
    if (AnimScript(1))
        POK_INFO("Animation Script has been compiled.");
    else
        LogScriptErrors();
}

// Compiles into a program that is dropped at once, so AnimProg is untouched and no test of ANIM is
// needed. The editor's text is taken first if edscript is set; otherwise Text_script_anim is
// checked as it stands.
void EditScriptAnimationDebug() {
    SCENE_MODIFIED = 1;
    if (edscript && !CopyEditorScriptText()) return;
    Program* p = CompileAndVerifyErrorsScript(Text_script_anim);
    if (p) {
        dropProgram(p);
        POK_INFO("No error found.");
    } else {
        LogScriptErrors();
    }
}

namespace {

// The function of prog at index (below 0: LOOP): the user functions in chain order.
Fonction* functionAt(Program* prog, int index) {
    // The walk ends at the first built-in function, so user functions must stand ahead of the
    // built-ins. With two user functions, index 1 finds the second and index 2 gives null.
    if (index < 0) return prog->loopFunction;
    int k = 0;
    for (Fonction* f = prog->functions; f && f->builtinKind == 0; f = f->next, k++)
        if (k == index) return f;
    return nullptr;
}

// f linked to prog as the reader and the linker link a function of it.
void linkToProgram(Fonction* f, Program* prog) {
    // The tables stay the program's own and are shared by pointer. The structure count is linked
    // by address and follows later changes, while the counts of globals and classes are values
    // taken now.
    f->structures = prog->structures;
    f->nbStructures = &prog->structureCount;
    f->globals = prog->globals;
    f->nbGlobals = prog->globalCount;
    f->CloneRSS(prog);
    f->program = prog;
    f->firstFunction = prog->functions;
    f->translation = prog->translation;
    f->translationClass = prog->classes;
    f->nbClassValues = (int16_t)prog->classCount;
    f->functionTable = prog->functionTable;
    f->classInts = prog->classDataA;
    f->classFloats = (float*)prog->classDataB;
}

void rewind(VirtualTextFile& text) {
    text.position = 0;
    text.lineCount = 0;
    text.markPosition = 0;
    text.markLine = 0;
}

// The program's #define pairs applied to the text, at most HOT_DEFINITIONS_MAX of them.
void applyDefinitions(VirtualTextFile& text, Program* prog) {
    const int n = prog->defineCount;
    if (n > HOT_DEFINITIONS_MAX) {
        char m[160];
        std::snprintf(m, sizeof m, "%d definitions: the first %d are applied.", n, HOT_DEFINITIONS_MAX);
        POK_INFO(m);
    }
    // Pairs are applied in order, each to the text the earlier ones have changed. A record holds
    // the name in its first half and the replacement from DEFINE_RECORD_SIZE / 2 on.
    for (int k = 0; k < n && k < HOT_DEFINITIONS_MAX && k < PROGRAM_MAX_DEFINES; k++) {
        const char* d = prog->defines[k];
        if (!d || !d[0]) continue;
        rewind(text);
        text.Replace(d, d + DEFINE_RECORD_SIZE / 2);
    }
    rewind(text);
}

}  // namespace

// Works in two passes when check is set: the text is first read and compiled into a scratch
// function, and the running one is touched only if that gave no message. Without check, the second
// pass runs directly. False means no such function or errors in the text.
bool UpdateFunction(VirtualTextFile& text, int index, Program* prog, bool check) {
    rewind(text);
    Fonction* target = prog ? functionAt(prog, index) : nullptr;
    if (!target) return false;
    // A program without a statement pool is lent one for this call. It is freed at the end, so no
    // return may be added between here and there.
    const bool ownPool = !prog->statementPool;
    if (ownPool) prog->statementPool = new OperationScaned[PROGRAM_POOL_STATEMENTS];
    bool result = true;
    if (check) {
        // The scratch function takes the target's name, kind and parameters and the program's
        // tables, so the text is judged under the conditions it will run in.
        Fonction* scratch = new Fonction();
        scratch->Init();
        scratch->InitName(target->name ? target->name : "");
        scratch->annex = target->annex;
        scratch->resultType = target->resultType;
        scratch->parallel = target->parallel;
        linkToProgram(scratch, prog);
        ActiveDebug(2);
        CleanDebug();
        // Any message left by the reader counts as a failure, even if it returned true, and the
        // compile is then skipped.
        bool ok = scratch->ReadFonctionFromFile(&text, target->paramText) && !list_debug_strings.first;
        if (ok) scratch->Compile();
        SCRIPT_COMPILE_MESSAGES.clear();
        // Copied out now because CleanDebug empties the list these texts belong to.
        for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) SCRIPT_COMPILE_MESSAGES.push_back(e->data);
        ActiveDebug(0);
        scratch->FreeOperationTrees();
        scratch->Release();
        delete scratch;
        if (!SCRIPT_COMPILE_MESSAGES.empty()) {
            LogScriptErrors(TextEditor.lineOffset + 1);
            CleanDebug();
            result = false;
        }
    }
    if (result) {
        // The scratch pass has read the text to its end, so the second reading must start over.
        rewind(text);
        CleanDebug();
        // The header's kind (a result, its type, parallel) is the function's, which the reader
        // took from the header line when it read the program.
        const int32_t annex = target->annex, resultType = target->resultType;
        const uint8_t parallel = target->parallel;
        target->FreeOperationTrees();  // HOTRelease drops the statements, not their trees
        if (target->HOTRelease()) {
            target->annex = annex;
            target->resultType = resultType;
            target->parallel = parallel;
            linkToProgram(target, prog);
            char params[sizeof target->paramText];
            std::memcpy(params, target->paramText, sizeof params);  // the reader rewrites paramText
            if (target->ReadFonctionFromFile(&text, params)) target->Compile();
        }
    }
    CleanDebug();
    if (ownPool) {
        delete[] prog->statementPool;
        prog->statementPool = nullptr;
    }
    return result;
}

// True means that a function of this name was found and its text passed on; errors in the text
// show in the editor, not in the result.
bool EditScriptAnimationCloseHot(const char* name, const char* text) {
    SCENE_MODIFIED = 1;
    if (!AnimProg || !name || !text) return false;
    // -2 stands for not found, -1 for the loop function, and 0 upwards for a place among the user
    // functions, as functionAt counts them. If a name occurs twice, the later one is taken.
    int index = -2, k = 0;
    for (Fonction* f = AnimProg->functions; f && f->builtinKind == 0; f = f->next, k++)
        if (f->name && std::strcmp(f->name, name) == 0) index = k;
    if (index == -2 && std::strcmp(name, "LOOP") == 0 && AnimProg->loopFunction) index = -1;
    if (index == -2) return false;
    CleanDebug();
    TextEditor.clearErrors();
    // The panel scripts (slots 1 to 3) run in secondary scenes, whose records do not say yet
    // which script they run: their replacement comes with the secondary scenes' scripts.
    if (SCRIPT_CHECK != 0) {
        POK_INFO("A function of a panel script cannot be replaced while it runs.");
        return false;
    }
    VirtualTextFile memory;
    memory.Mem(text);
    // The text given is the function's alone, without the program's #define lines, so their
    // replacements are made here before it is read.
    applyDefinitions(memory, AnimProg);
    UpdateFunction(memory, index, AnimProg, true);
    memory.Free();
    return true;
}
