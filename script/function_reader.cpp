// The function reader: the body of one user function into a flat list of raw statements, with
// explicit end statements for the blocks of if and else, for, while and switch. Statement forms
// are found by searching the text for keywords in a fixed order.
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

constexpr int MAX_BLOCKS = 31;
const char* const TOO_LONG = "statement too long (255 characters at most)...";

struct Block {
    uint8_t endKind = 0;      // 5 if/else, 7 for, 11 switch, 14 while
    std::string text;          // for: loop variable; while: condition
    uint8_t single = 0;        // body without braces
    uint8_t elseBody = 0;      // the body of an else
};

// The text with the contents of double- and single-quoted texts removed (the quotes stay).
std::string withoutLiterals(const char* text) {
    std::string r;
    bool dq = false, sq = false;
    for (; *text; text++) {
        char c = *text;
        if (c == '"' && !sq) {
            dq = !dq;
            r += c;
        } else if (c == '\'' && !dq) {
            sq = !sq;
            r += c;
        } else if (!dq && !sq) r += c;
    }
    return r;
}

bool containsOutside(const char* text, const char* pat) { return withoutLiterals(text).find(pat) != std::string::npos; }

// Index of pat's first occurrence outside literals, or -1.
int findOutside(const char* text, const char* pat) {
    bool dq = false, sq = false;
    size_t n = strlen(pat);
    for (int i = 0; text[i]; i++) {
        if (!dq && !sq && strncmp(text + i, pat, n) == 0) return i;
        if (text[i] == '"' && !sq) dq = !dq;
        else if (text[i] == '\'' && !dq) sq = !sq;
    }
    return -1;
}

// A statement that begins (blanks aside) with "}" closes a block; one that holds a "}" later is a
// header whose braced body is on its line ("if (c) { }").
bool closesBlock(const char* text) {
    while (*text == ' ' || *text == '\t') text++;
    return *text == '}';
}

}  // namespace

bool Fonction::AddOperation(unsigned char kind, const char* first, const char* second, const char* third) {
    return AddOperation2(kind, first, second, third, nullptr);
}

bool Fonction::AddOperation2(unsigned char kind, const char* first, const char* second, const char* third,
                             const char* fourth) {
    if (nbStatements >= FONCTION_MAX_STATEMENTS || !program || !program->statementPool) {
        AddDebugOnce("Maximum number of lines in a function reached.", third ? third : "");
        return false;
    }
    for (const char* t : {first, second, third, fourth})
        if (t && strlen(t) > (size_t)STATEMENT_MAX) {
            AddDebug(TOO_LONG, t);
            return false;
        }
    OperationScaned& s = program->statementPool[nbStatements++];
    s = OperationScaned();
    s.statementKind = kind;
    s.textA = first ? NewStatementText(first) : nullptr;
    s.textB = second ? NewStatementText(second) : nullptr;
    s.textC = third ? NewStatementText(third) : nullptr;
    s.textD = fourth ? NewStatementText(fourth) : nullptr;
    s.line = position_in_script_debug;
    return true;
}

namespace {

// The reader's state over one body.
struct BodyReader {
    Fonction* f;
    VirtualTextFile* file;
    Block blocks[MAX_BLOCKS + 1];
    int depth = 0;
    bool pending = false;
    char pendingText[256] = {};

    // Pushes a block; false (reported) past 31 levels.
    bool push(uint8_t kind, const std::string& text, uint8_t single, uint8_t elseBody = 0) {
        if (depth >= MAX_BLOCKS) {
            AddDebug("too many nested blocks (31 at most)...", text.c_str());
            return false;
        }
        depth++;
        blocks[depth].endKind = kind;
        blocks[depth].text = text;
        blocks[depth].single = single;
        blocks[depth].elseBody = elseBody;
        return true;
    }

