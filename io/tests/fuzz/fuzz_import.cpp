// libFuzzer target over the import front end's first stage: the input is written to a file whose
// extension is the compile definition FUZZ_EXTENSION ("3DS" by default), read with PreLoadImport
// and released with Free. Not part of the normal build. Build and run (from the repository root;
// the libraries of io, compiled by clang with the fuzzer's coverage; for 3DS also lib3ds itself,
// from Debian's source package, so that the sanitizers see inside it):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTOMAR_SANITIZE=ON
//     -DKESTOMAR_BENCH=OFF -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link
//     -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
//   cmake --build build/fuzz -j3 --target io
//   (cd /tmp && apt-get source --download-only lib3ds && tar xzf lib3ds_1.3.0.orig.tar.gz)
//   clang -g -O1 -fsanitize=fuzzer-no-link,address,undefined -I/tmp/lib3ds-1.3.0 -c /tmp/lib3ds-1.3.0/lib3ds/*.c
//   ar rcs /tmp/lib3ds-fuzz.a *.o
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. -DFUZZ_EXTENSION='"3DS"'
//     io/tests/fuzz/fuzz_import.cpp -Wl,--start-group $(find build/fuzz -name 'lib*.a') -Wl,--end-group
//     /tmp/lib3ds-fuzz.a -lGL -lGLU -lEGL -lz -lpng -ljpeg -ltiff -lgif -lopenjp2 -lpthread -o /tmp/fuzz_import
//   mkdir -p /tmp/corpus && cp /usr/share/assimp/models/3DS/*.3[dD][sS] io/tests/data/fuzz/*.3ds /tmp/corpus
//   /tmp/fuzz_import -max_total_time=600 -timeout=10 -rss_limit_mb=4096 /tmp/corpus
// For the formats this project writes ("3D", "PCB", "ERL") only io/ needs the fuzzer's coverage;
// the rest comes from the release libraries (scripts/build):
//   mkdir -p /tmp/fz && for f in io/*.cpp; do clang++ -std=c++17 -g -O1 -ffp-contract=off
//     -fsanitize=fuzzer-no-link,address,undefined -I. -I/usr/include/openjpeg-2.5 -c $f
//     -o /tmp/fz/$(basename $f .cpp).o; done
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I. -DFUZZ_EXTENSION='"PCB"'
//     io/tests/fuzz/fuzz_import.cpp /tmp/fz/*.o -Wl,--start-group $(find build/release -name 'lib*.a'
//     | grep -v -e /io/ -e test -e bench -e peer) -Wl,--end-group -l3ds -lGL -lGLU -lEGL -lz -lpng
//     -ljpeg -ltiff -lgif -lopenjp2 -lpthread -o /tmp/fuzz_pcb
// The extensions "SKELETON" and "DATAANIM" read the input as a skeleton XML file (LOADSKELETON_XML,
// the mesh's skeleton reader and the animation-only reader into a small tree) and as a DATAANIM
// file (into the same tree, with and without retargeting) instead of through the front end.
// Seeds for BLEND, MESH and XML: assimp-testmodels' Blender files, its Ogre model made binary by
// OgreXMLConverter (and OgreMeshUpgrader -V 1.4 / 1.8), and files that export formats 22 and 23
// write; for SKELETON and DATAANIM the files WRITESKELETON_XML and WRITESKELETON_DATAANIM write.
// Seeds: the real 3DS models converted by `kestomar model convert MODEL OUT.3d|.pcb|.erl`. ERL
// seeds are best written at 8 to 24 rays a side (RESOLUTION_ERL set before cli_dispatch in a
// two-line main; the command writes 96): the reader's work grows with the cube of the resolution.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "animation/bones/tree.h"
#include "core/messages.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "io/skeletonxml.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#ifndef FUZZ_EXTENSION
#define FUZZ_EXTENSION "3DS"
#endif

namespace {

void Quiet(const char*) {}

const std::string& InputPath() {
    // A skeleton's input ends in ".xml", the name the mesh's skeleton reader opens.
    static const std::string ext = std::string(FUZZ_EXTENSION) == "SKELETON" ? "xml" : FUZZ_EXTENSION;
    static const std::string path = "/tmp/fuzz_import_" + std::to_string(getpid()) + "." + ext;
    return path;
}


// A three-node tree with the biped names the DATAANIM reader measures.
CTree* SmallTree() {
    CTree* t = new CTree;
    t->MakeEmpty();
    const char* names[3] = {"head", "L_foot", "L_shoulder"};
    CNode* nodes[3];
    for (int i = 0; i < 3; i++) {
        nodes[i] = new CNode(nullptr, i);
        std::snprintf(nodes[i]->Name, NODE_NAME, "%s", names[i]);
        nodes[i]->SetPivot(0.1f * (float)i, 1.0f - (float)i, 0);
    }
    for (int i = 1; i < 3; i++)
        if (nodes[0]->Add(nodes[i])) nodes[i]->Father = nodes[0];
    t->Root = nodes[0];
    t->Palette = new CMatrix[3];
    t->Reference = new CMatrix[3];
    for (int i = 0; i < 3; i++) t->Palette[i].Id(), t->Reference[i].Id();
    return t;
}

void SkeletonInput(const std::string& path, bool dataanim) {
    CTree* tree = SmallTree();
    if (dataanim) {
        LOADSKELETON_DATAANIM_ANIMONLY(path.c_str(), tree, 0, false);
        LOADSKELETON_DATAANIM_ANIMONLY(path.c_str(), tree, 10, true);
    } else {
        CTree* read = LOADSKELETON_XML(path.c_str());
        DeleteSceneTree(read);
        LOADSKELETON_XML_ANIMONLY(path.c_str(), tree, 5);
        BASIC3D_Mesh mesh;
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        const std::string stem = path.substr(folder.size(), path.size() - folder.size() - 4);  // the name without ".XML"
        LOAD_SKELETON_XML(folder.c_str(), stem.c_str(), &mesh);
        DeleteSceneTree(mesh.tree);
    }
    DeleteSceneTree(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    POK_INFO = Quiet;
    const std::string& path = InputPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::string ext = FUZZ_EXTENSION;
    if (ext == "SKELETON" || ext == "DATAANIM") {
        SkeletonInput(path, ext == "DATAANIM");
        std::remove(path.c_str());
        return 0;
    }
    PreLoadImport(path.c_str());
    Import.Free();
    Loaded = false;
    DeleteSceneMesh(MD2_OBJECT);
    std::remove(path.c_str());
    return 0;
}
