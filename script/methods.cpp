// Method calls on vectors, pixels, matrices and hash variables: their resolution at compile time
// into a method text, and the method statements the walkers run from that text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/generic.h"
#include "script/operationscaned.h"
#include "script/storage.h"
#include "script/udstructure.h"

const char* const matrix_methods[19] = {"Id",
                                        "Rotation",
                                        "Translation",
                                        "Scaling",
                                        "DirectionX",
                                        "DirectionY",
                                        "DirectionZ",
                                        "RotationDegrees",
                                        "Transform",
                                        "TransformDegrees",
                                        "TransformDirectionX",
                                        "TransformDirectionY",
                                        "TransformDirectionZ",
                                        "MulRotation",
                                        "MulRotationDegrees",
                                        "MulTranslation",
                                        "MulScaling",
                                        "Reflection",
                                        "Projection"};
const char* const hash_methods[5] = {"Load", "Peek", "Poke", "Set", "Blt"};
const char* const vector_methods[2] = {"Zero", "Init"};

int (*ScriptHashMap)(Variable* map, int a0, int a1, int a2, int a3, int a4, int a5, int a6, int method) = nullptr;

namespace {

int find(const char* const* table, int n, const std::string& name) {
    for (int i = 0; i < n; i++)
        if (name == table[i]) return i;
    return -1;
}

// Arguments of a method text, at most `max` (the compiler refuses more).
int countArguments(Fonction* f, const std::string& args) {
    if (args.empty()) return 0;
    int n = 1;
    std::string rest = args;
    for (int c; (c = f->rs_str_char_prths_guil(rest.c_str(), ',')) >= 0; rest = rest.substr((size_t)c + 1)) n++;
    return n;
}

}  // namespace

char* Fonction::GetOOMethod(const char* text) {
    std::string t = text ? text : "";
    if (t.size() >= 1024) t.resize(1023);
    // the call's own '(': the first one outside square brackets (an index may hold parentheses)
    size_t paren = std::string::npos;
    int brackets = 0;
    for (size_t i = 0; i < t.size() && paren == std::string::npos; i++) {
        if (t[i] == '[') brackets++;
        else if (t[i] == ']') brackets--;
        else if (t[i] == '(' && brackets == 0) paren = i;
    }
    if (paren == std::string::npos) return nullptr;
    size_t dot = t.rfind('.', paren);
    if (dot == std::string::npos) return nullptr;
    std::string method = t.substr(dot + 1, paren - dot - 1);
    std::string object = t.substr(0, dot);
    int m = find(matrix_methods, 19, method), z = find(vector_methods, 2, method), h = find(hash_methods, 5, method);
    char objectText[STATEMENT_TEXT_SIZE];
    snprintf(objectText, sizeof(objectText), "%s", object.c_str());
    rs_str_clean(objectText);
    structMode = 1;
    char* enc = RecursCompileSymbolicExpression(objectText);
    structMode = 0;
    std::string encoded = enc ? enc : "";
    Variable* v = (encoded.size() >= 2 && strchr("VPG", encoded[0])) ? OperandVariable(this, encoded.c_str()) : nullptr;
    if (!v || v->type != VAR_BLOCK) {
        AddDebug("float/int used as structure.", objectText);
        return nullptr;
    }
    char* inner = rs_str_parentheses_return_str2(t.c_str() + paren);
    std::string argsText = inner ? inner : "";
    if (countArguments(this, argsText) > 16) {
        AddDebug("too many arguments (16 at most)...", t.c_str());
        return nullptr;
    }
    char* encArgs = CompileParametres(-1, argsText.c_str());
    std::string a = encArgs ? encArgs : "";
    int k = v->structIndex;
    char marker = 0;
    int byte = 0;
    if (k < 0) {
        AddDebug("float/int used as structure.", objectText);
        return nullptr;
    }
    if (k <= 2) {
        if ((m >= 0 && (k == 0 || k == 2)) || (z >= 0 && k == 1) || (h >= 0 && (k == 0 || k == 1))) return nullptr;
        if (m >= 0) marker = 'M', byte = m;
        else if (z >= 0 && k == 0) marker = 'N', byte = z;
        else if (z >= 0 && k == 2) marker = 'L', byte = z;
        else if (h >= 0) marker = 'H', byte = h;
        else return nullptr;
    } else {
        // a method of a member of a user structure: the member's own structure type decides
        size_t last = object.rfind('.');
        if (last == std::string::npos) return nullptr;
        std::string member = object.substr(last + 1);
        size_t bracket = member.find('[');
        if (bracket != std::string::npos) member.resize(bracket);
        int nbs = nbStructures ? *nbStructures : 0;
        if (!structures || k >= nbs) return nullptr;
        int fi = structures[k].GetPtr(member.c_str());
        if (fi < 0 || structures[k].fieldKinds[fi] < FIELD_NESTED) return nullptr;
        int st = structures[k].fieldKinds[fi] - FIELD_NESTED;
        if ((z >= 0 && st == 1) || (m >= 0 && (st == 0 || st == 2))) return nullptr;
        if (m >= 0) marker = 'M', byte = m;
        else if (z >= 0 && st == 0) marker = 'N', byte = z;
        else if (z >= 0 && st == 2) marker = 'L', byte = z;
        else return nullptr;
    }
    snprintf(methodText, sizeof(methodText), "%c%c:%s(%s)", marker, (char)(byte + 128), encoded.c_str(), a.c_str());
    return methodText;
}

