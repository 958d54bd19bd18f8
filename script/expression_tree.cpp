// Expression trees: an encoded operation text into a tree of OpNode records, and the argument
// lists of calls (checked against the callee's parameters, or typed from the arguments of a
// variadic built-in at the first run of the call).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/translation.h"
#include "script/udstructure.h"

namespace {

// Size of the stack copy that both argument-list builders split at commas. snprintf always leaves
// a terminator, so they work on at most the first 1023 characters of a list.
constexpr int ARG_TEXT_SIZE = 1024;

// The test on c comes first because strchr also finds the terminating zero of its string: without
// it a zero byte would count as a maths letter.
bool isMathsLetter(char c) { return c && strchr("QRSUWYZqrswz", c) != nullptr; }

// Copies [start, end) into a new zero-terminated block that the caller owns. A reversed range
// gives an empty string, never null. The block comes from malloc, like the strdup copies stored in
// the same text field elsewhere, so one way of releasing fits both.
char* copyRange(const char* t, int start, int end) {
    int n = end - start;
    if (n < 0) n = 0;
    char* r = (char*)malloc((size_t)n + 1);
    memcpy(r, t + start, (size_t)n);
    r[n] = 0;
    return r;
}

// Position of the first '+' or '-' (or of `ops`) in [from, end) whose preceding text from `base`
// is balanced, stepping over the byte after each 'T'; -1 if none.
int firstBalanced(Fonction* f, const char* t, int base, int from, int end, char op) {
    for (int i = from; i < end; i++) {
        // The byte after a 'T' is a raw row number and can equal an operator character: row 43 is
        // stored as '+'. Without the skip the text would be split in the middle of an item.
        if (RSScript::TEST(t[i])) {
            i++;
            continue;
        }
        if (t[i] == op && f->rs_str_test_if_validPosLen(t, base, i - base)) return i;
    }
    return -1;
}

// Same scan as firstBalanced for a set of operators: the leftmost balanced one wins, whatever its
// place in ops.
int firstBalancedOf(Fonction* f, const char* t, int base, int from, int end, const char* ops) {
    for (int i = from; i < end; i++) {
        if (RSScript::TEST(t[i])) {
            i++;
            continue;
        }
        if (strchr(ops, t[i]) && f->rs_str_test_if_validPosLen(t, base, i - base)) return i;
    }
    return -1;
}

}  // namespace