    void emitEnd() {
        Block& b = blocks[depth];
        const bool loop = b.endKind == TYPE_NEXT || b.endKind == TYPE_ENDWHILE;
        if (f->AddOperation(b.endKind, nullptr, loop ? b.text.c_str() : nullptr, nullptr) && b.endKind != TYPE_ENDSWITCH) {
            OperationScaned& s = f->program->statementPool[f->nbStatements - 1];
            s.blockDepth = (uint8_t)depth;
            s.singleStatement = b.single;
            s.elseBody = b.elseBody;
        }
        depth--;
    }

    // Binds an else to its if, as C does: to the innermost if without an else among the blocks
    // that just ended. The statements ending the list are end statements, each (but a braced one,
    // which closes what is inside it for good) ending the single-statement body of the block
    // before it in the list; the innermost if-body end among them becomes the else, and the single-
    // statement blocks around it (an else-if's own else body, a for or while whose body is the if)
    // are opened again, their end statements dropped. False when no if can take the else (noIf)
    // or the blocks cannot be opened again (reported).
    bool bindElse(bool* noIf) {
        *noIf = false;
        OperationScaned* pool = f->program->statementPool;
        auto isEnd = [](uint8_t k) { return k == TYPE_FINCONDITION || k == TYPE_NEXT || k == TYPE_ENDWHILE; };
        int bind = -1;
        for (int j = f->nbStatements - 1; j >= 0 && isEnd(pool[j].statementKind); j--) {
            if (pool[j].statementKind == TYPE_FINCONDITION && !pool[j].elseBody) bind = j;
            if (!pool[j].singleStatement) break;
        }
        if (bind < 0) {
            *noIf = true;
            return false;
        }
        while (f->nbStatements - 1 > bind) {
            OperationScaned& e = pool[f->nbStatements - 1];
            std::string text = e.textB ? e.textB : "";
            if (!push(e.statementKind, text, 1, e.elseBody)) return false;
            e.release();
            e = OperationScaned();
            f->nbStatements--;
        }
        pool[bind].statementKind = TYPE_ELSE;
        return true;
    }

    void closeSingles() {
        while (depth >= 1 && blocks[depth].single) emitEnd();
    }

    // Reads the next statement into the pending text; false after a fatal error.
    bool readPending() {
        bool ok = f->rs_next(file, ';', pendingText, sizeof(pendingText));
        if (!ok && f->nextOverflow) {
            AddDebug(f->nextUnclosed ? "bracket missing ???" : TOO_LONG, pendingText);
            return false;
        }
        pending = true;
        return true;
    }

    // The raw position of the line end when a line comment ("//") starts at raw position i, else i.
    int commentEnd(int i) const {
        if (i + 1 >= file->size || file->data[i] != '/' || file->data[i + 1] != '/') return i;
        while (i < file->size && file->data[i] != '\r' && file->data[i] != '\n') i++;
        return i;
    }

    // Raw position of the first of the characters `stops` outside literals and line comments
    // from the mark, or -1.
    int scanFromMark(const char* stops) {
        bool dq = false, sq = false;
        for (int i = file->markPosition; i < file->size; i++) {
            if (!dq && !sq) i = commentEnd(i);
            if (i >= file->size) break;
            char c = file->data[i];
            if (c == '"' && !sq) dq = !dq;
            else if (c == '\'' && !dq) sq = !sq;
            else if (!dq && !sq && c && strchr(stops, c)) return i;
        }
        return -1;
    }

    // The raw position of the first character at or after p that is no blank, no line end and
    // not in a line comment, or the end of the text.
    int nextVisible(int p) const {
        for (;;) {
            p = commentEnd(p);
            if (p >= file->size || !file->data[p] || !strchr(" \t\r\n", file->data[p])) return p;
            p++;
        }
    }

    // The raw position just after the first "else" from the mark outside line comments, or -1.
    int afterElse() const {
        for (int i = file->markPosition; i + 4 <= file->size; i++) {
            i = commentEnd(i);
            if (i + 4 <= file->size && strncmp(file->data + i, "else", 4) == 0) return i + 4;
        }
        return -1;
    }

    // Moves the cursor from the mark to raw position p (counting line ends).
    void moveTo(int p) {
        file->ToMark();
        while (file->position < p && !file->End()) file->ReadChar();
    }

