/*
 * Makes, feeds and recompiles the effects that scripts keep in the running scene's numbered slots.
 * The create functions read or take a source text, put the header of its kind in front, compile it
 * into a new effect and leave the slot empty when that fails. The setters go through the slot
 * check, set the value on the effect, then write it with a kind number into the effect's parameter
 * record. ReapplyShaderElements replays those records onto another effect, so the kind numbers
 * used by the setters and by its switch must agree.
 */
#include "scriptlib/script_shaders.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "scene/scriptpaths.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_quads.h"
#include "scriptlib/scriptargs.h"
#include "shader/vertexprogram.h"
#include "softrender/raytrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int FSRSampleLevel0 = 0, FSRSampleLevel1 = 0;
int last_shader_cloned = 0;
char debug_str_shader_compilation[2048] = "";
int PUBLIC_VARIABLES = 0;

// The text is glued in front of the script's source as it stands, so each header ends in a line
// feed to keep the source's first line apart from it.
const char* ShaderKindHeader(int kind) {
    switch (kind) {
    case 0: return "[VERTEXFORMAT]\n\tXYZ NORMAL TEX0\n";
    case 1: return "[VERTEXFORMAT]\n\tMORPH\n";
    case 2: return "[VERTEXFORMAT]\n\tXYZ NORMAL BLEND TEX0\n";
    case 55: return "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n";
    default: return "";
    }
}

CVertexBuffer* ScriptSlotEffect(const char* fn, int n) {
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295 and fails like
    // 64 does.
    if ((unsigned)n >= (unsigned)SCENE_USER_SHADERS) {
        ScriptRuntimeError(fn, "Error not a shader.");
        return nullptr;
    }
    CVertexBuffer* e = ScriptRunScene().UserShaders[n];
    if (!e) ScriptRuntimeError(fn, "Error shader not loaded.");
    return e;
}

