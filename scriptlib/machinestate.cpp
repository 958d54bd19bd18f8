// Saved machine state of scripts.
#include "scriptlib/machinestate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zlib.h>

#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_files.h"

namespace {

// Turns the running function's globals into a byte string and back: a count, then records of a
// fixed-width name, a kind, a size and a value. storeState builds the string and loadState applies
// it, while the file and memory helpers carry it to and from a script file or a local string. The
// script built-ins pick the form and the names to leave out. A state must be read with the form it
// was written in, because nothing in the bytes tells the forms apart. Loading matches by name and
// kind, so the order of the globals may differ between the two.
constexpr int NAME_BYTES = 128;
// A value larger than this is taken for a damaged length, not allocated.
constexpr int64_t MAX_VALUE_BYTES = (int64_t)1 << 28;

// PLAIN and EXCEPT store values as they are, the other two pack them. PACKED_WITHOUT drops a
// listed global altogether, while EXCEPT keeps its name with kind -1 and no value.
enum Form { PLAIN, PACKED, PACKED_WITHOUT, EXCEPT };

bool packs(Form f) { return f == PACKED || f == PACKED_WITHOUT; }

// A missing second dimension counts as 1: length 10 with dim2 0 gives 10, with dim2 3 it gives 30.
// The product is taken in 64 bits so that it cannot overflow.
int64_t elements(const Variable& v) { return v.length > 0 ? (int64_t)v.length * (v.dim2 > 0 ? v.dim2 : 1) : 0; }

// Where a variable's stored bytes live (null when it has none).
void* valueOf(Variable& v)
{
    // For numbers this is the field inside the variable itself, for the other kinds the buffer it
    // points to. MachineStateSize has to describe the same storage, since the two are used
    // together for copying.
    switch (v.type) {
        case VAR_INT: return &v.intValue;
        case VAR_FLOAT: return &v.floatValue;
        case VAR_STRING: return v.text;
        case VAR_INT_ARRAY: return v.intData;
        case VAR_FLOAT_ARRAY: return v.floatData;
        case VAR_BLOCK: return v.floatData;
        default: return nullptr;
    }
}

void putInt(std::string& s, int32_t v) { s.append((const char*)&v, 4); }

void putName(std::string& s, const char* name)
{
    // The field is zeroed first and a long name is cut to 127 characters, so the stored name has
    // its terminator and no stray bytes follow it.
    char field[NAME_BYTES] = {};
    if (name) snprintf(field, sizeof field, "%s", name);
    s.append(field, NAME_BYTES);
}

// The names a writer leaves out or marks: a ';' list, or a table of nb names step bytes apart.
struct Leave {
    // Both pointers are borrowed from the script's arguments, so a Leave must not outlive the
    // call.
    const char* list = nullptr;
    const char* table = nullptr;
    int step = 0, nb = 0;
    bool has(const char* name) const
    {
        // A list takes precedence over a table; with neither set, no name is left out.
        if (list) return isexception(name, list) != 0;
        if (table) return exceptionstr(name, table, step, nb) != 0;
        return false;
    }
};

Fonction* running() { return function_in_execution; }

// The stored form of the running program's globals; *figure gets the plain form's length of
// what was written.
std::string storeState(Form form, const Leave& leave, int* figure)
{
    std::string s;
    Fonction* f = running();
    const int n = f && f->globals ? f->nbGlobals : 0;
    int count = 0;
    int64_t plain = 4;
    // The count stands ahead of the records, so a first pass has to find it. Both passes must skip
    // the same globals, or the reader would expect more or fewer records than there are.
    for (int i = 0; i < n; i++) {
        const Variable& v = f->globals[i];
        if (form == PACKED_WITHOUT && leave.has(v.name)) continue;
        count++;
        const int size = MachineStateSize(v);
        // For an int and a ten-element int array the figure is 4 + (128 + 8 + 4) + (128 + 8 + 40)
        // = 320. An empty record counts 128 + 4, because it ends after its kind.
        plain += NAME_BYTES + ((form == EXCEPT && leave.has(v.name)) || size <= 0 ? 4 : size + 8);
    }
    putInt(s, count);
    for (int i = 0; i < n; i++) {
        Variable& v = f->globals[i];
        if (form == PACKED_WITHOUT && leave.has(v.name)) continue;
        putName(s, v.name);
        const int size = MachineStateSize(v);
        if ((form == EXCEPT && leave.has(v.name)) || size <= 0 || !valueOf(v)) {
            putInt(s, -1);
            continue;
        }
        putInt(s, (int32_t)v.type);
        putInt(s, size);
        const char* value = (const char*)valueOf(v);
        // Numbers of four bytes stay unpacked even in the packed forms. loadState makes the same
        // choice, so the two conditions have to change together.
        if (!packs(form) || v.type == VAR_INT || v.type == VAR_FLOAT) {
            s.append(value, (size_t)size);
            continue;
        }
        char* packed = nullptr;
        const int p = CompressData(value, size, packed);
        // The length is written even when packing fails, since the reader expects it ahead of the
        // stream.
        putInt(s, p < 0 ? 0 : p);
        if (p > 0) s.append(packed, (size_t)p);
        delete[] packed;
    }
    *figure = plain > 0x7fffffff ? 0x7fffffff : (int)plain;
    return s;
}

// A bounded reader over a stored form.
struct Reader {
    const unsigned char* p;
    size_t n, at = 0;
    bool bad = false;
    bool take(void* dst, size_t k)
    {
        // The position never passes n, so n - at cannot wrap, whereas at + k could overflow. Once
        // bad is set, later takes fail too.
        if (bad || k > n - at) return !(bad = true);
        if (dst) memcpy(dst, p + at, k);
        at += k;
        return true;
    }
    bool int32(int32_t* v) { return take(v, 4); }
};

Variable* globalOf(const char* name, uint32_t kind)
{
    Fonction* f = running();
    if (!f || !f->globals) return nullptr;
    // The kind must agree as well as the name: a global that was an int when saved and is a float
    // now is not found, and loadState then reports 666.
    for (int i = 0; i < f->nbGlobals; i++) {
        Variable& v = f->globals[i];
        if (v.type == kind && v.name && strcmp(v.name, name) == 0) return &v;
    }
    return nullptr;
}

// Applies bytes to a global: as many as both hold; a string without text gets a buffer of them.
void apply(Variable& v, const char* bytes, int size)
{
    if (v.type == VAR_STRING && !v.text) {
        // One byte more than the value, zeroed by calloc, so the text is terminated even if the
        // stored bytes are not.
        v.text = (char*)calloc((size_t)size + 1, 1);
        if (!v.text) return;
        memcpy(v.text, bytes, (size_t)size);
        v.length = size + 1;
        v.textByReference = 0;
        return;
    }
    void* to = valueOf(v);
    const int own = MachineStateSize(v);
    if (!to || own <= 0) return;
    memcpy(to, bytes, (size_t)(size < own ? size : own));
    // The copied bytes may fill the buffer without a terminator, so the last byte is set to zero.
    if (v.type == VAR_STRING && v.length > 0) v.text[v.length - 1] = 0;
}

// Reads a stored form; the read result (0, -1 for a size that differs or a form that runs past
// its bytes, 666 for a record no global took).
int loadState(Reader& r, Form form, const Leave& leave)
{
    int result = 0;
    int32_t count = -1;  // no count left to read: the form runs past its bytes
    if (!r.int32(&count) || count < 0) return -1;
    for (int32_t k = 0; k < count; k++) {
        // One byte more than the field, so a name that fills all 128 bytes is still terminated.
        char name[NAME_BYTES + 1] = {};
        int32_t kind, size;
        if (!r.take(name, NAME_BYTES) || !r.int32(&kind)) return -1;
        // An empty record has neither size nor value; the global keeps what it holds.
        if (kind < 0) continue;
        if (!r.int32(&size)) return -1;
        if (form == EXCEPT && leave.has(name)) {
            // This form is never packed, so size is also the number of bytes to step over.
            if (size > 0 && !r.take(nullptr, (size_t)size)) return -1;
            continue;
        }
        if (size <= 0) continue;
        if (size > MAX_VALUE_BYTES) return -1;
        const bool packed = packs(form) && kind != VAR_INT && kind != VAR_FLOAT;
        int32_t packedSize = size;
        if (packed && (!r.int32(&packedSize) || packedSize < 0)) return -1;
        // packedSize is the length that really lies in the form: the value's size when plain, the
        // stream's when packed. The position moves on before the name is looked up, so a record
        // that is left out or unknown still leads to the next one.
        if ((size_t)packedSize > r.n - r.at) return -1;
        const char* at = (const char*)r.p + r.at;
        r.at += (size_t)packedSize;
        if (form == PACKED_WITHOUT && leave.has(name)) continue;
        Variable* v = globalOf(name, (uint32_t)kind);
        if (!v) {
            result = 666;
            continue;
        }
        // A different size is reported but the value is applied all the same: 40 stored bytes fill
        // a 24-byte array with the first 24 and answer -1. A string without text has no size to
        // compare. A later record can replace the result, so the last trouble found is the one
        // returned.
        if (MachineStateSize(*v) != size && !(v->type == VAR_STRING && !v->text)) result = -1;
        if (packed) {
            char* value = DecompressData(at, packedSize, size);
            apply(*v, value, size);
            delete[] value;
        } else {
            apply(*v, at, size);
        }
    }
    return result;
}

int problem(const char* fn) { return ScriptRuntimeError(fn, "Problem accessing file."); }

int writeFile(Variable* a, const char* fn, Form form, const Leave& leave)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem(fn);
    int figure;
    const std::string s = storeState(form, leave, &figure);
    // The answer is the plain form's length for the packed forms too, where the number of bytes in
    // the file differs; writeMemory returns the real size instead.
    return WARPfwrite(s.data(), (long)s.size(), f) ? figure : -1;
}

