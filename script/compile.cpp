// Function compilation: every statement's texts encoded, its trees built and analysed, its jumps
// linked by statement index, and bytecode generated where the statement allows; then the quick
// comparison kinds and the assignment handlers.
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <vector>

#include "script/bytecode.h"
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/handlers.h"
#include "script/native.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/udstructure.h"

namespace {

constexpr int MAX_OPEN_LOOPS = 16;  // for loops, and while loops, open at once in one execution
const char* const TOO_LONG = "statement too long (255 characters at most)...";

// True for a leaf whose value is read through a direct int or float pointer. The for case of
// compileStatement shows that intPtr may point at the node's own value, so a constant leaf can
// pass as well.
bool plainVariable(const OpNode* n) { return n && (n->intPtr || n->floatPtr); }

// True when tree n calls a script function of f's (its arguments and indices included).
bool treeCallsScript(Fonction* f, const OpNode* n) {
    // A null link ends the walk. A built-in call does not end it, since a script call may sit in
    // its arguments, which hang from the same four links searched below.
    if (!n) return false;
    if (n->kind == NODE_RECURSIVE_CALL) return true;
    if (n->kind == NODE_CALL) {
        Fonction* c = CalleeOf(f, n->value);
        if (c && c->builtinKind == 0) return true;
    }
    return treeCallsScript(f, n->left) || treeCallsScript(f, n->right) || treeCallsScript(f, n->sub) ||
           treeCallsScript(f, n->sub2);
}

// True when tree n calls a built-in of f's table (its arguments and indices included).
bool treeCallsBuiltin(Fonction* f, const OpNode* n) {
    // Compile uses this to close a run of merged statements, so a built-in hidden deep in an index
    // or an argument has to be found too.
    if (!n) return false;
    if (n->kind == NODE_CALL) {
        Fonction* c = CalleeOf(f, n->value);
        if (c && c->builtinKind != 0) return true;
    }
    return treeCallsBuiltin(f, n->left) || treeCallsBuiltin(f, n->right) || treeCallsBuiltin(f, n->sub) ||
           treeCallsBuiltin(f, n->sub2);
}

}  // namespace

// Rewrites text in place, replacing each sizeof(name) outside quotes by a decimal number. With a
// structure P of size 12, "a+sizeof(P)" becomes "a+12". The buffer must hold STATEMENT_TEXT_SIZE
// bytes, since the result may use them all.
void Fonction::ReplaceSizeof(char* text) {
    int n = (int)strlen(text);
    if (n < 8) return;
    std::string out;
    bool dq = false;
    for (int i = 0; i < n;) {
        char c = text[i];
        if (c == '"' && text[i + 1] != '"') dq = !dq;
        // Nine characters must remain, the length of "sizeof(P)" with a one-letter name. Anything
        // shorter is copied as it stands, character by character.
        if (dq || i >= n - 8 || strncmp(text + i, "sizeof(", 7) != 0) {
            out += c;
            i++;
            continue;
        }
        int j = i + 7;
        while (j < n && text[j] != ')') j++;
        std::string name(text + i + 7, (size_t)(j - i - 7));
        int size = 0;
        int nbs = nbStructures ? *nbStructures : 0;
        // The search runs from the last structure down, so of two with the same name the later one
        // gives the size.
        for (int s = nbs - 1; s >= 0 && structures; s--)
            if (structures[s].name && name == structures[s].name) {
                size = structures[s].size;
                break;
            }
        // A name that is no structure may be a local variable of a structure type. Both indices
        // are range-checked before the structure table is read.
        if (size == 0) {
            int l = QuelleVariable(name.c_str());
            if (l >= 0 && locals[l].structIndex >= 0 && locals[l].structIndex < nbs) size = structures[locals[l].structIndex].size;
        }
        int g = QuelleVariableGlobale(name.c_str());
        if (g >= 0 && globals[g].structIndex >= 0 && globals[g].structIndex < nbs) size = structures[globals[g].structIndex].size;
        // A name that matches nothing is written as 0.
        out += std::to_string(size);
        i = j < n ? j + 1 : n;
    }
    snprintf(text, STATEMENT_TEXT_SIZE, "%s", out.c_str());
}

namespace {

// Replaces a statement text by its encoded form (in its own 256-byte buffer); false when the
// encoded form does not fit.
bool encodeInto(char* buffer, const char* encoded) {
    // A null result from an encoder counts as empty text.
    if (!encoded) encoded = "";
    // On overflow the message is added first, because it quotes the buffer, and then the buffer is
    // emptied so that later steps do not read source text as encoded text.
    if (strlen(encoded) > (size_t)STATEMENT_MAX) {
        AddDebug(TOO_LONG, buffer);
        buffer[0] = 0;
        return false;
    }
    // memmove keeps the copy right even when encoded points into buffer itself, and the extra byte
    // brings the terminator along.
    memmove(buffer, encoded, strlen(encoded) + 1);
    return true;
}

// One string literal and nothing else ("a\"b" included).
bool wholeLiteral(const char* t) {
    const size_t n = strlen(t);
    if (n < 2 || t[0] != '"') return false;
    size_t i = 1;
    while (i < n && t[i] != '"') i += t[i] == '\\' && i + 1 < n ? 2 : 1;
    // The first unescaped quote after the opening one must be the last character. For "a"+"b" the
    // scan stops at index 2 while n - 1 is 6, so it is refused. An unterminated literal leaves i
    // at n and is refused too.
    return i == n - 1;
}

// Accepts letters, digits and underscores, without a special rule for the first character, so "12"
// passes. compileAssignment tests the variable's type before it asks this.
bool identifier(const char* t) {
    if (!t[0]) return false;
    // The cast matters because isalnum is undefined for negative char values, and encoded texts
    // hold bytes from 128 up.
    for (const char* c = t; *c; c++)
        if (!(isalnum((unsigned char)*c) || *c == '_')) return false;
    return true;
}

// Index after the statement that closes the block opened at i (opening kinds +1, closing -1),
// scanning from i + 1; `count` when it runs off the end. `found` tells which.
int matchingEnd(Fonction* f, int i, std::initializer_list<int> opens, std::initializer_list<int> closes, bool* found) {
    // The opening statement counts as depth 1. With an if at 0, an if at 1 and their ends at 2 and
    // 3, a scan from 0 goes 2, 1, 0 and returns 4.
    int depth = 1;
    for (int j = i + 1; j < f->nbStatements; j++) {
        int k = f->statements[j].statementKind;
        for (int o : opens)
            if (k == o) depth++;
        for (int c : closes)
            if (k == c) depth--;
        if (depth == 0) {
            if (found) *found = true;
            return j + 1;
        }
    }
    if (found) *found = false;
    // This is also the result when the closing statement is the last one, so a caller that will
    // touch the closing statement needs found.
    return f->nbStatements;
}

}  // namespace

