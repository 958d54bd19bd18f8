// Calls of user functions and built-ins: the callee's parameter records receive the argument
// values (ints and floats by value, structures by reference, texts copied or shared), and text
// parameters hand their texts back after the call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/udstructure.h"

namespace {

constexpr int TEXT_PARAM_BUFFER = 8192;  // a text parameter's own copy

// A copy of text in a new buffer of `size` bytes (cut to fit).
char* copyText(const char* text, int64_t size) {
    char* b = (char*)calloc((size_t)(size > 0 ? size : 1), 1);
    if (text && size > 0) {
        size_t n = strnlen(text, (size_t)size - 1);
        memcpy(b, text, n);
    }
    return b;
}

// Element index and field of an argument that names a structure element or field: the element
// from the ":(" index ")" (its tree in sub2), the field from the field code (its position in
// fieldCodeAt), both made at the compile (PrepareArgumentElements).
struct ElementRef {
    int64_t element = 0;
    int field = -1;
};

ElementRef elementOf(Fonction* caller, OpNode* node) {
    ElementRef r;
    const char* t = node->text;
    int len = (int)strlen(t);
    if (node->sub2) r.element = caller->IntNodeRecursEvalueSymbolicExpression(node->sub2);
    int at = node->fieldCodeAt;
    if (at >= 0 && at + 1 < len) r.field = ((unsigned char)t[at + 1] + 128) & 255;
    else if (at < -1 && at + 10000 + 1 < len) r.field = (unsigned char)t[at + 10000 + 1];
    return r;
}

// Points a parameter at record e (field f, or the whole record when f < 0) of a structure variable.
bool pointInto(Fonction* caller, Variable& P, Variable* v, int64_t e, int f, bool setText) {
    if (!v->floatData) {
        PTRFAULT();
        return false;
    }
    int nbs = caller->nbStructures ? *caller->nbStructures : 0;
    if (v->structIndex < 0 || v->structIndex >= nbs || e < 0 || e >= RecordBound(v)) {
        SEGFAULT();
        return false;
    }
    UDStructure& s = caller->structures[v->structIndex];
    if (f >= s.nbFields) {
        SEGFAULT();
        return false;
    }
    int64_t word = e * (s.size / 4) + (f >= 0 ? s.fieldOffsets[f] : 0);
    float* p = v->floatData + word;
    P.floatData = p;
    P.intData = (int32_t*)p;
    if (setText) P.text = (char*)p;
    if (f >= 0) {
        P.count = 1;
        // a char member is a text of its extent; any other member reaches to the block's end
        if (s.fieldKinds[f] == FIELD_CHAR) P.length = s.fieldExtents[f];
        else P.length = (int32_t)(RecordBound(v) * s.size - word * 4);
    } else {
        P.type = v->type;
        P.structIndex = v->structIndex;
        P.count = (int32_t)(RecordBound(v) - e);
        P.length = P.count * s.size;
    }
    return true;
}

// The caller's variable named by an argument node (value 0 or more and a V/G/P text), or null.
Variable* argumentVariable(Fonction* caller, OpNode* node) {
    if (node->value < 0 || !node->text) return nullptr;
    return OperandVariable(caller, node->text);
}

// The caller's variable named by an argument of a call of the caller by itself, made after the
// caller's frame `depth` - 1 was saved: its locals and parameters are the callee's own now, so a
// local or a parameter is the record of that frame; a global is itself.
Variable* callerRecord(Fonction* caller, OpNode* node, int depth) {
    if (!node->text || !node->text[0] || !node->text[1]) return nullptr;
    Variable* live = OperandVariable(caller, node->text);
    if (!live || depth <= 0) return live;
    const int n = ((unsigned char)node->text[1] + 128) & 255;
    const ThreadRun* frames = caller->runIfAny();
    if (node->text[0] == 'V' && frames->locals && n < caller->recursionLocalCount)
        return &frames->locals[(depth - 1) * caller->recursionLocalCount + n];
    if (node->text[0] == 'P' && frames->params && n < caller->recursionParamCount)
        return &frames->params[(depth - 1) * caller->recursionParamCount + n];
    return live;
}

}  // namespace

