// The scene-tab tests' frame: the process's live state (which the other tests of the process
// work on) kept whole in a tab record of its own (slot 7) and put back at the end; the test's
// tab 0 a new tab with a new scene of its own, made, switched and closed as the files bar does.
#pragma once

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "editor/onglet.h"
#include "gui/edit.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct TabFixture : testing::Test {
    static constexpr int KEEPER = 7;
    SceneOnglet* kept[SCENE_TABS];
    int keptCurrent = NUM_SCN_ONGLETS;
    int keptDevice = Render.DeviceObjectsCreated;
    // The script editor's text, errors, slot and caret.
    struct EditorKeep {
        std::string text;
        std::vector<ErrorMark> errors;
        int slot = 0, line = 0, col = 0, postext = 0, posline = 0;
        void take() {
            text = TextEditor.text;
            errors = TextEditor.errors;
            slot = TextEditor.undoslot;
            line = TextEditor.line, col = TextEditor.col, postext = TextEditor.postext, posline = TextEditor.posline;
        }
        void put() {
            TextEditor.undoslot = slot;
            TextEditor.postext = postext;
            TextEditor.setText(text.c_str());
            TextEditor.errors = errors;
            TextEditor.line = line, TextEditor.col = col, TextEditor.posline = posline;
        }
    } keptEditor;
    void (*keptStop)(int) = StopScriptAnim;
    void (*keptSlot)(int) = ChangePanelScriptOptions;
    void SetUp() override {
        // No script runs here: a stop would put back the view planes of a run never started.
        StopScriptAnim = [](int) {};
        ChangePanelScriptOptions = [](int) {};
        // Without a window: no buffer or texture is made on the device.
        Render.DeviceObjectsCreated = 0;
        keptEditor.take();
        for (int t = 0; t < SCENE_TABS; t++) {
            kept[t] = SCN_ONGLETS[t];
            SCN_ONGLETS[t] = nullptr;
        }
        SCN_ONGLETS[KEEPER] = new SceneOnglet;
        ASSERT_TRUE(SaveSceneOnglet(KEEPER));
        NUM_SCN_ONGLETS = KEEPER;
        newTab(0);
        TextEditor.clearErrors();
        TextEditor.zero();
        TextEditor.undoslot = 0;
        TextEditor.flash = 0.0f;
        TextEditor.setText("");
    }
    void TearDown() override {
        // The test's current tab closed (its programs and objects freed), the process's state back.
        if (SceneOnglet* tab = SCN_ONGLETS[NUM_SCN_ONGLETS]) {
            SaveSceneOnglet(NUM_SCN_ONGLETS);
            FreeSO(tab, NUM_SCN_ONGLETS != 0);
        }
        NUM_SCN_ONGLETS = KEEPER;
        LoadSceneOnglet(KEEPER, 1);
        for (int t = 0; t < SCENE_TABS; t++) {
            delete SCN_ONGLETS[t];
            SCN_ONGLETS[t] = kept[t];
        }
        NUM_SCN_ONGLETS = keptCurrent;
        keptEditor.put();
        Render.DeviceObjectsCreated = keptDevice;
        StopScriptAnim = keptStop;
        ChangePanelScriptOptions = keptSlot;
    }
    // The current tab saved, the new record loaded fresh, a new scene in it, saved.
    void newTab(int n) {
        Scene.WaitThreads();
        // Tab 0 is made for the live scene at start-up; a test's new tab 0 has a scene of its own.
        if (n == 0 && !SCN_ONGLETS[0]) {
            SCN_ONGLETS[0] = new SceneOnglet(true);
            SCN_ONGLETS[0]->Textures = Render.OwnTextures;
            SCN_ONGLETS[0]->Lightmaps = Render.OwnLightmaps;
            SCN_ONGLETS[0]->LightmapList = &Render.OwnLightmapList;
        }
        InitSceneOnglet(n);
        SaveSceneOnglet(NUM_SCN_ONGLETS);
        NUM_SCN_ONGLETS = n;
        ASSERT_TRUE(LoadSceneOnglet(n, 0));
        NewScene();
        SaveSceneOnglet(n);
    }
    void switchTo(int n) {
        ASSERT_TRUE(SaveSceneOnglet(NUM_SCN_ONGLETS));
        NUM_SCN_ONGLETS = n;
        ASSERT_TRUE(LoadSceneOnglet(n, 1));
    }
    // Tab n (not 0) closed as the files bar closes it: made current, freed, the record deleted,
    // tab 0 current again.
    void closeTab(int n) {
        switchTo(n);
        FreeSO(SCN_ONGLETS[n], 1);
        delete SCN_ONGLETS[n];
        SCN_ONGLETS[n] = nullptr;
        NUM_SCN_ONGLETS = 0;
        ASSERT_TRUE(LoadSceneOnglet(0, 1));
    }
};