// Prepares the calls inside a tree for running. The loop follows sub, where a call keeps its
// arguments, and recursion takes the other three links, so nested calls are reached as well.
void Fonction::callArguments(OpNode* n) {
    for (; n; n = n->sub) {
        callArguments(n->left);
        callArguments(n->right);
        callArguments(n->sub2);
        if (n->kind != NODE_CALL && n->kind != NODE_RECURSIVE_CALL) continue;
        Fonction* g = CalleeOf(this, n->value);
        // A call without a callee is left alone, but the loop still moves on to its arguments.
        if (!g) continue;
        // A variadic call inside an expression keeps its arguments as text. They are parsed only
        // while sub is empty, from a local copy that is cut at 1023 characters.
        if (!n->sub && n->text && g->variadic) {
            char buf[1024];
            snprintf(buf, sizeof(buf), "%s", n->text);
            n->sub = CompileNodeParamsFonctionsArgs(this, g, buf);
        }
        PrepareArgumentElements(this, n->sub);
        g->CallRecords(n->sub);  // the loop goes on into its arguments
    }
}

// Compiles one script function in passes whose order matters. Statements are first compiled one by
// one in ascending order, which fixes jumps and opens or extends runs of merged code. Only then
// are the arguments of variadic calls parsed, comparisons turned into quick kinds, handlers chosen
// and the flow code made. An early return leaves the later passes undone.
void Fonction::Compile() {
    // A non-zero builtinKind marks a function that has no script statements to compile.
    if (builtinKind != 0) return;
    TakeRunSlot();
    // the frames another function's call keeps when it reaches this one again (a recursive
    // function's shape is fixed when it is read)
    if (!recursive) FrameShape();
    // mergeHead is the statement that holds the code of the open run, and mergeLast is the last
    // statement that joined it. A negative mergeHead means no run is open.
    mergeLast = mergeHead = -666;
    InitTabStrings();
    SetFnDebug(name);
    if (!statements) return;
    bool native = !SCRIPT_PROG_USE_BYTECODE;
    if (native && !NativeProcessorSupported()) {
        AddDebug("native code needs an x86-64 processor with SSE3: compile with bytecode", name);
        return;
    }
    // From here the results of an earlier Compile are dropped, so the function can be compiled
    // again. The cells come back zeroed.
    NativeRelease();
    FlowRelease();
    free(codeByteCells);
    free(codeIntCells);
    free(codeFloatCells);
    free(workBuffer4);
    codeByteCells = (unsigned char*)calloc(CODE_CELLS, 1);
    codeIntCells = (int32_t*)calloc(CODE_CELLS, 4);
    codeFloatCells = (float*)calloc(CODE_CELLS, 4);
    workBuffer4 = (char*)calloc(512, 1);
    // If one allocation fails the function stops here, before a single statement is compiled.
    if (!codeByteCells || !codeIntCells || !codeFloatCells || !workBuffer4) {
        AddDebug("no memory for the function's code cells", name);
        return;
    }

    // the walkers keep 16 for loops and 16 while loops open at once
    int fors = 0, whiles = 0;
    // Checked before anything is compiled. The two kinds are counted apart, so 16 for loops around
    // 16 while loops pass, while a 17th nested for is refused.
    for (int i = 0; i < nbStatements; i++) {
        int k = statements[i].statementKind;
        if (k == TYPE_FOR) fors++;
        else if (k == TYPE_NEXT) fors--;
        else if (k == TYPE_WHILE) whiles++;
        else if (k == TYPE_ENDWHILE) whiles--;
        if (fors > MAX_OPEN_LOOPS || whiles > MAX_OPEN_LOOPS) {
            SetLineDebug(statements[i].line);
            AddDebug("too many nested loops (16 at most)...", name);
            return;
        }
    }

    for (int i = 0; i < nbStatements; i++) {
        OperationScaned& s = statements[i];
        // Messages added while this statement is compiled should carry its own line.
        SetLineDebug(s.line);
        FreeOpNode(s.tree1);
        FreeOpNode(s.tree3);
        s.tree1 = s.tree3 = nullptr;
        s.valueCodeSize = 0;
        // Both conversions work on source text, so they must come before compileStatement, which
        // overwrites these buffers with encoded text.
        for (char* t : {s.textA, s.textB, s.textC})
            if (t && t[0]) {
                ConvertApostrophesToNumber(t);
                ReplaceSizeof(t);
            }
        ResetTabStrings();
        compileStatement(i);
        // A built-in may raise a run-time error, which must stop the function before the next
        // statement: a statement that calls one ends its run of coded statements.
        if (treeCallsBuiltin(this, s.tree1) || treeCallsBuiltin(this, s.tree3)) mergeLast = mergeHead = -1;
        if (compileFailedHard) {
            compileFailedHard = false;
            return;  // a structure assignment error stops the function at once
        }
    }
    FreeTabStrings();
    // The argument lists of variadic calls and the records of built-in calls, made now on the
    // compiling thread: made at their first run the lists would be parsed in the program's work
    // buffers, and the records made, by functions running at once on other threads.
    for (int i = 0; i < nbStatements; i++) {
        OperationScaned& s = statements[i];
        OpNode* call = s.tree1;
        // Picks statement-level calls still without argument nodes. compileCall leaves a variadic
        // call that way, with its encoded arguments in textB.
        Fonction* g = s.statementKind == TYPE_ACTION && call && call->kind == NODE_CALL && !call->sub && s.textB
                          ? CalleeOf(this, call->value) : nullptr;
        if (g && g->variadic) {
            char buf[STATEMENT_TEXT_SIZE + 1];
            // Only the list between the parentheses is parsed, without the encoded function number
            // before it.
            const char* inner = rs_str_parentheses_return_str2(s.textB);
            snprintf(buf, sizeof(buf), "%s", inner ? inner : "");
            call->sub = CompileNodeParamsFonctionsArgs(this, g, buf);
        }
        for (OpNode* t : {s.tree1, s.tree2, s.tree3}) callArguments(t);
    }

    // text locals without storage must be assigned as a whole somewhere
    for (int l = 0; l < nbLocals; l++) {
        if (locals[l].type != VAR_STRING || locals[l].text) continue;
        // Builds the encoded name of local l, so local 3 gives 'V' and byte 131. This works
        // because textA was encoded in the first pass.
        char item[3] = {'V', (char)(unsigned char)((l + 128) & 255), 0};
        bool assigned = false;
        // The whole of textA must equal the name, so storing through an index such as s[0] does
        // not count as giving the variable its text.
        for (int i = 0; i < nbStatements && !assigned; i++)
            assigned = statements[i].statementKind == TYPE_OPERATION && statements[i].textA && strcmp(statements[i].textA, item) == 0;
        if (!assigned) {
            SetLineDebug(locals[l].line);
            AddDebug("pointer variable not initialized", locals[l].name);
        }
    }
    // Set waits until every statement is compiled, because a block could still grow through Add
    // while its run was open.
    for (int i = 0; i < nbStatements; i++)
        if (statements[i].actionCode) statements[i].actionCode->Set();

    for (int i = 0; i < nbStatements; i++) {
        OperationScaned& s = statements[i];
        OpNode* t = s.tree1;
        // The quick kinds need a comparison of two operands, both read through pointers of the
        // same type. An int against a float, or an operand that must be computed, keeps the
        // general kind and its tree.
        if (!t || !t->left || !t->right) continue;
        bool ints = t->left->intPtr && t->right->intPtr;
        // The int pointers are ruled out here, so ints and floats cannot both be true and the
        // tests below do not depend on their order.
        bool floats = t->left->floatPtr && t->right->floatPtr && !t->left->intPtr && !t->right->intPtr;
        if (t->kind < NODE_EQ || t->kind > NODE_NE) continue;
        if (s.statementKind == TYPE_CONDITION) {
            if (ints) s.statementKind = TYPE_CONDITIONQ;
            if (floats) s.statementKind = TYPE_CONDITIONQF;
        } else if (s.statementKind == TYPE_WHILE && (ints || floats)) {
            s.statementKind = floats ? TYPE_WHILEQF : TYPE_WHILEQ;
            // The closing statement changes kind together with its while, so that the pair stays
            // of one type. matchingEnd returns the index after it, hence end - 1.
            int end = matchingEnd(this, i, {TYPE_WHILE, TYPE_WHILEQ, TYPE_WHILEQF}, {TYPE_ENDWHILE, TYPE_ENDWHILEQ, TYPE_ENDWHILEQF}, nullptr);
            if (end - 1 > i && end - 1 < nbStatements) statements[end - 1].statementKind = floats ? TYPE_ENDWHILEQF : TYPE_ENDWHILEQ;
        }
    }
    // The table must match the kind of code just generated, because SetCodePointer below yields an
    // index and the table turns it into the handler.
    array_fnops = native ? array_fnops_code : array_fnops_bytecode;
    for (int i = 0; i < nbStatements; i++) {
        OperationScaned& s = statements[i];
        // Conditions and loops that got another kind are no longer TYPE_OPERATION, and neither are
        // assignments through char members or structure arrays, so they get no handler here.
        const int k = s.statementKind;
        if (k == TYPE_FOR || k == TYPE_FORFAST || k == TYPE_FORFASTFIXED) s.callsScript = treeCallsScript(this, s.tree2);
        if (k != TYPE_OPERATION) continue;
        s.callsScript = treeCallsScript(this, s.tree1) || treeCallsScript(this, s.tree3);
        SetCodePointer(&s);
        s.codePointer = array_fnops[s.codeIndex];
        // a statement whose trees did not build runs nothing
        if (s.codeIndex == 10) continue;  // a text allocation runs from its texts
        // Indices up to 9 need a value tree. From 17 up the tree is needed only when no code was
        // generated: index 18 without actionCode and tree1 ends with a null pointer, but keeps its
        // handler once it has code. Indices 11 to 16 need only the target tree.
        bool needsValue = s.codeIndex <= 9 || (s.codeIndex >= 17 && !s.actionCode);
        if (!s.tree3 || (needsValue && !s.tree1)) s.codePointer = nullptr;
    }
    // Comes last so that the flow is built from the final statement kinds, jumps and code
    // pointers.
    if (native) {
        NativeFlow();
        NativeGather();
    } else {
        ByteCodeFlow();
    }
    SetFnDebug("main code");
}

