// The SWF export: every exported frame of the scene's animation as one DefineShape2 of filled
// triangles, alone on the stage at depth 1, in an uncompressed version-5 movie built in memory.
#include "media/animexport.h"
#include "media/animplace.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Id of the next shape. The export does not reset it, so numbering runs on from one movie to the
// next.
int COUNT_FRAMES = 1;

namespace {

constexpr int SWF_MAX_TWIPS = 32767;  // coordinates clamped here: every edge fits 17 bits

// Bits of the two's complement field that holds v.
int signedBits(int v) {
    // Grows the width until v lies in -2^(b-1) to 2^(b-1) - 1. For 300, 9 bits reach only 255, so
    // the result is 10.
    int b = 1;
    while (b < 32 && (v < -(1 << (b - 1)) || v >= (1 << (b - 1)))) b++;
    return b;
}

int twips(float pixels) {
    const float t = pixels * 20.0f;
    // Only NaN differs from itself. It becomes 0 here because converting it to int is undefined.
    // Otherwise 12.5 pixels give 250 twips.
    if (!(t == t)) return 0;
    return (int)std::max(-(float)SWF_MAX_TWIPS, std::min((float)SWF_MAX_TWIPS, t));
}

}  // namespace

// Despite the name, n counts bits. They are queued one per element, highest first, so value 5 with
// n = 4 queues 0, 1, 0, 1. Nothing reaches data until memwritebits runs.
void SwfWriter::memwritebytes(int value, int n) {
    for (int i = n - 1; i >= 0; i--) pending.push_back((uint8_t)(((unsigned)value >> i) & 1u));
}

// Packs the queued bits into bytes and fills the last one with zeros, so the next write starts on
// a byte boundary. Queued bits 101 become 0xA0; an empty queue adds nothing.
int SwfWriter::memwritebits() {
    const int bytes = (int)((pending.size() + 7) / 8);
    for (int i = 0; i < bytes; i++) {
        uint8_t b = 0;
        for (int k = 0; k < 8; k++) {
            const size_t at = (size_t)i * 8 + (size_t)k;
            b = (uint8_t)((b << 1) | (at < pending.size() ? pending[at] : 0));
        }
        data.push_back(b);
    }
    pending.clear();
    return bytes;
}

// The bytes pass through the bit queue, so it must be empty beforehand: leftover bits would go
// first and shift every byte.
void SwfWriter::memwrite(const void* bytes, int n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (int i = 0; i < n; i++) memwritebytes(p[i], 8);
    memwritebits();
}

void SwfWriter::swf_writerect(int xmin, int ymin, int xmax, int ymax) {
    // One width serves all four values and is itself stored in 5 bits. A 640 by 480 stage reaches
    // 12800 twips, which needs 15 bits. The format stores both x values before the y values,
    // unlike the parameter order.
    const int bits = std::max({15, signedBits(xmin), signedBits(xmax), signedBits(ymin), signedBits(ymax)});
    memwritebytes(bits, 5);
    memwritebytes(xmin, bits);
    memwritebytes(xmax, bits);
    memwritebytes(ymin, bits);
    memwritebytes(ymax, bits);
    memwritebits();
}

void SwfWriter::swf_writetag(int code, int length) {
    // The short tag header holds the code above a 6-bit length, low byte first. Code 9 with length
    // 3 gives 579, written as 0x43 0x02. Length 63 is reserved to announce a 32-bit length, so
    // this form carries at most 62.
    const int v = (code << 6) + length;
    const uint8_t b[2] = {(uint8_t)(v & 255), (uint8_t)((v >> 8) & 255)};
    memwrite(b, 2);
}

void SwfWriter::swf_writeheader(int frames, int x1, int y1, int x2, int y2) {
    bound[0] = x1 * 20;
    bound[1] = y1 * 20;
    bound[2] = x2 * 20;
    bound[3] = y2 * 20;
    // The signature and version, then four zero bytes for the file length, which swf_writeend
    // fills in.
    const uint8_t head[8] = {0x46, 0x57, 0x53, 5, 0, 0, 0, 0};
    memwrite(head, 8);
    swf_writerect(bound[0], bound[1], bound[2], bound[3]);
    // Skips the two-byte frame rate, so the export can correct the count once the real number of
    // frames is known.
    frameCountAt = data.size() + 2;
    const uint8_t rest[4] = {0x00, 0x32, (uint8_t)(frames & 255), (uint8_t)((frames >> 8) & 255)};
    memwrite(rest, 4);
    swf_writetag(9, 3);
    const uint8_t black[3] = {0, 0, 0};
    memwrite(black, 3);
}