void PrepareArgumentElements(Fonction* caller, OpNode* list) {
    for (OpNode* node = list; node; node = node->sub) {
        const char* t = node->text;
        if (!t || node->value == -666 || !(t[0] == 'V' || t[0] == 'G' || t[0] == 'P')) continue;  // no variable
        int len = (int)strlen(t);
        if (len > 2 && t[2] == ':' && !node->sub2) {
            int close = caller->poslenrs_str_char_prths(t, 2, len - 2);
            if (close > 3) {
                node->sub2 = caller->NodeRecursEvalueSymbolicExpression(t, 3, close - 3 + 1);
                if (node->sub2) caller->OptimiseNodeRecursEvalueSymbolicExpression(0, node->sub2);
            }
        }
        // the field code's position: '~' at p, '@' at p - 10000, -1 for none
        node->fieldCodeAt = caller->poslenrs_str_char2(t, 2, len - 2, '~', '@');
    }
}

bool FloatValuedTree(Fonction* f, const OpNode* n, bool divisions) {
    if (!n || n->intPtr) return false;
    if (n->floatPtr) return true;
    switch (n->kind) {
        case NODE_DIV:
            if (divisions) return true;
            return FloatValuedTree(f, n->left, divisions) || FloatValuedTree(f, n->right, divisions);
        case NODE_ADD: case NODE_MUL: return FloatValuedTree(f, n->left, divisions) || FloatValuedTree(f, n->right, divisions);
        case NODE_SUB: {
            bool r = FloatValuedTree(f, n->left, divisions);
            ForEachChainTerm(n, [&](const OpNode* o, bool) { r = r || FloatValuedTree(f, o, divisions); });
            return r;
        }
        case NODE_FUNCTION: return !(n->text && n->text[0] == 'U') || FloatValuedTree(f, n->sub, divisions);
        case NODE_CALL: case NODE_RECURSIVE_CALL: {
            const Fonction* c = CalleeOf(f, n->value);
            return c && (c->builtinKind == 0 ? c->resultType == 2 : c->builtinKind == 2);
        }
        case NODE_FLOAT_CONST: case NODE_LOCAL_FLOAT: case NODE_GLOBAL_FLOAT: case NODE_BUILTIN_FLOAT:
        case NODE_PARAM_FLOAT: case NODE_CLASS_FLOAT: case NODE_LOCAL_FLOAT_ELEM: case NODE_GLOBAL_FLOAT_ELEM:
        case NODE_BUILTIN_FLOAT_ELEM: case NODE_PARAM_FLOAT_ELEM: case NODE_GLOBAL_FIELD_FLOAT:
        case NODE_GLOBAL_FIELD_FLOAT_ELEM: case NODE_LOCAL_FIELD_FLOAT: case NODE_LOCAL_FIELD_FLOAT_ELEM:
        case NODE_PARAM_FIELD_FLOAT: case NODE_PARAM_FIELD_FLOAT_ELEM:
            return true;
        default: return false;
    }
}