// Encodes the texts of one statement in place and builds its trees and its jump. Only an
// assignment can ask for the whole compilation to stop. Other errors are logged and the next
// statement follows.
void Fonction::compileStatement(int i) {
    OperationScaned& s = statements[i];
    switch (s.statementKind) {
        case TYPE_OPERATION:
            if (!compileAssignment(i)) compileFailedHard = true;
            return;
        case TYPE_ACTION:
            compileCall(i);
            return;
        case TYPE_CONDITION: {
            // The source is copied because encodeInto overwrites textB, and the mismatch message
            // below should quote what the script says.
            std::string source = s.textB ? s.textB : "";
            char* enc = s.textB ? RecursCompileBooleanExpression(s.textB) : nullptr;
            if (s.textB && encodeInto(s.textB, enc)) s.tree1 = NodeEvalueBooleanExpressionPosLen(s.textB, 0, (int)strlen(s.textB));
            // The analysis of the tree reports through these members, so they are reset just
            // before it and read just after. callLimit is 0 for this walk only and then goes back
            // to 1.
            compileClass = 1;
            registerCode = 1;
            hasCharMember = hasStructArray = 0;
            callCount = 0;
            callLimit = 0;
            OptimiseNodeRecursEvalueSymbolicExpression(0, s.tree1);
            callLimit = 1;
            s.elseIndex = -1;
            int depth = 1, e = nbStatements;
            // Later statements still have the reader's kinds, because compilation runs in
            // ascending order and a condition changes its own kind only after this scan. Testing
            // TYPE_CONDITION alone is therefore enough to count nested ifs.
            for (int j = i + 1; j < nbStatements; j++) {
                int k = statements[j].statementKind;
                if (k == TYPE_CONDITION) depth++;
                else if (k == TYPE_FINCONDITION) depth--;
                else if (k == TYPE_ELSE && depth == 1) s.elseIndex = j + 1;
                if (depth == 0) {
                    e = j + 1;
                    break;
                }
            }
            if (e - 1 < 0 || e - 1 >= nbStatements || statements[e - 1].statementKind != TYPE_FINCONDITION)
                AddDebug("if and else not matching...", source.c_str());
            // With an if at 0, its else at 2 and its end at 4, a false condition jumps to 3, just
            // past the else. Without the else it jumps to 5.
            s.jumpIndex = s.elseIndex >= 0 ? s.elseIndex : e;
            mergeLast = mergeHead = -1;
            OpNode* t = s.tree1;
            // These conditions keep TYPE_CONDITION and are evaluated from their tree, if one was
            // built.
            if (!t || hasCharMember || hasStructArray) return;
            // Two plain operands are left without code, so that the later pass in Compile can
            // still turn the comparison into a quick kind.
            if (t->left && t->right && plainVariable(t->left) && plainVariable(t->right)) return;
            if (compileClass > 0 && callCount == 0) {
                if (!SCRIPT_PROG_USE_BYTECODE) {
                    if (NativeConditionCode(i)) s.statementKind = TYPE_CONDITIONCODE;
                    return;
                }
                ByteCodeBlock* b = new ByteCodeBlock(this);
                // The cells belong to the function and are reused, so each block starts counting
                // from the first one.
                codeByteCellCount = codeIntCellCount = codeFloatCellCount = 0;
                b->CodeOpTreeBoolean(t);
                // A failed or empty block is thrown away and the kind stays unchanged, which
                // leaves the tree to evaluate.
                if (b->failed || b->count == 0) {
                    delete b;
                    return;
                }
                s.actionCode = b;
                s.statementKind = TYPE_CONDITIONCODE;
            }
            return;
        }
        case TYPE_ELSE:
            // Reached after the true branch, so it jumps over the false one. In the example of an
            // else at 2 and an end at 4 the target is 5.
            s.jumpIndex = matchingEnd(this, i, {TYPE_CONDITION}, {TYPE_FINCONDITION}, nullptr);
            mergeLast = mergeHead = -1;
            return;
        case TYPE_FINCONDITION:
            // Control can arrive here from more than one place, so statements on either side must
            // not be merged into one run of code.
            mergeLast = mergeHead = -1;
            return;
        case TYPE_WHILE: {
            std::string source = s.textB ? s.textB : "";
            char* enc = s.textB ? RecursCompileBooleanExpression(s.textB) : nullptr;
            if (s.textB && encodeInto(s.textB, enc)) s.tree1 = NodeEvalueBooleanExpressionPosLen(s.textB, 0, (int)strlen(s.textB));
            hasCharMember = 0;
            // No code is made for the condition here. Compile may later give the loop a quick kind
            // when both operands are plain.
            OptimiseNodeRecursEvalueSymbolicExpression(0, s.tree1);
            s.jumpIndex = matchingEnd(this, i, {TYPE_WHILE}, {TYPE_ENDWHILE}, nullptr);
            mergeLast = mergeHead = -1;
            return;
        }
        case TYPE_FOR: {
            std::string source = s.textD ? s.textD : "";
            // The four texts of a for are encoded apart: textD is the test and goes to tree3,
            // textC goes to tree2, textB is the variable and goes to tree1, and textA holds the
            // step.
            if (s.textD && encodeInto(s.textD, RecursCompileBooleanExpression(s.textD)))
                s.tree3 = NodeEvalueBooleanExpressionPosLen(s.textD, 0, (int)strlen(s.textD));
            if (s.textC && encodeInto(s.textC, RecursCompileSymbolicExpression(s.textC)))
                s.tree2 = NodeRecursEvalueSymbolicExpression(s.textC, 0, (int)strlen(s.textC));
            if (s.textB && encodeInto(s.textB, RecursCompileSymbolicExpression(s.textB)))
                s.tree1 = NodeRecursEvalueSymbolicExpression(s.textB, 0, (int)strlen(s.textB));
            for (OpNode* t : {s.tree1, s.tree2, s.tree3}) OptimiseNodeRecursEvalueSymbolicExpression(0, t);
            // The reader's step text: "++", "--", "+=N" or "-=N" (N up to nine digits), or empty.
            const char* st = s.textA ? s.textA : "";
            // The step becomes a signed int: "-=3" gives -3, "+=12" gives 12, and an empty or
            // unknown text gives 0.
            if (strcmp(st, "++") == 0) s.step = 1;
            else if (strcmp(st, "--") == 0) s.step = -1;
            else if (strlen(st) >= 3 && st[1] == '=') s.step = (st[0] == '-' ? -1 : 1) * atoi(st + 2);
            else s.step = 0;
            bool found;
            int end = matchingEnd(this, i, {TYPE_FOR}, {TYPE_NEXT, TYPE_NEXTFAST}, &found);
            s.jumpIndex = end;
            mergeLast = mergeHead = -1;
            // Without a matching end, end - 1 is not this loop's closing statement and must not be
            // changed below.
            if (!found) return;
            OpNode *v = s.tree1, *c = s.tree3;
            // the fast forms test the variable itself against an int leaf
            if (v && v->intPtr && v->intPtr != &v->value && c && c->kind == NODE_LT && c->left &&
                c->left->intPtr == v->intPtr && c->right && c->right->intPtr) {
                // A constant in tree2 selects the fixed variant. The closing statement gets the
                // matching kind in either case.
                bool fixed = s.tree2 && s.tree2->kind == NODE_INT_CONST;
                s.statementKind = fixed ? TYPE_FORFASTFIXED : TYPE_FORFAST;
                statements[end - 1].statementKind = fixed ? TYPE_NEXTFASTFIXED : TYPE_NEXTFAST;
            }
            return;
        }
        case TYPE_NEXT: case TYPE_NEXTFAST: case TYPE_NEXTFASTFIXED:
            if (s.textB) encodeInto(s.textB, RecursCompileSymbolicExpression(s.textB));
            mergeLast = mergeHead = -1;
            return;
        case TYPE_SWITCH: case TYPE_CASE: case TYPE_RETOUR: {
            // A return keeps its expression in textC, the other two in textB. An empty return has
            // no tree.
            char* t = s.statementKind == TYPE_RETOUR ? s.textC : s.textB;
            std::string source = t ? t : "";
            if (t && encodeInto(t, RecursCompileSymbolicExpression(t))) s.tree1 = NodeRecursEvalueSymbolicExpression(t, 0, (int)strlen(t));
            OptimiseNodeRecursEvalueSymbolicExpression(0, s.tree1);
            if (s.statementKind == TYPE_RETOUR) s.fractionalValue = FloatValuedTree(this, s.tree1, true);
            mergeLast = mergeHead = -1;
            return;
        }
        default:
            mergeLast = mergeHead = -1;
            return;
    }
}

