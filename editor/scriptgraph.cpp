// The script pane's call graph view: the entry functions in a row, the callees of the selected
// node fanned out below it level by level along the selected path, the body of the deepest
// selected function listed beside it, and the shader files the scripts use at the right. Drawn
// over the text with the render device's immediate quads, lines and the editor font.
#include "editor/panekeys.h"
#include "editor/scriptpane.h"
#include "editor/shaderpane.h"

#include "core/framestate.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "gui/panel.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace panekeys;

// The mouse button went down in this graph frame (a held button acts once).
bool graphPress = false;
bool graphHeld = false;

// The frame's sizes: H the surface height, K the text scale, a text line F x K.
struct Sizes {
    float H, K, line;
};
Sizes sizes(const Edit& e) {
    const float H = (float)Render.GetHeight();
    const float K = 0.00035f * H;
    return {H, K, std::max(1.0f, (float)e.font.height * K)};
}

float mouseX() { return (float)xMouse; }
float mouseY() { return (float)yMouse - Render.QuadOffset[1]; }

// A wheel step over a list: 1, or 5 with the left Shift key.
int wheelStep() {
    if (WHEEL_VALUE == 0) return 0;
    const int step = TabKeys[K_SHIFT] ? 5 : 1;
    return WHEEL_VALUE > 0 ? step : -step;
}

void square(float cx, float cy, float side, int texture, float r, float g, float b, float a) {
    Render.SetTexture(texture);
    Render.Quad(cx - side / 2, cy - side / 2, side, side, 0, 0, 1, 1, r, g, b, a);
}

bool wholeWord(const char* line, const char* word) {
    if (!word[0]) return false;
    const char* at = std::strstr(line, word);
    if (!at) return false;
    const size_t n = std::strlen(word);
    auto alnum = [](char c) { return std::isalnum((unsigned char)c) != 0; };
    return !(at > line && alnum(at[-1])) && !alnum(at[n]);
}

}  // namespace

void Edit::DrawRoot(float W, float V) {
    C3DAPIBASE& R = Render;
    Fonte& F = font;
    const Sizes z = sizes(*this);
    graphPress = Bouton[0] == 1 && !graphHeld;
    graphHeld = Bouton[0] == 1;
    const float U = z.K * F.LenString("AAAAAAAAAAAAAAAA");

    // 1. The title colour by the interface style.
    float tr = 1.0f, tg = 0.4f, tb = 0;
    if (params_icons_family == 2) tr = 0.8f, tg = 0.4f, tb = 0.8f;
    else if (params_icons_family == 1) tr = 0.4f, tg = 0.8f, tb = 0;

    // 2. Background, the title band and the glow of the shader list's edge.
    quad(0, 0, W, V, 0, 0, 0, 0.3f);
    R.SetTexture(1023);
    R.QuadGradient(0, 0, W, 3 * V, 0, 0, 1, 1, 0, 0.3f, 0.3f, 0.9f, 0, 0, 0, 0.3f, 0);
    R.QuadGradient(0, 0, W, 0.3f * V, 0, 0, 1, 1, tr, tg, tb, 0.65f, 0, 0, 0, 0, 0);
    // As wide as the view less a bar: only their faint start lies on the view.
    for (float left : {W - 2 * U, W - 1.2f * U, W - 0.8f * U})
        R.QuadGradient(left, 0, W - z.H / 60, V, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1);
    R.Flush();

    // 3. and 4. The node area, its title and the nodes.
    const float right = W - 2.3f * U;
    R.SetViewport(0, 0, std::max(1, (int)right), (int)V);
    F.SetEspace(10);
    F.AffString2(10, 0, "Nodes View:", z.K, 1, 1, 0);
    F.SetEspace(12 * R.DisplayScale * scale);
    if (links) nodeRec(0, 0.4f * W, 0.1f * V, W, V, links, right);
    R.Flush();
    R.SetViewport(0, 0, (int)W, (int)V);

    // 5. The dashed separator.
    const float sx = W - 2.24f * U;
    for (int i = 2; i <= 17; i++) R.Line(sx, 0.05f * V * (float)i, sx, 0.05f * V * ((float)i + 0.5f), 1, 1, 1);

    // 6. The shader files of the scripts.
    char title[64];
    std::snprintf(title, sizeof title, "%d Shaders  Inside:", nbshaders);
    F.SetEspace(10);
    const float tw = F.LenStrings(title, z.K);
    F.AffString2(W - 0.028f * z.H - tw, 0, title, z.K, 1, 1, 0);
    F.SetEspace(12 * R.DisplayScale * scale);
    const int fit = std::max(0, (int)(V / z.line) - 2);
    const float mx = mouseX(), my = mouseY();
    if (mx > W - 0.028f * z.H - tw && mx < W && WHEEL_VALUE != 0) {
        shaderscroll += wheelStep();
        WHEEL_VALUE = WHEEL = 0;
    }
    shaderscroll = std::max(0, std::min(shaderscroll, nbshaders - fit));
    if (shaderscroll > 0) F.AffString2(W - 0.028f * z.H - F.LenStrings("...", z.K), z.line, "...", z.K, 0.9f, 0.8f, 0.5f);
    for (int r = 0; r < fit && shaderscroll + r < nbshaders; r++) {
        const int k = shaderscroll + r;
        const float y = (float)(r + 2) * z.line;
        const char* name = shaders[k].name;
        const float nw = F.LenStrings(name, z.K);
        F.AffString2(W - 0.028f * z.H - nw, y, name, z.K, 1, 1, 1);
        if (!(mx > sx && my > y && my < y + z.line)) continue;
        char label[512];
        ShaderOwnerLabel(shaders[k].owner, k, label, sizeof label);
        F.AffString2(W - 0.028f * z.H - nw - z.K * 10 - F.LenStrings(label, z.K), y, label, z.K, 0.7f, 0.56f, 0.2333f);
        if (graphPress) {
            Bouton[0] = 0;
            KeyDown = 0;
            GetShaderFile(name);
        }
    }
    R.Flush();
}

