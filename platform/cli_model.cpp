// `kestomar model`: model files read through the import front end.
#include "platform/cli.h"

#include "animation/bones/tree.h"
#include "core/files.h"
#include "core/messages.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "mesh/object3d.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Messages of the readers go to stderr, named after the command and the file.
std::string ModelPath;
void PrintMessage(const char* text) { std::fprintf(stderr, "kestomar model info: '%s': %s\n", ModelPath.c_str(), text); }

bool TreeHasKeys(CTree* t) {
    for (int id = 0; id < t->NbNodes(); id++) {
        const CNode* n = t->Node(id);
        if (!n) continue;
        for (int k = 0; k < NODE_KEYS; k++) {
            const CQuaternion& q = n->KeyQuaternion[k];
            const CVector &e = n->KeyEuler[k], &p = n->KeyTranslation[k];
            if (q.w != 1.0f || q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || e.x != 0.0f || e.y != 0.0f ||
                e.z != 0.0f || p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
                return true;
        }
    }
    return false;
}

int ModelInfo(const char* path) {
    const std::string ext = getExt(path);
    if (!ImportExtensionKnown(ext.c_str())) {
        std::fprintf(stderr, "kestomar model info: '%s': no model reader for the extension %s\n", path, ext.c_str());
        return 1;
    }
    ModelPath = path;
    void (*shown)(const char*) = POK_INFO;
    POK_INFO = PrintMessage;
    const bool read = PreLoadImport(path);
    POK_INFO = shown;
    if (!read) return 1;

    long long meshes = 0, vertices = 0, faces = 0, bones = 0;
    int materials = 0, animations = 0;
    bool animated = false;
    if (MD2) {
        meshes = 1;
        vertices = MD2_OBJECT->nVertices;
        faces = MD2_OBJECT->nFaces;
        animated = MD2_OBJECT->nKeys > 0;
    } else {
        materials = Import.materials.count;
        for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext()) {
            if (m->object) {
                meshes++;
                vertices += m->object->nVertices;
                faces += m->object->nFaces;
                animated = animated || m->object->nKeys > 0;
            }
            if (m->tree && m->tree->Root) {
                int count = 0;
                m->tree->GetNbEntries(m->tree->Root, &count);
                bones += count;
                animated = animated || TreeHasKeys(m->tree);
            }
            animated = animated || m->keys.count > 0 || (m->frameKeys && m->frameKeyCount > 0);
        }
        animations = Import.takeCount;
    }
    if (animations == 0 && animated) animations = 1;
    std::printf("meshes %lld\nvertices %lld\nfaces %lld\nmaterials %d\nbones %lld\nanimations %d\n", meshes, vertices,
                faces, materials, bones, animations);
    Import.Free();
    Loaded = false;
    return 0;
}

}  // namespace

int cli_model(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0) return ModelInfo(argv[2]);
    std::fprintf(stderr, "usage: kestomar model info FILE\n");
    return 2;
}