int readFile(Variable* a, const char* fn, Form form, const Leave& leave)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem(fn);
    // What is left of the file, read whole; the handle then stands after what the form took.
    const long start = WARPftell(f);
    const long left = f->size - start;
    std::string bytes(left > 0 ? (size_t)left : 0, '\0');
    if (left > 0) WARPfread(&bytes[0], 1, left, f);
    Reader r{(const unsigned char*)bytes.data(), bytes.size()};
    const int result = loadState(r, form, leave);
    // After a form that broke off, this is the point where reading stopped.
    WARPfseek(f, start + (long)r.at);
    return result;
}

Variable* localString(const char* name)
{
    Fonction* f = running();
    Variable* v = f && name ? f->QuelleVarLocale(name) : nullptr;
    return v && v->type == VAR_STRING ? v : nullptr;
}

int writeMemory(Variable* a, Form form, const Leave& leave)
{
    Variable* v = localString(a[0].text);
    if (!v) return -1;
    int figure;
    const std::string s = storeState(form, leave, &figure);
    // The new buffer is obtained before the old text is released, so a failed malloc leaves the
    // variable as it was.
    char* text = (char*)malloc(s.size() + 1);
    if (!text) return -1;
    memcpy(text, s.data(), s.size());
    text[s.size()] = 0;
    // Text held by reference belongs to someone else and is not freed here.
    if (v->text && v->length > 0 && !v->textByReference) free(v->text);
    v->text = text;
    // The stored bytes can contain zeros, so readMemory relies on this length and not on strlen.
    v->length = (int32_t)s.size() + 1;
    v->textByReference = 0;
    return (int)s.size();
}

