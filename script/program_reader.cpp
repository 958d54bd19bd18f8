// The program reader: the top level of a script program (directives, structure types and
// variables, global declarations and function headers).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/readerutil.h"
#include "script/virtualtextfile.h"

namespace {

// Include expansions of one reading: a file that includes itself stops here.
constexpr int PROGRAM_MAX_INCLUDES = 128;

// Looks for a directive word anywhere in the line, not only at its start. The main loop asks this
// before it takes '#' for the start of a comment, so "#define N 4" keeps its text while "int n; #
// note" is cut at the '#'.
bool hasDirective(const char* line) {
    static const char* const d[] = {"#define", "#class", "#include", "#ifdef", "#ifndef", "#endif", "#elseif"};
    for (const char* x : d)
        if (strstr(line, x)) return true;
    return false;
}

bool blankChar(char c) { return c == ' ' || c == '\t'; }

// A global declaration whose initial value holds parentheses, int n = (5);, is no function head:
// its '=' comes before the first '('.
bool declaresBeforeParenthesis(const char* line) {
    // With no '(' in the line the second search is negative and the answer is false whatever the
    // '=' is; the main loop therefore tests for a missing '(' on its own first.
    const int eq = FirstOutsideLiterals(line, '=');
    return eq >= 0 && eq < FirstOutsideLiterals(line, '(');
}

// Appends a define or class record (name, value); false when the table is full.
bool appendDefine(Program* p, const char* name, const char* value) {
    // Both callers ignore the false: by then the name has been replaced in the text, so only the
    // record is missing.
    if (p->defineCount >= PROGRAM_MAX_DEFINES) {
        AddDebugOnce("too many #define and #class directives (4096 at most)", name);
        return false;
    }
    // One block holds both texts, the name at 0 and the value at 256, each cut to 255 characters.
    // The table keeps the pointer itself, so the block must outlive this call.
    char* r = (char*)calloc(DEFINE_RECORD_SIZE, 1);
    snprintf(r, 256, "%s", name);
    snprintf(r + 256, 256, "%s", value);
    p->defines[p->defineCount++] = r;
    return true;
}

// Splits the text after a directive word: at least one blank required (false otherwise), the
// name up to the next blank, the value after the blanks that follow it; nameEnded tells whether
// a blank followed the name.
bool splitDirective(const char* after, std::string& name, std::string& value, bool* nameEnded) {
    // For "#define SIZE 12" the text given is " SIZE 12": name "SIZE", value "12", nameEnded true.
    // With "#define SIZE" the value is empty and nameEnded is false. Blanks inside or after the
    // value stay in it.
    const char* p = after;
    bool blank = blankChar(*p);
    while (blankChar(*p)) p++;
    const char* n = p;
    while (*p && !blankChar(*p)) p++;
    name.assign(n, (size_t)(p - n));
    *nameEnded = blankChar(*p);
    while (blankChar(*p)) p++;
    value = p;
    return blank;
}

}  // namespace

// Reads on until the line that ends the skipped branch and leaves the file just after it. After a
// failed condition both #endif and #elseif stop it; from an #elseif (elseSection) only #endif
// does. No nesting is counted, so the first #endif ends the skip even if it closes an inner
// condition.
void Program::skipSection(VirtualTextFile* file, bool elseSection) {
    char line[256];
    while (!file->End()) {
        line[0] = 0;
        file->GetS(line, sizeof(line));
        position_in_script_debug = file->lineCount - 1;
        if (strstr(line, "#endif")) return;
        if (!elseSection && strstr(line, "#elseif")) return;
        if (strstr(line, "#ifdef") || (!elseSection && strstr(line, "#ifndef")))
            AddDebug("Only one level of condition allowed.", "");
    }
}

