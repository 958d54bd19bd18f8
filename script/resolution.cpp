// Questions compilation asks about names: text variables, whole structure values, structure
// members named by encoded operands, and the value of a source expression in a function.
#include <cstring>
#include <string>

#include "script/fonction.h"
#include "script/storage.h"
#include "script/udstructure.h"

// A name declared at several levels counts as text when one of them is VAR_STRING: a local int
// does not hide a global string of the same name. Entries without a name are skipped before strcmp
// can see a null.
bool Fonction::TypeVariableChar2(const char* n) {
    for (int i = 0; i < nbLocals; i++)
        if (locals[i].name && strcmp(locals[i].name, n) == 0 && locals[i].type == VAR_STRING) return true;
    for (int i = 0; i < nbParams && i < FONCTION_MAX_PARAMS; i++)
        if (params[i].name && strcmp(params[i].name, n) == 0 && params[i].type == VAR_STRING) return true;
    for (int i = 0; i < nbGlobals; i++)
        if (globals[i].name && strcmp(globals[i].name, n) == 0 && globals[i].type == VAR_STRING) return true;
    return false;
}

// Takes an encoded operand, not a source name, so the first letter must be V, P or G. When the
// variable itself is not text, a member address that resolves also answers true, and finding it
// may evaluate the operand's index expression.
bool Fonction::TypeVariableChar(const char* operand) {
    if (!(operand[0] == 'V' || operand[0] == 'P' || operand[0] == 'G')) return false;
    Variable* v = OperandVariable(this, operand);
    if (v && v->type == VAR_STRING) return true;
    return IfStructureChar(operand, 0, (int)strlen(operand)) != nullptr;
}

namespace {

// The structure test of one operand (no operator in it); `vm` asks for a structure other than
// vector, matrix and pixel.
bool operandIsStructure(Fonction* f, const std::string& t, bool vm) {
    int bracket = -1, dot = -1;
    f->rs_str_interval_get(t.c_str(), &bracket, &dot);
    // With the bracket at 1 and the dot at 4, "a[2].pos" gives the name "a" and the member "pos";
    // the index plays no part in the answer.
    std::string name = bracket >= 0 ? t.substr(0, (size_t)bracket) : dot >= 0 ? t.substr(0, (size_t)dot) : t;
    std::string member = dot >= 0 ? t.substr((size_t)dot + 1) : std::string();
    size_t paren = name.find('(');
    bool call = paren != std::string::npos;
    if (call) name.resize(paren);
    if (f->QuelleTranslation(name.c_str()) >= 0 || f->QuelleTranslationClass(name.c_str()) >= 0) return false;
    Variable* v = nullptr;
    int l = f->QuelleVariable(name.c_str());
    // The order decides which declaration counts: a local, then for a call a script function, then
    // a parameter, then a global.
    if (l >= 0) v = &f->locals[l];
    else if (call && f->QuelleFonction(name.c_str()) >= 0) return false;
    else {
        int p = f->QuelParametre(name.c_str());
        if (p >= 0) v = &f->params[p];
        else {
            int g = f->QuelleVariableGlobale(name.c_str());
            if (g >= 0) v = &f->globals[g];
        }
    }
    if (!v || call || v->structIndex < 0 || !f->structures) return false;
    int nbs = f->nbStructures ? *f->nbStructures : 0;
    if (v->structIndex >= nbs) return false;
    // Indices below 3 are vector, matrix and pixel, so under vm a whole record passes only from
    // index 3 up.
    if (member.empty()) return vm ? v->structIndex >= 3 : true;
    UDStructure& s = f->structures[v->structIndex];
    size_t mb = member.find('[');
    if (mb != std::string::npos) member.resize(mb);
    int fi = s.GetPtr(member.c_str());
    // A nested field's kind is FIELD_NESTED plus its structure index: FIELD_NESTED + 1 passes the
    // plain test but not vm, FIELD_NESTED + 4 passes both. An unknown member passes under vm and
    // fails without it.
    if (vm) return fi < 0 || (s.fieldKinds[fi] >= FIELD_NESTED && s.fieldKinds[fi] - FIELD_NESTED >= 3);
    return fi >= 0 && s.fieldKinds[fi] >= FIELD_NESTED;
}

bool structureTest(Fonction* f, const char* text, bool vm) {
    std::string t(text);
    if (t.empty()) return false;
    if (f->rs_str_is_parentheses_englobant(t.c_str()) && t.size() >= 2) t = t.substr(1, t.size() - 2);
    if (t.find_first_of("^|+-*/%") == std::string::npos) return operandIsStructure(f, t, vm);
    // The whole text is searched for + and - before the other operators, so "a+b*c" splits into
    // "a" and "b*c". The first operator with a valid text on both sides decides, and one structure
    // operand is enough for a true answer.
    for (const char* ops : {"+-", "%*/^|"}) {
        for (size_t i = 0; i < t.size(); i++) {
            if (!strchr(ops, t[i])) continue;
            std::string a = t.substr(0, i), b = t.substr(i + 1);
            if (!f->rs_str_test_if_valid(a.c_str()) || !f->rs_str_test_if_valid(b.c_str())) continue;
            return structureTest(f, a.c_str(), vm) || structureTest(f, b.c_str(), vm);
        }
    }
    // No split was accepted. In a text such as "v[i+1]" the operator belongs to the index, so the
    // whole is tested as one operand.
    if (t.find('[') == std::string::npos) return false;
    return operandIsStructure(f, t, vm);
}

}  // namespace

