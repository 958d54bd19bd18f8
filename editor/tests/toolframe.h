// The tool tests' frame on the headless context: one frame of the view's tool previews as the
// frame programme draws them, the pointer put over a world point, so that a test clicks where a
// user would, and the click tests' fixture.
#pragma once

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "editor/viewphases.h"
#include "modelling/replicate.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace toolframe {

inline void Frame(int W, int H)
{
    ASSERT_TRUE(Render.BEGIN());
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection(W, H);
    Render.LoadViewMatrix(MVIEW);
    ToolPreviews();
    Render.Flush();
    Render.END();
}

inline void MouseAt(CVector p)
{
    Render.LoadWorldMatrixId();
    const CVector2 s = Render.Project2D(p);
    xMouse = (int)std::lround(s.x);
    yMouse = (int)std::lround(s.y);
}

// What the click tests' recorders saw: the undo records (code, parameter) and the info line's
// messages.
inline std::vector<std::pair<int, int>> records;
inline std::vector<std::string> shown;
inline void Record(int code, int param) { records.push_back({code, param}); }
inline void Capture(const char* text) { shown.push_back(text); }

// The codes of the undo records, without their parameters.
inline std::vector<int> Codes()
{
    std::vector<int> codes;
    for (const auto& r : records) codes.push_back(r.first);
    return codes;
}

// A tool's click test: the view at rest (focal 768) looking from `eye` at the origin, the whole
// window the view (no panels, no texture strip), no gesture under way, the undo and info hooks
// recording; given back and the scene cleared after the test.
struct ClickTest : GLTest {
    static constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
    explicit ClickTest(CVector eye) : eye(eye) {}
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(memoryscene::ViewAtRest(W, H));
        Render.Focal = 768.0f;
        memoryscene::Look(eye, vmake(0, 0, 0));
        savedUndo = backup_undo;
        backup_undo = Record;
        savedInfo = POK_INFO;
        POK_INFO = Capture;
        records.clear();
        shown.clear();
        panels = TOGGLE_SHOWRIGHTWINDOW;
        strip = TOGGLE_SHOWTEXTURES;
        TOGGLE_SHOWRIGHTWINDOW = TOGGLE_SHOWTEXTURES = 0;
        POS_XDEPYDEP = 0;
    }
    void TearDown() override {
        backup_undo = savedUndo;
        POK_INFO = savedInfo;
        TOGGLE_SHOWRIGHTWINDOW = panels;
        TOGGLE_SHOWTEXTURES = strip;
        memoryscene::Clear();
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = Bouton[1] = 0;
        GLTest::TearDown();
    }
    static void Frame() { toolframe::Frame(W, H); }
    // A click at p, pressed over one frame and released over the next; the point the tool picked.
    static CVector ClickAt(CVector p) {
        MouseAt(p);
        Bouton[0] = 1;
        Frame();
        const CVector hit = Pointer;
        Bouton[0] = 0;
        Frame();
        return hit;
    }

private:
    CVector eye;
    void (*savedUndo)(int, int) = nullptr;
    void (*savedInfo)(const char*) = nullptr;
    int panels = 0, strip = 0;
};

}  // namespace toolframe