// ---------------------------------------------------------------------------------------------
// Method statements

namespace {

// Whether each byte of an encoded text is the raw row byte of a 'T' item (read forwards: a row
// byte may be any character, a parenthesis or a comma among them).
std::vector<bool> rowBytes(const std::string& t) {
    std::vector<bool> row(t.size(), false);
    bool dq = false;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == '"') dq = !dq;
        else if (!dq && RSScript::TEST(t[i]) && i + 1 < t.size()) row[++i] = true;
    }
    return row;
}

// The argument list of an L, M or N text: the last '(' at depth 0 outside quotes and the ')'
// that closes it; false when there is none.
bool argumentList(const std::string& t, size_t* open, size_t* close) {
    const std::vector<bool> row = rowBytes(t);
    int depth = 0;
    bool dq = false, found = false;
    for (size_t i = t.size(); i-- > 0;) {
        char c = t[i];
        if (row[i]) continue;
        if (c == '"') dq = !dq;
        if (dq) continue;
        if (c == ')') depth++;
        else if (c == '(' && --depth == 0) {
            *open = i;
            found = true;
            break;
        }
    }
    if (!found) return false;
    depth = 0;
    dq = false;
    for (size_t i = *open; i < t.size(); i++) {
        char c = t[i];
        if (row[i]) continue;
        if (c == '"') dq = !dq;
        if (dq) continue;
        if (c == '(') depth++;
        else if (c == ')' && --depth == 0) {
            *close = i;
            return true;
        }
    }
    return false;
}

// Splits at the commas at depth 0 outside quotes and evaluates each piece.
template <class Eval>
int evaluateArguments(Fonction* f, const std::string& args, int max, Eval eval) {
    if (args.empty()) return 0;
    int n = 0, depth = 0;
    bool dq = false;
    std::string cur;
    for (size_t i = 0; i <= args.size(); i++) {
        char c = i < args.size() ? args[i] : 0;
        if (!dq && RSScript::TEST(c) && i + 1 < args.size()) {
            // a 'T' item: its row byte is no separator
            cur += c;
            cur += args[++i];
            continue;
        }
        if (!c || (c == ',' && depth == 0 && !dq)) {
            if (n < max) eval(n, cur);
            n++;
            cur.clear();
            continue;
        }
        if (c == '"') dq = !dq;
        else if (!dq && c == '(') depth++;
        else if (!dq && c == ')') depth--;
        cur += c;
    }
    (void)f;
    return n;
}

CMatrix identity() {
    CMatrix m;
    m.Id();
    return m;
}

CVector vec(float x, float y, float z) {
    CVector v;
    v.x = x, v.y = y, v.z = z;
    return v;
}

// The matrix a method makes from its arguments and the target's current matrix.
CMatrix matrixMethod(int method, const float* a, const CMatrix& cur) {
    CMatrix r = identity();
    CVector zero = vec(0, 0, 0);
    switch (method) {
        case 0: break;
        case 1: r.Rotation(a[0], a[1], a[2]); break;
        case 2: r.Translation(a[0], a[1], a[2]); break;
        case 3: r.Scaling(a[0], a[1], a[2]); break;
        case 4: r.Orientation_x(zero, vec(a[0], a[1], a[2])); break;
        case 5: r.Orientation_y(zero, vec(a[0], a[1], a[2])); break;
        case 6: r.Orientation_z(zero, vec(a[0], a[1], a[2])); break;
        case 7: r.RotationDegre(a[0], a[1], a[2]); break;
        case 8: r.Rotation(a[0], a[1], a[2]), r.Translation(a[3], a[4], a[5]); break;
        case 9: r.RotationDegre(a[0], a[1], a[2]), r.Translation(a[3], a[4], a[5]); break;
        case 10: r.Orientation_x(vec(a[0], a[1], a[2]), vec(a[3], a[4], a[5])); break;
        case 11: r.Orientation_y(vec(a[0], a[1], a[2]), vec(a[3], a[4], a[5])); break;
        case 12: r.Orientation_z(vec(a[0], a[1], a[2]), vec(a[3], a[4], a[5])); break;
        case 13: case 14: case 15: case 16: {
            CMatrix t = identity();
            if (method == 13) t.Rotation(a[0], a[1], a[2]);
            else if (method == 14) t.RotationDegre(a[0], a[1], a[2]);
            else if (method == 15) t.Translation(a[0], a[1], a[2]);
            else t.Scaling(a[0], a[1], a[2]);
            r = cur * t;
            break;
        }
        case 17: r.Reflection(a[0], a[1], a[2], a[3]); break;
        case 18: {
            CVector4 light;
            light.Init(a[0], a[1], a[2], a[3]);
            CPlane plane;
            plane.Init(a[4], a[5], a[6], a[7]);
            r.ShadowProjection(light, plane);
            break;
        }
        default: break;
    }
    return r;
}

