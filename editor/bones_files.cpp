// The skeleton and animation files of "Bones Edit": the commands that set the key range and post
// the frame's action code, the work file temp_tree.xml of "Save Tree;Load Tree;Load Anim", the
// in-memory backup and its restore, and the frame's side of the action codes (the browser's
// choice, the extension rules, the reader or writer, the skinned buffers released and the
// loaded tree placed).
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "core/editorhooks.h"
#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "io/skeletonxml.h"
#include "scene/zor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

CTree* BackupAnim = nullptr;

namespace {

void filesPress() { Bouton[0] = 0; }

// The range and load mode of a command, then its action code.
void post(int act, int start, int end, int onlyAnim = -1)
{
    if (onlyAnim >= 0) LoadTreeOnlyAnim = (unsigned char)onlyAnim;
    START_XML_SKELETION_ANIM = start;
    END_XML_SKELETION_ANIM = end;
    command_act = act;
}

std::string workFile()
{
    return std::string(ExecutablePath) + "/temp_tree.xml";
}

// The tree loaded for world object c: its skinned buffers released, the tree placed.
void loaded(int c, CTree* t)
{
    BonesChanged(c);
    if (t) t->Skinned = 1;
}

void refused() { DialogInfos("This file does not contains valid information to build a bone tree."); }

// A new tree from the file replaces the current world object's one.
void replaceTree(const char* path, bool frame)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    if (!BoneWorldObject(c) || !z.WorldTrees) return;
    CTree* t = LOADSKELETON_XML(path);
    if (!t) {
        if (frame) refused();
        return;
    }
    DeleteSceneTree(z.WorldTrees[c]);
    z.WorldTrees[c] = t;
    loaded(c, t);
    if (frame) SELECTED_PIVOT = SELECTED_TEMP_NODE = -1;
}

// The name chosen in a save browser, with the extension added unless it is there in any case.
std::string withExtension(const char* name, const char* ext)
{
    std::string path = name;
    if (std::strcmp(getExt(name), ext) != 0) {
        std::string lower = ext;
        for (char& ch : lower) ch = (char)std::tolower((unsigned char)ch);
        path += "." + lower;
    }
    return path;
}

// The current world object's tree copied from the backup: node by node, the keys, pivots,
// names and the current rotations (the stored form keeps no current translations or scales,
// so the current ones stay).
void restore()
{
    CTree* t = BonesTree();
    if (!t || !BackupAnim || !BackupAnim->Root || t->NbNodes() != BackupAnim->NbNodes()) {
        POK_NOTHING();
        return;
    }
    const int N = t->NbNodes();
    for (int i = 0; i < N; i++) {
        CNode* to = t->Node(i);
        const CNode* from = BackupAnim->Node(i);
        if (!to || !from) continue;
        std::memcpy(to->KeyQuaternion, from->KeyQuaternion, sizeof to->KeyQuaternion);
        std::memcpy(to->KeyEuler, from->KeyEuler, sizeof to->KeyEuler);
        std::memcpy(to->KeyTranslation, from->KeyTranslation, sizeof to->KeyTranslation);
        std::memcpy(to->KeyScale, from->KeyScale, sizeof to->KeyScale);
        to->Pivot = from->Pivot;
        to->Quaternion = from->Quaternion;
        to->Euler = from->Euler;
        std::memcpy(to->Name, from->Name, sizeof to->Name);
    }
    BonesChanged(Scene.CurrentWorldObject);
}

}  // namespace

void BackupTree(CTree* t)
{
    if (!t || !t->Root) return;
    std::vector<char> buffer((size_t)TreeStoredSize(t->NbNodes()));
    const int n = t->Store(buffer.data());
    DeleteSceneTree(BackupAnim);
    BackupAnim = new CTree;
    BackupAnim->MakeEmpty();
    BackupAnim->Read(buffer.data(), n);
}

void BonesFilesObjectStage(unsigned code)
{
    if (code != 15105) return;
    filesPress();  // "Modify Animation"
    command_act = 48;
}

void BonesFilesKeyStage(unsigned code)
{
    CTree* t = BonesTree();
    if (!t) return;
    int s = 0, e = 0;
    switch (code) {
    case 41985: case 41986: case 41987:
        filesPress();
        post(9, -8 * (int)(code - 41984), NODE_KEYS, 1);
        return;
    case 30977: filesPress(); post(50, 0, NODE_KEYS); return;
    case 30978: filesPress(); post(51, 0, NODE_KEYS, 0); return;
    case 30979: filesPress(); post(51, 0, NODE_KEYS, 1); return;
    case 39425: case 39426: case 39427:
        filesPress();
        post(51, -8 * (int)(code - 39424), NODE_KEYS, 1);
        return;
    case 41729: case 41730:
        filesPress();
        BonesMiniplayRange(&s, &e);
        post(code == 41729 ? 50 : 8, s, e);
        return;
    case 15619:
        filesPress();
        BonesMiniplayRange(&s, &e);
        if (s >= e)
            POK_NOTHING();
        else
            post(8, s, e);
        return;
    case 20993:
        filesPress();
        WRITESKELETON_XML(workFile().c_str(), t);
        return;
    case 20994:
        filesPress();
        replaceTree(workFile().c_str(), false);
        return;
    case 20995:
        filesPress();
        if (LOADSKELETON_XML_ANIMONLY(workFile().c_str(), t, KEYFRAMER_KEYNUM)) loaded(Scene.CurrentWorldObject, t);
        return;
    case 12801:
        filesPress();
        BackupTree(t);
        return;
    case 12802:
        filesPress();
        if (BackupAnim) command_act = 6;
        return;
    default:
        return;
    }
}

bool BonesFileAction(int code)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    CTree* t = BonesTree();
    switch (code) {
    case 6:
        restore();
        return true;
    case 8:
        SaveTREEC();
        if (WaitFileBrowser() && t) WRITESKELETON_XML(withExtension(filename_save, "XML").c_str(), t);
        return true;
    case 50:
        SaveTREEDAC();
        if (WaitFileBrowser() && t) WRITESKELETON_DATAANIM(withExtension(filename_save, "DATAANIM").c_str(), t);
        return true;
    case 9: {
        LoadTREEC();
        if (!WaitFileBrowser()) return true;
        const std::string ext = getExt(filename_load);
        if (ext == "XML" && !LoadTreeOnlyAnim) {
            replaceTree(filename_load, true);
        } else if (ext == "XANM" || ext == "XML") {
            if (!t) return true;
            if (LOADSKELETON_XML_ANIMONLY(filename_load, t, KEYFRAMER_KEYNUM))
                loaded(c, t);
            else
                refused();
        }
        return true;
    }
    case 51:
        LoadTREEDAC();
        if (!WaitFileBrowser() || std::strcmp(getExt(filename_load), "DATAANIM") != 0 || !t) return true;
        if (LOADSKELETON_DATAANIM_ANIMONLY(filename_load, t, KEYFRAMER_KEYNUM, LoadTreeOnlyAnim != 0))
            loaded(c, t);
        else
            refused();
        return true;
    default:
        return false;
    }
}