namespace {

constexpr int SLOTS = SCENE_USER_SHADERS;
constexpr int NAME_ROOM = 128;  // a slot name: 127 characters and the terminator

int shInt(const Variable& v) { return ScriptWhole(v); }
float shFloat(const Variable& v) { return ScriptNumber(v); }
// A value that is not a string, or has no text, reads as "", so callers can hand the result to C
// string functions without a test of their own.
const char* shText(const Variable& v) { return v.type == VAR_STRING && v.text ? v.text : ""; }

// A new effect as every slot takes it: the sharpening levels of now, the device, the unit cube.
CVertexBuffer* newSlotEffect() {
    // The sharpening levels are copied into the effect here, before it is compiled. Changing the
    // globals later therefore leaves existing effects as they are.
    CVertexBuffer* vb = new CVertexBuffer();
    vb->SampleLevel[0] = FSRSampleLevel0;
    vb->SampleLevel[1] = FSRSampleLevel1;
    vb->SetAPI(&Render);
    vb->BasicEffect();
    return vb;
}

// The whole compiler message into "shader_debug.log" of the user data folder, replaced on each
// failure; the run-time error is its first line whether or not the log could be written.
int compileFailure(const char* fn, char* message) {
    // The folder is parentdir when it is set, else ExecutablePath.
    const std::string log = std::string(parentdir[0] ? parentdir : ExecutablePath) + "/shader_debug.log";
    if (FILE* out = std::fopen(log.c_str(), "wb")) {
        std::fwrite(message, 1, std::strlen(message), out);
        std::fclose(out);
    }
    // The message is cut at its first line break in place, so this must come after the whole text
    // went to the log.
    message[std::strcspn(message, "\r\n")] = 0;
    std::snprintf(debug_str_shader_compilation, sizeof debug_str_shader_compilation, "Can not compile shader: %s", message);
    // The message is owned here and released with free. The error below uses the copy in
    // debug_str_shader_compilation, which stays valid afterwards.
    std::free(message);
    return ScriptRuntimeError(fn, debug_str_shader_compilation);
}

// Compiles source behind kind's header into a new effect of slot n: true when it compiled (the
// slot holds it, its constants zero), false with the slot empty and *message the compiler's text.
bool compileInto(ZOR& z, int n, const std::string& source, int kind, char** message) {
    // The header must come first in the joined text, and the same kind goes to SetVertexProgram
    // below, so the two always describe one vertex layout.
    const std::string full = std::string(ShaderKindHeader(kind)) + source;
    CVertexBuffer* vb = newSlotEffect();
    z.UserShaders[n] = vb;
    *message = vb->SetVertexProgram(full.c_str(), kind);
    // A null message means success. On failure the half-made effect is released through the slot
    // itself, and the text passes to the caller, who must free it.
    if (*message) {
        ReleaseSceneBuffer(z.UserShaders[n]);
        return false;
    }
    vb->ResetVariablesVertexProgram();
    return true;
}

// The text of a slot's file: the scene's inside file of that name, else the file in the scene's
// folder through the path guard. 1 read, 0 missing, -1 refused (the guard raised its error).
int shaderFile(const char* fn, ZOR& z, const char* name, const char* path, std::string* out) {
    if (ZORFile* inside = z.LoadingInsideFile(name)) {
        // An inside file without data, or with a size of 0 or less, counts as read with an empty
        // text. It does not fall through to the file on disk.
        out->assign(inside->data ? inside->data : "", inside->data && inside->size > 0 ? (size_t)inside->size : 0);
        return 1;
    }
    // errno is cleared first so that EACCES below can only come from this read, not from an
    // earlier failed call.
    errno = 0;
    if (ScriptReadFile(fn, path, out)) return 1;
    return errno == EACCES ? -1 : 0;
}

// Checks the slot before touching any file, then reads, compiles and only at the end records name,
// kind and mark. A failed creation thus leaves those three fields as they were.
int createFromFile(Variable* a, int kind) {
    const char* fn = "createShader";
    const int n = shInt(a[0]);
    const char* name = shText(a[1]);
    if ((unsigned)n >= (unsigned)SLOTS) return ScriptRuntimeError(fn, "Error not a shader.");
    ZOR& z = ScriptRunScene();
    // A used slot is refused rather than replaced, since overwriting the pointer would lose the
    // old effect. Scripts free the slot first.
    if (z.UserShaders[n]) return ScriptRuntimeError(fn, "Error shader already created.");
    if (LOGING) LIB3DLog(name);
    // The folder and the name are joined without a separator, so the folder text has to bring its
    // own.
    const std::string path = std::string(the_name_of_the_bisounours) + name;
    std::string source;
    const int read = shaderFile(fn, z, name, path.c_str(), &source);
    // The path guard has already raised its error here, so a second message would only hide the
    // reason.
    if (read < 0) return -1;
    if (read == 0) {
        char message[1200];
        std::snprintf(message, sizeof message, "Error file %s not found.", path.c_str());
        return ScriptRuntimeError(fn, message);
    }
    char* message = nullptr;
    if (!compileInto(z, n, source, kind, &message)) return compileFailure(fn, message);
    // Names past 127 characters are cut to the field.
    std::snprintf(z.UserShaderNames[n], NAME_ROOM, "%s", name);
    z.UserShaderKinds[n] = kind;
    z.UserShaderMarks[n] = -666;
    // SharesProgram is known only after compiling, so the count is taken here and failed creations
    // do not enter it.
    if (z.UserShaders[n]->SharesProgram) last_shader_cloned++;
    return 1;
}

// Works like createFromFile without the file search: the text comes straight from the second
// argument, and an occupied slot is refused in the same way.
int createFromText(Variable* a, int kind) {
    const char* fn = "createShaderFromString";
    const int n = shInt(a[0]);
    if ((unsigned)n >= (unsigned)SLOTS) return ScriptRuntimeError(fn, "Error not a shader.");
    ZOR& z = ScriptRunScene();
    if (z.UserShaders[n]) return ScriptRuntimeError(fn, "Error shader already created.");
    char* message = nullptr;
    if (!compileInto(z, n, shText(a[1]), kind, &message)) return compileFailure(fn, message);
    // There is no file name to keep, so the slot gets a made-up one: slot 5 is called
    // "ShaderString5".
    std::snprintf(z.UserShaderNames[n], NAME_ROOM, "ShaderString%d", n);
    z.UserShaderMarks[n] = -666;
    return 1;
}

// ------------------------------------------------------------------ parameters

// The parameter record of name on e (null for a name the record cannot hold: past 63 characters).
ShaderElement* shRecord(CVertexBuffer* e, const char* name) { return e->getName(name); }

// Without an installed hook only the slot number and the name are logged. The four values reach
// the editor through the hook alone.
void publishValue(int n, const char* name, float x, float y, float z, float w) {
    if (AddShaderVariablePublic) {
        AddShaderVariablePublic(n, name, x, y, z, w);
        return;
    }
    char line[256];
    std::snprintf(line, sizeof line, "AddShaderVariablePublic %d %s", n, name);
    EditorServiceLogLine(line);
}

// setFloat and its public form; `always` publishes whatever PUBLIC_VARIABLES holds.
int floatSetter(Variable* a, bool always) {
    // Sets the effect first, then publishes, then remembers. A name that gets no record is still
    // set on the effect, but ReapplyShaderElements cannot bring it back.
    CVertexBuffer* e = ScriptSlotEffect("setFloat", shInt(a[0]));
    if (!e) return -1;
    const char* name = shText(a[1]);
    const float v = shFloat(a[2]);
    e->setFloat(name, v);
    // A single float is published as three equal components and w 0: 0.5 goes out as 0.5, 0.5,
    // 0.5, 0.
    if (always || PUBLIC_VARIABLES) publishValue(shInt(a[0]), name, v, v, v, 0.0f);
    if (ShaderElement* s = shRecord(e, name)) {
        s->Kind = 1;
        s->Float = v;
    }
    return 0;
}

// The vector setters: the vector from the arguments at `at` ('v' a vector, '3' three floats, '4'
// four), w 0 but for the four-float forms.
int vectorSetter(Variable* a, const char* fn, char form, bool always) {
    CVertexBuffer* e = ScriptSlotEffect(fn, shInt(a[0]));
    if (!e) return -1;
    const char* name = shText(a[1]);
    CVector4 v = {0, 0, 0, 0};
    if (form == 'v') {
        // In this form the whole vector sits in one argument. The other forms read consecutive
        // arguments from the third on, and the sixth only for '4'.
        const CVector c = ScriptReadVector(a[2]);
        v = {c.x, c.y, c.z, 0.0f};
    } else {
        v = {shFloat(a[2]), shFloat(a[3]), shFloat(a[4]), form == '4' ? shFloat(a[5]) : 0.0f};
    }
    if (form == '4') e->setVector4(name, v);
    else e->setVector(name, CVector{v.x, v.y, v.z});
    if (always || PUBLIC_VARIABLES) publishValue(shInt(a[0]), name, v.x, v.y, v.z, v.w);
    if (ShaderElement* s = shRecord(e, name)) {
        // All vector forms share kind 2 and are replayed with four components. For the
        // three-component forms the stored w is 0.
        s->Kind = 2;
        s->Vector = v;
    }
    return 0;
}

// The texture setters: kind 6 or 7 remembered, 0 nothing.
int textureSetter(Variable* a, const char* fn, void (CVertexBuffer::*set)(const char*, int), int kind, int nt) {
    CVertexBuffer* e = ScriptSlotEffect(fn, shInt(a[0]));
    if (!e) return -1;
    const char* name = shText(a[1]);
    // The script's texture number is translated once, and the translated number is what gets
    // remembered and replayed.
    const int t = ScriptQuadTexture(nt);
    (e->*set)(name, t);
    // Kind 0 skips the record altogether, so such a texture must be set again by the script after
    // a recompile.
    if (ShaderElement* s = kind ? shRecord(e, name) : nullptr) {
        s->Kind = kind;
        if (kind == 6) s->Texture = t;
        else s->TextureVS = t;
    }
    return 0;
}

// A script global of the running program, or null.
Variable* runningGlobal(const char* name) {
    // Gives null when no function is executing, when it has no program, or when the program has no
    // global of that name. The result points at the global itself, not at a copy.
    Fonction* running = function_in_execution;
    Program* p = running ? running->program : nullptr;
    if (!p || !name) return nullptr;
    const int k = p->FindGlobal(name);
    return k >= 0 ? &p->globals[k] : nullptr;
}

void publishGlobal(const char* name, void (*hook)(Variable*), const char* hookName) {
    Variable* v = runningGlobal(name);
    // An unknown name is passed over silently; the script functions that call this return 0 either
    // way.
    if (!v) return;
    if (hook) {
        hook(v);
        return;
    }
    EditorServiceLogLine(std::string(hookName) + " " + name);
}

// ------------------------------------------------------------------ matrices

// A script matrix: engine row r, column c is script element 4c + r.
CMatrix fromScript(const float* s) {
    // The two layouts are transposes of each other: script element 1 lands in row 1, column 0, and
    // element 12 in row 0, column 3. The source must hold sixteen floats.
    CMatrix m;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = s[4 * c + r];
    return m;
}

// A matrix of the device (or saREFLECTION) handed over as stored: kind 3 remembered.
int matrixSetter(Variable* a, const char* fn, const CMatrix& m) {
    // The record keeps the matrix as it was at this call. After a recompile that stored value
    // returns, not the device's current matrix, until the script sets it again.
    CVertexBuffer* e = ScriptSlotEffect(fn, shInt(a[0]));
    if (!e) return -1;
    const char* name = shText(a[1]);
    e->setMatrix(name, m);
    if (ShaderElement* s = shRecord(e, name)) {
        s->Kind = 3;
        s->Matrix = m;
    }
    return 0;
}

// The matrices the effect layer computes when it sends them: kinds 8, 10, 11, 12.
int computedSetter(Variable* a, const char* fn, void (CVertexBuffer::*set)(const char*), int kind) {
    // Only the kind is remembered because there is no value to keep. The replay calls the same
    // setter by name, and the effect works the matrix out afresh.
    CVertexBuffer* e = ScriptSlotEffect(fn, shInt(a[0]));
    if (!e) return -1;
    const char* name = shText(a[1]);
    (e->*set)(name);
    if (ShaderElement* s = shRecord(e, name)) s->Kind = kind;
    return 0;
}

C3DAPIBASE& shDevice() { return ScriptRenderDevice(); }

}  // namespace