void Program::readInclude(VirtualTextFile* file, char* line) {
    // The quoted text lies in a working buffer that other extractions write to, so it is copied at
    // once; null means no closed pair of quotes.
    char* q = rs_str_return_guillemet(line);
    std::string name = q ? q : "";
    if (!name.empty() && !IncludeNameAllowed(name.c_str())) {
        AddDebug2("include file must be in the script's folder (no absolute path, no ..)", name.c_str());
        return;
    }
    char* buffer = (char*)calloc(PROGRAM_INCLUDE_BUFFER, 1);
    // includeDepth rises with each expansion and goes back to 0 when a reading starts, so the
    // limit bears on the total number of expansions, not on how deep they nest. The reader is
    // tested before it is called.
    bool ok = includeDepth < PROGRAM_MAX_INCLUDES && ScriptIncludeReader && !name.empty() &&
              ScriptIncludeReader(name.c_str(), buffer);
    if (ok) {
        includeDepth++;
        // The file's lines, counted as the reader counts them (at carriage returns), follow the
        // directive's line: messages about them name the file, never its text.
        int lines = 0;
        for (const char* c = buffer + 2; *c; c++) lines += *c == '\r';
        // Text with two carriage returns spans three lines, hence the + 1.
        DebugIncludedLines(position_in_script_debug + 1, lines + 1, name.c_str());
        // Back to the start of the directive's line, which the main loop marked before reading it,
        // so that the included text takes its place and is read next.
        file->ToMark();
        file->Replace(line, buffer);
    } else {
        AddDebug("Error include file", name.c_str());
    }
    free(buffer);
}

bool IncludeNameAllowed(const char* name) {
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\' || strchr(name, ':')) return false;
    const char* part = name;
    for (const char* c = name;; c++) {
        // The final zero is treated as a separator too, so the last part is checked like the
        // others: "lib/.." is refused, while "lib/a..b" passes because that part is not exactly
        // two dots.
        if (*c == '/' || *c == '\\' || *c == 0) {
            if (c - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*c == 0) return true;
            part = c + 1;
        }
    }
}

void Program::readDefine(VirtualTextFile* file, char* line) {
    std::string name, value;
    bool ended;
    if (!splitDirective(strstr(line, "#define") + 7, name, value, &ended)) AddDebug("error in define", "");
    bool number = false;
    // One digit or point anywhere is enough to keep the value: "x2" stays as it is, while "abc" or
    // an empty value becomes "1".
    for (char c : value)
        if ((c >= '0' && c <= '9') || c == '.') number = true;
    if (value.empty() || !number) value = "1";
    if (!name.empty()) file->Replace(name.c_str(), value.c_str());
    appendDefine(this, name.c_str(), value.c_str());
}

void Program::readClass(VirtualTextFile* file, char* line) {
    std::string name, value;
    bool ended;
    bool blank = splitDirective(strstr(line, "#class") + 6, name, value, &ended);
    if (!blank) AddDebug("error in class define", "");
    if (!ended) AddDebug("error in class define", "");
    if (!name.empty()) {
        int r = file->Replace(name.c_str(), value.c_str());
        if (r >= 0) {
            // The file now stands after the directive's line, so the line of the use is the
            // directive's plus one plus the line feeds in between: a directive at 4 and three line
            // feeds give 8.
            int lf = 0;
            for (int i = file->position; i < r && i < file->size; i++)
                if (file->data[i] == '\n') lf++;
            position_in_script_debug = position_in_script_debug + 1 + lf;
            SetFnDebug("");
            char detail[512];
            snprintf(detail, sizeof(detail), "Class %s is not translated", name.c_str());
            AddDebug("error in class use", detail);
        }
    }
    appendDefine(this, name.c_str(), value.c_str());
}