int Edit::nodeRec(int depth, float x, float y, float W, float V, fnLinks* first, float right) {
    if (!first || depth >= 64 || nFunc(first->name) < 0) return 0;
    C3DAPIBASE& R = Render;
    Fonte& F = font;
    const Sizes z = sizes(*this);
    const float mx = mouseX(), my = mouseY();
    int n = 0;
    for (fnLinks* k = first; k; k = k->next) n += k->unique ? 1 : 0;
    if (n == 0) return 0;
    int D = 0;
    for (int d = 1; d <= 15; d++)
        if (linkpath[d]) D = d;
    const float alpha = D == 0 ? 0.5f : (float)(depth + 1) * 0.5f / (float)(D + 1);

    // The places of this level's nodes.
    struct Placed {
        fnLinks* node;
        float x, y;
    };
    std::vector<Placed> placed;
    if (depth == 0) {
        int k = 0;
        for (fnLinks* node = first; node; node = node->next, k++)
            placed.push_back({node, x - 0.2f * W + (float)k * 0.4f * W / (float)n, y});
    } else {
        const float Rad = (float)std::max(1, (int)std::trunc(4 - 0.5f * (float)depth)) * 0.04f * V;
        int k = 0;
        for (fnLinks* node = first; node; node = node->next) {
            if (!node->unique) continue;
            float a;
            const float q = (float)k / (float)n;
            if (depth >= 2) a = 0.6283185f + 1.8849556f * q;
            else if (n >= 19) a = -0.3141593f + 3.7699112f * q;
            else if (n <= 10) a = 0.3141593f + 2.5132741f * q;
            else a = 3.1415927f * q;
            placed.push_back({node, x + Rad * std::cos(a), y + Rad * std::sin(a)});
            k++;
        }
    }
    const float side = depth == 0 ? 0.105263f * V : 0.0540541f * V * (0.05f * (float)depth + 0.3f);
    const float reach = depth == 0 ? V / 19 : side / 2;
    // The nearest node within reach of the mouse (roots only while no callee is selected).
    int hovered = -1;
    float best = 0;
    if (depth > 0 || D == 0)
        for (size_t i = 0; i < placed.size(); i++) {
            const float d = std::hypot(mx - placed[i].x, my - placed[i].y);
            if (d < reach && (hovered < 0 || d < best)) {
                hovered = (int)i;
                best = d;
            }
        }
    fnLinks* path = linkpath[depth];
    int onPath = -1;
    for (size_t i = 0; i < placed.size(); i++)
        if (placed[i].node == path) onPath = (int)i;
    auto label = [&](const Placed& p, const char* text, float r, float g, float b, bool centred) {
        const float w = F.LenStrings(text, z.K);
        float lx = centred ? p.x - w / 2 : p.x - side / 2;
        float ly = centred ? p.y - z.line / 2 : p.y - side / 2 - z.line;
        if (depth > 0) {
            lx = p.x + side / 2;
            ly = p.y - z.line / 2;
            if (p.x < x) lx = std::max(0.0f, p.x - side / 2 - w);
        }
        F.AffString2(lx, ly, text, z.K, r, g, b);
    };

    if (depth == 0) {
        for (size_t i = 0; i < placed.size(); i++) {
            square(placed[i].x, placed[i].y, 0.263158f * V, 1026, 1, 1, 0, 0.4f);
            square(placed[i].x, placed[i].y, side, 1026, 1, 1, 0, alpha);
            if ((int)i != onPath) label(placed[i], placed[i].node->name, 1, 1, 1, false);
        }
        for (int i : {hovered, onPath})
            if (i >= 0) square(placed[(size_t)i].x, placed[(size_t)i].y, side, 1023, 1, 0, 0, 0.5f);
        if (onPath >= 0) label(placed[(size_t)onPath], placed[(size_t)onPath].node->name, 1, 1, 1, true);
    } else {
        for (const Placed& p : placed) {
            R.Line(x, y, p.x, p.y, 1, 1, 1, 0.5f);
            square(p.x, p.y, side, 1026, 0.1f, 0.55f, 1.0f, alpha);
        }
        if (hovered >= 0) R.Line(x, y, placed[(size_t)hovered].x, placed[(size_t)hovered].y, 0, 1, 1, 0.5f);
        if (onPath >= 0) R.Line(x, y, placed[(size_t)onPath].x, placed[(size_t)onPath].y, 1, 1, 0, 0.5f);
        for (int i : {hovered, onPath})
            if (i >= 0) square(placed[(size_t)i].x, placed[(size_t)i].y, side, 1026, 0, 1, 1, 0.5f);
        if (onPath >= 0) {
            const fnLinks* p = placed[(size_t)onPath].node;
            char text[EDIT_NAME_SIZE + 16];
            if (p->source >= 0 && p->source < 1000) std::snprintf(text, sizeof text, "%s (subclass)", p->name);
            else if (p->source >= 1000) std::snprintf(text, sizeof text, "%s (secondary)", p->name);
            else std::snprintf(text, sizeof text, "%s", p->name);
            label(placed[(size_t)onPath], text, 1, 1, 0, false);
        }
        if (hovered >= 0 && hovered != onPath) label(placed[(size_t)hovered], placed[(size_t)hovered].node->name, 1, 1, 1, false);
    }

    // 4. A click on a hovered node changes the path at this depth.
    if (hovered >= 0 && graphPress) {
        Bouton[0] = 0;
        graphPress = false;
        fnLinks* node = placed[(size_t)hovered].node;
        const bool deeper = depth + 1 < 64 && linkpath[depth + 1] != nullptr;
        std::fill(linkpath + depth + 1, linkpath + 64, nullptr);
        funcscroll = 0;
        if (node == linkpath[depth]) linkpath[depth] = nullptr;
        else if (!deeper) linkpath[depth] = node;
        path = linkpath[depth];
        onPath = -1;
        for (size_t i = 0; i < placed.size(); i++)
            if (placed[i].node == path) onPath = (int)i;
        D = 0;
        for (int d = 1; d <= 15; d++)
            if (linkpath[d]) D = d;
    }

    // 5. The end of the selected path: its function's listing, and the jump's target.
    if (depth == D && onPath >= 0) {
        const Placed& p = placed[(size_t)onPath];
        const int entry = nFunc(p.node->name);
        float lx = p.x + 0.01f * W;
        if (depth > 0 && p.x < x) lx -= F.LenStrings(p.node->name, z.K);
        if (entry >= 0) {
            DrawFunc(entry, lx, p.y, right, V);
            graphline = fnLine(entry);
            graphcol = 0;
            graphslot = fnsource[entry];
        }
    }
    // 6. The selected node's callees.
    int result = hovered >= 0 ? 1 : 0;
    if (onPath >= 0 && placed[(size_t)onPath].node->child) {
        const Placed p = placed[(size_t)onPath];
        result |= nodeRec(depth + 1, p.x, p.y, W, V, p.node->child, right);
    }
    // 7. The hovered callee's name marks its calls in the listing.
    if (depth > 0 && hovered >= 0)
        std::snprintf(graphword, 124, "%s", placed[(size_t)hovered].node->name);
    return result;
}