// ------------------------------------------------------------------ slots

int script_create_shader(Variable* a) { return createFromFile(a, -1); }
int script_create_shader_normal(Variable* a) { return createFromFile(a, 0); }
int script_create_shader_morph(Variable* a) { return createFromFile(a, 1); }
int script_create_shader_tree(Variable* a) { return createFromFile(a, 2); }
int script_create_shader_quads(Variable* a) { return createFromFile(a, 55); }
int script_create_shader_from_str(Variable* a) { return createFromText(a, -1); }
int script_create_shader_from_str_normal(Variable* a) { return createFromText(a, 0); }
int script_create_shader_from_str_morph(Variable* a) { return createFromText(a, 1); }
int script_create_shader_from_str_tree(Variable* a) { return createFromText(a, 2); }
int script_create_shader_from_str_quads(Variable* a) { return createFromText(a, 55); }

// An empty slot raises an error here, and the name is cleared along with the effect so that no
// stale name stays behind.
int script_free_shader(Variable* a) {
    const int n = shInt(a[0]);
    if (!ScriptSlotEffect("freeShader", n)) return -1;
    ZOR& z = ScriptRunScene();
    z.FreeUserShader(n);
    z.UserShaderNames[n][0] = 0;
    return 0;
}

// Unlike freeShader, empty slots are skipped without an error, so this can be called at any time.
int script_free_all_shaders(Variable*) {
    ZOR& z = ScriptRunScene();
    for (int n = 0; n < SLOTS; n++)
        if (z.UserShaders[n]) {
            z.FreeUserShader(n);
            z.UserShaderNames[n][0] = 0;
        }
    return 0;
}