// Without a ';' the line opens a structure type whose body follows; with one it declares a
// variable. A false result makes ReadProgramFromFile stop at once.
bool Program::readStructure(VirtualTextFile* file, char* line) {
    if (FirstOutsideLiterals(line, ';') < 0) {
        // a structure type: "struct name", its body on the following lines
        char clean[256];
        // Cleaning rewrites its text, so a copy is used. It removes the blanks: "struct Point {"
        // becomes "structPoint{", the name starts at index 6, and the brace is cut off below.
        snprintf(clean, sizeof(clean), "%s", line);
        rs_str_clean(clean);
        std::string name = strlen(clean) > 6 ? clean + 6 : "";
        size_t brace = name.find('{');
        if (brace != std::string::npos) {
            name.resize(brace);
            file->ToMark();  // the structure reader skips the line that opens the body
        }
        if (structureCount >= PROGRAM_MAX_STRUCTURES) {
            AddDebugOnce("too many structure types (128 at most)", name.c_str());
            UDStructure* scratch = new UDStructure();
            scratch->ReadStructureFromFile(name.c_str(), file, this);
            scratch->Free();
            delete scratch;
            return true;
        }
        // The slot is counted only once the body has been read; after a failure it is freed and
        // the count still leaves it out.
        UDStructure& s = structures[structureCount];
        if (!s.ReadStructureFromFile(name.c_str(), file, this)) {
            s.Free();
            return false;
        }
        structureCount++;
        return true;
    }
    // a structure variable: struct T name; struct T name[n]; struct T name[n][m];
    int semi = (int)(strrchr(line, ';') - line);
    // The word left of the ';' is the variable with its sizes: in "struct P tab[4];" it starts at
    // 9 and gives "tab[4]".
    int start = rs_str_return_ptr_left_char_nostar(line, ';');
    std::string var(line + start, (size_t)(semi - start));
    int n = 1, m = 0;
    if (var.find('[') != std::string::npos) {
        char* a = rs_str_return_crochets(var.c_str());
        std::string first = a ? a : "";
        char* b = rs_str_return_crochets_dim2(var.c_str());
        bool second = b != nullptr;
        std::string sec = b ? b : "";
        n = validdefarray(first.c_str()) ? atoi(first.c_str()) : 0;
        if (second) m = validdefarray(sec.c_str()) ? atoi(sec.c_str()) : 0;
        else if (validdefarray(first.c_str()) && strpbrk(first.c_str(), "+-*/"))
            n = evalueexpressionsimple(first.c_str(), 0, (int)first.size());
        if (m < 1 && n < 1) {
            AddDebug2("error defining struct array...", line);
            return false;
        }
        var.resize(var.find('['));
    }
    if (FindGlobal(var.c_str()) >= 0) {
        AddDebug("redefinition of global variable", var.c_str());
        return false;
    }
    // What remains on the left is trimmed and its last word taken as the type: "struct P " gives
    // "P".
    std::string before(line, (size_t)start);
    while (!before.empty() && blankChar(before.back())) before.pop_back();
    size_t w = before.find_last_of(" \t");
    std::string type = w == std::string::npos ? before : before.substr(w + 1);
    if (m != 0) NewStruct1(var.c_str(), type.c_str(), n, m);
    else NewStruct(var.c_str(), type.c_str(), n);
    return true;
}