bool Fonction::TypeVariableStructure(const char* text) { return structureTest(this, text, false); }

bool Fonction::TypeVariableStructureVM(const char* text) { return structureTest(this, text, true); }

// Reads a letter and one more byte, an optional index opened by ':', then '~' or '@' with a field
// byte. A failed check gives null, and field is written only on success.
int* StructureMemberAddress(Fonction* fn, const char* operand, int index, int len, int* field) {
    char c = operand[index];
    if (!(c == 'V' || c == 'P' || c == 'G') || len < 2) return nullptr;
    Variable* v = OperandVariable(fn, operand + index);
    if (!v || v->type != VAR_BLOCK) return nullptr;
    int64_t e = 0;
    int after = index + 2;
    if (len > 2 && operand[index + 2] == ':') {
        int close = fn->poslenrs_str_char_prths(operand, index + 2, len - 2);
        if (close < 0) return nullptr;
        // The range includes close: with index 0 and close 5 it covers characters 3 to 5, and the
        // field mark is then sought from 6.
        e = fn->IntRecursEvalueSymbolicExpression(operand, index + 3, close - (index + 3) + 1);
        after = close + 1;
    }
    int end = index + len;
    int f = -1;
    int tl = fn->poslenrs_str_char(operand, after, end - after, '~');
    // After '~' the field number is stored shifted by 128: byte 130 gives (130 + 128) & 255 = 2.
    // After '@' the byte is the number itself.
    if (tl >= 0 && tl + 1 < end) f = ((unsigned char)operand[tl + 1] + 128) & 255;
    else {
        int at = fn->poslenrs_str_char(operand, after, end - after, '@');
        if (at >= 0 && at + 1 < end) f = (unsigned char)operand[at + 1];
    }
    if (f < 0 || e < 0) return nullptr;
    int nbs = fn->nbStructures ? *fn->nbStructures : 0;
    if (v->structIndex < 0 || v->structIndex >= nbs || !v->intData) return nullptr;
    UDStructure& s = fn->structures[v->structIndex];
    if (f >= s.nbFields || e >= RecordBound(v)) return nullptr;
    if (field) *field = f;
    // size counts bytes while the pointer steps in ints: size 24, record 2 and field offset 3 lead
    // to int 6 * 2 + 3 = 15.
    return v->intData + (s.size / 4) * e + s.fieldOffsets[f];
}

int* Fonction::IfStructureChar(const char* operand, int index, int len) {
    return StructureMemberAddress(this, operand, index, len, nullptr);
}

// Compiles the source text to its encoded form and evaluates that at once. The copy cuts the text
// to 1023 characters and leaves the caller's untouched; the number is taken before ResetTabStrings
// runs.
float Fonction::fGetValue(const char* text) {
    char buf[1024];
    snprintf(buf, sizeof(buf), "%s", text);
    char* e = RecursCompileSymbolicExpression(buf);
    float r = FloatRecursEvalueSymbolicExpression(e, 0, (int)strlen(e));
    ResetTabStrings();
    return r;
}

int Fonction::iGetValue(const char* text) {
    char buf[1024];
    snprintf(buf, sizeof(buf), "%s", text);
    char* e = RecursCompileSymbolicExpression(buf);
    int r = IntRecursEvalueSymbolicExpression(e, 0, (int)strlen(e));
    ResetTabStrings();
    return r;
}
