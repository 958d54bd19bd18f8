// The built-in content of the script and shader editors' commands: the snippets (six texts each:
// at the caret, inside OPEN, LOOP and CLOSE, as functions after OPEN, as declarations before it;
// null where a snippet has nothing; Edit::Paste places them, under the title when there is one),
// the built-in scene scripts that replace the scene's script, and the shader declarations that go
// on the system clipboard, each of a fixed length.
#pragma once

struct Snippet {
    int id;             // the command that pastes it
    const char* name;
    const char* title;  // the paste's section title, null for none
    const char* pieces[6];
};

struct BuiltInScript {
    int id;
    const char* name;
    const char* title;  // the menu's title
    const char* text;
};

struct ClipboardShader {
    int id;
    const char* name;
    int length;  // the text's length in bytes, before its line feeds become CR LF
    const char* text;
};

// The row of a command, null for another ID.
const Snippet* FindSnippet(int id);
const BuiltInScript* FindBuiltInScript(int id);
const ClipboardShader* FindClipboardShader(int id);
// Every row (for the tests).
const Snippet* Snippets(int& count);
const BuiltInScript* BuiltInScripts(int& count);
const ClipboardShader* ClipboardShaders(int& count);