void RSScript::AffecteValeursParametresFonctionTree(Fonction* caller, Fonction* callee, OpNode* list, Variable* records) {
    // The values are computed before any parameter is written: an argument that calls the same
    // callee, f(1, f(2, 3)), would otherwise run it over the parameters bound before it.
    float values[FONCTION_MAX_PARAMS];  // entries are written before they are read
    int i = 0;
    for (OpNode* node = list; node && i < FONCTION_MAX_PARAMS; node = node->sub, i++)
        if (records[i].type == VAR_INT || records[i].type == VAR_FLOAT)
            values[i] = caller->FloatNodeRecursEvalueSymbolicExpression(node->right);
    i = 0;
    for (OpNode* node = list; node && i < FONCTION_MAX_PARAMS; node = node->sub, i++) {
        Variable& P = records[i];
        switch (P.type) {
            case VAR_INT:
                P.intValue = ScriptTrunc(values[i]);
                break;
            case VAR_FLOAT:
                P.floatValue = values[i];
                if (callee->variadic) P.intValue = ScriptTrunc(P.floatValue);
                break;
            case VAR_STRING: {
                Variable* v = argumentVariable(caller, node);
                P.ownBlock = 0;
                if (!v) {
                    if (!node->text) break;
                    if (P.textByReference && callee->builtinKind == 0) {
                        // a copy of the literal, which what the call writes leaves as it is
                        P.length = (int32_t)strlen(node->text) + 1;
                        P.text = copyText(node->text, P.length);
                        P.ownBlock = 1;
                    } else if (P.textByReference) {
                        P.text = node->text;
                        P.length = (int32_t)strlen(node->text) + 1;
                    } else {
                        P.text = copyText(node->text, TEXT_PARAM_BUFFER);
                        P.length = TEXT_PARAM_BUFFER;
                    }
                } else if (!P.textByReference) {
                    int64_t n = TextBound(v);
                    P.text = n > 0 ? copyText(v->text, n) : nullptr;
                    P.length = n > 0 ? (int32_t)n : -1;
                } else if (v->structIndex >= 0 && v->type == VAR_BLOCK) {
                    ElementRef r = elementOf(caller, node);
                    pointInto(caller, P, v, r.element, r.field, true);
                } else {
                    P.text = v->text;
                    P.length = v->length;
                }
                break;
            }
            case VAR_BLOCK: {
                Variable* v = node->text ? OperandVariable(caller, node->text) : nullptr;
                if (!v) break;
                if (strlen(node->text) == 2) {
                    P.type = v->type;
                    P.structIndex = v->structIndex;
                    P.floatData = v->floatData;
                    P.intData = (int32_t*)v->floatData;
                    P.text = (char*)v->floatData;
                    P.count = v->count;
                    P.length = v->length;
                } else {
                    ElementRef r = elementOf(caller, node);
                    pointInto(caller, P, v, r.element, r.field, true);
                }
                break;
            }
            default: break;
        }
    }
}

void RSScript::AffecteValeursParametresFonctionTreeREC(Fonction* caller, Fonction* callee, OpNode* list) {
    // The values are computed before any parameter is written: the caller's own parameters are
    // the callee's, and an argument may read one that an earlier argument would overwrite.
    struct Pending {
        int32_t i;
        float f;
    } values[FONCTION_MAX_PARAMS];  // entries are written before they are read
    int i = 0;
    for (OpNode* node = list; node && i < FONCTION_MAX_PARAMS; node = node->sub, i++) {
        uint32_t type = callee->params[i].type;
        if (type == VAR_INT && FloatValuedTree(caller, node->right))
            values[i].i = ScriptTrunc(caller->FloatNodeRecursEvalueSymbolicExpression(node->right));
        else if (type == VAR_INT) values[i].i = caller->IntNodeRecursEvalueSymbolicExpression(node->right);
        else if (type == VAR_FLOAT) values[i].f = caller->FloatNodeRecursEvalueSymbolicExpression(node->right);
    }
    // the caller's frames on this thread (their record is looked up where it is read: a call
    // may move the thread's table)
    const ThreadRun* here = caller->runIfAny();
    const int depth = here ? here->depth : 0;
    i = 0;
    for (OpNode* node = list; node && i < FONCTION_MAX_PARAMS; node = node->sub, i++) {
        Variable& P = callee->params[i];
        switch (P.type) {
            case VAR_INT: P.intValue = values[i].i; break;
            case VAR_FLOAT: P.floatValue = values[i].f; break;
            case VAR_STRING: {
                P.ownBlock = 0;
                if (node->value < 0) {
                    if (!node->text) break;
                    P.text = copyText(node->text, TEXT_PARAM_BUFFER);
                    P.length = TEXT_PARAM_BUFFER;
                    P.textByReference = 0;
                    break;
                }
                Variable* v = callerRecord(caller, node, depth);
                if (!v || v->type != VAR_STRING) break;
                if (P.textByReference) {
                    // the caller's own text (its char array waits in its frame meanwhile)
                    P.text = v->text;
                    P.length = v->length;
                } else {
                    int64_t n = TextBound(v);
                    P.text = n > 0 ? copyText(v->text, n) : nullptr;
                    P.length = n > 0 ? (int32_t)n : -1;
                }
                break;
            }
            case VAR_BLOCK: {
                if (!node->text || !node->text[0] || !node->text[1]) break;
                Variable* live = OperandVariable(caller, node->text);
                if (!live) break;
                Variable* v = callerRecord(caller, node, depth);
                if (strlen(node->text) == 2) {
                    P.type = live->type;
                    P.structIndex = live->structIndex;
                    P.floatData = v->floatData;
                    P.intData = (int32_t*)v->floatData;
                    P.count = v->count;
                    P.length = v->length;
                } else {
                    ElementRef r = elementOf(caller, node);
                    pointInto(caller, P, v, r.element, r.field, false);
                }
                break;
            }
            default: break;
        }
    }
}

