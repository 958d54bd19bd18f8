// Text FBX limbs, textures and skin clusters into the FBX store and the intermediate model.
#include "io/fbxtext.h"

#include "core/messages.h"
#include "core/str.h"
#include "io/basic3d.h"
#include "io/fbxbinary.h"
#include "mesh/object3d.h"
#include "script/reader_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Turns limb, texture, video, skin cluster, connection and pose blocks into records of the FBX
// store, and textures also into textures and materials of the model. Each reader takes over the
// stream where its caller stopped and leaves it behind the block it consumed. Later blocks look up
// what earlier ones stored, so the order of calls matters: meshes come before clusters, textures
// before connections, and limbs before poses. Records are matched by name text, which therefore
// has to be cut and cleaned alike on both sides.
constexpr size_t TOKEN = 1024;

bool Has(const char* text, const char* key) { return std::strstr(text, key) != nullptr; }

// Lines up to one holding key; false at the end of the file.
bool LineWith(FILE* f, char* line, const char* key) {
    // The matching line stays in the caller's buffer, so the caller can still test it for a
    // closing brace on the same line.
    while (std::fgets(line, (int)TOKEN, f))
        if (Has(line, key)) return true;
    return false;
}

// The destination must hold FBX_NAME characters; it need not be cleared first, because the
// terminator is written here.
void CopyName(char* to, const char* from) {
    const size_t n = std::min(std::strlen(from), (size_t)FBX_NAME - 1);  // cut to the field
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Values up to the first token that is not a number (left in buf); false when the file ends
// inside them.
template <class T>
bool Values(FILE* f, char* buf, std::vector<T>& out) {
    // T selects both the getter and the sscanf format, so only int and float fit the two formats.
    const bool ints = std::is_integral<T>::value;
    for (;;) {
        const bool number = ints ? int_get(f, buf, TOKEN) : float_get(f, buf, TOKEN);
        // Tested before the value is stored: a number that runs straight into the end of the file
        // is dropped and the whole read counts as cut short.
        if (std::feof(f)) return false;
        if (!number) return true;
        T v{};
        if (std::sscanf(buf, ints ? "%d" : "%f", &v) == 1) out.push_back(v);
    }
}

}  // namespace

// Expects the model's own "{" on the line already read. The first inner block is scanned line by
// line for the Lcl properties, the rest word by word up to the model's closing brace.
void FBXReadLimb(BASIC3D* model, FILE* f, const char* line) {
    const char* comma = std::strchr(line, ',');
    if (!comma) return;
    char name[FBX_NAME] = {0};
    // Walks back from the first comma over decimal digits: a line starting "Model: 123, ..." gives
    // "123". In the older form a quote stands before the comma, so no digit is found and the
    // quoted name is used.
    const char* digits = comma;
    while (digits > line && std::isdigit((unsigned char)digits[-1])) --digits;
    if (digits < comma) {
        const size_t n = std::min((size_t)(comma - digits), (size_t)FBX_NAME - 1);
        std::memcpy(name, digits, n);
    } else {
        static RSScript names(true);  // its result buffer; one import at a time
        if (const char* quoted = names.rs_str_apostrophes_return_str(line)) CopyName(name, quoted);
    }
    FBXModel m;
    char text[TOKEN];
    if (!LineWith(f, text, "{")) return;
    // A property block that opens and closes on one line has nothing to read; looping anyway would
    // take the next "}" for its end.
    if (!Has(text, "}")) {
        for (;;) {
            if (!std::fgets(text, sizeof text, f)) return;
            if (Has(text, "}")) break;
            // The last three numbers are the vector: a rotation line ending in "10,20,30" is
            // stored as (-10, -20, -30). For other property lines the result is ignored.
            const CVector v = FBXExtractVector(text);
            if (Has(text, "\"Lcl Translation\"")) m.LclTranslation = v;
            else if (Has(text, "\"Lcl Rotation\"")) m.LclRotation.Init(-v.x, -v.y, -v.z);
            else if (Has(text, "\"Lcl Scaling\"")) m.LclScaling = v;
        }
    }
    if (!FBXWord(f, text, TOKEN)) return;
    if (!Has(text, "}")) {
        // Counts blocks nested in the remainder of the model; a "}" met at depth 0 is the model's
        // own.
        int depth = 0;
        for (;;) {
            if (!FBXWord(f, text, TOKEN)) return;
            const bool open = Has(text, "{"), close = Has(text, "}");
            if (close && depth <= 0) break;
            depth += (open ? 1 : 0) - (close ? 1 : 0);
        }
    }
    // The record is appended only once the closing brace was found, so every earlier return leaves
    // the store unchanged.
    CopyName(m.name, name);
    // A mesh of -1 marks the record as a limb; FBXReadPose considers only such records.
    m.mesh = -1;
    m.id = model ? model->limbs.count : 0;
    FBX.models.push_back(m);
}

