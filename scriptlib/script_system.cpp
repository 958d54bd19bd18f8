#include <cstring>

#include "script/debuglog.h"
#include "script/reader_script.h"
#include "script/variable.h"
#include "scriptlib/entries.h"

std::atomic<int32_t> cnt_debug{0};

int script_get_os(Variable*) { return 0; }
int script_get_macosx(Variable*) { return 1; }
int script_get_win32(Variable*) { return 0; }
int script_get_linux(Variable*) { return 0; }
int script_is_web(Variable*) { return 0; }
int script_get_gles(Variable*) { return 1; }
int script_set_highp(Variable*) { return 0; }
int script_fn_void_rec(Variable*) { return 0; }
int script_fix_mouse(Variable*) { return 0; }

namespace {

// Characters of a text record's text within its buffer (0 when it holds none).
int textLength(const Variable& v) {
    if (v.type != VAR_STRING || !v.text) return 0;
    return (int)(v.length > 0 ? strnlen(v.text, (size_t)v.length) : strlen(v.text));
}

// Removes the blanks, tabs and line breaks of a text record's text in place; returns the length
// left.
int cleanText(Variable& v) {
    int n = textLength(v);
    int k = 0;
    for (int i = 0; i < n; i++)
        if (!strchr(" \t\n\r", v.text[i])) v.text[k++] = v.text[i];
    if (k < n) v.text[k] = 0;
    return k;
}

}  // namespace

int script_evalue_str(Variable* args) {
    int n = cleanText(args[0]);
    return n ? RSS.evalueexpressionsimple(args[0].text, 0, n) : 0;
}

float script_evalue_str2(Variable* args) {
    int n = cleanText(args[0]);
    if (!n) return 0.0f;
    RSS.unitScale = 0.017453292f;  // cos, sin and tan take degrees, atan gives degrees
    float r = RSS.evalueexpressionsimplefloat(args[0].text, 0, n);
    RSS.unitScale = 1.0f;
    return r;
}

int script_evalue_bool_str(Variable* args) {
    int n = cleanText(args[0]);
    return n && RSS.evaluebooleanexpressionsimple(args[0].text, 0, n) ? 1 : 0;
}

int script_evalue_bool_str2(Variable* args) {
    int n = cleanText(args[0]);
    return n && RSS.evaluebooleanexpressionsimplebasic(args[0].text, 0, n) ? 1 : 0;
}

int script_logstrX(Variable* args) {
    printfX("%d: %.*s\n", cnt_debug.fetch_add(1), textLength(args[0]), args[0].text ? args[0].text : "");
    return 0;
}
