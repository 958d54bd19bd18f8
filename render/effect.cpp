// Effect compilation: one GL program object per pass from the compiler's GLSL texts, sharing of
// compiled effects (the registry of identical sources and the clones lent outside it), release
// with ownership handed to a sharer, and the compile error messages with their source lines.
#include "render/effect.h"

#include "core/str.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "shader/vertexprogram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Never destroyed: buffers of other files release themselves at exit and still reach it.
CList<CShaderString>& AllocatedShaders = *new CList<CShaderString>;
char str_vb_TemporaryString[1024];

namespace {

// Clones lent outside the registry (CloneVertexProgram by the scene and the scripts): the lender
// keeps the GL objects, so releasing it first hands them to a clone instead of deleting them
// under it.
struct CloneLink {
    CVertexBuffer* lender;
    CVertexBuffer* clone;
};
std::vector<CloneLink>& cloneLinks = *new std::vector<CloneLink>;  // never destroyed, as above

void dropLinksOf(CVertexBuffer* clone) {
    for (size_t i = 0; i < cloneLinks.size();)
        if (cloneLinks[i].clone == clone) cloneLinks.erase(cloneLinks.begin() + (long)i);
        else i++;
}

CShaderString* entryOwnedBy(CVertexBuffer* vb) {
    for (CElement<CShaderString>* e = AllocatedShaders.first; e; e = e->next)
        if (e->data.owner == vb) {
            AllocatedShaders.current = e;
            return &e->data;
        }
    AllocatedShaders.current = nullptr;
    return nullptr;
}

// The heir of a compiled effect also takes the pass texts, which the owner frees.
void handTexts(CVertexBuffer* from, CVertexBuffer* to) {
    for (int p = 0; p < 16; p++) {
        if (!to->PassVertexText[p]) to->PassVertexText[p] = from->PassVertexText[p];
        else if (to->PassVertexText[p] != from->PassVertexText[p]) std::free(from->PassVertexText[p]);
        if (!to->PassFragmentText[p]) to->PassFragmentText[p] = from->PassFragmentText[p];
        else if (to->PassFragmentText[p] != from->PassFragmentText[p]) std::free(from->PassFragmentText[p]);
        from->PassVertexText[p] = from->PassFragmentText[p] = nullptr;
    }
}

void deleteEntry(CShaderString* entry) {
    std::free(entry->source);
    entry->source = nullptr;
    AllocatedShaders.DelEl(reinterpret_cast<CElement<CShaderString>*>(entry));
}

std::string infoLog(GLhandleARB object) {
    if (!object) return std::string();
    std::vector<char> log(8192, 0);
    GLsizei n = 0;
    glGetInfoLogARB(object, (GLsizei)log.size(), &n, log.data());
    return std::string(log.data(), n > 0 ? (size_t)n : 0);
}

char* duplicate(const std::string& s) {
    char* r = (char*)std::malloc(s.size() + 1);
    std::memcpy(r, s.c_str(), s.size() + 1);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registry.

CShaderString* IsSameShader(const char* source, int length) {
    for (CElement<CShaderString>* e = AllocatedShaders.first; e; e = e->next)
        if (e->data.length == length && e->data.source && std::strcmp(e->data.source, source) == 0) {
            AllocatedShaders.current = e;
            return &e->data;
        }
    AllocatedShaders.current = nullptr;
    return nullptr;
}

CShaderString* RegisterShader(const char* source, int length, CVertexBuffer* owner) {
    CShaderString* s = AllocatedShaders.InsertLast();
    s->source = (char*)std::malloc((size_t)length + 1);
    std::memcpy(s->source, source, (size_t)length + 1);
    s->owner = owner;
    s->zero = 0;
    s->length = length;
    return s;
}

CVertexBuffer** UnregisterShader(CVertexBuffer* vb) {
    CShaderString* entry = entryOwnedBy(vb->ProgramSource);
    if (!entry) return nullptr;
    for (CElement<CVertexBuffer*>* e = entry->sharers.first; e; e = e->next)
        if (e->data == vb) {
            entry->sharers.current = e;
            return entry->sharers.DeleteAndGetNext();
        }
    return nullptr;
}

void MigrateShader(CVertexBuffer* vb) {
    CShaderString* entry = entryOwnedBy(vb);
    if (!entry) return;
    if (entry->sharers.count == 0) {
        deleteEntry(entry);
        return;
    }
    CVertexBuffer* heir = entry->sharers.first->data;
    entry->sharers.current = entry->sharers.first;
    entry->sharers.DeleteAndGetNext();
    vb->SharedByOthers = 0;
    vb->SharesProgram = 1;
    entry->owner = heir;
    handTexts(vb, heir);
    heir->SharesProgram = 0;
    heir->SharedByOthers = 1;
    heir->ProgramSource = nullptr;
    for (CElement<CVertexBuffer*>* e = entry->sharers.first; e; e = e->next) e->data->ProgramSource = heir;
    for (CloneLink& l : cloneLinks)
        if (l.lender == vb) {
            l.lender = heir;
            l.clone->ProgramSource = heir;
        }
}

void SuppressShader(CVertexBuffer* vb) {
    if (CShaderString* entry = entryOwnedBy(vb)) deleteEntry(entry);
}

// ---------------------------------------------------------------------------------------------
// One pass's GL program.

char* CompileGLSLPass(const char* vtext, const char* ftext, uint32_t* programOut, uint32_t* vertexOut,
                      uint32_t* fragmentOut) {
    GLhandleARB program = glCreateProgramObjectARB();
    *programOut = program;
    GLint vstatus = 0, fstatus = 1, lstatus = 0;
    GLhandleARB vs = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    *vertexOut = vs;
    const GLcharARB* vsrc = vtext ? vtext : "";
    glShaderSourceARB(vs, 1, &vsrc, nullptr);
    glCompileShaderARB(vs);
    glGetObjectParameterivARB(vs, GL_OBJECT_COMPILE_STATUS_ARB, &vstatus);
    if (vstatus) glAttachObjectARB(program, vs);
    GLhandleARB fs = 0;
    if (ftext) {
        fs = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
        *fragmentOut = fs;
        const GLcharARB* fsrc = ftext;
        glShaderSourceARB(fs, 1, &fsrc, nullptr);
        glCompileShaderARB(fs);
        glGetObjectParameterivARB(fs, GL_OBJECT_COMPILE_STATUS_ARB, &fstatus);
        if (fstatus) glAttachObjectARB(program, fs);
    }
    // Mesa's compatibility draws need generic attribute 0 enabled: the position is bound to it.
    glBindAttribLocationARB(program, 0, "VertexPosition");
    glLinkProgramARB(program);
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &lstatus);
    if (vstatus && fstatus && lstatus) {
        glValidateProgramARB(program);
        return nullptr;
    }
    // A link failure is reported like a compile failure, with the program's log.
    std::string programLog = infoLog(program), vertexLog = infoLog(vs), fragmentLog = infoLog(fs);
    char* vlist = addlineinfo(vtext ? vtext : "", 1);
    char* flist = addlineinfo(ftext ? ftext : "", 1);
    size_t size = std::strlen(vlist) + std::strlen(flist) + vertexLog.size() + fragmentLog.size() + programLog.size() + 128;
    char* message = (char*)std::malloc(size);
    std::snprintf(message, size, "Vertex:%c%c%s\n%s\nFragment:%c%c%s\n%s\nProgram:\n%s\n", 13, 10, vlist,
                  vertexLog.c_str(), 13, 10, flist, fragmentLog.c_str(), programLog.c_str());
    std::free(vlist);
    std::free(flist);
    return message;
}

// ---------------------------------------------------------------------------------------------
// Compiling and sharing.

void CVertexBuffer::DeferVertexProgram(const char* source) {
    const bool strict = STRICTSHADER.load();
    const unsigned char sharing = TheClass3DAPI ? TheClass3DAPI->ShaderSharing : 0;
    PendingCalls.clear();
    PendingCompile = [source, strict, sharing](CVertexBuffer* vb) {
        const bool keptStrict = STRICTSHADER.exchange(strict);
        C3DAPIBASE* api = TheClass3DAPI;
        const unsigned char keptSharing = api ? api->ShaderSharing : 0;
        if (api) api->ShaderSharing = sharing;
        // A text that does not compile is reported in the render log by SetVertexProgram.
        std::free(vb->SetVertexProgram(source));
        if (api) api->ShaderSharing = keptSharing;
        STRICTSHADER.store(keptStrict);
    };
}

void CVertexBuffer::Realize() {
    if (!PendingCompile) return;
    std::function<void(CVertexBuffer*)> compile = std::move(PendingCompile);
    PendingCompile = nullptr;
    std::vector<std::function<void(CVertexBuffer*)>> calls = std::move(PendingCalls);
    PendingCalls.clear();
    compile(this);
    for (auto& call : calls) call(this);
}

bool CVertexBuffer::keep(std::function<void(CVertexBuffer*)> call) {
    if (!PendingCompile) return false;
    PendingCalls.push_back(std::move(call));
    return true;
}

int CVertexBuffer::CloneVertexProgram(CVertexBuffer* lender) {
    if (lender) lender->Realize();
    Realize();
    if (!lender || lender == this || !lender->Program) return 0;
    SharesProgram = 1;
    ProgramSource = lender;
    lender->SharedByOthers = 1;
    Program = lender->Program;
    std::memcpy(FirstLetter, lender->FirstLetter, sizeof(FirstLetter));
    int passes = Program->get_pass_count();
    for (int p = 0; p < passes && p < 16; p++) {
        if (Program->high_level_flag) {
            PassProgram[p] = lender->PassProgram[p];
            PassVertexShader[p] = lender->PassVertexShader[p];
            PassFragmentShader[p] = lender->PassFragmentShader[p];
        } else {
            PassPrograms[0][p] = lender->PassPrograms[0][p];
            PassPrograms[1][p] = lender->PassPrograms[1][p];
            PassBytes[p] = lender->PassBytes[p];
        }
    }
    Type |= VB_EFFECT;
    dropLinksOf(this);
    cloneLinks.push_back({lender, this});
    return passes;
}

void CVertexBuffer::destroyProgram() {
    if (!Program) return;
    for (int p = 0; p < 16; p++) {
        GLhandleARB program = PassProgram[p];
        if (program) {
            GLhandleARB attached[2] = {0, 0};
            GLsizei n = 0;
            glGetAttachedObjectsARB(program, 2, &n, attached);
            for (GLsizei i = 0; i < n; i++) glDetachObjectARB(program, attached[i]);
        }
        if (PassVertexShader[p]) glDeleteObjectARB(PassVertexShader[p]);
        if (PassFragmentShader[p]) glDeleteObjectARB(PassFragmentShader[p]);
        if (program) glDeleteObjectARB(program);
        PassProgram[p] = PassVertexShader[p] = PassFragmentShader[p] = 0;
        std::free(PassVertexText[p]);
        std::free(PassFragmentText[p]);
        PassVertexText[p] = PassFragmentText[p] = nullptr;
    }
    Program->Free();
    delete Program;
    Program = nullptr;
}

char* CVertexBuffer::SetVertexProgram(const char* source, int kind) {
    Realize();  // a deferred effect counts as compiled
    C3DAPIBASE* api = TheClass3DAPI;
    if (!source) return duplicate("no effect source");
    if (!api) return duplicate("the render device is not started: no effect can be compiled");
    int length = (int)std::strlen(source);

    if (api->ShaderSharing && !Program) {
        CShaderString* entry = IsSameShader(source, length);
        if (entry && entry->owner != this) {
            CloneVertexProgram(entry->owner);
            dropLinksOf(this);  // the registry keeps this one
            entry->sharers.Add(this);
            return nullptr;
        }
    }
    if (Program) {
        if (Type & VB_EFFECT) return nullptr;  // compiled once: Release first to recompile
        // A failed compile is not an effect: drop it and compile the new source.
        destroyProgram();
    }

    Program = new CVertexProgram;
    Program->reset(kind);
    Program->sharpen_slot_enabled[0] = SampleLevel[0];
    Program->sharpen_slot_enabled[1] = SampleLevel[1];
    if (!Program->read_shader(source, 0x43801)) {
        char* message = (char*)std::malloc(EFFECT_MESSAGE_SIZE);  // room for every text of the error state
        ErrorManagement(Program, source, message);
        if (LOGING) LIB3DLog(message);
        return message;
    }
    if (!Program->high_level_flag) {
        Type |= VB_EFFECT;
        return nullptr;
    }

    for (int p = 0; p < Program->get_pass_count() && p < 16; p++) {
        char* vtext = Program->get_string_vsh(p);
        char* ftext = Program->get_string_psh(p);
        PassVertexText[p] = vtext;
        PassFragmentText[p] = ftext;
        char* message = CompileGLSLPass(vtext, ftext, &PassProgram[p], &PassVertexShader[p], &PassFragmentShader[p]);
        if (message) {
            if (LOGING) LIB3DLog(message);
            return message;
        }
    }

    ValueCoef = Program->isValueCoef() ? 1 : 0;

    // Parameter records of the names whose first letter no other parameter or extra uniform has.
    int counts[256] = {0};
    for (CProgramParameter*& r : FirstLetter) r = nullptr;
    const CVertexProgram* vp = Program;
    for (int r = 0; r < vp->constant_slot_count && r < VP_CONSTANT_SLOTS; r++)
        if (vp->constant_names[r] && !vp->constant_values[r]) counts[(unsigned char)vp->constant_names[r][0]]++;
    for (int i = 0; i < vp->ps_vector_count; i++) counts[(unsigned char)vp->ps_vector_names[i][0]]++;
    for (int r = 0; r < vp->constant_slot_count && r < VP_CONSTANT_SLOTS; r++) {
        const char* name = vp->constant_names[r];
        if (!name || vp->constant_values[r] || counts[(unsigned char)name[0]] != 1 || std::strlen(name) > 23) continue;
        CProgramParameter* rec = Program->parameters.InsertLast();
        FirstLetter[(unsigned char)name[0]] = rec;
        std::strcpy(rec->Name, name);
        int type = vp->constant_kinds[r] & 0xFFFF, count = vp->constant_kinds[r] >> 16;
        if (type == 1) rec->Kind = count >= 2 ? 2 : 1;
        else if (type == 2) rec->Kind = count >= 2 ? 3 : 0;
    }

    if (api->ShaderSharing) RegisterShader(source, length, this);
    Type |= VB_EFFECT;
    return nullptr;
}

// The effect part of Release: sampler names, script memory, the registry and clone rules, then
// the GL objects and the compiler of an effect that owns them.
void CVertexBuffer::releaseEffect() {
    PendingCompile = nullptr;
    PendingCalls.clear();
    for (char*& name : AssociationNames) {
        std::free(name);
        name = nullptr;
    }
    for (CProgramParameter*& r : AssociationRecords) r = nullptr;
    Elements.Free();
    // The render object must not take a later buffer at this address for the effect it bound.
    if (TheClass3DAPI && TheClass3DAPI->BoundEffect == this) TheClass3DAPI->BoundEffect = nullptr;
    if (!Program && !SharesProgram) return;

    // The registry is kept consistent whatever the sharing switch says now: a switch turned off
    // after sharing must not leave sharers on deleted objects.
    if (SharedByOthers && entryOwnedBy(this)) {
        MigrateShader(this);
    } else if (SharesProgram) {
        UnregisterShader(this);
    } else {
        SuppressShader(this);
    }
    dropLinksOf(this);
    if (!SharesProgram) {
        CVertexBuffer* heir = nullptr;
        for (size_t i = 0; i < cloneLinks.size();) {
            CloneLink& l = cloneLinks[i];
            if (l.lender != this) {
                i++;
            } else if (!heir) {
                heir = l.clone;
                handTexts(this, heir);
                heir->SharesProgram = 0;
                heir->ProgramSource = nullptr;
                cloneLinks.erase(cloneLinks.begin() + (long)i);
            } else {
                l.lender = heir;
                l.clone->ProgramSource = heir;
                heir->SharedByOthers = 1;
                i++;
            }
        }
        if (heir) SharesProgram = 1;  // the heir keeps the GL objects and the compiler
    }
    if (!SharesProgram) {
        destroyProgram();
    } else {
        for (int p = 0; p < 16; p++) {
            PassProgram[p] = PassVertexShader[p] = PassFragmentShader[p] = 0;
            PassVertexText[p] = PassFragmentText[p] = nullptr;
        }
    }
    Program = nullptr;
    ProgramSource = nullptr;
    SharesProgram = SharedByOthers = 0;
    for (CProgramParameter*& r : FirstLetter) r = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Error messages and line search.

void PlusMoinsEgalCase(const char* statement, char* out) {
    const char* eq = statement ? std::strchr(statement + (statement[0] ? 1 : 0), '=') : nullptr;
    if (!eq) return;
    std::string target(statement, eq - statement), rhs(eq + 1);
    size_t op = rhs.find_first_of("+-");
    if (op == std::string::npos) return;
    if (rhs.substr(0, op) != target) return;
    std::string r = target + rhs[op] + "=" + rhs.substr(op + 1);
    std::strcpy(out, r.c_str());
}

namespace {

// A line with blanks and line ends removed, upper-cased and cut at the first "#".
std::string cleanLine(const char* line) {
    std::string r;
    for (const char* p = line; *p; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') continue;
        if (*p == '#') break;
        r += (*p >= 'a' && *p <= 'z') ? (char)(*p - 'a' + 'A') : *p;
    }
    return r;
}

bool contains(const std::string& line, const std::string& s) { return !line.empty() && !s.empty() && line.find(s) != std::string::npos; }

}  // namespace

int LineDebugReadShaderXX(const char* text, const char* statement, int afterLine) {
    if (!text || !statement) return -1;
    VPLINEINSCRIPT = 0;
    std::string plain = cleanLine(statement);
    std::vector<char> compound(plain.size() * 2 + 8);
    std::strcpy(compound.data(), plain.c_str());
    PlusMoinsEgalCase(plain.c_str(), compound.data());
    std::string alt = compound.data();
    int position = 0;
    while (char* raw = str_parse_rl(text, &position)) {
        if (VPLINEINSCRIPT <= afterLine) continue;
        std::string line = cleanLine(raw);
        if (contains(line, plain) || contains(line, alt)) return VPLINEINSCRIPT - 1;
    }
    return -1;
}

int LineDebugReadShader2(const char* text, const char* statement, int pass) {
    if (!text || !statement) return -1;
    VPLINEINSCRIPT = 0;
    std::string plain = cleanLine(statement);
    int passes = -1;
    int position = 0;
    while (char* raw = str_parse_rl(text, &position)) {
        std::string line = cleanLine(raw);
        size_t eq = line.find('=');
        if (eq != std::string::npos) line.resize(eq);
        if (line.find("PASS") != std::string::npos) passes++;
        if (passes == pass && contains(line, plain)) return VPLINEINSCRIPT - 1;
    }
    return -1;
}

int LineDebugCompileVP(const char* source, CVertexProgram* vp, int line, const char* vertexText) {
    if (!source || !vp || !vertexText || line < 0 || line >= GetNumberLines(vertexText)) return -1;
    // Each GLSL pass has a text of its own: the pass is the one whose text this is. Assembling it
    // again leaves the compiler's line positions on that text.
    int pass = -1;
    for (int p = 0; p < vp->get_pass_count() && pass < 0; p++) {
        char* text = vp->get_string_vsh(p);
        if (text && std::strcmp(text, vertexText) == 0) pass = p;
        std::free(text);
    }
    if (pass < 0 || vp->main_position < 0) return -1;

    // A user function: from its first line to the next function or to the pass's code. Its header
    // is searched in the pass that declares it, as the name followed by its opening bracket.
    int function = -1;
    for (int f = 0; f < vp->vs_functions_compiled && f < VP_FUNCTIONS; f++) {
        int start = vp->function_positions[f];
        if (start >= 0 && start <= line && line < vp->main_position &&
            (function < 0 || start > vp->function_positions[function]))
            function = f;
    }
    if (function >= 0) {
        std::string name = std::string(vp->vs_functions[function].name) + "(";
        return LineDebugReadShader2(source, name.c_str(), vp->function_passes[function]);
    }
    if (line < vp->main_position) return -1;  // declarations: no section of the source made them

    // The pass's code runs to the end of its text: the vertex section holding the line, or the
    // pass's header for the lines ahead of every section (temporaries, framing). GLSL always takes
    // the first technique, so the source's pass headers count from its first one.
    int section = -1;
    for (int k = 0; k < 11; k++) {
        int start = vp->section_positions[k];
        if (start >= 0 && start <= line && (section < 0 || start >= vp->section_positions[section])) section = k;
    }
    char header[64];
    if (section >= 0) std::snprintf(header, sizeof(header), "[%s]", VP_SECTION_NAMES[section]);
    else std::snprintf(header, sizeof(header), "[PASS%d]", pass);
    return LineDebugReadShader2(source, header, pass);
}

// ---------------------------------------------------------------------------------------------
// Listings and line helpers.

char* addlineinfo(const char* text, int numbering) {
    std::string out;
    const char* p = text ? text : "";
    int number = 1;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        size_t n = end ? (size_t)(end - p) : std::strlen(p);
        if (numbering) {
            char digits[16];
            std::snprintf(digits, sizeof(digits), number <= 9 ? "000%d" : number <= 99 ? "00%d" : number <= 999 ? "0%d" : "%d",
                          number);
            out.append(digits, 4);
            out += '\t';
        }
        out.append(p, n);
        out += "\r\n";
        number++;
        p += n;
        if (*p == '\n') p++;
    }
    return duplicate(out);
}

int LineBug(const char* message) {
    if (!message) return -1;
    const char* open = std::strchr(message, '(');
    const char* comma = std::strchr(message, ',');
    if (!open || !comma || comma < open) return -1;
    const char* p = open + 1;
    while (*p == ' ') p++;
    if (p >= comma || !(*p == '-' || (*p >= '0' && *p <= '9'))) return -1;
    return std::atoi(p);
}

int GetNumberLines(const char* text) {
    if (!text) return 0;
    VPLINEINSCRIPT = 0;
    int position = 0;
    while (str_parse_rl(text, &position)) {
    }
    return VPLINEINSCRIPT;
}

int GetNumberLinesFrom(const char* text, int from) {
    if (!text) return 0;
    VPLINEINSCRIPT = 0;
    int position = 0;
    while (char* line = str_parse_rl(text, &position))
        if (VPLINEINSCRIPT - 1 >= from && std::strchr(line, '}')) return VPLINEINSCRIPT;
    return VPLINEINSCRIPT;
}

char* str_vb_parse(const char* text, int* position) {
    if (!text || !text[*position]) return nullptr;
    const char* start = text + *position;
    const char* end = std::strchr(start, '\n');
    size_t n = end ? (size_t)(end - start) : std::strlen(start);
    size_t copy = n < sizeof(str_vb_TemporaryString) - 1 ? n : sizeof(str_vb_TemporaryString) - 1;
    std::memcpy(str_vb_TemporaryString, start, copy);
    str_vb_TemporaryString[copy] = 0;
    *position += (int)n + (end ? 1 : 0);
    return str_vb_TemporaryString;
}

bool VertexProgramDefinedVar(CVertexBuffer* vb, const char* name) {
    if (vb) vb->Realize();
    if (!vb || !vb->Program || !name) return false;
    if (vb->Program->is_constant(name)) return true;
    for (int i = 0; i < vb->Program->ps_vector_count; i++)
        if (std::strcmp(vb->Program->ps_vector_names[i], name) == 0) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Effect context.

void CContextEffectParameters::reset() {
    a = b = -1;
    textureFunction = textureFunction2 = vectorFunction = vectorFunction2 = nullptr;
    contextFunction = nullptr;
    count = 0;
}

bool CContextEffectParameters::registerName(char* name) {
    if (count >= 128) return false;
    names[count++] = name;
    return true;
}

bool CContextEffectParameters::update(CVertexBuffer* vb, int ta, int tb, int c) {
    for (int i = 0; i < count; i++) {
        if (textureFunction) textureFunction(vb, names[i], ta);
        if (textureFunction2) textureFunction2(vb, names[i], tb);
        if (vectorFunction) vectorFunction(vb, names[i], ta);
        if (vectorFunction2) vectorFunction2(vb, names[i], tb);
    }
    return contextFunction ? contextFunction(vb, ta, tb, c) : true;
}