    // Locates the body of an if, while or for header (the mark is the header's start) and pushes
    // its block; false after a fatal error. As in C, the body is braced when the first character
    // after the header's parenthesis (blanks and line ends aside) is "{", and otherwise the one
    // statement that follows, whatever it is (another header included, whose own body may then be
    // braced).
    bool locateBody(uint8_t kind, const std::string& text, const char* header) {
        int open = scanFromMark("(");
        int close = -1;
        if (open >= 0) {
            bool dq = false, sq = false;
            int d = 0;
            for (int i = open; i < file->size; i++) {
                if (!dq && !sq) i = commentEnd(i);
                if (i >= file->size) break;
                char c = file->data[i];
                if (c == '"' && !sq) dq = !dq;
                else if (c == '\'' && !dq) sq = !sq;
                else if (!dq && !sq) {
                    if (c == '(') d++;
                    else if (c == ')' && --d == 0) {
                        close = i;
                        break;
                    }
                }
            }
        }
        const int body = close < 0 ? -1 : nextVisible(close + 1);
        if (body < 0 || body >= file->size) {
            AddDebug("syntax error...", header);
            return false;
        }
        const bool braced = file->data[body] == '{';
        if (!push(kind, text, braced ? 0 : 1)) return false;
        moveTo(braced ? body + 1 : close + 1);
        file->SetMark();
        return readPending();
    }

    // The part of a statement inside its first parentheses, cleaned; false without them.
    bool inside(const char* text, std::string& out) {
        char* p = f->rs_str_return_parentheses(text);
        if (!p) return false;
        std::string t(p);
        if (t.size() > (size_t)STATEMENT_MAX) t.resize(STATEMENT_MAX);
        t.push_back(0);
        f->rs_str_clean(&t[0]);
        out = t.c_str();
        return true;
    }

    // Marks the function recursive when the text calls it.
    void selfCall(const char* text, const char* charset) {
        std::string pat = std::string(f->name) + "(";
        for (const char* p = strstr(text, pat.c_str()); p; p = strstr(p + 1, pat.c_str()))
            if (p == text || strchr(charset, p[-1])) {
                f->recursive = 1;
                return;
            }
    }

    void skipLines(bool elseSection) {
        char line[256];
        while (!file->End()) {
            line[0] = 0;
            file->GetS(line, sizeof(line));
            if (strstr(line, "#endif")) return;
            if (!elseSection && strstr(line, "#elseif")) return;
            if (strstr(line, "#ifdef") || strstr(line, "#ifndef")) AddDebug("Only one level of condition allowed.", "");
        }
    }
};

}  // namespace

