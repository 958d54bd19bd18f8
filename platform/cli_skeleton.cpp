// `kestomar skeleton`: bone trees in their stored layout.
#include "platform/cli.h"

#include "animation/bones/treefile.h"
#include "scene/stream/myfile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file whole; false with a message when it cannot be read.
bool ReadFile(const char* path, std::vector<char>& bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "kestomar skeleton info: cannot open '%s'\n", path);
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) std::fprintf(stderr, "kestomar skeleton info: cannot read '%s'\n", path);
    return !failed;
}

// The two arrays are deleted here in addition to t.Free(), so a loaded tree is given up through
// this function and not by Free alone. The pointers are not cleared, so t must not be used
// afterwards.
void FreeTree(CTree& t) {
    t.Free();
    delete[] t.Palette;
    delete[] t.Reference;
}

int SkeletonInfo(const char* path) {
    std::vector<char> bytes;
    if (!ReadFile(path, bytes)) return 1;
    // The node count is the first four bytes, so a shorter file is refused before they are copied
    // out.
    if (bytes.size() < 4) {
        std::fprintf(stderr, "kestomar skeleton info: '%s' is not a bone tree (%zu bytes)\n", path, bytes.size());
        return 1;
    }
    int32_t N;
    std::memcpy(&N, bytes.data(), 4);
    // The count is checked before it is used to compute a size. The size must then match exactly,
    // so both a truncated file and one with extra bytes at its end are refused.
    if (N < 1 || N > TREE_MAX_FILE_NODES || (int64_t)bytes.size() != TreeStoredSize(N)) {
        // Say what the layout asks for: 49184 bytes alone read as "the size of no node".
        std::fprintf(stderr, "kestomar skeleton info: '%s' is not a bone tree of the current layout "
                             "(%zu bytes for a node count of %d; a tree holds 1 to %d nodes in %lld + %lld N bytes)\n",
                     path, bytes.size(), (int)N, TREE_MAX_FILE_NODES, (long long)TreeStoredSize(0),
                     (long long)(TreeStoredSize(1) - TreeStoredSize(0)));
        return 1;
    }
    CTree t;
    t.MakeEmpty();
    MyFILE* f = Myfopen(bytes.data(), (int)bytes.size());
    int skinned = t.Load(f, 1007);
    Myfclose(f);
    // Failure is told by the missing root, not by Load's return value, which is the skinned figure
    // printed below.
    if (!t.Root) {
        std::fprintf(stderr, "kestomar skeleton info: '%s' is not a well-formed tree (ids, counts or links "
                             "outside the layout, or parent ids that contradict the child lists)\n", path);
        return 1;
    }
    // Every id from 0 to N - 1 must resolve to a node; the listing below relies on this and uses
    // t.Node(id) without a null test.
    for (int id = 0; id < N; id++)
        if (!t.Node(id)) {
            std::fprintf(stderr, "kestomar skeleton info: '%s' is not a well-formed tree (node %d is not reached "
                                 "from the root)\n", path, id);
            FreeTree(t);
            return 1;
        }
    std::printf("nodes %d\nskinned %d\n", (int)N, skinned);
    for (int id = 0; id < N; id++) {
        CNode* n = t.Node(id);
        // The root prints -1 as its parent, even if its Father pointer is set.
        std::printf("node %d %d %d %s\n", id, n == t.Root || !n->Father ? -1 : n->Father->Id, n->NbSons, n->Name);
    }
    FreeTree(t);
    return 0;
}

}  // namespace

int cli_skeleton(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return SkeletonInfo(argv[2]);
    std::fprintf(stderr, "usage: kestomar skeleton info FILE\n");
    return 2;
}