// Reading the count also resets it, so a second call directly afterwards gives 0.
int script_shader_cloned_number(Variable*) {
    const int n = last_shader_cloned;
    last_shader_cloned = 0;
    return n;
}

// A first argument other than 0 or 1 changes nothing. The new level reaches only effects made
// after this call.
int script_fsr_shader(Variable* a) {
    if (shInt(a[0]) == 0) FSRSampleLevel0 = shInt(a[1]);
    else if (shInt(a[0]) == 1) FSRSampleLevel1 = shInt(a[1]);
    return 0;
}

int script_fsr_shader_sharpness(Variable* a) {
    FSRCASSampleSharp(shFloat(a[0]));
    return 0;
}

int script_shader_sample_bumpy(Variable* a) {
    SampleBumpy(shFloat(a[0]));
    return 0;
}

int ShaderQuickCompile(ZOR* scene, int slot, const char* path) {
    if (!scene || (unsigned)slot >= (unsigned)SLOTS) return 0;
    ZOR& z = *scene;
    const int kind = z.UserShaderKinds[slot];
    std::string source;
    if (ZORFile* inside = z.LoadingInsideFile(z.UserShaderNames[slot])) {
        source.assign(inside->data ? inside->data : "", inside->data && inside->size > 0 ? (size_t)inside->size : 0);
    } else {
        FILE* in = path ? std::fopen(path, "rb") : nullptr;
        if (!in) return 0;
        char chunk[65536];
        // The file is read in pieces until fread gives nothing more, so its size need not be known
        // beforehand.
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) source.append(chunk, got);
        std::fclose(in);
    }
    // The slot is the caller's to empty: whatever it held was released before the call.
    z.UserShaders[slot] = nullptr;
    // The compiler's text is freed unread on failure: this path raises no run-time error, and the
    // caller learns of it only through the 0.
    char* message = nullptr;
    if (!compileInto(z, slot, source, kind, &message)) {
        std::free(message);
        return 0;
    }
    return 1;
}

