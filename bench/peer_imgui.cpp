/*
 * Draws benchmark scenes through Dear ImGui, each frame function running a complete cycle: new
 * frame in the back end and in ImGui, widgets or draw-list shapes, Render, then the back end's
 * drawing of the result. ImguiPeerInit must succeed first, since the frames use the ImGui context
 * and GL objects it makes. The menu bar and the context menu share one recursive walk over a flat
 * entry array, while overlays, text rows and images skip windows and go to the background draw
 * list. Popup and widget state lasts from frame to frame.
 */
#include "peer_imgui.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdint>

namespace {
// Set only once the back end has started; while it is true, a further ImguiPeerInit returns true
// at once and leaves the display size as it was.
bool started = false;
}

bool ImguiPeerInit(int width, int height) {
    if (started) return true;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2((float)width, (float)height);
    // With no ini file, window layout is neither read from nor written to disk, so one run cannot
    // affect the next.
    io.IniFilename = nullptr;
    if (!ImGui_ImplOpenGL3_Init("#version 130")) return false;
    started = true;
    return true;
}

void ImguiPeerFrame(const float* squares, int nSquares, const float* lines, int nLines, const float* circles,
                    int nCircles, const float* textsAt, const char* const* texts, int nTexts) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* d = ImGui::GetBackgroundDrawList();
    auto colour = [](const float* c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], 1)); };
    for (int i = 0; i < nSquares; i++) {
        const float* s = squares + 6 * i;
        d->AddRectFilled(ImVec2(s[0], s[1]), ImVec2(s[0] + s[2], s[1] + s[2]), colour(s + 3));
    }
    for (int i = 0; i < nLines; i++) {
        const float* l = lines + 7 * i;
        d->AddLine(ImVec2(l[0], l[1]), ImVec2(l[2], l[3]), colour(l + 4), 3.0f);
    }
    for (int i = 0; i < nCircles; i++) {
        const float* c = circles + 6 * i;
        // The wider black ring goes first: the 1 pixel coloured ring over its 3 pixels leaves
        // about a pixel of black on either side.
        d->AddCircle(ImVec2(c[0], c[1]), c[2], IM_COL32(0, 0, 0, 255), 24, 3.0f);
        d->AddCircle(ImVec2(c[0], c[1]), c[2], colour(c + 3), 24, 1.0f);
    }
    for (int i = 0; i < nTexts; i++)
        d->AddText(ImVec2(textsAt[2 * i], textsAt[2 * i + 1]), IM_COL32(255, 255, 255, 255), texts[i]);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void ImguiPeerShutdown() {
    if (!started) return;
    // The back end goes before the context, because its state is reached through that context.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    started = false;
}