void Edit::DrawFunc(int index, float x, float y, float right, float V) {
    if (index < 0 || index >= nbfn) return;
    Fonte& F = font;
    const Sizes z = sizes(*this);
    const int first = fnLine(index), last = fnLast(index), source = fnsource[index];
    if (first < 0 || last < first) return;
    const float mx = mouseX(), my = mouseY();

    // 1. The labels of the sections overlapping the function, left of the listing.
    std::vector<int> labels;
    float w = 0;
    for (int i = 0; i < nbsections; i++)
        if (sectionFirst(i) != sectionLast(i) && sectionFirst(i) <= last && sectionLast(i) >= first) {
            labels.push_back(i);
            w = std::max(w, F.LenStrings(sectionlabel[i], z.K));
        }
    const float L0 = std::max(0.0f, x - w - 0.01575f * z.H);
    float ly = V - 3 * z.line - (float)std::max(0, (int)labels.size() - 1) * z.line;
    if (ly < y) ly = y;
    for (int i : labels) {
        const bool over = mx > L0 && mx < x && my > ly && my < ly + z.line;
        F.AffString2(L0, ly, sectionlabel[i], z.K, over ? 1 : 0.6f, over ? 1 : 0.8f, over ? 1 : 0.85f);
        if (over && graphPress) {
            Bouton[0] = 0;
            graphPress = false;
            funcscroll = std::max(0, sectionFirst(i) - first - 1);
        }
        ly += z.line;
    }

    // 2. The listing's column and its dashed edge.
    const float tx = L0 + w + 0.01225f * z.H;
    for (int i = 0; i < 16; i++)
        Render.Line(tx - 0.007f * z.H, y + 0.05f * V * (float)i, tx - 0.007f * z.H, y + 0.05f * V * ((float)i + 0.5f), 1,
                    1, 1);

    // 3. The wheel scrolls the body.
    const int body = std::max(0, last - first - 1);
    const int fits = std::max(0, (int)((V - (y + z.line)) / z.line));
    if (mx < right && WHEEL_VALUE != 0) {
        funcscroll += wheelStep();
        WHEEL_VALUE = WHEEL = 0;
    }
    funcscroll = std::max(0, std::min(funcscroll, body - fits));

    // 4. and 5. The header, then the body lines without their tabs, indented by them.
    const float keptBlank = F.blank;
    F.SetEspace(F.LenString("A"));
    char head[1100];
    std::snprintf(head, sizeof head, "%s%s", fnname[index], fnparams[index]);
    const float hw = F.LenStrings(head, z.K);
    F.AffString2(tx, y, head, z.K, 0.9f, 0.6f, 0.6f);
    if (funcscroll > 0) F.AffString2(tx + hw, y, "...", z.K, 0.9f, 0.8f, 0.5f);
    float row = y + z.line;
    for (int j = first + 1 + funcscroll; j <= last && row < V; j++) {
        const char* src = getsndLine(source, j);
        char shown[EDIT_LINE_SIZE];
        int tabs = 0, n = 0;
        for (const char* c = src; *c && n < EDIT_LINE_SIZE - 1; c++) {
            if (*c == '\t') tabs++;
            else if (*c != '\n' && *c != '\r') shown[n++] = *c;
        }
        shown[n] = 0;
        if (n == 0) continue;
        const bool marked = wholeWord(shown, graphword);
        F.AffString2(tx + (float)tabs * 0.33f * (float)F.height, row, shown, z.K, marked ? 0.92f : 0.6f,
                     marked ? 0.5f : 0.7f, marked ? 0.5f : 0.7f);
        row += z.line;
    }
    F.SetEspace(keptBlank);
}