// Splits the text at an operator outside parentheses and recurses on both sides, trying + and -
// before # / *, so the weaker operators end up nearer the root: a+b*c becomes an ADD whose right
// child is the MUL. Ranges are start and length within one shared text, and strings are copied
// only in the leaves. The result can be null when a leaf is refused as a number, so a child link
// can be null too.
OpNode* Fonction::NodeRecursEvalueSymbolicExpression(const char* text, int start, int length) {
    OpNode* node = new OpNode();
    if (length <= 0) {
        node->kind = NODE_INT_CONST;
        return node;
    }
    // The call may move start and length inward, so end is computed only afterwards and the length
    // is tested again: a pair of parentheses with nothing inside also ends as an integer constant.
    unsigned mask = TraitementParenthesesOperations(text, &start, &length);
    int end = start + length;
    if (length <= 0) {
        node->kind = NODE_INT_CONST;
        return node;
    }
    // A mask of 0 or 1 means there is no operator to split on. In the tests below, 2 and 4 select
    // the + and - branch, and 8, 16 and 32 the # / * branch.
    if (mask <= 1) return buildLeaf(text, start, length, node);
    // Tested before any split so that a signed literal stays whole: -5 becomes one constant
    // instead of a subtraction from an empty left part.
    if (numberscan(text, start, length)) return buildNumber(text, start, length, node);

    // An operator needs the operand after it, and a product the one before it: an empty operand
    // reads as 0, which makes a sign of a leading + or - (and of one after a product: x*-y is the
    // left part "x*" then - y), but "x*x+" or "x*" would run as x*x+0 and x*0 without a word. An
    // empty operand followed by a sign is that left part, not a missing one.
    // (The text here holds resolved items, not the source: the message names the line.)
    auto missing = [&](int count, bool after) {
        // text[end] lies one past this range. It is the operator at which an enclosing call cut
        // the text, or the terminator, so the text must stay readable at that position.
        if (count > 0 || (after && (text[end] == '+' || text[end] == '-'))) return false;
        AddDebug("missing operand of an operator...", "");
        return true;
    };
    if (mask & (2 | 4)) {
        int p = firstBalanced(this, text, start, start, end, '-');
        // A '+' is used only when the range has no balanced '-'. The right part then holds no
        // subtraction at this level, and grouping a+b+c as a+(b+c) changes no sign.
        if (p < 0) p = firstBalanced(this, text, start, start, end, '+');
        if (p >= 0 && missing(end - p - 1, true)) {
            // After the message an integer constant is returned rather than null, so the parent
            // still gets a node and the build goes on.
            node->kind = NODE_INT_CONST;
            return node;
        }
        if (p >= 0 && text[p] == '+') {
            node->kind = NODE_ADD;
            node->left = NodeRecursEvalueSymbolicExpression(text, start, p - start);
            node->right = NodeRecursEvalueSymbolicExpression(text, p + 1, end - p - 1);
            return node;
        }
        if (p >= 0) {
            // a subtraction chain: each term hangs on the sub link of the previous node
            node->kind = NODE_SUB;
            node->left = NodeRecursEvalueSymbolicExpression(text, start, p - start);
            // cur is the last subtraction of the chain and from the start of its second operand.
            // That operand goes either into cur->right, when it is the last term, or into the left
            // of a new node hung on cur->sub. For a-b-c+d the chain is SUB(left a), then SUB(left
            // b), then ADD(left c, right d). Code that walks the tree must follow sub, because a
            // SUB with a sub link has no right child.
            OpNode* cur = node;
            int from = p + 1;
            for (;;) {
                // Balance is measured from the start of the current term. Everything before it was
                // already balanced when the previous operator was accepted.
                int q = firstBalancedOf(this, text, from, from, end, "+-");
                if (q < 0) {
                    cur->right = NodeRecursEvalueSymbolicExpression(text, from, end - from);
                    break;
                }
                OpNode* n2 = new OpNode();
                n2->left = NodeRecursEvalueSymbolicExpression(text, from, q - from);
                cur->sub = n2;
                if (text[q] == '+') {
                    // A '+' ends the chain: nothing after it is being subtracted, so the whole
                    // remainder, with any further signs, becomes one ordinary tree on the right.
                    // In a-b+c-d that remainder is c-d.
                    n2->kind = NODE_ADD;
                    n2->right = NodeRecursEvalueSymbolicExpression(text, q + 1, end - q - 1);
                    break;
                }
                n2->kind = NODE_SUB;
                cur = n2;
                from = q + 1;
            }
            return node;
        }
    }
    if (mask & (8 | 16 | 32)) {
        int p = firstBalancedOf(this, text, start, start, end, "#/*");
        // The left side is checked with after = false, so a product with nothing before it is
        // reported whatever follows. Only an empty right side can be excused by a following sign.
        if (p >= 0 && (missing(p - start, false) || missing(end - p - 1, true))) {
            node->kind = NODE_INT_CONST;
            return node;
        }
        if (p >= 0) {
            node->kind = text[p] == '#' ? NODE_MOD : text[p] == '/' ? NODE_DIV : NODE_MUL;
            node->left = NodeRecursEvalueSymbolicExpression(text, start, p - start);
            node->right = NodeRecursEvalueSymbolicExpression(text, p + 1, end - p - 1);
            return node;
        }
    }
    // only '^' or '|' outside parentheses: an indexed item, a call or a maths leaf, else unknown
    if (poslenrs_str_chartutu(text, start, length, ':') >= 0) return buildLeaf(text, start, length, node);
    char c = text[start];
    if (c == 'F' || c == 'X' || c == 'H' || isMathsLetter(c)) return buildLeaf(text, start, length, node);
    node->kind = NODE_UNKNOWN;
    return node;
}