// Rewrites, encodes and analyses one assignment, then generates code for it where possible. The
// result is false only when compileStructureAssignment refuses the statement. Other errors are
// logged and give true, so compilation goes on.
bool Fonction::compileAssignment(int i) {
    OperationScaned& s = statements[i];
    s.genericAssign = 0;
    s.jumpIndex = i + 1;
    s.valueCode = nullptr;
    // All three texts are used below, so a statement that lacks one is left without trees.
    if (!s.textA || !s.textB || !s.textC) return true;
    // a text variable given storage: "malloc(size)"; or given the characters of a string literal
    // or of another text variable (kept as the literal, or encoded as that variable)
    if (TypeVariableChar2(s.textA) && !strchr(s.textA, '[')) {
        // A text variable assigned as a whole gets no trees, only encoded texts. The name is
        // copied first, because encoding overwrites textA.
        std::string a = s.textA;
        if (wholeLiteral(s.textC) || (TypeVariableChar2(s.textC) && identifier(s.textC))) {
            encodeInto(s.textA, RecursCompileSymbolicExpression(a.c_str()));
            if (s.textC[0] != '"') encodeInto(s.textC, RecursCompileSymbolicExpression(s.textC));
            mergeLast = mergeHead = -1;
            return true;
        }
        char* inner = rs_str_parentheses_return_str2(s.textC);
        std::string size = inner ? inner : "";
        encodeInto(s.textA, RecursCompileSymbolicExpression(a.c_str()));
        char* enc = RecursCompileSymbolicExpression(size.c_str());
        // Only the size is encoded, then the malloc( ) wrapper is put back around it so that the
        // text keeps its form.
        std::string value = "malloc(" + std::string(enc ? enc : "") + ")";
        if (value.size() > (size_t)STATEMENT_MAX) AddDebug(TOO_LONG, a.c_str());
        else snprintf(s.textC, STATEMENT_TEXT_SIZE, "%s", value.c_str());
        mergeLast = mergeHead = -1;
        return true;
    }
    if (TypeVariableStructure(s.textC) || TypeVariableStructure(s.textA)) return compileStructureAssignment(i);
    // compound operators: only "=", "+=" and "-=" remain
    std::string op = s.textB, a = s.textA, c = s.textC;
    // A dot anywhere in the target counts, even one inside an index. Such targets keep no compound
    // operator and are spelled out as a plain assignment.
    bool member = a.find('.') != std::string::npos;
    if (op == "++") {
        // x++ becomes x += 1, while p.x++ becomes p.x = (p.x)+1.
        if (!member) c = "1", op = "+=";
        else c = "(" + a + ")+1", op = "=";
    }
    if (op == "--") {
        if (!member) c = "1", op = "-=";
        else c = "(" + a + ")-1", op = "=";
    }
    // The parentheses keep the operand whole: x *= a+b becomes x = (x)*(a+b). The target text then
    // occurs twice, which is why the length is checked again below.
    if (op == "*=") c = "(" + a + ")*(" + c + ")", op = "=";
    if (op == "/=") c = "(" + a + ")/(" + c + ")", op = "=";
    if (member && op == "+=") c = "(" + a + ")+(" + c + ")", op = "=";
    if (member && op == "-=") c = "(" + a + ")-(" + c + ")", op = "=";
    if (c.size() > (size_t)STATEMENT_MAX) {
        AddDebug(TOO_LONG, s.textA);
        return true;
    }
    snprintf(s.textB, STATEMENT_TEXT_SIZE, "%s", op.c_str());
    snprintf(s.textC, STATEMENT_TEXT_SIZE, "%s", c.c_str());

    if (!encodeInto(s.textA, RecursCompileSymbolicExpression(s.textA))) return true;
    // Cleared between the two encodings, so that it tells about the value and not about the
    // target.
    usesXFunction = 0;
    if (s.textC[0] && !encodeInto(s.textC, RecursCompileSymbolicExpression(s.textC))) return true;
    s.tree3 = NodeRecursEvalueSymbolicExpression(s.textA, 0, (int)strlen(s.textA));
    if (usesXFunction) {
        // the value calls a string operation: the statement runs on its trees
        OptimiseNodeRecursEvalueSymbolicExpression(0, s.tree3);
        s.tree1 = NodeRecursEvalueSymbolicExpression(s.textC, 0, (int)strlen(s.textC));
        OptimiseNodeRecursEvalueSymbolicExpression(0, s.tree1);
        mergeLast = mergeHead = -1;
        return true;
    }
    // The target is analysed first with compileClass at -1, the value later with compileClass at
    // 1. The two passes share these members, so the results for the target must be saved in
    // between.
    compileClass = -1;
    registerCode = 1;
    hasCharMember = hasStructArray = 0;
    callCount = 0;
    callLimit = 2;
    OptimiseNodeRecursEvalueSymbolicExpression(0, s.tree3);
    callLimit = 1;
    // Either flag moves the statement to a kind that runs without generated code. The flags are
    // not cleared before the value is analysed, so one raised by the target also leads to the
    // return further down.
    if (hasCharMember) s.statementKind = TYPE_OPERATIONCHST;
    else if (hasStructArray) s.statementKind = TYPE_OPERATIONTABST;
    else if (s.tree3) {
        OpNode* t = s.tree3;
        int k = t->kind;
        // A direct pointer decides the type of the target at once. Without one the node's kind
        // decides.
        targetIsInt = t->intPtr ? 1 : t->floatPtr ? 0
                    : (k == 20 || k == 21 || k == 22 || k == 23 || k == 25 || k == 26 || k == 28 || k == 44 || k == 48);
    }
    // Saved here because the analysis of the value overwrites both members, while the generator
    // needs them for both sides.
    int targetClass = compileClass;
    bool targetRegister = registerCode != 0;
    registerCode = 1;
    s.tree1 = NodeRecursEvalueSymbolicExpression(s.textC, 0, (int)strlen(s.textC));
    if (!s.tree1) {
        mergeLast = mergeHead = -1;
        return true;
    }
    compileClass = 1;
    callCount = 0;
    callLimit = 2;
    OptimiseNodeRecursEvalueSymbolicExpression(0, s.tree1);
    callLimit = 1;
    if (hasCharMember || hasStructArray) {
        s.statementKind = hasCharMember ? TYPE_OPERATIONCHST : TYPE_OPERATIONTABST;
        targetIsInt = 0;
        mergeLast = mergeHead = -1;
        return true;
    }
    if (!s.tree3) {
        mergeLast = mergeHead = -1;
        return true;
    }
    if (!SCRIPT_PROG_USE_BYTECODE) {
        FGenCode(i, &s, targetClass, targetRegister);
        targetIsInt = 0;
        return true;
    }
    ByteCodeBlock* code = new ByteCodeBlock(this);
    // The second block lives only while FGenCode runs, which can reach it through conditionCode.
    // It is deleted below and the pointer cleared.
    ByteCodeBlock* scratch = new ByteCodeBlock(this);
    s.actionCode = code;
    s.conditionCode = scratch;
    codeIntCellCount = codeFloatCellCount = 0;
    code->FGenCode(i, &s, targetClass, targetRegister);
    // An empty block is not kept. Without actionCode, Compile may then require the value tree.
    if (code->count == 0) {
        delete code;
        s.actionCode = nullptr;
    }
    delete scratch;
    s.conditionCode = nullptr;
    targetIsInt = 0;
    return true;
}