// Walks the records of the old effect, so that effect and its list must still exist during the
// call. Records are set in list order, each by the setter that matches its kind.
void ReapplyShaderElements(CVertexBuffer* to, CVertexBuffer* from) {
    if (!to || !from) return;
    for (CElement<ShaderElement>* el = from->Elements.first; el; el = el->next) {
        const ShaderElement& s = el->data;
        const char* name = s.Name;
        switch (s.Kind) {
        case 1: to->setFloat(name, s.Float); break;
        case 2: to->setVector4(name, s.Vector); break;
        case 3: to->setMatrix(name, s.Matrix); break;
        case 4:
            // HighestIndex is a count, one more than the largest index set. If only element 2 was
            // set it is 3, and elements 0 to 2 are all replayed from the record. The 256 bound
            // keeps k inside the array.
            for (int k = 0; k < s.HighestIndex && k < 256; k++)
                to->setVectorArrayElement(name, k, CVector{s.VectorArray[k].x, s.VectorArray[k].y, s.VectorArray[k].z});
            break;
        case 5:
            for (int k = 0; k < s.HighestIndex && k < 256; k++) to->setMatrixArrayElement(name, k, s.MatrixArray[k]);
            break;
        case 6: to->setTexture(name, s.Texture); break;
        case 7: to->setTextureVS(name, s.TextureVS); break;
        case 8: to->setMatrixWorld(name); break;
        case 10: to->setMatrixViewProj(name); break;
        case 11: to->setMatrixViewProjTex(name); break;
        case 12: to->setMatrixWorldViewProj(name); break;
        // Records that no setter gave a kind are skipped, and so is the copying below.
        default: continue;
        }
        // The new effect remembers the same, for the next recompile.
        if (ShaderElement* d = to->getName(name)) {
            // The whole record is copied, not just the field in use, so the new effect can serve
            // as the source of a later replay.
            d->Kind = s.Kind;
            d->Float = s.Float;
            d->Vector = s.Vector;
            d->Matrix = s.Matrix;
            std::memcpy(d->VectorArray, s.VectorArray, sizeof d->VectorArray);
            std::memcpy(d->MatrixArray, s.MatrixArray, sizeof d->MatrixArray);
            d->Texture = s.Texture;
            d->TextureVS = s.TextureVS;
            d->HighestIndex = s.HighestIndex;
        }
    }
}