// Turns one item without outer operators into a node, choosing by its first character: a variable
// or table item, a call, a maths letter with its operand, and otherwise a number. It fills the
// node it is given, but the number path may delete that node and return null, so callers must use
// the returned pointer and not the one they passed in.
OpNode* Fonction::buildLeaf(const char* text, int start, int length, OpNode* node) {
    int end = start + length;
    char c = text[start];
    if ((c == 'C' || c == 'G' || c == 'P' || c == 'T' || c == 'V') && length >= 2) {
        unsigned char b = (unsigned char)text[start + 1];
        // Item numbers are stored shifted by 128, except after 'T', where the byte is the row
        // itself. Byte 130 gives (130 + 128) & 255 = 2, and byte 128 gives 0.
        int index = c == 'T' ? b : (b + 128) & 255;
        bool indexed = length >= 3 && text[start + 2] == ':';
        int after = start + 2;
        if (indexed) {
            int close = poslenrs_str_char_prths(text, start + 2, length - 2);
            int open = start + 3;
            if (close < 0) close = end;
            // The range handed down includes the closing character when there is one. If none was
            // found, the rest of the item is taken as the index, after becomes end + 1, and the
            // field search below is skipped.
            node->sub = NodeRecursEvalueSymbolicExpression(text, open, close - open + (close < end ? 1 : 0));
            after = close + 1;
        }
        // field code after the index (or after the item)
        int fieldAt = -1;
        if (after < end) {
            int tl = poslenrs_str_char(text, after, end - after, '~');
            int at = poslenrs_str_char(text, after, end - after, '@');
            if (tl >= 0 && tl + 1 < end) {
                // The two field markers use different encodings: the byte after '~' is shifted by
                // 128, the one after '@' is the field number itself. '~' is tried first and wins
                // if both are present.
                node->field = ((unsigned char)text[tl + 1] + 128) & 255;
                fieldAt = tl;
            } else if (at >= 0 && at + 1 < end) {
                node->field = (unsigned char)text[at + 1];
                fieldAt = at;
            }
        }
        // A ':' right after the field number starts an index into the field. With the marker at 5,
        // the number is at 6, the ':' at 7 and the index expression runs from 8. It goes in sub2
        // because sub may already hold the index of the variable.
        if (fieldAt >= 0 && fieldAt + 2 < end && text[fieldAt + 2] == ':')
            node->sub2 = NodeRecursEvalueSymbolicExpression(text, fieldAt + 3, end - fieldAt - 3);
        node->value = index;

        Variable* v = nullptr;
        int scope = 0;  // 0 global, 1 local, 2 parameter
        // v stays null when the number is beyond the function's own count, and the node then ends
        // as NODE_UNKNOWN. The scope numbers are also the row numbers of the three tables below.
        if (c == 'V' && index < nbLocals) v = &locals[index], scope = 1;
        else if (c == 'G' && index < nbGlobals) v = &globals[index], scope = 0;
        else if (c == 'P' && index < nbParams) v = &params[index], scope = 2;
        if (c == 'T') {
            int rows = 0;
            // The table carries no length: a row of kind -1 ends it. Rows are counted first so
            // that a number past the end gives an unknown node instead of a read beyond the table.
            // A null table counts as empty.
            if (translation)
                while (translation[rows].kind != -1) rows++;
            if (index >= rows) {
                node->kind = NODE_UNKNOWN;
                return node;
            }
            int k = translation[index].kind;
            node->kind = k == 1 ? NODE_BUILTIN_INT : NODE_BUILTIN_FLOAT;
            return node;
        }
        if (c == 'C') {
            int n = 0;
            // Same counting rule as for the other table: a kind of -1 closes it, and null means no
            // rows.
            if (translationClass)
                while (translationClass[n].kind != -1) n++;
            if (index >= n) {
                node->kind = NODE_UNKNOWN;
                return node;
            }
            node->kind = translationClass[index].kind == 1 ? NODE_CLASS_INT : NODE_CLASS_FLOAT;
            return node;
        }
        if (!v) {
            node->kind = NODE_UNKNOWN;
            return node;
        }
        // In these tables the row is the scope (global, local, parameter) and the column the type,
        // in the order used by the assignments below. Changing one order without the other would
        // silently pick the wrong node kind. Entries are uint8_t, so node kinds must stay below
        // 256.
        static const uint8_t scalar[3][2] = {{NODE_GLOBAL_INT, NODE_GLOBAL_FLOAT},
                                             {NODE_LOCAL_INT, NODE_LOCAL_FLOAT},
                                             {NODE_PARAM_INT, NODE_PARAM_FLOAT}};
        static const uint8_t elem[3][3] = {{NODE_GLOBAL_INT_ELEM, NODE_GLOBAL_FLOAT_ELEM, NODE_GLOBAL_CHAR},
                                           {NODE_LOCAL_INT_ELEM, NODE_LOCAL_FLOAT_ELEM, NODE_LOCAL_CHAR},
                                           {NODE_PARAM_INT_ELEM, NODE_PARAM_FLOAT_ELEM, NODE_PARAM_CHAR}};
        static const uint8_t fields[3][5] = {
            {NODE_GLOBAL_FIELD_INT, NODE_GLOBAL_FIELD_FLOAT, NODE_GLOBAL_FIELD_INT_ELEM, NODE_GLOBAL_FIELD_FLOAT_ELEM,
             NODE_GLOBAL_FIELD_CHAR},
            {NODE_LOCAL_FIELD_INT, NODE_LOCAL_FIELD_FLOAT, NODE_LOCAL_FIELD_INT_ELEM, NODE_LOCAL_FIELD_FLOAT_ELEM,
             NODE_LOCAL_FIELD_CHAR},
            {NODE_PARAM_FIELD_INT, NODE_PARAM_FIELD_FLOAT, NODE_PARAM_FIELD_INT_ELEM, NODE_PARAM_FIELD_FLOAT_ELEM,
             NODE_PARAM_FIELD_CHAR}};
        if (v->type == VAR_BLOCK) {
            // -1 matches no case, so a missing structure or a field number out of range leaves the
            // node kind as the constructor set it, as does a field kind not listed here.
            int fk = -1;
            if (v->structIndex >= 0 && structures && node->field < structures[v->structIndex].nbFields)
                fk = structures[v->structIndex].fieldKinds[node->field];
            switch (fk) {
                case FIELD_INT: node->kind = fields[scope][0]; break;
                case FIELD_FLOAT: node->kind = fields[scope][1]; break;
                case FIELD_INT_ARRAY: node->kind = fields[scope][2]; break;
                case FIELD_FLOAT_ARRAY: node->kind = fields[scope][3]; break;
                case FIELD_CHAR: node->kind = fields[scope][4]; break;
                default: break;
            }
            return node;
        }
        // An array or a structure without index or field has no value of its own, so its kind is
        // left unset here. A string without an index gets a kind only when it is a parameter.
        if (!indexed) {
            if (v->type == VAR_INT) node->kind = scalar[scope][0];
            else if (v->type == VAR_FLOAT) node->kind = scalar[scope][1];
            else if (v->type == VAR_STRING && scope == 2) node->kind = NODE_PARAM_CHAR;
        } else {
            if (v->type == VAR_INT_ARRAY) node->kind = elem[scope][0];
            else if (v->type == VAR_FLOAT_ARRAY) node->kind = elem[scope][1];
            else if (v->type == VAR_STRING) node->kind = elem[scope][2];
        }
        return node;
    }
    if (c == 'F' && length >= 3) {
        // The function number is two shifted bytes in base 127: bytes 129 and 133 decode to 1 and
        // 5, giving 1 * 127 + 5 = 132.
        int n = (((unsigned char)text[start + 1] + 128) & 255) * 127 + (((unsigned char)text[start + 2] + 128) & 255);
        Fonction* callee = FonctionAt(n);
        if (!callee) {
            node->kind = NODE_UNKNOWN;
            return node;
        }
        node->value = n;
        int open = poslenrs_str_char(text, start + 3, length - 3, '(');
        // Keeps only what lies between the parentheses, dropping the last character of the item as
        // the closing one. A call without '(' gets an empty string, for which the list builder
        // returns null.
        node->text = open < 0 ? copyRange(text, end, end) : copyRange(text, open + 1, end - 1);
        node->kind = callee == this && recursive ? NODE_RECURSIVE_CALL : NODE_CALL;
        // A variadic callee has no parameter types to check against, so its argument text just
        // stays in the node until the arguments are typed.
        if (!callee->variadic) node->sub = CompileNodeParamsFonctions(this, callee, node->text);
        return node;
    }
    if (c == 'X' && length >= 2) {
        node->kind = NODE_XFUNCTION;
        node->value = ((unsigned char)text[start + 1] + 128) & 255;
        int open = poslenrs_str_char(text, start + 2, length - 2, '(');
        // Unlike the 'F' case, the copy starts at the parenthesis itself and keeps both ends, so
        // the two kinds of text can't be read the same way.
        node->text = copyRange(text, open < 0 ? end : open, end);
        return node;
    }
    if (c == 'H') {
        node->kind = NODE_FUNCTION;
        node->text = copyRange(text, start, end);
        return node;
    }
    if (isMathsLetter(c)) {
        node->kind = NODE_FUNCTION;
        node->text = copyRange(text, start, start + 1);
        // Everything after the letter is the operand, compiled as an expression of its own, while
        // the node's text holds just the letter.
        node->sub = NodeRecursEvalueSymbolicExpression(text, start + 1, length - 1);
        return node;
    }
    return buildNumber(text, start, length, node);
}

