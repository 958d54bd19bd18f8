/*
 * Sends web requests for scripts and writes what comes back into string variables named by the
 * script. A request built-in first sends its query and then calls treat, which gets no reply
 * argument, so the treatment has to follow its own request directly. Variables are looked up in
 * the function being executed, and party gathers the steps shared by the register and update
 * built-ins.
 */
#include "scriptlib/script_net.h"

#include "net/http.h"
#include "net/netsettings.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* text(const Variable& v) { return v.text ? v.text : ""; }

// WEBTreatString on the string variable named varname: -1 when it is missing or not a string.
int treat(const char* marker, const char* varname, int sizeline, bool publicAddress) {
    bool isString = false;
    int capacity = 0;
    Variable* v = ScriptStringVariable(varname, &isString, &capacity);
    // The lookup comes after the request, so -1 here can follow a query that was already sent.
    if (!v || !isString) return -1;
    return WEBTreatStringLines(marker, v->text, capacity, sizeline, publicAddress);
}

int party(int setip, int getips, int delip, int create, const char* name, const char* varname, int sizeline) {
    char query[WEB_TEXT];
    WEBPartyQuery(query, setip, getips, delip, create, name);
    if (!WEBQueryRequest(NETWORK_SETTINGS.webHost, WEB_PARTY_PATH, query)) return -1;
    return treat("KESTOMAR", varname, sizeline, true);
}

}  // namespace

Variable* ScriptStringVariable(const char* name, bool* isString, int* capacity) {
    Fonction* f = function_in_execution;
    Variable* v = f && name ? f->QuelleVar(name) : nullptr;
    *isString = v && v->type == VAR_STRING;
    *capacity = 0;
    // Without a positive length the text's own size counts: "abc" gives 4, terminator included. A
    // string variable with null text keeps capacity 0.
    if (*isString && v->text) *capacity = v->length > 0 ? v->length : (int)std::strlen(v->text) + 1;
    return v;
}

int script_web_register_create(Variable* a) { return party(1, 1, 0, 1, text(a[0]), text(a[1]), a[2].intValue); }
int script_web_register_join(Variable* a) { return party(1, 1, 0, 0, text(a[0]), text(a[1]), a[2].intValue); }
int script_web_update_info(Variable* a) { return party(0, 1, 0, 0, "WWW", text(a[0]), a[1].intValue); }

int script_web_unregister(Variable* a) {
    char query[WEB_TEXT];
    WEBPartyQuery(query, 0, 0, 1, 0, text(a[0]));
    return WEBQueryRequest(NETWORK_SETTINGS.webHost, WEB_PARTY_PATH, query) ? 0 : -1;
}

int script_web_request(Variable* a) {
    if (!WEBQueryRequest(text(a[0]), text(a[1]), text(a[2]))) return -1;
    return treat(text(a[3]), text(a[4]), a[5].intValue, false);
}

int script_web_request_basic(Variable* a) {
    if (!WEBQueryRequest(text(a[0]), text(a[1]))) return -1;
    return treat(text(a[2]), text(a[3]), a[4].intValue, false);
}

int script_web_public_ip(Variable* a) {
    bool isString = false;
    int capacity = 0;
    Variable* v = ScriptStringVariable(text(a[0]), &isString, &capacity);
    // Only a missing variable gives -1; one that is not a string is left unchanged and gives 0.
    if (!v) return -1;
    if (isString && capacity > 0) NetCopyText(v->text, capacity, PublicIP);
    return 0;
}

int script_download_web_file(Variable* a, Program*) {
    bool isString = false;
    int capacity = 0;
    Variable* v = ScriptStringVariable(text(a[2]), &isString, &capacity);
    if (!v || !isString) return -1;
    int length = -1;
    unsigned char* body = DownloadFileWEB(text(a[0]), text(a[1]), &length);
    if (v->length > 0) std::free(v->text);
    // The body (zero-terminated by the download) becomes the variable's own text.
    v->text = (char*)body;
    // A body of 10 bytes gives length 11, for its terminator, and returns 10. After a failed
    // download the text is null and the length -1.
    v->length = body ? length + 1 : -1;
    return body ? length : -1;
}
