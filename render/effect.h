// Effects: compiling an effect source into one GL program per pass, sharing compiled effects
// between buffers given byte-identical sources, the compile error messages with their source
// lines, and the per-draw effect context.
#pragma once

#include "core/list.h"

#include <cstdint>

class CVertexBuffer;
class CVertexProgram;

// One entry of the shader registry: a source compiled once and the buffers that share it.
class CShaderString {
public:
    char* source = nullptr;            // owned copy
    CVertexBuffer* owner = nullptr;    // the buffer whose GL objects the sharers use
    CList<CVertexBuffer*> sharers;     // in the order they joined
    int32_t zero = 0;
    int32_t length = 0;                // strlen of the source
};

// Entries are appended at the end; searches leave the list's cursor on the entry found.
extern CList<CShaderString>& AllocatedShaders;

CShaderString* IsSameShader(const char* source, int length);
CShaderString* RegisterShader(const char* source, int length, CVertexBuffer* owner);
CVertexBuffer** UnregisterShader(CVertexBuffer* vb);
void MigrateShader(CVertexBuffer* vb);
void SuppressShader(CVertexBuffer* vb);

// ErrorManagement and LineDebugReadShader (the source line of a statement) are the compiler's
// (shader/vertexprogram.h). The same search after a given line, or within one pass:
int LineDebugReadShaderXX(const char* text, const char* statement, int afterLine);
int LineDebugReadShader2(const char* text, const char* statement, int pass);
// The source line behind a 0-based line of a pass's generated vertex text (as the driver's log
// names it): the header of the user function or vertex section that produced the line, else the
// pass's header; -1 for the declarations or a text of no pass of this compiler.
int LineDebugCompileVP(const char* source, CVertexProgram* vp, int line, const char* vertexText);
void PlusMoinsEgalCase(const char* statement, char* out);

// A new copy of the text, each line ended by carriage return and line feed, with a four-character
// line number and a tab in front when numbering is on.
char* addlineinfo(const char* text, int numbering);
int LineBug(const char* message);
int GetNumberLines(const char* text);
int GetNumberLinesFrom(const char* text, int from);
// The line at the position (without its line feed) in str_vb_TemporaryString, cut to 1,023
// characters; the position moves past the line feed. Null at the end of the text.
char* str_vb_parse(const char* text, int* position);
extern char str_vb_TemporaryString[1024];
inline bool ProgramStringIsNative(unsigned, unsigned, int, void*) { return true; }

bool VertexProgramDefinedVar(CVertexBuffer* vb, const char* name);

// Compiles a pass's vertex text (and fragment text, when not null) into a new GL program with
// "VertexPosition" bound to attribute 0, and links it; the objects go to the three outputs.
// Null on success; otherwise a new message (caller frees): "Vertex:" CR LF, the numbered vertex
// listing, its log, "Fragment:" CR LF, the numbered fragment listing, its log, "Program:" and the
// link log.
char* CompileGLSLPass(const char* vtext, const char* ftext, uint32_t* program, uint32_t* vertexShader,
                      uint32_t* fragmentShader);

// Per-draw context: callbacks that set an effect's parameters group by group and decide whether
// a group is drawn. Holds references only: registered names must outlive it.
class CContextEffectParameters {
public:
    int32_t a = -1, b = -1;
    void (*textureFunction)(CVertexBuffer*, char*, int) = nullptr;
    void (*textureFunction2)(CVertexBuffer*, char*, int) = nullptr;
    void (*vectorFunction)(CVertexBuffer*, char*, int) = nullptr;
    void (*vectorFunction2)(CVertexBuffer*, char*, int) = nullptr;
    bool (*contextFunction)(CVertexBuffer*, int, int, int) = nullptr;
    char* names[128] = {nullptr};
    int32_t count = 0;

    void reset();
    void setContextFunction(bool (*f)(CVertexBuffer*, int, int, int)) { contextFunction = f; }
    void setTextureFunction(void (*f)(CVertexBuffer*, char*, int)) { textureFunction = f; }
    void setTextureFunction2(void (*f)(CVertexBuffer*, char*, int)) { textureFunction2 = f; }
    void setVectorFunction(void (*f)(CVertexBuffer*, char*, int)) { vectorFunction = f; }
    void setVectorFunction2(void (*f)(CVertexBuffer*, char*, int)) { vectorFunction2 = f; }
    // A 129th name is refused (false).
    bool registerName(char* name);
    bool update(CVertexBuffer* vb, int a, int b, int c);
};