// Converts a literal to an integer or float constant. It takes over the node: on a refused text or
// an integer out of range it logs a message, deletes the node and returns null. At most 511
// characters are read.
OpNode* Fonction::buildNumber(const char* text, int start, int length, OpNode* node) {
    char token[512];
    int n = length < 511 ? length : 511;
    memcpy(token, text + start, (size_t)n);
    token[n] = 0;
    if (!numberscan(token, 0, n)) {
        AddDebug(VariableSeeming("unknown operand or variable not defined...", token), token);
        delete node;
        return nullptr;
    }
    bool neg = false, dot = false;
    int digits = 0;
    // The digits are gathered twice, the point being ignored: m exactly as an integer, md as a
    // double that cannot wrap. dd is the power of ten of the decimals, so 12.5 gives m = 125, md =
    // 125 and dd = 10.
    int64_t m = 0;
    double md = 0, dd = 0;
    for (int i = 0; i < n; i++) {
        char c = token[i];
        if (c == '-') neg = true;
        else if (c == '.') {
            dot = true;
            dd = 1;
        } else {
            int d = c - '0';
            // m stops growing once past 2 to the 40th, well before int64_t could overflow. Its
            // value is then wrong, but md still shows the true size and the range test below
            // refuses such an integer.
            if (m <= (int64_t)1 << 40) m = m * 10 + d;
            md = md * 10 + d;
            if (dot) dd *= 10;
            digits++;
        }
    }
    if (dot) {
        node->kind = NODE_FLOAT_CONST;
        float v;
        // Up to nine digits, both m (at most 999999999) and dd (at most 1000000000) fit in an
        // int32_t, and the division is done in float: 125 / 10 = 12.5. Longer literals are divided
        // in double and narrowed once at the end.
        if (digits <= 9) v = dd == 0 ? 0.0f : (float)(int32_t)m / (float)(int32_t)dd;
        else v = (float)(md / dd);
        node->fvalue = neg ? -v : v;
        return node;
    }
    // The negative side reaches one further, so -2147483648 is accepted while 2147483648 is
    // refused.
    if ((!neg && md > 2147483647.0) || (neg && md > 2147483648.0)) {
        AddDebug("integer constant out of range...", token);
        delete node;
        return nullptr;
    }
    node->kind = NODE_INT_CONST;
    // The negation is done in unsigned arithmetic because +2147483648 does not fit an int32_t: 0u
    // - 2147483648u keeps the same bits, which read as -2147483648.
    node->value = neg ? (int32_t)(0u - (uint32_t)m) : (int32_t)m;
    return node;
}