void SwfWriter::swf_writeframe() {
    // Tag 22, DefineShape2, in the long form. Its 32-bit length follows as zeros, and lengthAt
    // remembers where, because the size is known only when the shape is closed.
    const uint8_t head[2] = {0xBF, 0x05};
    memwrite(head, 2);
    lengthAt = data.size();
    const int id = COUNT_FRAMES & 0xFFFF;
    const uint8_t body[6] = {0, 0, 0, 0, (uint8_t)(id & 255), (uint8_t)(id >> 8)};
    memwrite(body, 6);
    swf_writerect(bound[0], bound[1], bound[2], bound[3]);
    // One white fill and no line styles; the last byte gives both style indexes 6 bits, the width
    // used when a triangle selects its fill.
    const uint8_t styles[7] = {1, 0x00, 255, 255, 255, 0, 0x66};
    memwrite(styles, 7);
    drawingX = drawingY = 0;
}

void SwfWriter::swf_writetriangle(int x0, int y0, int x1, int y1, int x2, int y2, uint8_t r, uint8_t g, uint8_t b) {
    // New styles: one solid fill of the triangle's colour.
    memwritebytes(0b010000, 6);
    // Style tables start on a byte boundary, so the record's 6 bits are padded out first. Each
    // triangle brings its own table, which is why its fill index can always be 1.
    memwritebits();
    const uint8_t styles[7] = {1, 0x00, r, g, b, 0, 0x66};
    memwrite(styles, 7);
    // Move to corner 0 with fill style 1.
    const int moveBits = std::max({16, signedBits(x0), signedBits(y0)});
    memwritebytes(0b000011, 6);
    memwritebytes(moveBits, 5);
    memwritebytes(x0, moveBits);
    memwritebytes(y0, moveBits);
    memwritebytes(1, 6);
    // The three deltas add up to zero, so the outline closes exactly at corner 0.
    const int d[3][2] = {{x1 - x0, y1 - y0}, {x2 - x1, y2 - y1}, {x0 - x2, y0 - y2}};
    int edgeBits = 16;
    for (const auto& e : d) edgeBits = std::max({edgeBits, signedBits(e[0]), signedBits(e[1])});
    for (const auto& e : d) {
        memwritebytes(1, 1);  // edge
        memwritebytes(1, 1);  // straight
        // The field stores the width less 2 in 4 bits, so 17 is the largest width possible.
        // Clamped corners differ by at most 65534, which just fits.
        memwritebytes(edgeBits - 2, 4);
        memwritebytes(1, 1);  // general line: both deltas
        memwritebytes(e[0], edgeBits);
        memwritebytes(e[1], edgeBits);
    }
    drawingX = x0;
    drawingY = y0;
}

void SwfWriter::swf_writecloseframe() {
    // Six zero bits end the shape. They must be flushed before the size is taken, and the tag
    // length leaves out its own four bytes.
    memwritebytes(0, 6);
    memwritebits();
    const uint32_t length = (uint32_t)(data.size() - lengthAt - 4);
    for (int k = 0; k < 4; k++) data[lengthAt + (size_t)k] = (uint8_t)(length >> (8 * k));
    // Tag 28 clears depth 1 before tag 26 places the new shape there, and tag 1 then shows the
    // frame.
    swf_writetag(28, 2);
    const uint8_t depth[2] = {1, 0};
    memwrite(depth, 2);
    swf_writetag(26, 5);
    const int id = COUNT_FRAMES & 0xFFFF;
    const uint8_t place[5] = {0x02, 1, 0, (uint8_t)(id & 255), (uint8_t)(id >> 8)};
    memwrite(place, 5);
    swf_writetag(1, 0);
    // Shape ids are 16 bits and 0 is no shape.
    COUNT_FRAMES = COUNT_FRAMES >= 65535 ? 1 : COUNT_FRAMES + 1;
}

void SwfWriter::swf_writeend() {
    const uint8_t end[2] = {0, 0};
    memwrite(end, 2);
    const uint32_t length = (uint32_t)data.size();
    // Bytes 4 to 7 of the header take the total size, low byte first. This must be the last step,
    // as later writes would not be counted.
    for (int k = 0; k < 4; k++) data[4 + (size_t)k] = (uint8_t)(length >> (8 * k));
}