// ------------------------------------------------------------------ parameters

int script_set_float(Variable* a) { return floatSetter(a, false); }
int script_set_float_public(Variable* a) { return floatSetter(a, true); }
int script_set_vector(Variable* a) { return vectorSetter(a, "setVector", 'v', false); }
// The public forms differ from the plain ones only in always publishing; errors are raised under
// the same function name.
int script_set_vector_public(Variable* a) { return vectorSetter(a, "setVector", 'v', true); }
int script_set_vector_xyz(Variable* a) { return vectorSetter(a, "setVectorXYZ", '3', false); }
int script_set_vector_xyz_public(Variable* a) { return vectorSetter(a, "setVectorXYZ", '3', true); }
int script_set_vector_xyzw(Variable* a) { return vectorSetter(a, "setVectorXYZW", '4', false); }
int script_set_vector_xyzw_public(Variable* a) { return vectorSetter(a, "setVectorXYZW", '4', true); }

int script_set_array_vector(Variable* a) {
    CVertexBuffer* e = ScriptSlotEffect("setArrayVector", shInt(a[0]));
    if (!e) return -1;
    const char* name = shText(a[1]);
    const int index = shInt(a[2]);
    // The effect layer holds array elements 0 to 255 only: nothing outside, -1.
    if (index < 0 || index > 255) return -1;
    const CVector v = ScriptReadVector(a[3]);
    e->setVectorArrayElement(name, index, v);
    if (ShaderElement* s = shRecord(e, name)) {
        s->Kind = 4;
        s->VectorArray[index] = {v.x, v.y, v.z, 0.0f};
        // The count only grows here: setting index 7 and then index 2 leaves it at 8, so element 7
        // is not lost in a replay.
        if (index + 1 > s->HighestIndex) s->HighestIndex = index + 1;
    }
    return 0;
}

int script_set_shader_texture(Variable* a) {
    return textureSetter(a, "setShaderTexture", &CVertexBuffer::setTexture, 6, shInt(a[2]));
}
// Kind 0 means this binding is not remembered for a recompile.
int script_set_shader_depth_texture(Variable* a) {
    return textureSetter(a, "setShaderDepthTexture", &CVertexBuffer::setDepthTexture, 0, shInt(a[2]));
}
int script_set_vertex_shader_texture(Variable* a) {
    return textureSetter(a, "setVertexShaderTexture", &CVertexBuffer::setTextureVS, 7, shInt(a[2]));
}
int script_set_shader_texture_shadowmap(Variable* a) {
    // The map set of the scene's precision now: surface 50046 at the finest, 50051 otherwise.
    const int nt = ScriptRunScene().ShadowMapPrecision == 0 ? 50046 : 50051;
    // Remembered as an ordinary texture of kind 6. A replay restores the surface chosen now, even
    // if the scene's precision has changed in between.
    return textureSetter(a, "setShaderTextureShadowMap", &CVertexBuffer::setTexture, 6, nt);
}

int script_activate_public_variables(Variable* a) {
    // A value other than 0 is stored as 1.
    PUBLIC_VARIABLES = shInt(a[0]) != 0;
    return 0;
}

// The argument is the name of a script global, not its value; publishGlobal looks it up in the
// running program.
int script_set_public_int(Variable* a) {
    publishGlobal(shText(a[0]), AddIntVariablePublic, "AddIntVariablePublic");
    return 0;
}
int script_set_public_float(Variable* a) {
    publishGlobal(shText(a[0]), AddFloatVariablePublic, "AddFloatVariablePublic");
    return 0;
}
int script_set_public_vector(Variable* a) {
    publishGlobal(shText(a[0]), AddVectorVariablePublic, "AddVectorVariablePublic");
    return 0;
}

// ------------------------------------------------------------------ matrices

int script_set_matrix(Variable* a) {
    // The block is checked before the slot, because the conversion reads sixteen floats from it.
    const float* m = ScriptBlock(a[2], 1);
    if (!m) return ScriptRuntimeError("setMatrix", "Invalid parameter.");
    return matrixSetter(a, "setMatrix", fromScript(m));
}