// ---------------------------------------------------------------------------------------------
// Argument lists

namespace {

// The variable named by an encoded two-character token of f ('V', 'P' or 'G'), or null.
Variable* tokenVariable(Fonction* f, const char* t) {
    // Reads t[1], so the token needs its second character. The pointer returned leads into f's own
    // tables and must not be freed. Numbers only have meaning for the function whose text this is,
    // hence the caller is passed here and not the callee.
    int i = ((unsigned char)t[1] + 128) & 255;
    if (t[0] == 'V' && i < f->nbLocals) return &f->locals[i];
    if (t[0] == 'P' && i < f->nbParams) return &f->params[i];
    if (t[0] == 'G' && i < f->nbGlobals) return &f->globals[i];
    return nullptr;
}

const char* structName(Fonction* f, int slot) {
    // Gives an empty string, never null, for an unknown slot or a missing name, so the result can
    // go straight into a message and an empty first character means "no name".
    int n = f->nbStructures ? *f->nbStructures : 0;
    return slot >= 0 && slot < n && f->structures && f->structures[slot].name ? f->structures[slot].name : "";
}

// Kind of the field named by the field code of a token (-1 without one).
int tokenFieldKind(Fonction* f, RSScript* rs, const char* t, bool depth0) {
    Variable* v = tokenVariable(f, t);
    if (!v || v->structIndex < 0 || !f->structures) return -1;
    int len = (int)strlen(t);
    // The search starts at 2 because the item number at position 1 may itself be the byte '~' or
    // '@'.
    int at = depth0 ? rs->poslenrs_str_charX(t, 2, len - 2, '~') : rs->poslenrs_str_char(t, 2, len - 2, '~');
    int field = -1;
    if (at >= 0 && at + 1 < len) field = ((unsigned char)t[at + 1] + 128) & 255;
    else {
        at = depth0 ? rs->poslenrs_str_charX(t, 2, len - 2, '@') : rs->poslenrs_str_char(t, 2, len - 2, '@');
        if (at >= 0 && at + 1 < len) field = (unsigned char)t[at + 1];
    }
    if (field < 0) return -1;
    UDStructure& s = f->structures[v->structIndex];
    // -2 tells a field number outside the structure from -1, no field at all. Both are negative,
    // so the comparisons with FIELD_ kinds in the callers treat them as no match.
    return field < s.nbFields ? s.fieldKinds[field] : -2;
}

bool hasFieldCode(const char* t) { return strchr(t, '~') || strchr(t, '@'); }

// True when the argument has an operator outside parentheses.
bool hasOperators(RSScript* rs, const char* t) {
    // s and l are scratch copies: the call may move them, and only the returned mask matters here.
    int s = 0, l = (int)strlen(t);
    return rs->TraitementParenthesesOperations(t, &s, &l) > 1;
}

}  // namespace

