// Text FBX limbs, textures and skin clusters into the FBX store and the intermediate model.
#include "io/fbxtext.h"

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

constexpr size_t TOKEN = 1024;

bool Has(const char* text, const char* key) { return std::strstr(text, key) != nullptr; }

// Lines up to one holding key; false at the end of the file.
bool LineWith(FILE* f, char* line, const char* key) {
    while (std::fgets(line, (int)TOKEN, f))
        if (Has(line, key)) return true;
    return false;
}

void CopyName(char* to, const char* from) {
    std::snprintf(to, FBX_NAME, "%s", from);  // cut to the field
}

// Values up to the first token that is not a number (left in buf); false when the file ends
// inside them.
template <class T>
bool Values(FILE* f, char* buf, std::vector<T>& out) {
    const bool ints = std::is_integral<T>::value;
    for (;;) {
        const bool number = ints ? int_get(f, buf, TOKEN) : float_get(f, buf, TOKEN);
        if (std::feof(f)) return false;
        if (!number) return true;
        T v{};
        if (std::sscanf(buf, ints ? "%d" : "%f", &v) == 1) out.push_back(v);
    }
}

}  // namespace

void FBXReadLimb(BASIC3D* model, FILE* f, const char* line) {
    const char* comma = std::strchr(line, ',');
    if (!comma) return;
    char name[FBX_NAME] = {0};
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
    if (!Has(text, "}")) {
        for (;;) {
            if (!std::fgets(text, sizeof text, f)) return;
            if (Has(text, "}")) break;
            const CVector v = FBXExtractVector(text);
            if (Has(text, "\"Lcl Translation\"")) m.LclTranslation = v;
            else if (Has(text, "\"Lcl Rotation\"")) m.LclRotation.Init(-v.x, -v.y, -v.z);
            else if (Has(text, "\"Lcl Scaling\"")) m.LclScaling = v;
        }
    }
    if (!FBXWord(f, text, TOKEN)) return;
    if (!Has(text, "}")) {
        int depth = 0;
        for (;;) {
            if (!FBXWord(f, text, TOKEN)) return;
            const bool open = Has(text, "{"), close = Has(text, "}");
            if (close && depth <= 0) break;
            depth += (open ? 1 : 0) - (close ? 1 : 0);
        }
    }
    CopyName(m.name, name);
    m.mesh = -1;
    m.id = model ? model->limbs.count : 0;
    FBX.models.push_back(m);
}

void FBXReadTexture(BASIC3D* model, FILE* f, const char* line) {
    char object[TOKEN] = {0};
    if (const char* colon = std::strchr(line, ':')) {
        const char* end = std::strchr(colon + 1, ',');
        const size_t n = std::min(end ? (size_t)(end - colon - 1) : std::strlen(colon + 1), TOKEN - 1);
        std::memcpy(object, colon + 1, n);
        object[n] = 0;
        str_clean(object);
    }
    char text[TOKEN];
    if (!LineWith(f, text, "{") || (!Has(text, "}") && !LineWith(f, text, "}"))) return;
    std::string path;
    for (;;) {
        if (!FBXWord(f, text, TOKEN)) return;
        if (Has(text, "}")) break;
        if (std::strcmp(text, "FileName:") == 0) path = getfilename(f);
    }
    if (path.empty() || !model) return;
    const int n = model->materials.count;
    BASIC3D_TEXTURE* t = model->textures.InsertLast();
    t->id = n;
    t->name = BASIC3D_CopyText(path.c_str());
    std::snprintf(t->fileName, sizeof t->fileName, "%s", object);  // cut to the field
    BASIC3D_MATERIAL* m = model->materials.InsertLast();
    m->id = n;
    m->textureIndex = n;
}

int FBXReadCluster(BASIC3D*, FILE* f, const char* line) {
    auto cluster = std::make_unique<FBXCluster>();
    if (const char* name = str_return_guillemet(line)) CopyName(cluster->name, name);
    cluster->number = (int)FBX.clusters.size();
    FBXCluster& c = *cluster;
    FBX.clusters.push_back(std::move(cluster));
    CObject3D* target = FBX.geometries.empty() ? nullptr : FBX.geometries[0].object;
    char buf[TOKEN];
    std::memcpy(buf, c.name, FBX_NAME);
    while (std::strcmp(buf, "Indexes:") != 0)
        if (!FBXWord(f, buf, TOKEN)) return 0;
    std::vector<int> indexes;
    if (!Values(f, buf, indexes)) return 0;
    while (std::strcmp(buf, "Weights:") != 0)
        if (!FBXWord(f, buf, TOKEN)) return 0;
    std::vector<float> weights;
    if (!Values(f, buf, weights)) return 0;
    const size_t pairs = std::min(indexes.size(), weights.size());
    for (size_t k = 0; target && k < pairs; k++)
        for (int j = 0; j < target->nVertices; j++) {
            CVertex& v = target->Vertices[j];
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