void FBXReadTexture(BASIC3D* model, FILE* f, const char* line) {
    char object[TOKEN] = {0};
    // The object's name or id is the text between the first colon and the next comma, or the rest
    // of the line when there is no comma.
    if (const char* colon = std::strchr(line, ':')) {
        const char* end = std::strchr(colon + 1, ',');
        const size_t n = std::min(end ? (size_t)(end - colon - 1) : std::strlen(colon + 1), TOKEN - 1);
        std::memcpy(object, colon + 1, n);
        object[n] = 0;
        str_clean(object);
    }
    char text[TOKEN];
    // Steps over the first nested block as a whole. Its "}" would otherwise end the word loop
    // below before "FileName:" is reached.
    if (!LineWith(f, text, "{") || (!Has(text, "}") && !LineWith(f, text, "}"))) return;
    std::string path;
    for (;;) {
        if (!FBXWord(f, text, TOKEN)) return;
        if (Has(text, "}")) break;
        // Copied into a string because getfilename returns a process-wide buffer that later calls
        // overwrite. With several such entries the last one counts.
        if (std::strcmp(text, "FileName:") == 0) path = getfilename(f);
    }
    if (path.empty() || !model) return;
    // Taken before either insertion, and the texture uses it too: with three materials present,
    // both records get id 3 and the material points to texture 3.
    const int n = model->materials.count;
    BASIC3D_TEXTURE* t = model->textures.InsertLast();
    t->id = n;
    t->name = BASIC3D_CopyText(path.c_str());
    // The fileName field carries the object's name, not the path, which is in name. Connection
    // finds the texture through this field.
    const size_t cut = std::min(std::strlen(object), sizeof t->fileName - 1);  // cut to the field
    std::memcpy(t->fileName, object, cut);
    t->fileName[cut] = 0;
    BASIC3D_MATERIAL* m = model->materials.InsertLast();
    m->id = n;
    m->textureIndex = n;
}

namespace {

// Standard base64 (the padding and any other character ends a group); false on a character that
// belongs to none.
bool Base64(const std::string& text, std::vector<unsigned char>& out) {
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else if (c == '=' || std::isspace((unsigned char)c)) continue;
        else return false;
        // Each character adds six bits, and a byte leaves from the top once eight are there. "TW"
        // is 19 and 22, giving 19 * 64 + 22 = 1238; shifted right by 4 that is byte 77, with four
        // bits waiting. Older bits shifted out of the unsigned value were already emitted.
        value = (value << 6) | (unsigned)d;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back((unsigned char)((value >> bits) & 0xFF));
        }
    }
    // Up to six bits may be left over here; they are the filler of a padded group and are dropped.
    return true;
}

}  // namespace

