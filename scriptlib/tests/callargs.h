// The argument records of one direct call of a built-in's entry (vectors share the storage of
// `data`), and the pending run-time error taken, for the tests that call entries themselves.
#pragma once

#include "script/runtime_error.h"
#include "script/variable.h"

#include <string>

struct CallArgs {
    Variable v[8];
    float data[8][4] = {};
    CallArgs& i(int k, int x) {
        v[k].type = VAR_INT;
        v[k].intValue = x;
        return *this;
    }
    CallArgs& f(int k, float x) {
        v[k].type = VAR_FLOAT;
        v[k].floatValue = x;
        return *this;
    }
    CallArgs& s(int k, const char* t) {
        v[k].type = VAR_STRING;
        v[k].text = (char*)t;
        v[k].length = 0;
        return *this;
    }
    CallArgs& vec(int k, float x, float y, float z) {
        v[k].type = VAR_BLOCK;
        v[k].structIndex = 0;
        v[k].floatData = data[k];
        data[k][0] = x;
        data[k][1] = y;
        data[k][2] = z;
        return *this;
    }
    Variable* operator()() { return v; }
};

// The pending run-time error's text ("" none), cleared.
inline std::string TakeCallError() {
    const char* e = SCRIPT_RUNTIME_ERROR.load();
    const std::string s = e ? e : "";
    ClearScriptRuntimeError();
    return s;
}
