#include "editor/scripttexts.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/onglet.h"
#include "editor/prog.h"
#include "editor/scriptcompile.h"
#include "editor/viewframe.h"
#include "gui/edit.h"
#include "gui/panel.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/program.h"
#include "scriptlib/script_anim.h"

#include <cstring>

int SCRIPT_CHECK = 0;

namespace {

void setRow(const char* panel, int code, int value) {
    if (WItem* row = PanelRow(panel, code)) row->value = value;
}

ZOR* tabScene(int n) {
    for (int t = 0; t < 4; t++)
        if (SceneOnglet* tab = SCN_ONGLETS[t])
            if (tab->SecondarySceneNumber == n) return &tab->scene;
    return nullptr;
}

}  // namespace

void ResetScriptsEditor(int free_lists) {
    AnimProg = nullptr;
    init_anim_prog = 0;
    for (int s = 0; s < 4; s++) {
        if (AnimProgCheck[s]) {
            AnimProgCheck[s]->Release();
            delete AnimProgCheck[s];
            AnimProgCheck[s] = nullptr;
        }
        init_anim_prog_check[s] = 0;
    }
    for (char* text : Scene.ScriptTexts)
        if (text) text[0] = 0;
    SCRIPT_CHECK = 0;
    ResetScriptAnimation();
    // Every slot's undo lists emptied (the list nodes are always freed, whatever free_lists says),
    // the default script shown, and the snapshot that showing it took dropped again.
    (void)free_lists;
    TextEditor.resetUndo();
    TextEditor.zero();
    TextEditor.setText(Text_script_anim);
    TextEditor.resetUndo();
    for (char* slot : Text_script_anim_stack) std::memcpy(slot, Text_script_anim, std::strlen(Text_script_anim) + 1);
    // Slot 0 ("Main Script") on, the three others off.
    if (WItem* first = PanelRow("Animation Script Options", 1)) {
        first->aux1 = -10;
        first->aux2 = 0;
    }
    if (WItem* second = PanelRow("Animation Script Options", 2)) second->aux1 = second->aux2 = 0;
}

void TextEditorInit() {
    InitTranslate();  // the table's rows and their section ends exist from here on
    TextEditor.Init(nullptr, Translate);
    TextEditor.setFunc(EditScriptAnimationClose);
    TextEditor.setHotFunc(EditScriptAnimationCloseHot);
    TextEditor.mainScript = GetScriptFromMainScene;
    TextEditor.secondaryScript = GetScriptFromSecondaryScene;
}

void UpdateBonesEdit() {
    setRow("Bones Edit", 32, KEYFRAMER_KEYNUM);
    setRow("Bones Edit", 62, START_KEY_MINIPLAY);
    setRow("Bones Edit", 63, END_KEY_MINIPLAY);
}

char* GetScriptFromMainScene(int k) { return Scene.ScriptTexts[k >= 1 && k <= 3 ? k : 0]; }

ZOR* GetNameSecondaryScene(int n) {
    // A number past the table would read outside it: the edited scene stands for it.
    if (n < 0 || n >= SECONDARY_SCENES) return &Scene;
    if (SecondaryScene* s = SCENES[n]) return s->Scene;
    return tabScene(n);
}

char* GetScriptFromSecondaryScene(int n) {
    ZOR* z = GetNameSecondaryScene(n);
    return z ? z->ScriptTexts[0] : nullptr;
}