// An unquoted word ending in a key sets want, and the quoted texts that follow go where want
// points. Braces inside quotes are consumed with the text and do not affect the depth.
void FBXReadVideo(FILE* f, const char* line) {
    // The block from its opening brace (on the line or later) to the matching closing one,
    // character by character: the content's lines are longer than the line buffer.
    int depth = std::strchr(line, '{') ? 1 : 0;
    int c;
    while (depth == 0 && (c = std::getc(f)) != EOF)
        if (c == '{') depth = 1;
    std::string word, fileName, relative;
    // Each quoted piece of the content is base64 of its own, padded at its end: a long content
    // is written in several pieces (decoded as one text, the bytes after a padded piece went
    // astray and the picture was lost).
    std::vector<std::string> content;
    size_t contentSize = 0;
    enum { NONE, FILENAME, RELATIVE, CONTENT } want = NONE;
    bool tooLarge = false;
    while (depth > 0 && (c = std::getc(f)) != EOF) {
        if (c == '"') {
            std::string quoted;
            while ((c = std::getc(f)) != EOF && c != '"') {
                // The bound is the base64 length of FBX_VIDEO_BYTES, four characters for three
                // bytes plus one group. Beyond it characters are dropped but reading goes on, so
                // the stream still ends up behind the block.
                if (want == CONTENT && contentSize + quoted.size() >= FBX_VIDEO_BYTES / 3 * 4 + 4) tooLarge = true;
                else quoted += (char)c;
            }
            if (want == FILENAME) fileName = quoted;
            if (want == RELATIVE) relative = quoted;
            if (want == CONTENT) {
                contentSize += quoted.size();
                content.push_back(std::move(quoted));
            }
            // A file name takes one quoted text, whereas content keeps collecting pieces until
            // another word or a brace follows.
            if (want != CONTENT) want = NONE;
            continue;
        }
        if (c == '{') depth++;
        if (c == '}') depth--;
        if (std::isspace(c) || c == ',' || c == '{' || c == '}') {
            if (!word.empty()) {
                if (word == "Filename:" || word == "FileName:") want = FILENAME;
                else if (word == "RelativeFilename:") want = RELATIVE;
                else if (word == "Content:") want = CONTENT;
                else want = NONE;
                // A separator met with no word pending leaves want alone unless it is a brace;
                // this lets a comma stand between "Content:" and its first piece.
                word.clear();
            } else if (c == '{' || c == '}') {
                want = NONE;
            }
            continue;
        }
        // The cut keeps unquoted runs short; the longest key compared above has 17 characters, so
        // no key is affected.
        if (word.size() < 64) word += (char)c;
    }
    if (tooLarge) {
        POK_INFO("An embedded file of the FBX file is larger than 256 MB: it is not read.");
        return;
    }
    auto video = std::make_unique<FBXVideo>();
    const std::string& name = relative.empty() ? fileName : relative;
    std::snprintf(video->fileName, sizeof video->fileName, "%s", name.c_str());
    // One piece that is not base64 discards the bytes of all pieces, but the video is still stored
    // with its file name.
    for (const std::string& piece : content)
        if (!Base64(piece, video->content)) {
            video->content.clear();
            break;
        }
    FBX.videos.push_back(std::move(video));
}

// Expects the entries in the order Indexes, Weights, Transform, TransformLink, since each search
// only moves forward.
int FBXReadCluster(BASIC3D*, FILE* f, const char* line) {
    auto cluster = std::make_unique<FBXCluster>();
    if (const char* name = str_return_guillemet(line)) CopyName(cluster->name, name);
    cluster->number = (int)FBX.clusters.size();
    // The reference stays valid after the move, because moving the pointer does not move the
    // cluster it owns. An early return leaves the cluster in the store with what was read so far.
    FBXCluster& c = *cluster;
    FBX.clusters.push_back(std::move(cluster));
    CObject3D* target = FBX.geometries.empty() ? nullptr : FBX.geometries[0].object;
    char buf[TOKEN];
    std::memcpy(buf, c.name, FBX_NAME);
    while (std::strcmp(buf, "Indexes:") != 0)
        if (!FBXWord(f, buf, TOKEN)) return 0;
    std::vector<int> indexes;
    if (!Values(f, buf, indexes)) return 0;
    // The token that ended the indexes is still in buf and may already be "Weights:", so it is
    // compared before another word is read.
    while (std::strcmp(buf, "Weights:") != 0)
        if (!FBXWord(f, buf, TOKEN)) return 0;
    std::vector<float> weights;
    if (!Values(f, buf, weights)) return 0;
    const size_t pairs = std::min(indexes.size(), weights.size());
    for (size_t k = 0; target && k < pairs; k++)
        for (int j = 0; j < target->nVertices; j++) {
            CVertex& v = target->Vertices[j];
            // tag2 is the file vertex a mesh vertex was made from, so all mapping copies of that
            // vertex get the influence. tag counts the slots in use: values 0 to 3 name the next
            // free one, and at 4 further influences are skipped.
            if (v.tag2 != indexes[k] || v.tag > 3) continue;
            v.Bones[v.tag] = (unsigned short)c.number;
            v.Weights[v.tag] = weights[k];
            v.tag++;
        }
    c.indexes = indexes;
    c.weights = weights;
    while (std::strcmp(buf, "Transform:") != 0)
        if (!FBXWord(f, buf, TOKEN)) return 0;
    if (!FBXReadMatrix(f, c.transform)) FBXWord(f, buf, TOKEN);
    while (std::strcmp(buf, "TransformLink:") != 0)
        if (!FBXWord(f, buf, TOKEN)) return 0;
    if (!FBXReadMatrix(f, c.transformLink)) FBXWord(f, buf, TOKEN);
    c.indexCount = (int)indexes.size();
    while (!Has(buf, "}"))
        if (!FBXWord(f, buf, TOKEN)) break;
    return 0;
}