int readMemory(Variable* a, Form form, const Leave& leave)
{
    Variable* v = localString(a[0].text);
    if (!v || !v->text) return -1;
    // The length includes the closing zero added by writeMemory; loadState stops by its record
    // count and leaves that byte unread.
    Reader r{(const unsigned char*)v->text, v->length > 0 ? (size_t)v->length : 0};
    // The form is read from a copy: applying it may write into the variable's own text.
    std::string copy((const char*)r.p, r.n);
    r.p = (const unsigned char*)copy.data();
    return loadState(r, form, leave);
}

Leave listOf(const Variable& a)
{
    Leave l;
    l.list = a.text ? a.text : "";
    return l;
}

// Arguments a[1], a[2] and a[3] give the names, the distance between them and their number.
Leave tableOf(Variable* a)
{
    Leave l;
    // The table must lie inside the text given for it.
    const int64_t room = a[1].length > 0 ? a[1].length : (a[1].text ? (int64_t)strlen(a[1].text) + 1 : 0);
    l.table = a[1].text ? a[1].text : "";
    l.step = a[2].intValue > 0 ? a[2].intValue : 0;
    // Entries that do not fit whole are dropped: 100 bytes at a step of 32 hold three, so a
    // request for 5 becomes 3. A step of 0 or below gives no entries, which also avoids the
    // division by zero.
    l.nb = a[3].intValue > 0 && l.step > 0 ? (int)(room / l.step < a[3].intValue ? room / l.step : a[3].intValue) : 0;
    return l;
}

}  // namespace