bool Fonction::ReadFonctionFromFile(VirtualTextFile* file, const char* paramList) {
    snprintf(paramText, sizeof(paramText), "%s", paramList ? paramList : "");
    if (!locals) {
        localCapacity = program->localCapacity > 0 ? program->localCapacity : 1;
        locals = new Variable[localCapacity];
    }
    // the pool's records are fresh: each reading hands its records over and resets them
    OperationScaned* pool = program->statementPool;
    SetFnDebug(name);
    nbStatements = 0;

    // Hands the statements read to the function (also after a failure, so that their texts are
    // freed with it).
    auto commit = [&]() {
        int used = nbStatements;
        if (nbStatements > 0 && !statements) {
            statements = new OperationScaned[nbStatements];
            for (int i = 0; i < nbStatements; i++) statements[i] = pool[i];
        } else {
            for (int i = 0; i < nbStatements; i++) pool[i].release();
            if (!statements) nbStatements = 0;
        }
        for (int i = 0; i < used; i++) pool[i] = OperationScaned();
    };
    auto fail = [&](const char* message, const char* detail) {
        if (message) AddDebug(message, detail);
        commit();
        return false;
    };

    nbParams = 0;
    if (paramText[0]) {
        char list[256];
        snprintf(list, sizeof(list), "%s", paramText);
        if (!TraitementDefinitionDeParametres(this, list)) return fail("error defining function...", name);
    }

    char text[256] = {}, prev[256] = {};
    while (!file->End()) {
        file->SetMark();
        text[0] = 0;
        file->GetS(text, sizeof(text));
        const int brace = FirstOutsideLiterals(text, '{');
        if (brace >= 0) {
            // The body starts just after the brace: statements on the brace's line are the body's
            // own ("void f() { a = 1; }").
            file->ToMark();
            file->position += brace + 1;
            break;
        }
    }

    BodyReader r;
    r.f = this;
    r.file = file;
    for (;;) {
        if (file->End() || (r.depth == 0 && rs_str_is_end(prev))) break;
        if (r.pending) {
            memcpy(text, r.pendingText, sizeof(text));
            r.pending = false;
        } else {
            position_in_script_debug = file->lineCount;
            bool ok = rs_next(file, ';', text, sizeof(text));
            if (!ok && nextOverflow)
                return fail(nextUnclosed ? "bracket missing ???" : TOO_LONG, text);
        }
        if (!(strstr(text, "#ifdef") || strstr(text, "#ifndef") || strstr(text, "#endif") || strstr(text, "#elseif"))) {
            int h = FirstOutsideLiterals(text, '#');
            if (h >= 0) text[h] = 0;
        }
        int sl = FirstOutsideLiterals(text, '/');
        if (sl >= 0 && text[sl + 1] == '/') text[sl] = 0;
        const int close = r.depth == 0 ? FirstOutsideLiterals(text, '}') : -1;
        if (close >= 0) {
            // The function's closing brace: what follows it on its line ("} int g() {") is the
            // program's again.
            text[close + 1] = 0;
            const int brace = r.scanFromMark("}");
            if (brace >= 0) r.moveTo(brace + 1);
        }
        cnv_char_from_apostrophes(text);
        memcpy(prev, text, sizeof(prev));
        if (text[0]) {
            static const char* const bad[] = {"hooks missing ???", "quote missing ???", "apostrophe missing ???",
                                              "bracket missing ???"};
            int b = BadUseFunction(text);
            if (b < 0) return fail(bad[-b - 1], "");
        }
        if (r.depth > 0 && closesBlock(text)) {
            // closing braced blocks, as many as the statements that follow hold
            for (;;) {
                r.emitEnd();
                while (r.depth >= 1 && r.blocks[r.depth].single) r.emitEnd();
                int brace = r.scanFromMark("}");
                if (brace < 0) return fail("syntax error...", text);
                r.moveTo(brace + 1);
                file->SetMark();
                bool ok = rs_next(file, ';', text, sizeof(text));
                if (!ok && nextOverflow) return fail(TOO_LONG, text);
                if (closesBlock(text) && r.depth > 0) continue;
                break;
            }
            prev[0] = 0;
            memcpy(r.pendingText, text, sizeof(text));
            r.pending = true;
            continue;
        }

        // after the closing above: "} } void g() {" ends the blocks and the function first
        if (IsAFonctionDefined(text)) return fail("brace missing ???", text);

        std::string part;
        // A statement that begins with a header keyword is that header, whatever its body holds
        // ("if (x) break;" is an if whose body is the break).
        const char* lead = text;
        while (*lead == ' ' || *lead == '\t') lead++;
        auto leads = [&](const char* w) {
            size_t n = strlen(w);
            return strncmp(lead, w, n) == 0 && (lead[n] == ' ' || lead[n] == '(' || lead[n] == '\t' || !lead[n]);
        };
        bool header = leads("if") || leads("for") || leads("while") || leads("else") || leads("switch");
        if (strstr(text, "#ifdef ")) {
            int v = 0;
            if (sscanf(text, "#ifdef %d", &v) != 1) v = 0;
            if (v == 0) r.skipLines(false);
        } else if (strstr(text, "#ifndef ")) {
            int v = 0;
            if (sscanf(text, "#ifndef %d", &v) != 1) v = 0;
            if (v != 0) r.skipLines(false);
        } else if (strstr(text, "#elseif")) {
            r.skipLines(true);
        } else if (strstr(text, "#endif")) {
        } else if (containsOutside(text, "switch ") && (!header || leads("switch"))) {
            if (!r.inside(text, part)) AddDebug("bad argument...", text);
            else {
                AddOperation(TYPE_SWITCH, nullptr, part.c_str(), nullptr);
                if (!r.push(TYPE_ENDSWITCH, "", 0)) return fail(nullptr, nullptr);
            }
        } else if (containsOutside(text, "case ") && !header) {
            const char* colon = strrchr(text, ':');
            if (!colon) AddDebug("syntax error...", text);
            else {
                int e = (int)(colon - text), i = e;
                while (i > 0 && !strchr(" \t*=", text[i - 1])) i--;
                std::string tok(text + i);
                tok.resize(tok.find(':'));
                tok.push_back(0);
                rs_str_clean(&tok[0]);
                AddOperation(TYPE_CASE, nullptr, tok.c_str(), nullptr);
            }
        } else if (containsOutside(text, "break;") && !header) {
            AddOperation(TYPE_BREAK, nullptr, nullptr, nullptr);
            r.closeSingles();
        } else if ((containsOutside(text, "for ") || containsOutside(text, "for(")) && (!header || leads("for"))) {
            char *var = nullptr, *start = nullptr, *cond = nullptr, *step = nullptr;
            bool ok = r.inside(text, part);
            if (ok) {
                std::string h = part;
                ok = rs_scan_fornext(&h[0], &var, &start, &cond, &step);
            }
            if (!ok && forStepRefused)
                return fail("for step must be ++, --, += n, -= n or v = v + n (n a whole number)...", text);
            if (!ok) return fail("syntax error...", text);
            AddOperation2(TYPE_FOR, step, var, start, cond);
            std::string v = var;
            free(var);
            free(start);
            free(cond);
            free(step);
            if (!r.locateBody(TYPE_NEXT, v, text)) return fail(nullptr, nullptr);
        } else if (containsOutside(text, "while") && (!header || leads("while"))) {
            if (!r.inside(text, part)) return fail("syntax error...", text);
            AddOperation(TYPE_WHILE, nullptr, part.c_str(), nullptr);
            if (!r.locateBody(TYPE_ENDWHILE, part, text)) return fail(nullptr, nullptr);
        } else if (containsOutside(text, "else") && (!header || leads("else"))) {
            bool noIf;
            if (!r.bindElse(&noIf)) return fail(noIf ? "no if matching else..." : nullptr, text);
            // The else's body is braced when "{" follows it, and otherwise the one statement that
            // follows ("else if (c) {...}" is an else whose single statement is that if).
            const int after = r.afterElse();
            const int body = after < 0 ? -1 : r.nextVisible(after);
            if (body < 0 || body >= file->size) return fail("syntax error...", text);
            const bool braced = file->data[body] == '{';
            if (!r.push(TYPE_FINCONDITION, "", braced ? 0 : 1, 1)) return fail(nullptr, nullptr);
            r.moveTo(braced ? body + 1 : after);
            file->SetMark();
            if (!r.readPending()) return fail(nullptr, nullptr);
        } else if (containsOutside(text, "if ")) {
            if (!r.inside(text, part)) return fail("syntax error...", text);
            r.selfCall(part.c_str(), "=+-/*%|^<>!\t() ");
            AddOperation(TYPE_CONDITION, nullptr, part.c_str(), nullptr);
            if (!r.locateBody(TYPE_FINCONDITION, "", text)) return fail(nullptr, nullptr);
        } else if (containsOutside(text, "return ") || containsOutside(text, "return;")) {
            if (parallel) return fail("parallels can not return a value", text);
            int at = findOutside(text, "return");
            std::string e = (size_t)(at + 7) <= strlen(text) ? text + at + 7 : "";
            e.resize((size_t)rs_str_statement_end(e.c_str()));
            r.selfCall(e.c_str(), "=+-/*%|^<>!\t() ");
            e.push_back(0);
            rs_str_clean(&e[0]);
            AddOperation(TYPE_RETOUR, nullptr, nullptr, e.c_str());
            r.closeSingles();
        } else if (FirstOutsideLiterals(text, '(') < 0 || rs_str_test_operateur(text) >= 0) {
            if (Definition(text)) {
                if (strstr(text, "sizeof")) AddDebug2("you can not use 'sizeof' here...", text);
                else {
                    // The declaration reader reads the declaration's whole line again; a
                    // declaration that ends on its line gives the cursor back just after its ';',
                    // so the statements after it on the line are read too.
                    const int32_t end = file->position, endLine = file->lineCount;
                    const bool ended = endLine == file->markLine && FirstOutsideLiterals(text, ';') >= 0;
                    rs_function_get_def(file, this);
                    if (ended && file->lineCount == endLine + 1 && file->position > end) {
                        file->position = end;
                        file->lineCount = endLine;
                    }
                    prev[0] = 0;
                }
            } else if (rs_str_test_operateur(text) >= 0) {
                r.selfCall(text, "=+-/*%|^<>!\t()~ ");
                // the operator is found outside literals: "s = \"a++\";" is an "=" assignment
                int op = rs_str_test_operateur(text);
                rs_str_clean(text);
                char* left = rs_str_return_operator_left(text);
                bool refused = false;
                const char* at = op == 6 || op == 7 ? strstr(text, sOP[op]) : nullptr;
                if (at) {
                    // x++; and ++x; step x alone; a step inside a larger statement (y = x++;)
                    // would step its target instead, so it is refused
                    const char* end = strchr(at, ';');
                    std::string before((const char*)text, at), after(at + 2, end ? end : at + strlen(at));
                    if (before.empty() && !after.empty() && !strpbrk(after.c_str(), "=+-*/%")) {
                        free(left);
                        left = strdup(after.c_str());
                    } else if (!after.empty() || before != left) {
                        AddDebug2("increment or decrement inside an expression...", text);
                        refused = true;
                    }
                }
                char* right = op == 6 || op == 7 ? nullptr : rs_str_return_operator_right(text);
                if (op >= 0 && op != 13 && !refused) AddOperation(TYPE_OPERATION, left, sOP[op], right ? right : "");
                free(left);
                free(right);
                r.closeSingles();
            } else if (strstr(text, "struct ")) {
                const char* semi = strrchr(text, ';');
                if (!semi) return fail("structure definition inside function...", text);
                int e = (int)(semi - text), i = e;
                while (i > 0 && text[i - 1] != ' ' && text[i - 1] != '=') i--;
                std::string var(text + i, (size_t)(e - i));
                int count = 1;
                size_t br = var.find('[');
                if (br != std::string::npos) {
                    if (sscanf(var.c_str() + br, "[%d]", &count) != 1) count = 0;
                    var.resize(br);
                }
                if (QuelleVariable(var.c_str()) >= 0) return fail("redefinition of variable", var.c_str());
                if (QuelleVariableGlobale(var.c_str()) >= 0) return fail("redefinition of variable (conflict)", var.c_str());
                std::string before(text, (size_t)i);
                while (!before.empty() && (before.back() == ' ' || before.back() == '\t')) before.pop_back();
                size_t w = before.find_last_of(" \t");
                std::string type = w == std::string::npos ? before : before.substr(w + 1);
                NewStruct(strdup(var.c_str()), type.c_str(), count);
            } else if (!(rs_str_text_void(text) || strchr(text, '{') || strchr(text, '}') || strcmp(text, ";") == 0)) {
                AddDebug2("definition syntax error...", text);
            }
        } else {
            if (!strchr(text, ';')) {
                AddDebug2("missing semicolon...", text);
                commit();
                return false;
            }
            if (strstr(text, name)) recursive = 1;
            AddOperation(TYPE_ACTION, nullptr, text, nullptr);
            r.closeSingles();
        }
    }

    if (file->End()) return fail("syntax error...", text);
    commit();
    if (recursive) FrameShape();
    return true;
}