// True for text starting with a double quote, a bare string variable, or an item whose field code
// names a FIELD_CHAR field. An indexed character of a string is longer than two bytes and has no
// such field, so it is not a string argument.
bool RSScript::TypeCharParam(Fonction* f, const char* text) {
    if (text[0] == '"') return true;
    if (!(text[0] == 'V' || text[0] == 'P' || text[0] == 'G') || !text[1]) return false;
    if (strlen(text) == 2) {
        Variable* v = tokenVariable(f, text);
        return v && v->type == VAR_STRING;
    }
    return tokenFieldKind(f, this, text, true) == FIELD_CHAR;
}

// Accepts only a literal or a bare int or float variable. Nothing is evaluated, so a sum, a call
// or an array element gives false even though it would yield a number.
bool RSScript::TypeNumberParam(Fonction* f, const char* text) {
    const int n = (int)strlen(text);
    if (n > 0 && numberscan(text, 0, n)) return true;
    if (n != 2 || !(text[0] == 'V' || text[0] == 'P' || text[0] == 'G')) return false;
    Variable* v = tokenVariable(f, text);
    return v && (v->type == VAR_INT || v->type == VAR_FLOAT);
}

bool RSScript::TypeStructureParam(Fonction* f, const char* text) {
    if (!(text[0] == 'V' || text[0] == 'P' || text[0] == 'G') || !text[1]) return false;
    // The two bytes of the item are skipped, since the number byte can equal a marker: variable
    // 192 is stored as '@'.
    if (!hasFieldCode(text + 2)) {
        Variable* v = tokenVariable(f, text);
        return v && v->type == VAR_BLOCK;
    }
    int k = tokenFieldKind(f, this, text, false);
    // Nested structures take three consecutive field kinds starting at FIELD_NESTED, and each
    // counts as a structure argument.
    return k == FIELD_NESTED || k == FIELD_NESTED + 1 || k == FIELD_NESTED + 2;
}

