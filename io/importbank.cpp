// The import front end's second stage into the current object bank: the selected meshes of Import
// merged into one object (an MD2 or MD3 model: a copy posed at the selected frame), recorded as
// "IMPORTBANK" macro lines. The bank object keeps the model's material numbers.
#include "io/import.h"

#include "core/editorhooks.h"
#include "core/files.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/importstages.h"
#include "io/readers.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <string>

namespace {

constexpr int BANK_VERTICES = 150000;
constexpr int BANK_FACES = 50000;

// The bank object is replaced: the one it held before is released.
void PutInBank(CObject3D* o) {
    if (BANK_OBJ_NUMBER < 0 || BANK_OBJ_NUMBER > 3) {
        DeleteSceneMesh(o);
        return;
    }
    DeleteSceneMesh(Bank_Object[BANK_OBJ_NUMBER]);
    Bank_Object[BANK_OBJ_NUMBER] = o;
}

void MergeSelected(const std::string& ext) {
    CGenerator* builder = new CGenerator(BANK_VERTICES, BANK_FACES);
    ImportFrameCount(Import);
    CMatrix I;
    I.Id();
    for (int e = getIndexSubSelected(-1); e >= 0; e = getIndexSubSelected(e)) {
        const char* entry = getSubStringAt(e);
        ADDSCRIPT_LINE(("IMPORTBANK GET (" + std::string(entry) + ")").c_str());
        BASIC3D_Mesh* m = ListedMesh(Import, e);
        if (!m || !m->object) continue;
        CObject3D* o = m->object;
        if (f3DS == 0 && XML == 0) {
            NegateKeysYZ(o);
            if (ext != "FBX") o->Apply(m->matrices[2], I);
        }
        o->CalculateNormals(-1);
        if (ext == "FBX") o->InverseOrientation();
        o->Calculate();
        builder->AddCalc(o);
    }
    if (IMPORT_MERGEALL) PutInBank(builder->pResObjet());
    delete builder;
}

}  // namespace

void ImportBankSubClassFile(const char* path) {
    const std::string ext = getExt(path);
    const int n = getNumberSubSelected();
    if (!MD2) {
        Import.SetFlag(2, 0);
        Import.SetFlag(0, 0);
        Import.DoStuffs(0, nullptr);
        if (ext != "FBX") Import.ComputeFrame(-1, 0.0f);
        if (n > 0) {
            ADDSCRIPT_LINE(("IMPORTBANK OPEN (" + std::string(path) + ")").c_str());
            MergeSelected(ext);
        }
        Import.UndoStuffs();
        Import.Free();
        RemoveImportScratch();
        Loaded = false;
        ADDSCRIPT_LINE("IMPORTBANK CLOSE");
    } else if (MD2_OBJECT) {
        if (n > 0) MD2_GetPos(MD2_OBJECT, getSubStringAt(getIndexSubSelected(-1)));
        PutInBank(MD2_OBJECT->Duplicate2());
    }
    if (BANK_OBJ_NUMBER < 0 || BANK_OBJ_NUMBER > 3) return;
    if (CObject3D* o = Bank_Object[BANK_OBJ_NUMBER]) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
        for (int i = 0; i < o->nFaces; i++) {
            o->Faces[i].tag = 0;
            o->Faces[i].tag2 = 0;
        }
    }
}