// Compiles an assignment between vectors, matrices or other structure values. False means an error
// that stops the whole function: a type that is not allowed, ++ or --, or two sides of different
// kinds. Other errors give true and leave tree3 unset, so Compile clears the statement's handler.
bool Fonction::compileStructureAssignment(int i) {
    OperationScaned& s = statements[i];
    s.genericAssign = 1;
    mergeLast = mergeHead = -1;
    std::string a = s.textA, op = s.textB, c = s.textC;
    if (TypeVariableStructureVM(s.textC) || TypeVariableStructureVM(s.textA)) {
        AddDebug("vector matrix pixel structures allowed", a.c_str());
        return false;
    }
    // The encoders and tree builders report errors as messages, so comparing the count before and
    // after shows whether one of them failed.
    const int messages = DebugMessageCount();
    if (op == "++" || op == "--") {
        AddDebug("invalid operator...structure used as numerical", a.c_str());
        return false;
    }
    if (op == "+=" || op == "-=" || op == "*=" || op == "/=") {
        // a += b becomes a = (a)+(b), using the first character of the operator.
        c = "(" + a + ")" + op[0] + "(" + c + ")";
        op = "=";
    }
    if (c.size() > (size_t)STATEMENT_MAX) {
        AddDebug(TOO_LONG, a.c_str());
        return true;
    }
    snprintf(s.textB, STATEMENT_TEXT_SIZE, "%s", op.c_str());
    snprintf(s.textC, STATEMENT_TEXT_SIZE, "%s", c.c_str());
    // structMode is on only around each encoding and is cleared whatever the result, so that later
    // statements are encoded as usual.
    structMode = 1;
    bool ok = encodeInto(s.textA, RecursCompileSymbolicExpression(s.textA));
    structMode = 0;
    if (ok) {
        structMode = 1;
        ok = encodeInto(s.textC, RecursCompileSymbolicExpression(s.textC));
        structMode = 0;
    }
    if (!ok || DebugMessageCount() != messages) return true;
    // For this kind of assignment stride holds the length of the encoded value.
    s.stride = (int32_t)strlen(s.textC);
    s.tree1 = NodeGenericRecursEvalueSymbolicExpression(s.textC, 0, (int)strlen(s.textC));
    if (DebugMessageCount() != messages || !s.tree1) return true;
    // Finding the type also reserves room for each intermediate result by moving this position.
    // Starting from 0, it ends at the number of floats the value needs.
    pos_temp_sc_generic = 0;
    int valueKind = GenericNodeRecursEvalueSymbolicExpressionType(s.tree1).kind;
    // the pool holds every value computed in one statement
    if (pos_temp_sc_generic > GENERIC_POOL_FLOATS) {
        AddDebug("vector expression too large (1024 floats of results at most)...", a.c_str());
        FreeOpNode(s.tree1);
        s.tree1 = nullptr;
        return true;
    }
    // This tree is built only to learn the type of the target and is freed at once. The position
    // goes back to 0 around it, so the target does not add to the value's count.
    OpNode* target = NodeGenericRecursEvalueSymbolicExpression(s.textA, 0, (int)strlen(s.textA));
    pos_temp_sc_generic = 0;
    int targetKind = GenericNodeRecursEvalueSymbolicExpressionType(target).kind;
    FreeOpNode(target);
    pos_temp_sc_generic = 0;
    if (valueKind != targetKind || valueKind == GENERIC_NONE) {
        AddDebug("unmatching structure type (vector matrix float)", a.c_str());
        return false;
    }
    s.tree3 = NodeGenericAffectationVecteur(s.textA, s.tree1);
    return true;
}