// Builds one node per argument, linked through sub in call order. A number goes in right as a
// tree, a string or structure in text. The callee supplies the expected types, while the argument
// text is resolved against the caller, whose variables it names. A mismatch is logged and the list
// is still returned, with a node kept for the bad argument so that later ones stay in position.
// Empty text gives null.
OpNode* RSScript::CompileNodeParamsFonctions(Fonction* caller, Fonction* callee, char* text) {
    if (!text || !text[0]) return nullptr;
    char copy[ARG_TEXT_SIZE];
    snprintf(copy, sizeof(copy), "%s", text);
    OpNode* first = new OpNode();
    OpNode* node = first;
    const char* rest = copy;
    for (int i = 0;; i++) {
        // A negative result means that no separating comma is left and this is the last argument.
        int c = rs_str_charprthsgui_e(rest, ',');
        std::string arg = c < 0 ? std::string(rest) : std::string(rest, (size_t)c);
        const char* a = arg.c_str();
        int type = i < callee->nbParams ? (int)callee->params[i].type : 0;
        if (type == VAR_INT || type == VAR_FLOAT) {
            bool tree = true;
            // A lone structure variable can't stand for a number. It is caught before compiling,
            // and its node then keeps an empty right link.
            if (!(hasOperators(this, a) && !numberscan(a, 0, (int)arg.size())) && arg.size() == 2 &&
                (a[0] == 'G' || a[0] == 'P' || a[0] == 'V')) {
                Variable* v = tokenVariable(caller, a);
                if (v && v->type == VAR_BLOCK) {
                    char detail[512];
                    snprintf(detail, sizeof(detail), "%s must be a value not a %s", v->name ? v->name : "",
                             structName(caller, v->structIndex));
                    AddDebug("Parameter does not match", detail);
                    tree = false;
                }
            }
            if (tree) {
                node->right = caller->NodeRecursEvalueSymbolicExpression(a, 0, (int)arg.size());
                // The tree is null when the argument was refused as a constant. Optimising is done
                // once here, on the root, after the whole tree has been built.
                if (node->right) caller->OptimiseNodeRecursEvalueSymbolicExpression(0, node->right);
            }
        } else if (type == VAR_STRING) {
            callee->hasStringParams = 1;
            if (!(a[0] == 'G' || a[0] == 'P' || a[0] == 'V')) {
                char* lit = rs_str_apostrophes_return_str(a);
                if (lit) {
                    node->text = strdup(lit);
                    // Marks the text as a literal. A variable argument stores its number there,
                    // which lies between 0 and 255, so the two can't be confused. Here text is the
                    // content returned for the literal, and for a variable it is the encoded item.
                    node->value = -666;
                } else {
                    AddDebug("Parameter error", "Needs a string or $name$ pointer.");
                }
            } else {
                node->value = arg.size() >= 2 ? (((unsigned char)a[1] + 128) & 255) : 0;
                node->text = strdup(a);
                Variable* v = arg.size() >= 2 ? tokenVariable(caller, a) : nullptr;
                // A parameter of the caller is exempt from this type test. A variable with a
                // structure is left to the next test, which looks at the field.
                if (a[0] != 'P' && v && v->type != VAR_STRING && v->structIndex < 0)
                    AddDebug("Parameter error", "Needs a string or $name$ pointer.");
                if (arg.size() > 2 && hasFieldCode(a + 2) && tokenFieldKind(caller, this, a, false) != FIELD_CHAR)
                    AddDebug("Parameter error", "Needs a string field.");
            }
        } else if (type == VAR_BLOCK) {
            node->text = strdup(a);
            // A built-in's parameters name the program's structure slots (vector 0, matrix 1).
            const char* expected = structName(callee, callee->params[i].structIndex);
            if (!expected[0]) expected = structName(caller, callee->params[i].structIndex);
            char detail[512];
            if (numberscan(a, 0, (int)arg.size())) {
                snprintf(detail, sizeof(detail), "%s is a number, you must set a -%s-", a, expected);
                AddDebug("Parameter do not match", detail);
            } else if (hasOperators(this, a)) {
                snprintf(detail, sizeof(detail), "a %s can not be volatile", expected);
                AddDebug("Parameter invalid", detail);
            } else if (arg.size() == 2) {
                if (a[0] == 'T') {
                    int row = (unsigned char)a[1];
                    snprintf(detail, sizeof(detail), "%s is a constant, you must set a -%s-",
                             caller->translation ? caller->translation[row].text : "", expected);
                    AddDebug("Parameter do not match", detail);
                } else if (Variable* v = tokenVariable(caller, a)) {
                    const char* vn = v->name ? v->name : "";
                    if (v->type == VAR_BLOCK) {
                        // Structures are compared by slot number, the names serving only for the
                        // message, so caller and callee must number their structures alike.
                        if (v->structIndex != callee->params[i].structIndex) {
                            snprintf(detail, sizeof(detail), "%s must be a -%s- not a %s", vn, expected,
                                     structName(caller, v->structIndex));
                            AddDebug("Parameter do not match", detail);
                        }
                    } else if (v->type == VAR_INT) {
                        snprintf(detail, sizeof(detail), "%s must be a -%s- not an int", vn, expected);
                        AddDebug("Parameter do not match", detail);
                    } else if (v->type == VAR_FLOAT) {
                        snprintf(detail, sizeof(detail), "%s must be a -%s- not a float", vn, expected);
                        AddDebug("Parameter do not match", detail);
                    } else {
                        AddDebug("Parameter do not match", "");
                    }
                }
            }
        }
        if (c < 0) break;
        rest += c + 1;
        // A node is added only after a comma, so the list has no spare node at its end. An empty
        // argument after a comma still gets its own node.
        OpNode* n2 = new OpNode();
        node->sub = n2;
        node = n2;
    }
    return first;
}

