// Linking a read program to one built-in table: the names the program declares checked against
// the table's constants, one function record per built-in procedure, the tables handed to every
// function, then every function compiled.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"

namespace {

// Rows of section 1 (before the first end row) whose text equals name: the first, or -1.
int constantRow(const TranslationVars* table, const char* name) {
    if (!table || !name) return -1;
    for (int r = 0; table[r].kind != -1; r++)
        if (table[r].text && strcmp(table[r].text, name) == 0) return r;
    return -1;
}

void checkLocals(const TranslationVars* table, Fonction* f, char* work) {
    for (int l = 0; l < f->nbLocals; l++) {
        if (constantRow(table, f->locals[l].name) < 0) continue;
        SetLineDebug(f->locals[l].line);
        snprintf(work, 512, "variable \"%s\" in function \"%s\"", f->locals[l].name ? f->locals[l].name : "",
                 f->name ? f->name : "");
        AddDebug("redefinition of variable (conflict with constants)", work);
    }
}

}  // namespace

bool TRconstants(TranslationVars* table, char* name) { return constantRow(table, name) >= 0; }

bool numbie(char* s) {
    if (!s || !s[0]) return false;
    for (int i = 0; s[i]; i++)
        if ((s[i] >= '0' && s[i] <= '9') || s[i] == '.') return true;
    return false;
}

void Program::Affecte(TranslationVars* table, TranslationClass* cls, Fonction* f) {
    for (; f; f = f->next) {
        f->firstFunction = functions;
        f->translation = table;
        f->translationClass = cls;
        f->nbClassValues = (int16_t)classCount;
        f->globals = globals;
        f->nbGlobals = globalCount;
    }
}

void Program::SetTranslation(TranslationVars* table, TranslationClass* cls) {
    Affecte(table, cls, functions);
    translation = table;
    classes = cls;
    for (Fonction* f : {openFunction, loopFunction, closeFunction}) {
        if (!f) continue;
        f->translation = table;
        f->translationClass = cls;
        f->nbClassValues = (int16_t)classCount;
        f->globals = globals;
        f->nbGlobals = globalCount;
        f->firstFunction = functions;
    }
}

void Program::LogFonctionsAnnexes(Fonction* f, bool flag) {
    for (; f && f->builtinKind == 0; f = f->next) f->Log_Operations_et_Variables(flag);
}

bool Program::Prepare(TranslationVars* table, TranslationClass* cls) {
    // class data: one 32-bit word per class item
    classCount = 0;
    while (cls && cls[classCount].kind != -1) classCount++;
    if (classCount > 0) {
        if (!classDataA) classDataA = (int32_t*)calloc((size_t)classCount, 4);
        if (!classDataB) classDataB = classDataA;
    }

    // names that a constant of the table already has
    char work[512];
    if (table && table[0].kind != -1) {
        for (int g = 0; g < globalCount; g++) {
            if (constantRow(table, globals[g].name) < 0) continue;
            SetLineDebug(globals[g].line);
            AddDebug("redefinition of variable (conflict with constants)", globals[g].name);
        }
        for (Fonction* f = functions; f; f = f->next) checkLocals(table, f, work);
    }
    struct Entry {
        Fonction* f;
        const char* missing;
    } entries[] = {{openFunction, "Missing OPEN() definition."},
                   {loopFunction, "Missing LOOP() definition."},
                   {closeFunction, "Missing CLOSE() definition."}};
    for (const Entry& e : entries) {
        if (!e.f) {
            AddDebug00(e.missing, "");
        } else if (table && table[0].kind != -1) {
            checkLocals(table, e.f, work);
        }
    }

    // one record per built-in procedure, after the user functions
    int chain = 0;
    for (Fonction* f = functions; f; f = f->next) chain++;
    Fonction* last = functions;
    int r = 0;
    while (table && table[r].kind != -1) r++;
    for (r = table ? r + 1 : 0; table && table[r].kind != -1; r++) {
        if (chain >= PROGRAM_MAX_FUNCTIONS) {
            AddDebug("Maximum number of functions.", table[r].text ? table[r].text : "");
            break;
        }
        snprintf(work, sizeof(work), "%s", table[r].text ? table[r].text : "");
        char* open = strchr(work, '(');
        char* inner = rs_str_parentheses_return_str2(work);
        char params[512];
        snprintf(params, sizeof(params), "%s", inner ? inner : "");
        // the name: the word that ends at the '(' and begins after a blank, '*', '=' or tab
        if (open) *open = 0;
        char* name = work;
        for (char* p = work; *p; p++)
            if (*p == ' ' || *p == '*' || *p == '=' || *p == '\t') name = p + 1;
        Fonction* b = CreateFAnnexes(name, 1, last);
        last = b;
        chain++;
        if (strcmp(params, "...") == 0) b->variadic = 1;
        else if (params[0] && !TraitementDefinitionDeParametres(b, params)) b->nbParams = 0;
        if (table[r].intEntry) b->builtinKind = 1, b->intEntry = table[r].intEntry;
        else if (table[r].floatEntry) b->builtinKind = 2, b->floatEntry = table[r].floatEntry;
        else b->builtinKind = 3, b->programEntry = table[r].programEntry;
    }

    SetTranslation(table, cls);
    int k = 0;
    for (Fonction* f = functions; f && k < PROGRAM_MAX_FUNCTIONS; f = f->next, k++) {
        functionTable[k] = f;
        f->program = this;
        f->classInts = classDataA;
        f->classFloats = (float*)classDataB;
    }
    for (Fonction* f : {openFunction, loopFunction, closeFunction}) {
        if (!f) continue;
        f->functionTable = functionTable;
        f->classInts = classDataA;
        f->classFloats = (float*)classDataB;
    }
    for (Fonction* f : functionTable)
        if (f) f->functionTable = functionTable;

    for (Fonction* f : {openFunction, loopFunction, closeFunction}) {
        if (!f) continue;
        f->Compile();
        f->program = this;
    }
    for (Fonction* f = functions; f; f = f->next) {
        f->Compile();
        f->program = this;
    }

    for (int g = 0; g < globalCount; g++) {
        if (globals[g].type == VAR_INT) globals[g].intValue = globals[g].initialInt;
        else if (globals[g].type == VAR_FLOAT) globals[g].floatValue = globals[g].initialFloat;
    }
    return loopFunction != nullptr;
}