int script_set_array_matrix(Variable* a) {
    const char* fn = "setArrayMatrix";
    CVertexBuffer* e = ScriptSlotEffect(fn, shInt(a[0]));
    if (!e) return -1;
    const int index = shInt(a[2]);
    // An index outside the array returns -1 without raising an error, whereas a wrong matrix
    // argument does raise one.
    if (index < 0 || index > 255) return -1;
    // Sixteen floats although the prototype names a vector: a matrix block gives them.
    const float* f16 = a[3].type == VAR_BLOCK && a[3].structIndex == 1 ? a[3].floatData : nullptr;
    if (!f16) return ScriptRuntimeError(fn, "Invalid parameter.");
    const char* name = shText(a[1]);
    const CMatrix m = fromScript(f16);
    e->setMatrixArrayElement(name, index, m);
    if (ShaderElement* s = shRecord(e, name)) {
        s->Kind = 5;
        s->MatrixArray[index] = m;
        if (index + 1 > s->HighestIndex) s->HighestIndex = index + 1;
    }
    return 0;
}

int script_set_ortho_proj(Variable* a) { return matrixSetter(a, "setOrthoProj", shDevice().Screen2D); }
int script_set_view(Variable* a) { return matrixSetter(a, "setView", shDevice().View); }
int script_set_inverse_view(Variable* a) { return matrixSetter(a, "setInverseView", shDevice().View.Inverse4x4()); }
int script_set_inverse_view_proj(Variable* a) {
    // The product is inverted as a whole, view first and projection second. Matrix products do not
    // commute, so swapping the two gives another result.
    return matrixSetter(a, "setInverseViewProj", (shDevice().View * shDevice().Projection).Inverse4x4());
}
int script_set_viewport(Variable* a) { return matrixSetter(a, "setViewport", shDevice().Viewport); }
int script_set_reflection(Variable* a) { return matrixSetter(a, "setReflection", saREFLECTION); }
int script_set_process_reflection(Variable* a) { return matrixSetter(a, "setProcessReflection", shDevice().Reflection); }

// The last argument has to be the case number under which ReapplyShaderElements calls this same
// setter.
int script_set_world_view_proj(Variable* a) {
    return computedSetter(a, "setWorldViewProj", &CVertexBuffer::setMatrixWorldViewProj, 12);
}
int script_set_world(Variable* a) { return computedSetter(a, "setWorld", &CVertexBuffer::setMatrixWorld, 8); }
int script_set_view_proj(Variable* a) { return computedSetter(a, "setViewProj", &CVertexBuffer::setMatrixViewProj, 10); }
int script_set_view_proj_tex(Variable* a) {
    return computedSetter(a, "setViewProjTex", &CVertexBuffer::setMatrixViewProjTex, 11);
}

int script_set_aspect(Variable* a) {
    // The aspect is recomputed whatever the slot is, as the water effects read it too.
    ZOR& z = ScriptRunScene();
    C3DAPIBASE& R = shDevice();
    const float w = (float)R.GetWidth(), h = (float)R.GetHeight();
    // A zero width or height gives 0 instead of a division by zero. With RENDERX 960 on a width of
    // 1920 the factor is 0.5.
    z.WaterScale[0] = w > 0.0f ? (float)RENDERX / w : 0.0f;
    z.WaterScale[1] = h > 0.0f ? -(float)RENDERY / h : 0.0f;
    z.WaterScale[2] = TIME_WATER;
    CVertexBuffer* e = ScriptSlotEffect("setAspect", shInt(a[0]));
    if (!e) return -1;
    const char* name = shText(a[1]);
    // The effect gets half of each factor, with the negative y turned positive again: 0.5 and -0.5
    // are sent as 0.25 and 0.25. The third component is the water time.
    const CVector v = {z.WaterScale[0] * 0.5f, z.WaterScale[1] * -0.5f, z.WaterScale[2]};
    e->setVector(name, v);
    if (ShaderElement* s = shRecord(e, name)) {
        // Kept as a plain vector, so a replay brings back the aspect and the time of this call.
        s->Kind = 2;
        s->Vector = {v.x, v.y, v.z, 0.0f};
    }
    return 0;
}