// Variant for a callee without fixed parameters: each argument's type is deduced from its text and
// written to the args array, which only the first node owns. Strings are tried first, then
// structures, and anything else is compiled as a number. The nodes are linked and filled as in the
// checked version, with the same -666 mark for literals.
OpNode* RSScript::CompileNodeParamsFonctionsArgs(Fonction* caller, Fonction* callee, char* text) {
    if (!text || !text[0]) return nullptr;
    char copy[ARG_TEXT_SIZE];
    snprintf(copy, sizeof(copy), "%s", text);
    OpNode* first = new OpNode();
    first->args = new Variable[VARIADIC_ARGS];
    OpNode* node = first;
    const char* rest = copy;
    for (int i = 0;; i++) {
        // Must come before any write to args[i], which has VARIADIC_ARGS entries. The arguments
        // already handled are kept. The message spells out the limit, so it has to change along
        // with the constant.
        if (i >= VARIADIC_ARGS) {
            AddDebug("too many arguments (16 at most)...", text);
            break;
        }
        int c = rs_str_charprthsgui_e(rest, ',');
        std::string arg = c < 0 ? std::string(rest) : std::string(rest, (size_t)c);
        const char* a = arg.c_str();
        if (TypeCharParam(caller, a)) {
            first->args[i].type = VAR_STRING;
            callee->hasStringParams = 1;
            if (a[0] == 'G' || a[0] == 'P' || a[0] == 'V') {
                // a[1] needs no length test here, because TypeCharParam accepts a variable only
                // when its second character is present.
                node->value = ((unsigned char)a[1] + 128) & 255;
                node->text = strdup(a);
            } else if (char* lit = rs_str_apostrophes_return_str(a)) {
                node->text = strdup(lit);
                node->value = -666;
            }
        } else if (TypeStructureParam(caller, a)) {
            first->args[i].type = VAR_BLOCK;
            node->text = strdup(a);
        } else {
            // Every numeric argument is declared float, integers included: there is no parameter
            // to say otherwise.
            first->args[i].type = VAR_FLOAT;
            node->right = caller->NodeRecursEvalueSymbolicExpression(a, 0, (int)arg.size());
            if (node->right) caller->OptimiseNodeRecursEvalueSymbolicExpression(0, node->right);
        }
        if (c < 0) break;
        rest += c + 1;
        OpNode* n2 = new OpNode();
        node->sub = n2;
        node = n2;
    }
    return first;
}