// The line must hold a '(' outside literals, which the main loop has checked. A malformed header
// is reported and returns true, so reading goes on with the next line; false comes only from a
// body that could not be read.
bool Program::readFunction(VirtualTextFile* file, char* line) {
    int paren = FirstOutsideLiterals(line, '(');
    std::string head(line, (size_t)paren);
    // The search looks for a word that ends at '(', so one is put back after the cut. For "int
    // add(int a)" the word starts at 4 and gives "add"; a blank before the '(' leaves the name
    // empty.
    int ws = rs_str_return_ptr_left_char((head + "(").c_str(), '(');
    std::string fname = ws >= 0 ? head.substr((size_t)ws) : "";
    if (fname.empty()) {
        AddDebug("error definition function...", line);
        return true;
    }
    std::string before = head.substr(0, (size_t)ws);
    int resultKind = strstr(before.c_str(), "float") ? 2 : strstr(before.c_str(), "int") ? 1 : 0;
    bool isParallel = strstr(before.c_str(), "parallel") != nullptr;
    bool hasResult = false;
    if (!isParallel) {
        if (resultKind == 1 || resultKind == 2) hasResult = true;
        else if (!strstr(before.c_str(), "void")) {
            AddDebug("error definition function...", line);
            return true;
        }
    }
    Fonction* f = nullptr;
    std::string params;
    bool scratch = false;
    // These three names have a pointer of their own in the program: they do not raise
    // functionCount, and their parameter list stays empty.
    Fonction** entry = fname == "LOOP" ? &loopFunction : fname == "OPEN" ? &openFunction
                     : fname == "CLOSE" ? &closeFunction : nullptr;
    if (entry) {
        // A second definition replaces the first, whose contents are freed before the object
        // itself.
        if (*entry) {
            Fonction* old = *entry;
            old->FreeOperationTrees();
            old->Release();
            delete old;
        }
        f = new Fonction();
        f->Init();
        f->InitName(fname.c_str());
        *entry = f;
    } else {
        char* p = rs_str_parentheses_return_str3(line);
        if (!p) AddDebug2("error function definition...", line);
        else params = p;
        char clean[256];
        snprintf(clean, sizeof(clean), "%s", line);
        // The name is taken again from a copy whose tabs have become blanks; the first result
        // stands if this one finds none.
        rs_str_clean2(clean);
        int cp = FirstOutsideLiterals(clean, '(');
        if (cp > 0) {
            std::string h(clean, (size_t)cp);
            int s2 = rs_str_return_ptr_left_char((h + "(").c_str(), '(');
            if (s2 >= 0 && (size_t)s2 < h.size()) fname = h.substr((size_t)s2);
        }
        // A duplicate is only reported and the new function is still read. Functions with a
        // builtinKind are passed over, so sharing a name with one gives no message here.
        for (Fonction* g = functions; g; g = g->next)
            if (g->builtinKind == 0 && g->name && fname == g->name) AddDebug2("function already defined...", fname.c_str());
        if (functionCount >= PROGRAM_MAX_FUNCTIONS) {
            // read the body into a record that is dropped, so it does not spill into the top level
            AddDebugOnce("too many functions (4096 at most)", fname.c_str());
            f = new Fonction();
            f->Init();
            f->InitName(fname.c_str());
            scratch = true;
        } else {
            f = CreateFAnnexes(fname.c_str(), hasResult ? 1 : 0);
            functionCount++;
        }
        if (isParallel) {
            // Cleaning may shorten the text but not the string's own length, so the first
            // character is tested: parentheses that hold only blanks are accepted.
            std::string t = params;
            rs_str_clean(&t[0]);
            if (!params.empty() && t.c_str()[0]) AddDebug2("parallels can not have parameters...", line);
            f->parallel = 1;
            params.clear();
        }
    }
    if (isParallel) f->parallel = 1;
    // All of this must be set before the body is read. The count of structures goes by address and
    // follows types read later, while the number of globals is the one at this header.
    f->structures = structures;
    f->nbStructures = &structureCount;
    f->globals = globals;
    f->nbGlobals = globalCount;
    f->resultType = resultKind;
    f->CloneRSS(this);
    f->program = this;
    file->ToMark();  // the function reader finds the body's brace from the header line on
    // The result is kept so that a dropped record is freed whether or not its body was read.
    bool ok = f->ReadFonctionFromFile(file, params.c_str());
    if (scratch) {
        f->FreeOperationTrees();
        f->Release();
        delete f;
    }
    if (!ok) return false;
    SetFnDebug("main code");
    return true;
}