void AffecteValeursParametresFonctionTreeReturn(Fonction* caller, Fonction* callee, OpNode* list, Variable* records) {
    int i = 0;
    for (OpNode* node = list; node && i < FONCTION_MAX_PARAMS; node = node->sub, i++) {
        Variable& P = records[i];
        if (P.type != VAR_STRING) continue;
        Variable* v = nullptr;
        if (node->value >= 0 && node->text && (node->text[0] == 'V' || node->text[0] == 'G')) v = OperandVariable(caller, node->text);
        bool owned = (!P.textByReference || P.ownBlock) && P.text;
        if (v && v->structIndex < 0 && !v->text && owned) {
            v->text = P.text;  // the copy passes to the caller's empty variable
            v->length = P.length;
        } else if (owned) {
            LetGoText(callee, P.text);
        }
        P.text = nullptr;
        P.ownBlock = 0;
    }
    for (int k = 0; k < callee->nbParams && k < FONCTION_MAX_PARAMS; k++) records[k].text = nullptr;
}

namespace {

// The encoded argument text split at the commas outside parentheses and quotes (a 'T' item's
// row byte is no separator).
std::vector<std::string> splitArguments(RSScript* rs, const char* arguments) {
    std::vector<std::string> parts;
    if (!arguments || !arguments[0]) return parts;
    char buf[1024];
    snprintf(buf, sizeof(buf), "%s", arguments);
    std::string rest(buf);
    for (;;) {
        int c = rs->rs_str_charprthsgui_e(rest.c_str(), ',');
        if (c < 0) {
            parts.push_back(rest);
            break;
        }
        parts.push_back(rest.substr(0, (size_t)c));
        rest = rest.substr((size_t)c + 1);
    }
    return parts;
}

}  // namespace

void RSScript::AffecteValeursParametresFonction(Fonction* caller, Fonction* callee, const char* arguments, Variable* records) {
    if (!records) records = callee->params;
    std::vector<std::string> parts = splitArguments(this, arguments);
    // As in the tree binder, the numbers are worked out (in floats, cut for an int parameter)
    // before any record is written: an argument that calls the same callee, f(1, f(2, 3)), binds
    // and clears these same records.
    float values[FONCTION_MAX_PARAMS];  // entries are written before they are read
    for (size_t i = 0; i < parts.size() && i < FONCTION_MAX_PARAMS; i++) {
        const std::string& a = parts[i];
        if (records[i].type == VAR_INT || records[i].type == VAR_FLOAT)
            values[i] = caller->FloatRecursEvalueSymbolicExpression(a.c_str(), 0, (int)a.size());
    }
    for (int k = 0; k < FONCTION_MAX_PARAMS; k++) {
        records[k].text = nullptr;
        records[k].ownBlock = 0;
        records[k].intValue = 0;
        records[k].floatValue = 0;
    }
    for (size_t i = 0; i < parts.size() && i < FONCTION_MAX_PARAMS; i++) {
        Variable& P = records[i];
        const std::string& a = parts[i];
        switch (P.type) {
            case VAR_INT: P.intValue = ScriptTrunc(values[i]); break;
            case VAR_FLOAT: P.floatValue = values[i]; break;
            case VAR_STRING: {
                Variable* v = a.find('"') == std::string::npos ? OperandVariable(caller, a.c_str()) : nullptr;
                if (v && v->text && P.textByReference) {
                    // the caller's storage itself, whole, as a call statement passes it (the slots
                    // of a string array past the first terminator included)
                    P.text = v->text;
                    P.length = (int32_t)TextBound(v);
                    break;
                }
                const int64_t n = v && v->text ? TextBound(v) : 0;
                const int64_t size = n > TEXT_PARAM_BUFFER ? n : TEXT_PARAM_BUFFER;
                P.text = (char*)calloc((size_t)size, 1);
                P.length = (int32_t)size;
                P.ownBlock = P.textByReference;  // (a copy, which no caller's text is given back from)
                if (n > 0) {
                    memcpy(P.text, v->text, (size_t)n);
                } else if (a.find('"') != std::string::npos) {
                    char own[RS_RESULT_SIZE];  // the program's work buffer is every function's
                    char* lit = LiteralText(a.c_str(), own, RS_RESULT_SIZE);
                    if (lit) snprintf(P.text, TEXT_PARAM_BUFFER, "%s", lit);
                }
                break;
            }
            case VAR_BLOCK:
                if (Variable* v = OperandVariable(caller, a.c_str())) {
                    P.type = v->type;
                    P.structIndex = v->structIndex;
                    P.intData = (int32_t*)v->floatData;
                    P.floatData = v->floatData;
                    P.count = v->count;
                    P.length = v->length;
                }
                break;
            default: break;
        }
    }
}

