// The networking built-ins of scripts: web requests, downloads and the rendezvous service
// (net/http.h) on script variables.
#pragma once

class Variable;
class Program;

// A string variable of the running function: its text and the bytes it may hold; null when the
// name finds no variable, *isString false when it is not a string.
Variable* ScriptStringVariable(const char* name, bool* isString, int* capacity);

int script_web_register_create(Variable* args);
int script_web_register_join(Variable* args);
int script_web_unregister(Variable* args);
int script_web_update_info(Variable* args);
int script_web_request(Variable* args);
int script_web_request_basic(Variable* args);
int script_web_public_ip(Variable* args);
int script_download_web_file(Variable* args, Program* program);