int CompressData(const char* data, int size, char*& out)
{
    out = nullptr;
    if (size < 0) return -1;
    // compressBound gives the worst case, so compress2 has room enough; the result is then copied
    // into a buffer of its exact size, to be released with delete[].
    uLongf packed = compressBound((uLong)size);
    std::string scratch(packed, '\0');
    if (compress2((Bytef*)&scratch[0], &packed, (const Bytef*)data, (uLong)size, 1) != Z_OK) return -1;
    out = new char[packed ? packed : 1];
    memcpy(out, scratch.data(), packed);
    return (int)packed;
}

char* DecompressData(const char* data, int packedSize, int size)
{
    char* out = new char[size > 0 ? size : 1]();
    uLongf n = (uLongf)(size > 0 ? size : 0);
    // A stream that holds more than size bytes fails as well, and uncompress may have written part
    // of it, hence the second clearing. A shorter stream leaves zeros after its data.
    if (packedSize > 0 && uncompress((Bytef*)out, &n, (const Bytef*)data, (uLong)packedSize) != Z_OK)
        memset(out, 0, size > 0 ? (size_t)size : 1);
    return out;
}

int isexception(const char* name, const char* strlist)
{
    if (!name || !strlist) return 0;
    const size_t len = strlen(name);
    for (const char* s = strlist; *s;) {
        const char* e = strchr(s, ';');
        const size_t n = e ? (size_t)(e - s) : strlen(s);
        // Lengths must agree before the text is compared, so pos does not match position. For the
        // name speed in the list pos;speed, the first part has length 3 and is passed over, and
        // the second matches. Parts longer than 255 characters are not matched.
        if (n == len && n <= 255 && strncmp(s, name, n) == 0) return 1;
        if (!e) break;
        s = e + 1;
    }
    return 0;
}

int exceptionstr(const char* name, const char* table, int step, int nb)
{
    if (!name || !table || step <= 0) return 0;
    // strncmp keeps the comparison inside one entry. The length test refuses a name that fills the
    // whole step: at step 8, position has eight characters and would otherwise equal an entry
    // without a terminator.
    for (int i = 0; i < nb; i++)
        if (strncmp(table + (size_t)i * step, name, (size_t)step) == 0 && strlen(name) < (size_t)step) return 1;
    return 0;
}

