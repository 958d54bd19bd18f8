// Takes of text FBX files: take end times and the key lists of limbs' Transform channels.
#include "io/fbxtext.h"

#include "io/basic3d.h"
#include "io/fbxbinary.h"

#include <cstring>

namespace {

// Reads the takes section of a text FBX file from an open FILE, forward only, so each function has
// to leave the stream where its caller goes on. Control passes from FBXReadTakes to a take, to a
// limb's Transform block, to its T, R and S channels and their X, Y and Z key lists. End times go
// into the BASIC3D model, keys into the matching entry of the global FBX.models. Keys with no
// place to go are still read past, which keeps the brace counts in step.
constexpr size_t TOKEN = 1024;

bool Has(const char* text, const char* key) { return std::strstr(text, key) != nullptr; }

// Counts one brace of each kind per line at most, so a line holding both gives 0.
int Braces(const char* line) { return (std::strchr(line, '{') ? 1 : 0) - (std::strchr(line, '}') ? 1 : 0); }

// Lines until one holds key, the current one tested first; false at the end of the file.
bool LineWith(FILE* f, char* line, const char* key) {
    while (!Has(line, key))
        if (!std::fgets(line, (int)TOKEN, f)) return false;
    return true;
}

// float_get_AZ until a token holds a number (true) or a "}" or the file ends (false).
bool NextNumber(FILE* f, char* buf) {
    for (;;) {
        if (float_get_AZ(f, buf, TOKEN)) return true;
        if (Has(buf, "}") || std::feof(f)) return false;
    }
}

}  // namespace

void FBXReadVoidModelTakeChannelKeys(FILE* f) {
    char buf[TOKEN];
    while (FBXWord(f, buf, TOKEN) && !Has(buf, "}")) {
    }
}

void FBXReadModelTakeChannelKeys(FILE* f, std::vector<ANM>* keys, float* defaultValue) {
    char buf[TOKEN];
    if (!FBXWord(f, buf, TOKEN) || Has(buf, "}")) return;
    int count = 0;
    for (;;) {
        if (Has(buf, "KeyCount:")) {
            if (!FBXWord(f, buf, TOKEN)) return;
            std::sscanf(buf, "%d", &count);
        } else if (Has(buf, "Default:")) {
            if (!FBXWord(f, buf, TOKEN)) return;
            std::sscanf(buf, "%f", defaultValue);
        } else if (Has(buf, "Key:")) {
            bool number = NextNumber(f, buf);
            // KeyCount: has to come before Key:, since count is 0 until then and no pair is
            // stored. With a count of 2, the numbers 0, 1.5, 10, 2.5 give the keys (0, 1.5) and
            // (10, 2.5); the last one stays in buf, and the next turn's FBXWord moves past it.
            for (int k = 0; number && keys && k < count; k++) {
                ANM key{0, 0};
                std::sscanf(buf, "%f", &key.time);
                if (!NextNumber(f, buf)) break;  // a list shorter than its count ends here
                std::sscanf(buf, "%f", &key.value);
                keys->push_back(key);
                if (k + 1 < count) number = NextNumber(f, buf);
            }
        } else if (!FBXWord(f, buf, TOKEN)) {
            return;
        }
        if (Has(buf, "}") || std::feof(f)) return;
    }
}

void FBXReadModelTakeChannel(FILE* f, FBXModel* target, int kind) {
    char line[TOKEN];
    if (!std::fgets(line, sizeof line, f)) return;
    const char* axes[3] = {"\"X\"", "\"Y\"", "\"Z\""};
    for (int axis = 0; axis < 3; axis++) {
        if (!LineWith(f, line, axes[axis])) return;
        if (!target || target->takeCounter >= FBX_TAKES) {
            FBXReadVoidModelTakeChannelKeys(f);
        } else {
            float scratch = 0;
            // Only T keeps its defaults, and the indexing relies on x, y and z lying side by side.
            // Slots run by kind, then axis: R with Y is 1 * 3 + 1 = 4.
            float* defaults = kind == 0 ? &(&target->takeDefaultTranslation.x)[axis] : &scratch;
            FBXReadModelTakeChannelKeys(f, &target->Slot(kind * 3 + axis, target->takeCounter).keys, defaults);
        }
        line[0] = 0;  // the next axis is searched from the next line
    }
}

void FBXReadModelTake(FILE* f, const char* name) {
    FBXModel* target = nullptr;
    for (FBXModel& m : FBX.models)
        if (m.mesh == -1 && std::strcmp(m.name, name) == 0) {
            target = &m;
            break;
        }
    char line[TOKEN] = {0};
    const char* channels[3] = {"\"T\"", "\"R\"", "\"S\""};
    for (int kind = 0; kind < 3; kind++) {
        if (!LineWith(f, line, channels[kind])) return;
        FBXReadModelTakeChannel(f, target, kind);
    }
    // Passes the rest of the S channel up to its closing brace, leaving the Transform block's own
    // brace for FBXReadTake.
    if (!LineWith(f, line, "}")) return;
    if (target && target->takeCounter < FBX_TAKES) target->takeCounter++;  // later takes are dropped
}

void FBXReadTake(BASIC3D* model, FILE* f) {
    char line[TOKEN];
    int depth = 1;
    while (depth >= 1 && std::fgets(line, sizeof line, f)) {
        if (Has(line, "LocalTime:")) {
            const char* comma = std::strchr(line, ',');
            // Takes the number after the comma, unscaled: "LocalTime: 0,5000" stores 5000.
            if (comma && model && model->takeCount < MODEL_TAKES) std::sscanf(comma + 1, "%f", &model->takeEnd[model->takeCount]);
        } else if (Has(line, "Model:")) {
            const char* quoted = str_return_guillemet(line);
            char name[FBX_NAME] = {0};
            if (quoted) std::snprintf(name, sizeof name, "%.*s", FBX_NAME - 1, quoted);
            depth++;
            int modelDepth = 1;
            while (modelDepth > 0 && std::fgets(line, sizeof line, f)) {
                // The Transform line's brace is not counted, so the block's closing brace ends
                // this loop; the model's own closing brace is then taken off depth, against the
                // depth++ above.
                if (Has(line, "\"Transform\"")) FBXReadModelTake(f, name);
                else modelDepth += Braces(line);
            }
        } else {
            depth += Braces(line);
        }
    }
}

void FBXReadTakes(BASIC3D* model, FILE* f) {
    char line[TOKEN];
    if (!std::fgets(line, sizeof line, f)) return;
    int depth = 1;
    for (;;) {
        if (Has(line, "Take:")) {
            // The Take line's brace is left out of depth here: FBXReadTake starts at 1 for it and
            // reads through its closing brace.
            FBXReadTake(model, f);
            if (model && model->takeCount < MODEL_TAKES) model->takeCount++;  // a 33rd take is dropped
        } else {
            depth += Braces(line);
        }
        // Stops at the section's own brace: the next line belongs to the caller.
        if (depth < 1 || !std::fgets(line, sizeof line, f)) return;
    }
}