// The target of an "H" text: the variable after its ':'.
Variable* hashTarget(Fonction* f, const std::string& t) {
    size_t colon = t.find(':');
    if (colon == std::string::npos || colon + 2 >= t.size() + 1) return nullptr;
    return OperandVariable(f, t.c_str() + colon + 1);
}

}  // namespace

// The seven int arguments of an "H" text and its target; the method byte minus 128.
static int hashArguments(Fonction* f, const std::string& t, int* a, Variable** target) {
    for (int i = 0; i < 7; i++) a[i] = 0;
    *target = hashTarget(f, t);
    size_t open = t.find('(');
    if (open == std::string::npos) return -1;
    int close = f->poslenrs_str_char_prths(t.c_str(), (int)open, (int)(t.size() - open));
    if (close < 0) return -1;
    std::string args = t.substr(open + 1, (size_t)close - open - 1);
    evaluateArguments(f, args, 7, [&](int i, const std::string& s) {
        a[i] = f->IntRecursEvalueSymbolicExpression(s.c_str(), 0, (int)s.size());
    });
    return t.size() >= 2 ? (unsigned char)t[1] - 128 : -1;
}

int HashPeek(Fonction* f, const char* text, int length) {
    std::string t(text, (size_t)length);
    int a[7];
    Variable* target;
    int method = hashArguments(f, t, a, &target);
    if (method != 1 || !target) return 0;
    return ScriptHashMap ? ScriptHashMap(target, a[0], a[1], a[2], a[3], a[4], a[5], a[6], 1) : -1;
}

void Fonction::RunMethodStatement(const char* text) {
    if (!text || !text[0]) return;
    std::string t = text;
    char marker = t[0];
    if (marker == 'X') {
        if (t.size() >= 2) DoXFunction((unsigned char)t[1] - 128, t.c_str() + 2);
        return;
    }
    if (marker == 'H') {
        int a[7];
        Variable* target;
        int method = hashArguments(this, t, a, &target);
        if (!target) return;
        if (method == 0) target->initialInt = a[0];
        else if (method >= 1 && method <= 4 && ScriptHashMap) ScriptHashMap(target, a[0], a[1], a[2], a[3], a[4], a[5], a[6], method);
        return;
    }
    if (marker != 'L' && marker != 'M' && marker != 'N') return;
    size_t open = 0, close = 0;
    if (!argumentList(t, &open, &close)) return;
    std::string args = t.substr(open + 1, close - open - 1);
    size_t colon = t.find(':');
    if (colon == std::string::npos || colon > open) return;
    std::string object = t.substr(colon + 1, open - colon - 1);
    float a[16] = {};
    evaluateArguments(this, args, 16, [&](int i, const std::string& s) {
        a[i] = FloatRecursEvalueSymbolicExpression(s.c_str(), 0, (int)s.size());
    });
    int method = t.size() >= 2 ? (unsigned char)t[1] - 128 : -1;
    std::string target = FirstFloatReference(object.c_str());
    if (marker != 'M') {
        if (method == 0) a[0] = a[1] = a[2] = 0;
        AffectationFloats(target.c_str(), a, marker == 'L' ? 2 : 3);
        return;
    }
    float stored[16];
    for (int k = 0; k < 16; k++) stored[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    std::string current = object + '~' + (char)128;
    VariableFloatsRead(current.c_str(), stored, 16);
    CMatrix cur;
    MatrixFromScript(stored, cur);
    CMatrix r = matrixMethod(method, a, cur);
    MatrixToScript(r, stored);
    AffectationFloats(target.c_str(), stored, 16);
}