int MachineStateSize(const Variable& v)
{
    int64_t n = 0;
    switch (v.type) {
        case VAR_INT:
        case VAR_FLOAT: n = 4; break;
        case VAR_STRING:
            // A declared length counts in full, so a 256-byte string holding two characters stores
            // 256 bytes. With a negative length the text and its terminator count, here 3.
            if (!v.text) n = 0;
            else n = v.length >= 0 ? v.length : (int64_t)strlen(v.text) + 1;
            break;
        case VAR_INT_ARRAY: n = v.intData ? elements(v) * 4 : 0; break;
        case VAR_FLOAT_ARRAY: n = v.floatData ? elements(v) * 4 : 0; break;
        case VAR_BLOCK: n = v.floatData && v.length > 0 ? v.length : 0; break;
        default: n = 0;
    }
    return n > 0x7fffffff ? 0x7fffffff : (int)n;
}

int script_file_write_machine_state(Variable* a) { return writeFile(a, "fileWriteMachineState", PLAIN, Leave()); }
int script_file_read_machine_state(Variable* a) { return readFile(a, "fileReadMachineState", PLAIN, Leave()); }
int script_file_write_machine_state_zlib(Variable* a) { return writeFile(a, "fileWriteMachineStateZlib", PACKED, Leave()); }
int script_file_read_machine_state_zlib(Variable* a) { return readFile(a, "fileReadMachineStateZlib", PACKED, Leave()); }
int script_file_write_machine_state_zlib_except(Variable* a)
{
    return writeFile(a, "fileWriteMachineStateZlibWithout", PACKED_WITHOUT, listOf(a[1]));
}
int script_file_read_machine_state_zlib_except(Variable* a)
{
    return readFile(a, "fileReadMachineStateZlibWithout", PACKED_WITHOUT, listOf(a[1]));
}
int script_mem_write_machine_state_zlib(Variable* a) { return writeMemory(a, PACKED, Leave()); }
int script_mem_read_machine_state_zlib(Variable* a) { return readMemory(a, PACKED, Leave()); }
int script_mem_write_machine_state_zlib_except(Variable* a) { return writeMemory(a, PACKED_WITHOUT, listOf(a[1])); }
int script_mem_read_machine_state_zlib_except(Variable* a) { return readMemory(a, PACKED_WITHOUT, listOf(a[1])); }
int script_file_write_machine_state_ex(Variable* a)
{
    return writeFile(a, "fileWriteMachineStateExcept", EXCEPT, tableOf(a));
}
int script_file_read_machine_state_ex(Variable* a)
{
    return readFile(a, "fileReadMachineStateExcept", EXCEPT, tableOf(a));
}

int script_memory_machine_state(Variable*)
{
    Fonction* f = running();
    int64_t n = 4;
    // Names, kinds and sizes are not counted: an int and a ten-element int array give 4 + 4 + 40 =
    // 48, where storeState's figure is 320.
    for (int i = 0; f && f->globals && i < f->nbGlobals; i++) n += MachineStateSize(f->globals[i]);
    return n > 0x7fffffff ? 0x7fffffff : (int)n;
}

int script_log_machine_state(Variable*)
{
    std::string text;
    Fonction* f = running();
    for (int i = 0; f && f->globals && i < f->nbGlobals; i++) {
        const Variable& v = f->globals[i];
        char line[128];
        // The codes 13 and 10 end the line with carriage return and line feed. Kinds other than
        // int and float are passed over.
        if (v.type == VAR_INT) snprintf(line, sizeof line, "\t%s=%d;%c%c", v.name ? v.name : "", v.intValue, 13, 10);
        else if (v.type == VAR_FLOAT)
            snprintf(line, sizeof line, "\t%s=%10.10f;%c%c", v.name ? v.name : "", (double)v.floatValue, 13, 10);
        else continue;
        // The first line that would take the text past 32767 characters ends the listing, even if
        // a shorter one follows.
        if (text.size() + strlen(line) > 32767) break;
        text += line;
    }
    SCRIPT_SETCLIP(text.c_str(), (int)text.size());
    return 0;
}

int script_log_script(Variable* a)
{
    Fonction* f = running();
    // Values other than 0 and 1 leave the switch as it is.
    if (f && f->program && (a[0].intValue == 0 || a[0].intValue == 1)) f->program->logScript = (uint8_t)a[0].intValue;
    return 0;
}