// Compiles a call that stands as a statement. The text becomes 'F', two bytes for the function
// number and the encoded arguments, and tree1 becomes the call node. The rules that follow decide
// between running from text or tree, code of its own, and joining the run before it.
void Fonction::compileCall(int i) {
    OperationScaned& s = statements[i];
    mergeLast = mergeLast;  // kept until the rules below decide
    if (!s.textB) return;
    rs_str_clean_gui(s.textB);
    std::string text = s.textB;
    size_t paren = text.find('(');
    std::string fname = paren == std::string::npos ? text : text.substr(0, paren);
    int n = QuelleFonction(fname.c_str());
    int x = QuelleCharPtrFonction(fname.c_str());
    // A name outside the function table may still be a string operation or a method of an object.
    if (n < 0) {
        mergeLast = mergeHead = -1;
        compileMethodCall(i, x);
        return;
    }
    Fonction* g = CalleeOf(this, n);
    if (!g) {
        mergeLast = mergeHead = -1;
        return;
    }
    // Cleared here because encoding the arguments raises it, and it is read after the text is
    // stored.
    argCountError = 0;
    char* inner = rs_str_parentheses_return_str2(text.c_str());
    std::string args = inner ? inner : "";
    char* enc = g->variadic ? CompileParametresArgs(n, args.c_str()) : CompileParametres(n, args.c_str());
    std::string encArgs = enc ? enc : "";
    std::string call = "F";
    // The number is split in base 127 and shifted by 128, so neither byte can be zero or plain
    // ASCII. Function 300 gives 2 and 46, stored as 130 and 174.
    call += (char)(unsigned char)(n / 127 + 128);
    call += (char)(unsigned char)(n % 127 + 128);
    call += "(" + encArgs + ")";
    if (call.size() > (size_t)STATEMENT_MAX) {
        AddDebug(TOO_LONG, text.c_str());
        mergeLast = mergeHead = -1;
        return;
    }
    memcpy(s.textB, call.c_str(), call.size() + 1);
    if (argCountError) {
        mergeLast = mergeHead = -1;
        return;
    }
    OpNode* node = new OpNode();
    node->kind = NODE_CALL;
    node->value = n;
    s.tree1 = node;
    // A parallel function gets no argument nodes, only its encoded text.
    if (g->parallel) {
        s.statementKind = TYPE_RUNNABLE;
        mergeLast = mergeHead = -1;
        return;
    }
    // Covers only a function that calls itself and is marked recursive. It gets its argument nodes
    // below but no generated code.
    if (g == this && recursive) {
        s.statementKind = TYPE_ACTIONREC;
        node->kind = NODE_RECURSIVE_CALL;
    }
    // The parser takes a writable buffer, so the arguments are copied with their terminator.
    // Variadic calls are left to the later pass in Compile.
    if (!g->variadic && !encArgs.empty()) {
        std::vector<char> buf(encArgs.begin(), encArgs.end());
        buf.push_back(0);
        node->sub = CompileNodeParamsFonctions(this, g, buf.data());
    }
    s.jumpIndex = i + 1;
    if (node->kind == NODE_RECURSIVE_CALL) {
        mergeLast = mergeHead = -1;
        return;
    }
    if (!node->sub) {
        if (!g->variadic) s.statementKind = TYPE_ACTIONCODEVOID;
        mergeLast = mergeHead = -1;
        return;
    }
    // Such calls keep TYPE_ACTION and run without generated code. They also end the run of merged
    // statements.
    if (g->hasStringParams || g->builtinKind == 3 || g->parallel || g->variadic || !isParamsCompilables(this, g, node->sub)) {
        mergeLast = mergeHead = -1;
        return;
    }
    if (!SCRIPT_PROG_USE_BYTECODE) {
        NativeCallCode(i, g);
        return;
    }
    ByteCodeBlock* b = new ByteCodeBlock(this);
    codeIntCellCount = codeFloatCellCount = 0;
    b->CodeVoidCompileNodeParamsFonctions(this, g, node->sub);
    if (b->failed) {
        delete b;
        mergeLast = mergeHead = -1;
        return;
    }
    // Only a built-in can join the run before it. With mergeHead 4 and mergeLast 5, a call at 6
    // adds its code to statement 4, whose jumpIndex becomes 7, and is itself marked merged. The
    // block is deleted after Add.
    if (g->builtinKind != 0 && mergeLast == i - 1 && mergeHead >= 0 && statements[mergeHead].actionCode) {
        s.statementKind = TYPE_MERGED;
        statements[mergeHead].actionCode->Add(b);
        statements[mergeHead].jumpIndex = i + 1;
        delete b;
        mergeLast = (int16_t)i;
        return;
    }
    if (g->builtinKind != 0) {
        s.statementKind = TYPE_OPGENERATED;
        // Opens a run at this statement, but Compile closes it again right after, since the tree
        // calls a built-in.
        mergeLast = mergeHead = (int16_t)i;
    } else {
        s.statementKind = TYPE_ACTIONCODE;
        mergeLast = mergeHead = -1;
    }
    if (b->count == 0) delete b;
    else s.actionCode = b;
}