void RSScript::AffecteValeursParametresFonctionReturn(Fonction* caller, Fonction* callee, const char* arguments,
                                                      Variable* records) {
    if (!records) records = callee->params;
    std::vector<std::string> parts = splitArguments(this, arguments);
    for (size_t i = 0; i < parts.size() && i < FONCTION_MAX_PARAMS; i++) {
        Variable& P = records[i];
        if (P.type != VAR_STRING || !P.text) continue;
        const std::string& a = parts[i];
        Variable* v = a.find('"') == std::string::npos ? OperandVariable(caller, a.c_str()) : nullptr;
        if (v && P.text == v->text) {
            P.text = nullptr;  // the caller's own storage: nothing to give back
            continue;
        }
        if (v && v->text && (a[0] == 'G' || a[0] == 'V') && !P.ownBlock) {
            // the whole copy back, bounded by the variable's own buffer (never a block the
            // parameter was given in place of its caller's text)
            const int64_t room = TextBound(v);
            const int64_t n = room < P.length ? room : P.length;
            if (n > 0) memcpy(v->text, P.text, (size_t)n);
        }
        LetGoText(callee, P.text);
        P.text = nullptr;
        P.ownBlock = 0;
    }
    for (int k = 0; k < callee->nbParams && k < FONCTION_MAX_PARAMS; k++) records[k].text = nullptr;
}

int RSScript::MethodesParametresFonction(Fonction* f, float* values, const char* arguments, int max) {
    std::vector<std::string> parts = splitArguments(this, arguments);
    int n = 0;
    for (; n < (int)parts.size() && n < max; n++)
        values[n] = f->FloatRecursEvalueSymbolicExpression(parts[n].c_str(), 0, (int)parts[n].size());
    return n;
}

int RSScript::MethodesParametresFonction2(Fonction* f, int* values, const char* arguments, int max) {
    std::vector<std::string> parts = splitArguments(this, arguments);
    int n = 0;
    for (; n < (int)parts.size() && n < max; n++)
        values[n] = f->IntRecursEvalueSymbolicExpression(parts[n].c_str(), 0, (int)parts[n].size());
    return n;
}

int32_t* RSScript::PointerToFIeldStructure(const char* reference, Fonction* f) {
    Variable* v = OperandVariable(f, reference);
    if (!v) return nullptr;
    int len = (int)strlen(reference);
    int64_t e = 0;
    int after = 2;
    if (len > 2 && reference[2] == ':') {
        int close = poslenrs_str_char_prths(reference, 2, len - 2);
        if (close > 3) e = f->IntRecursEvalueSymbolicExpression(reference, 3, close - 3 + 1);
        after = close + 1;
    }
    int tl = poslenrs_str_char(reference, after, len - after, '~');
    int at = poslenrs_str_char(reference, after, len - after, '@');
    int field = -1;
    if (tl >= 0 && tl + 1 < len) field = ((unsigned char)reference[tl + 1] + 128) & 255;
    else if (at >= 0 && at + 1 < len) field = (unsigned char)reference[at + 1];
    if (field < 0) return nullptr;
    return (int32_t*)FieldElement(f, v, field, e, 0, false);
}