namespace {

void writeTriangles(SwfWriter& w, const triangle* list, int n) {
    w.swf_writeframe();
    for (int i = 0; i < n; i++) {
        const triangle& t = list[i];
        auto c = [](float v) { return (uint8_t)((int)(v * 255.0f) & 255); };
        w.swf_writetriangle(twips(t.corners[0][0]), twips(t.corners[0][1]), twips(t.corners[1][0]),
                            twips(t.corners[1][1]), twips(t.corners[2][0]), twips(t.corners[2][1]), c(t.colour.r),
                            c(t.colour.g), c(t.colour.b));
    }
    w.swf_writecloseframe();
}

}  // namespace

bool ANIM_ExportPretADrawingSWF(const char* path, int width, int height) {
    if (!AnimCheckSize(width, height)) return false;
    // Slow animations get extra frames between keyframe steps. A speed of 200 gives 0.2, so sub =
    // 2 and step = 0.5; the lower limit of 0.1 keeps sub at 5 or less.
    const float speedStep = std::max((float)Anim.speed * 0.001f, 0.1f);
    const int sub = std::max(1, (int)(0.5f / speedStep));
    const float step = 1.0f / (float)sub;
    std::unique_ptr<CRGBA[]> colours(new CRGBA[TRI_COLOUR_SLOTS]);
    AverageTextureColours(colours.get());
    triangle* list = AnimTriangleList();
    SwfWriter w;
    ANIM_DT = 0.0f;
    ANIM_EXPORT_STATS = AnimExportStats();
    int dropped = 0;
    if (AnimHasTracks()) {
        // Time that one exported frame stands for: with speed 200 and step 0.5 it is 50 / 20 =
        // 2.5. A speed of zero or less falls back to 1 instead of dividing by it.
        LEVELEDIT_TIME_DT = Anim.speed > 0 ? (100.0f * step) / ((float)Anim.speed * 0.1f) : 1.0f;
        if (TAG_ANIM_EXECUTESCRIPT) StartScriptAnim();
        const int frames = Anim.nbFrames * sub;
        w.swf_writeheader(frames, 0, 0, width, height);
        int written = 0;
        // The bound is evaluated on every pass, so a script that changes nbFrames lengthens or
        // shortens the export.
        for (int k = 0; k < Anim.nbFrames * sub; k++) {
            if (TAG_ANIM_EXECUTESCRIPT) PlayScriptAnim();
            const AnimClock c = AnimClockAt(ANIM_DT);
            AnimPlaceCamera(c);
            AnimSetView(width, height);
            for (int i = 0; i < Scene.NbWorldObjects; i++) {
                const CObject3D* o = Scene.WorldObjects[i];
                if (o && !o->Rare->InPhysics && AnimWorldSwitch(i)) AnimPlaceWorld(i, c);
            }
            for (int i = 0; i < Scene.NbAddedObjects; i++) {
                const CObject3D* o = Scene.AddedObjects[i];
                if (o && !o->Rare->InPhysics && AnimAddedSwitch(i)) AnimPlaceAdded(i, c);
            }
            int lost = 0;
            const int n = AnimConvertFaces(list, colours.get(), true, &lost);
            // Keeps the worst single frame, not the sum over all frames.
            dropped = std::max(dropped, lost);
            SortTriangles(list, n, true);
            writeTriangles(w, list, n);
            written++;
            ANIM_EXPORT_STATS.frames = written;
            ANIM_EXPORT_STATS.triangles += n;
            ANIM_DT += step;
            // Undoes AnimSetView before the next pass, when the script may run again.
            AnimRestoreView();
        }
        if (TAG_ANIM_EXECUTESCRIPT) StopScriptAnim(0);
        // A script may change the frame count while it runs: the header tells what was written.
        w.data[w.frameCountAt] = (uint8_t)(written & 255);
        w.data[w.frameCountAt + 1] = (uint8_t)((written >> 8) & 255);
    } else {
        w.swf_writeheader(1, 0, 0, width, height);
        AnimSetView(width, height);
        // Without tracks the scene is exported as it stands, in one frame.
        const int n = AnimConvertFaces(list, colours.get(), false, &dropped);
        SortTriangles(list, n, true);
        writeTriangles(w, list, n);
        ANIM_EXPORT_STATS.frames = 1;
        ANIM_EXPORT_STATS.triangles = n;
        AnimRestoreView();
    }
    w.swf_writeend();
    if (dropped > 0) AnimReportDropped(dropped);
    // The movie is complete in memory before saving starts, and a short write counts as failure.
    return ExportSave(path, "SWF movie", [&](FILE* f) { return std::fwrite(w.data.data(), 1, w.data.size(), f) == w.data.size(); });
}