// Handles a call whose name is not in the function table. It is a string operation when x is not
// negative, otherwise a method call on an object. On an error textB keeps the source text.
void Fonction::compileMethodCall(int i, int x) {
    OperationScaned& s = statements[i];
    std::string text = s.textB;
    std::string out;
    if (x >= 0) {
        // a string operation: "X" and its number, run from its text
        char* inner = rs_str_parentheses_return_str2(text.c_str());
        char* enc = CompileParametresX(x, inner ? inner : "");
        out = "X";
        // Operation 5 is stored as 'X' and byte 133.
        out += (char)(unsigned char)(x + 128);
        out += "(" + std::string(enc ? enc : "") + ")";
    } else {
        char* m = GetOOMethod(text.c_str());
        if (!m) {
            size_t paren = text.find('(');
            std::string fname = paren == std::string::npos ? text : text.substr(0, paren);
            AddDebug(FunctionSeeming("unknown use of function...", fname.c_str()), text.c_str());
            return;
        }
        out = m;
        if (out[0] == 'N') {
            // a vector's Zero or Init: the three floats of the arguments, stored from the object
            size_t open = std::string::npos;
            int depth = 0;
            // Scanning backwards finds the parenthesis that matches the last one. For arguments
            // such as f(1),2,3 the inner pair is counted and passed over.
            for (size_t k = out.size(); k-- > 0;) {
                if (out[k] == ')') depth++;
                else if (out[k] == '(' && --depth == 0) {
                    open = k;
                    break;
                }
            }
            size_t colon = out.find(':');
            // The object's text lies between the colon and the parenthesis, so both must be there
            // in that order.
            if (open == std::string::npos || colon == std::string::npos || colon > open) return;
            std::string args = out.substr(open + 1, out.size() - open - 2);
            // A temporary function with three float parameters lets the ordinary argument compiler
            // build the three values. It borrows the program and globals of this function.
            Fonction temp;
            temp.Init();
            temp.program = program;
            temp.globals = globals;
            temp.nbGlobals = nbGlobals;
            temp.nbParams = 3;
            for (int k = 0; k < 3; k++) temp.params[k].type = VAR_FLOAT;
            std::string list = (unsigned char)out[1] == 128 ? std::string("0,0,0") : args;
            std::vector<char> buf(list.begin(), list.end());
            buf.push_back(0);
            s.tree1 = list.empty() ? nullptr : CompileNodeParamsFonctions(this, &temp, buf.data());
            // Only the object itself remains in the text, as its values are now in tree1.
            out = out.substr(colon + 1, open - colon - 1);
            s.statementKind = TYPE_VECINIT;
        }
    }
    if (out.size() > (size_t)STATEMENT_MAX) {
        AddDebug(TOO_LONG, text.c_str());
        return;
    }
    memcpy(s.textB, out.c_str(), out.size() + 1);
    FreeTextCall(s.textCall);
    // Prepared from textB itself, past the two bytes of 'X' and number, so it must follow the
    // copy. The earlier textCall is released first.
    s.textCall = out[0] == 'X' && out.size() >= 2 ? PrepareTextCall(this, s.textB + 2) : nullptr;
}