// Skips to the line with the opening brace, then sends each line to the reader for its kind until
// one holds the closing brace or the text ends. Some errors stop the reading; others add a message
// and let it go on to find more.
bool Program::ReadProgramFromFile(VirtualTextFile* file) {
    functionCount = 0;
    includeDepth = 0;
    // The messages name no function until one is read: the name an earlier compile left ("main
    // code" after its last function) would be taken for this text's global lines.
    SetFnDebug(nullptr);
    // A block comment left open takes the rest of the text, closing braces included: it is
    // named at its own line rather than where the text ends.
    if (file->openCommentLine >= 0) {
        SetLineDebug(file->openCommentLine);
        AddDebug2("comment not closed...", "/*");
        return false;
    }
    InitTabStrings();
    // Made only when there is none, so a pool left by a reading that returned early is used again.
    if (!statementPool) statementPool = new OperationScaned[PROGRAM_POOL_STATEMENTS];
    char line[256], prev[256];
    line[0] = prev[0] = 0;
    while (!file->End()) {
        line[0] = 0;
        file->GetS(line, sizeof(line));
        if (rs_str_is_begin(line)) break;
    }
    // prev is the line tested for the closing brace. It starts with the opening line, so a program
    // written "{ }" ends at once.
    snprintf(prev, sizeof(prev), "%s", line);
    while (!file->End() && !rs_str_is_end(prev)) {
        // The include, structure and function readers come back to this mark when they need the
        // line again.
        file->SetMark();
        line[0] = 0;
        file->GetS(line, sizeof(line));
        if (!hasDirective(line)) {
            int h = FirstOutsideLiterals(line, '#');
            if (h >= 0) line[h] = 0;
        }
        int sl = FirstOutsideLiterals(line, '/');
        if (sl >= 0 && line[sl + 1] == '/') line[sl] = 0;
        // Copied after the comments are cut, so a '}' inside a comment does not end the program.
        snprintf(prev, sizeof(prev), "%s", line);
        position_in_script_debug = file->lineCount - 1;
        if (line[0]) {
            static const char* const bad[] = {"hooks missing ???", "quote missing ???", "apostrophe missing ???",
                                              "bracket missing ???"};
            // The codes -1 to -4 index the table above: -3 picks bad[2], the apostrophe.
            int r = BadUseFunction(line);
            if (r < 0) {
                AddDebug(bad[-r - 1], "");
                return false;
            }
        }
        if (strstr(line, "#include")) {
            readInclude(file, line);
        } else if (strstr(line, "#ifdef ")) {
            // #define has already put values in place of names in the text, so after "#define
            // DEBUG 1" the line "#ifdef DEBUG" arrives as "#ifdef 1". A name left as it is fails
            // the scan and counts as 0.
            int v = 0;
            if (sscanf(line, "#ifdef %d", &v) != 1) v = 0;
            if (v == 0) skipSection(file, false);
        } else if (strstr(line, "#ifndef ")) {
            int v = 0;
            if (sscanf(line, "#ifndef %d", &v) != 1) v = 0;
            if (v != 0) skipSection(file, false);
        } else if (strstr(line, "#endif")) {
        } else if (strstr(line, "#elseif")) {
            // Reaching #elseif here means that the branch before it was read, so the rest is
            // skipped up to #endif.
            skipSection(file, true);
        } else if (strstr(line, "#define")) {
            readDefine(file, line);
        } else if (strstr(line, "#class")) {
            readClass(file, line);
        } else if (strstr(line, "struct ") && !strchr(line, '(') && !strchr(line, ')')) {
            // A line with a parenthesis does not come here, so a function that takes a struct
            // parameter is read as a function.
            if (!readStructure(file, line)) return false;
        } else if (FirstOutsideLiterals(line, '(') < 0 || declaresBeforeParenthesis(line)) {
            if (Definition(line)) {
                if (strstr(line, "sizeof")) AddDebug2("you can not use 'sizeof' here...", line);
                else {
                    rs_program_get_def(file, this);
                    // A '}' in the declaration's initial value must not be taken for the end of
                    // the program.
                    prev[0] = 0;
                }
            } else if (!(strstr(line, "struct ") || rs_str_text_void(line) || FirstOutsideLiterals(line, '}') >= 0 ||
                         FirstOutsideLiterals(line, '{') >= 0 || strcmp(line, ";") == 0)) {
                AddDebug2("definition syntax error...", line);
            }
        } else {
            if (!readFunction(file, line)) return false;
            // the function reader took the body's closing brace, on this line or a later one
            prev[0] = 0;
        }
    }
    delete[] statementPool;
    statementPool = nullptr;
    // A message that did not stop the reading still makes the result false.
    return list_debug_strings.count == 0;
}