void ImguiPeerDialog(unsigned background, int width, int height, int controls) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // A GL texture name is an integer and ImTextureID a pointer type here, so the cast passes
    // through intptr_t to match widths.
    ImGui::GetBackgroundDrawList()->AddImage((ImTextureID)(intptr_t)background, ImVec2(0, 0),
                                             ImVec2((float)width, (float)height));
    ImGui::SetNextWindowPos(ImVec2(100, 60));
    ImGui::SetNextWindowSize(ImVec2(820, 600));
    ImGui::Begin("Settings");
    // ImGui leaves widget values to the caller, so they are static to last between frames; their
    // 64 entries are why the loop stops at 64 controls.
    static bool checks[64] = {};
    static int sliders[64] = {};
    static char fields[64][32] = {};
    for (int i = 0; i < controls && i < 64; i++) {
        // Labels repeat every five controls, and ImGui tells widgets apart by label and ID stack;
        // the index keeps them distinct.
        ImGui::PushID(i);
        switch (i % 5) {
        case 0: ImGui::Button("Apply"); break;
        case 1: ImGui::Checkbox("Shadows", &checks[i]); break;
        case 2: ImGui::SliderInt("Level", &sliders[i], 0, 9); break;
        case 3: ImGui::TextUnformatted("Quality of the scene"); break;
        default: ImGui::InputText("Name", fields[i], sizeof fields[i]); break;
        }
        // Lays the controls out four to a row: the line breaks after i = 3, 7, 11 and so on.
        if (i % 4 != 3) ImGui::SameLine(0, 20);
        ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

namespace {

// The entries of one menu from `first` (the entry after the menu's own), up to the next entry of a
// lower depth; answers the index after them.
int menuEntries(const ImguiMenuEntry* e, int count, int first, int depth, const int* open, int nOpen) {
    // Indexes stay absolute through the recursion, so they match those in `open`. For entries of
    // depths 0, 1, 1, 0 with the first a menu, the nested call covers 1 and 2 and the loop resumes
    // at 3.
    int i = first;
    while (i < count && e[i].depth >= depth) {
        ImGui::PushID(i);
        if (e[i].kind == 2) {
            // The subtree's end is found by scanning, not taken from the recursive call, because a
            // closed menu makes no such call and its entries must still be skipped.
            int end = i + 1;
            while (end < count && e[end].depth > depth) end++;
            // `open` holds one entry index per depth: {0, 2} keeps menu 0 open and, inside it,
            // submenu 2.
            const bool wanted = depth < nOpen && open[depth] == i;
            // This must run in the same ID scope as BeginMenu below, so that both derive the same
            // popup ID from the title.
            if (wanted && !ImGui::IsPopupOpen(e[i].title)) ImGui::OpenPopup(e[i].title);
            if (ImGui::BeginMenu(e[i].title)) {
                menuEntries(e, count, i + 1, depth + 1, open, nOpen);
                ImGui::EndMenu();
            }
            i = end;
        } else {
            ImGui::MenuItem(e[i].title, nullptr, false, e[i].kind == 0);
            i++;
        }
        ImGui::PopID();
    }
    return i;
}

}  // namespace

int ImguiPeerMenuFrame(const ImguiMenuEntry* entries, int count, const int* open, int nOpen) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    if (ImGui::BeginMainMenuBar()) {
        menuEntries(entries, count, 0, 0, open, nOpen);
        ImGui::EndMainMenuBar();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // The draw data is valid from Render until the next NewFrame, so the count is read here.
    return ImGui::GetDrawData()->TotalVtxCount;
}

int ImguiPeerPopupFrame(const ImguiMenuEntry* entries, int count, const int* open, int nOpen, float x, float y) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // An open popup lasts across frames, so the position and the request are given only when it is
    // found closed.
    if (!ImGui::IsPopupOpen("Contextual Menu")) {
        ImGui::SetNextWindowPos(ImVec2(x, y));
        ImGui::OpenPopup("Contextual Menu");
    }
    if (ImGui::BeginPopup("Contextual Menu")) {
        menuEntries(entries, count, 0, 0, open, nOpen);
        ImGui::EndPopup();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return ImGui::GetDrawData()->TotalVtxCount;
}

int ImguiPeerPanelsFrame(const ImguiPanel* panels, int nPanels, const ImguiPanelRow* rows, float x, float width,
                         float height) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(x, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::Begin("Panels", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
    // Both arrays are indexed by the row's place in `rows`, not within its panel, so panels with
    // separate row ranges do not share state; the row loop stops at 4096 for their sake.
    static bool checks[4096] = {};
    static int values[4096] = {};
    for (int p = 0; p < nPanels; p++) {
        ImGui::PushID(p);
        // Given on every frame, this makes the header follow the panel's flag even if ImGui had
        // stored another state.
        ImGui::SetNextItemOpen(panels[p].open);
        if (ImGui::CollapsingHeader(panels[p].title)) {
            for (int i = panels[p].first; i < panels[p].first + panels[p].count && i < 4096; i++) {
                const ImguiPanelRow& r = rows[i];
                ImGui::PushID(i);
                switch (r.kind) {
                case 1:
                case 2: {
                    // One control per part of the label, on one line.
                    const char* part = r.label;
                    int k = 0;
                    char text[128];
                    while (part) {
                        const char* end = part;
                        while (*end && *end != ';') end++;
                        // Longer parts are cut to 127 characters, which leaves room for the
                        // terminator in text[128].
                        const int n = (int)(end - part) < 127 ? (int)(end - part) : 127;
                        for (int c = 0; c < n; c++) text[c] = part[c];
                        text[n] = 0;
                        if (k) ImGui::SameLine();
                        // Parts with the same text would otherwise share an ID within the row.
                        ImGui::PushID(k++);
                        if (r.kind == 1)
                            ImGui::Button(text);
                        else
                            ImGui::Checkbox(text, &checks[i]);
                        ImGui::PopID();
                        // "A;B" gives A, then B, then null to end the loop; a trailing ';' gives
                        // one last control with an empty label.
                        part = *end ? end + 1 : nullptr;
                    }
                    break;
                }
                case 3:
                    // Reloaded each frame, so the slider shows the row's value whatever was
                    // dragged before; the copy is needed because SliderInt writes to its target
                    // and the rows are const.
                    values[i] = r.value;
                    ImGui::SliderInt(r.label, &values[i], r.lo, r.hi);
                    break;
                case 4: ImGui::Separator(); break;
                default: ImGui::TextUnformatted(r.label); break;
                }
                ImGui::PopID();
            }
        }
        ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return ImGui::GetDrawData()->TotalVtxCount;
}

bool ImguiPeerFont(const char* path, float pixels) {
    ImGuiIO& io = ImGui::GetIO();
    // ImGui locks the atlas between NewFrame and Render, so a font can be added only outside a
    // frame.
    ImFont* font = io.Fonts->AddFontFromFileTTF(path, pixels);
    if (!font) return false;
    io.FontDefault = font;
    // The texture on the GPU lacks the new glyphs, so it is dropped and made again from the
    // enlarged atlas.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    return ImGui_ImplOpenGL3_CreateFontsTexture();
}

int ImguiPeerTextRowsFrame(const float* rects, int nRects, const float* lines, int nLines, const float* glyphs,
                           const char* chars, int nChars) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* d = ImGui::GetBackgroundDrawList();
    auto colour = [](const float* c, float a) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], a)); };
    for (int i = 0; i < nRects; i++) {
        const float* q = rects + 8 * i;
        d->AddRectFilled(ImVec2(q[0], q[1]), ImVec2(q[0] + q[2], q[1] + q[3]), colour(q + 4, q[7]));
    }
    for (int i = 0; i < nLines; i++) {
        const float* l = lines + 8 * i;
        d->AddLine(ImVec2(l[0], l[1]), ImVec2(l[2], l[3]), colour(l + 4, l[7]), 1.0f);
    }
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    for (int i = 0; i < nChars; i++) {
        const float* g = glyphs + 5 * i;
        // The end pointer limits the text to one byte, so `chars` needs no terminators; a
        // multi-byte UTF-8 character would not survive the split.
        d->AddText(font, size, ImVec2(g[0], g[1]), colour(g + 2, 1), chars + i, chars + i + 1);
    }
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    ImGui_ImplOpenGL3_RenderDrawData(data);
    return data->TotalVtxCount;
}

void ImguiPeerImages(unsigned texture, const float* rects, int n) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* d = ImGui::GetBackgroundDrawList();
    for (int i = 0; i < n; i++) {
        const float* q = rects + 8 * i;
        // The texture coordinates span the whole picture, and the colour multiplies its texels.
        d->AddImage((ImTextureID)(intptr_t)texture, ImVec2(q[0], q[1]), ImVec2(q[0] + q[2], q[1] + q[3]), ImVec2(0, 0),
                    ImVec2(1, 1), ImGui::ColorConvertFloat4ToU32(ImVec4(q[4], q[5], q[6], q[7])));
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}