namespace {

// text[from, to) with whitespace removed, cut to the name field.
void Field(char* out, const char* from, const char* to) {
    char work[TOKEN];
    const size_t n = std::min((size_t)(to - from), TOKEN - 1);
    std::memcpy(work, from, n);
    work[n] = 0;
    str_clean(work);
    CopyName(out, work);
}

// The first quoted text of [from, end of line), cut to the name field; false without quotes.
bool Quoted(char* out, const char* from) {
    if (!std::strchr(from, '"')) return false;
    const char* q = str_return_guillemet(from);
    CopyName(out, q ? q : "");
    return true;
}

// The child lies between the first and second comma, the parent after the second; a line with
// fewer commas adds no link.
void Connection(BASIC3D* model, const char* line) {
    const char* c1 = std::strchr(line, ',');
    const char* c2 = c1 ? std::strchr(c1 + 1, ',') : nullptr;
    if (!c2) return;
    FBXLink link;
    link.childId2 = link.parentId2 = 0;
    if (Has(line, "DiffuseColor")) {
        const char* c3 = std::strchr(c2 + 1, ',');
        Field(link.childName, c1 + 1, c2);
        Field(link.parentName, c2 + 1, c3 ? c3 : c2 + 1 + std::strlen(c2 + 1));
        for (BASIC3D_TEXTURE* t = model ? model->textures.GetFirst() : nullptr; t; t = model->textures.GetNext())
            if (std::strcmp(t->fileName, link.childName) == 0) {
                t->used = 1;
                // For a line like C: "OP",111,222, "DiffuseColor" the texture known as 111 is
                // renamed 222, the id of its material.
                std::snprintf(t->fileName, sizeof t->fileName, "%s", link.parentName);
            }
    } else {
        if (!Quoted(link.childName, c1 + 1)) Field(link.childName, c1 + 1, c2);
        if (!Quoted(link.parentName, c2 + 1)) Field(link.parentName, c2 + 1, c2 + 1 + std::strlen(c2 + 1));
        str_cleancnx_cl(link.childName);
        str_cleancnx_cl(link.parentName);
    }
    FBX.links.push_back(link);
}

}  // namespace

void FBXReadConnections(BASIC3D* model, FILE* f, const char*) {
    char line[TOKEN];
    if (!std::fgets(line, sizeof line, f) || Has(line, "}")) return;
    do {
        if (Has(line, "C:") || Has(line, "Connect:")) Connection(model, line);
    } while (std::fgets(line, sizeof line, f) && !Has(line, "}"));
}

void FBXReadPose(BASIC3D*, FILE* f, const char*) {
    char buf[TOKEN];
    CMatrix work;
    work.Id();
    if (!FBXWord(f, buf, TOKEN)) return;
    // Stands for the pose's own brace. A node's braces are not counted, since the inner loop
    // consumes everything from its "{" to its "}".
    int depth = 1;
    while (!std::feof(f)) {
        if (Has(buf, "}")) depth--;
        if (Has(buf, "{")) {
            FBXModel* target = nullptr;
            while (FBXWord(f, buf, TOKEN) && !Has(buf, "}")) {
                if (std::strcmp(buf, "Node:") == 0) {
                    if (!FBXWord(f, buf, TOKEN)) return;
                    const char* name = std::strchr(buf, '"') ? str_return_guillemet(buf) : "VOID";
                    target = nullptr;
                    for (FBXModel& m : FBX.models)
                        if (m.mesh == -1 && name && std::strcmp(m.name, name) == 0) {
                            target = &m;
                            break;
                        }
                } else if (std::strcmp(buf, "Matrix:") == 0) {
                    // Cleared so that the test after the read reflects this matrix alone. In the
                    // newer form the array's "}" must be taken here, or the inner loop would
                    // mistake it for the end of the node.
                    version2013 = false;
                    FBXReadMatrix(f, work);
                    if (version2013) FBXWord(f, buf, TOKEN);  // the array's own "}"
                    if (target) {
                        target->bindPose = work;
                        target->hasBindPose = true;
                    }
                }
            }
        }
        // Stops at the block's own brace: the next line belongs to the caller.
        if (depth < 1 || !FBXWord(f, buf, TOKEN)) break;
    }
}
