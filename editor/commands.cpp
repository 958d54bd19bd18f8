#include "editor/commands.h"

#include "animation/keyframes.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/scriptrun.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/modules.h"
#include "editor/undo.h"
#include "gui/panel.h"
#include "io/basic3d.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/booleans.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "modelling/orientedboxes.h"
#include "platform/shell/events.h"
#include "platform/shell/mouse.h"
#include "platform/shell/userfolder.h"
#include "platform/shell/window.h"
#include "scene/loadstate.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <link.h>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unwind.h>
#include <vector>

const int functions_to_thread[123] = {
    16480, 16235, 16236, 16237, 16238, 16287, 16288, 16289, 16290, 16316, 16317, 16318, 16319, 16300, 16301,
    16302, 16303, 16397, 16398, 16312, 16313, 16314, 16315, 16399, 16400, 16304, 16305, 16306, 16307, 16401,
    16402, 16308, 16309, 16310, 16311, 16403, 16404, 16457, 16456, 16455, 16454, 16453, 16452, 16463, 16462,
    16461, 16460, 16459, 16458, 16490, 16601, 16539, 16540, 16541, 16542, 16613, 16509, 16510, 16563, 16699,
    16514, 16515, 16564, 16700, 16598, 16599, 16600, 16701, 16525, 16527, 16529, 16531, 16533, 16562, 16550,
    16552, 16554, 16556, 16558, 16560, 16524, 16526, 16528, 16530, 16532, 16561, 16549, 16551, 16553, 16555,
    16557, 16559, 16518, 16519, 16520, 16521, 16602, 16603, 16604, 16605, 16586, 16587, 16588, 16589, 16590,
    16591, 16684, 16703, 304,   315,   316,   302,   16634, 16294, 16293, 16481, 57011, 57013, 16640, 16641,
    16642, 15851, -666,
};

bool LastCommandCancelled = false;
int CancelAtProgressCall = 0;

namespace {

struct IdRange {
    int first, last;
};

const IdRange MODULE_REFUSED[] = {
    {0, 0}, {230, 230}, {233, 236}, {238, 239}, {241, 241}, {243, 244}, {246, 250}, {254, 254}, {258, 261},
    {263, 266}, {268, 271}, {276, 277}, {281, 282}, {284, 285}, {287, 287}, {289, 289}, {292, 293},
    {296, 297}, {301, 305}, {307, 310}, {315, 316}, {319, 320}, {322, 322}, {325, 325}, {327, 327},
    {338, 338}, {340, 340}, {342, 342}, {345, 349}, {351, 351}, {354, 354}, {359, 359}, {378, 378},
    {441, 441}, {448, 448}, {451, 451}, {453, 453}, {459, 459}, {470, 470}, {472, 472}, {478, 478},
    {486, 486}, {490, 490}, {492, 492}, {494, 494}, {496, 496}, {502, 502}, {504, 510}, {513, 515},
    {519, 519}, {523, 523}, {532, 532}, {534, 537}, {541, 541}, {543, 543}, {549, 550}, {555, 555},
    {557, 559}, {565, 565}, {569, 571}, {574, 575}, {578, 579}, {581, 581}, {587, 588}, {592, 593},
    {595, 595}, {601, 604}, {608, 608}, {612, 612}, {614, 616}, {626, 626}, {628, 629}, {633, 635},
    {639, 642}, {644, 644}, {646, 647}, {649, 650}, {661, 661}, {663, 663}, {665, 668}, {673, 673},
    {678, 678}, {680, 683}, {686, 687}, {689, 689}, {692, 695}, {700, 700}, {704, 705}, {1464, 1473},
    {1500, 1531}, {15000, 15000}, {15110, 15110}, {15112, 15116}, {15331, 15331}, {15669, 15675},
    {15682, 15683}, {15688, 15691}, {15693, 15693}, {15696, 15699}, {15710, 15713}, {15720, 15720},
    {15729, 15729}, {15769, 15769}, {15771, 15771}, {15773, 15773}, {15797, 15805}, {15836, 15836},
    {15842, 15844}, {15851, 15851}, {15861, 15861}, {15865, 15867}, {16000, 16006}, {16009, 16011},
    {16016, 16016}, {16018, 16018}, {16024, 16024}, {16032, 16032}, {16035, 16035}, {16039, 16039},
    {16041, 16043}, {16045, 16045}, {16062, 16062}, {16064, 16066}, {16069, 16075}, {16077, 16078},
    {16081, 16082}, {16084, 16086}, {16093, 16093}, {16201, 16210}, {16215, 16216}, {16235, 16238},
    {16241, 16241}, {16244, 16244}, {16250, 16263}, {16270, 16281}, {16287, 16290}, {16297, 16298},
    {16300, 16319}, {16324, 16324}, {16327, 16329}, {16348, 16356}, {16363, 16363}, {16377, 16391},
    {16399, 16404}, {16424, 16424}, {16431, 16432}, {16444, 16445}, {16447, 16449}, {16452, 16463},
    {16480, 16480}, {16505, 16506}, {16508, 16522}, {16524, 16534}, {16539, 16542}, {16549, 16564},
    {16568, 16572}, {16586, 16591}, {16598, 16600}, {16602, 16605}, {16607, 16608}, {16613, 16613},
    {16616, 16616}, {16629, 16632}, {16635, 16635}, {16684, 16684}, {16688, 16688}, {16696, 16701},
    {16703, 16703}, {16707, 16708}, {16724, 16724}, {16737, 16737}, {16815, 16816}, {16821, 16822},
    {40001, 40004}, {40020, 40020}, {40022, 40022}, {40024, 40024}, {40038, 40038}, {40045, 40045},
    {40047, 40051}, {40055, 40055}, {40062, 40067}, {40069, 40080}, {40082, 40086}, {40088, 40089},
    {40092, 40096}, {40098, 40098}, {40100, 40103}, {40109, 40110}, {40112, 40112}, {40115, 40121},
    {40123, 40126}, {40129, 40129}, {40137, 40137}, {40148, 40148}, {40150, 40157}, {40161, 40161},
    {40164, 40166}, {40168, 40175}, {40178, 40179}, {40181, 40187}, {40189, 40192}, {40195, 40200},
    {40202, 40204}, {40206, 40213}, {40215, 40217}, {40220, 40223}, {40225, 40230}, {40232, 40234},
    {40236, 40236}, {40239, 40242}, {40304, 40305}, {45000, 45001}, {45100, 45101}, {46000, 46002},
    {46004, 46007}, {46009, 46010}, {46012, 46012}, {46015, 46016}, {46018, 46018}, {46020, 46021},
    {46100, 46100}, {46103, 46103}, {57000, 57006}, {57008, 57009}, {57011, 57013}, {57016, 57019},
    {57022, 57024}, {57101, 57105}, {57108, 57110}, {57120, 57122}, {57130, 57130}, {57132, 57133},
    {57140, 57140}, {57150, 57150}, {57161, 57164}, {57170, 57170}, {57172, 57172}, {57175, 57175},
    {57200, 57200}, {57202, 57202}, {57204, 57204}, {57208, 57208}, {57211, 57221}, {57275, 57278},
    {57285, 57287}, {58000, 58004}, {616616, 616616}, {888111, 888111}, {3666777, 3666777},
};
const IdRange DEFERRED_TEXTURES[] = {
    {441, 441}, {15010, 15010}, {15111, 15111}, {15321, 15322}, {15727, 15727}, {15751, 15761},
    {15774, 15774}, {15776, 15796}, {15817, 15818}, {15824, 15827}, {15839, 15839}, {15849, 15849},
    {15864, 15864}, {15889, 15889}, {16019, 16019}, {16033, 16034}, {16037, 16037}, {16040, 16040},
    {16046, 16048}, {16053, 16057}, {16059, 16061}, {16063, 16063}, {16076, 16076}, {16079, 16080},
    {16087, 16088}, {16095, 16095}, {16217, 16226}, {16234, 16238}, {16264, 16265}, {16287, 16291},
    {16304, 16324}, {16334, 16341}, {16364, 16364}, {16399, 16404}, {16426, 16427}, {16452, 16465},
    {16480, 16480}, {16490, 16490}, {16622, 16622}, {16670, 16673}, {16677, 16677}, {40003, 40004},
    {40082, 40083}, {40116, 40118}, {40183, 40183}, {46012, 46012}, {57002, 57002}, {57012, 57012},
    {57016, 57016}, {57022, 57023}, {57027, 57027}, {57120, 57123}, {57200, 57200}, {57211, 57211},
    {57277, 57277}, {57285, 57285},
};
const IdRange NEW_OBJECT_888[] = {
    {293, 293}, {347, 349}, {486, 486}, {667, 668}, {15116, 15116}, {15682, 15682}, {15693, 15693},
    {15721, 15721}, {16003, 16006}, {16024, 16024}, {40020, 40020}, {40022, 40022}, {40024, 40024},
    {40045, 40045}, {40047, 40051}, {40062, 40067}, {40089, 40089}, {40092, 40093}, {40112, 40112},
    {40150, 40150}, {40189, 40192}, {40195, 40200}, {40225, 40227}, {57132, 57132}, {57278, 57278},
};
const IdRange NEW_OBJECT_999[] = {
    {261, 261}, {264, 264}, {269, 269}, {277, 277}, {287, 287}, {327, 327}, {338, 338}, {342, 342},
    {345, 346}, {378, 378}, {459, 459}, {490, 490}, {514, 514}, {534, 537}, {549, 549}, {592, 593},
    {626, 626}, {629, 629}, {678, 678}, {680, 683}, {687, 687}, {692, 695}, {700, 700}, {1500, 1531},
    {15110, 15110}, {15669, 15675}, {15722, 15726}, {16018, 16018}, {16616, 16616}, {16684, 16684},
    {16703, 16703}, {16708, 16708}, {40069, 40074}, {40086, 40086}, {40100, 40103}, {40109, 40110},
    {40119, 40119}, {40165, 40165}, {40170, 40170}, {40203, 40203}, {40206, 40206}, {40208, 40208},
    {40212, 40212}, {40215, 40215}, {46100, 46100}, {46103, 46103}, {57003, 57003}, {57005, 57006},
    {57024, 57024}, {57101, 57104}, {57133, 57133}, {57140, 57140}, {57150, 57150}, {57161, 57164},
    {57170, 57170}, {57213, 57213}, {57217, 57217}, {57276, 57276}, {58004, 58004}, {3666777, 3666777},
};

template <size_t N>
bool inRanges(const IdRange (&ranges)[N], int id)
{
    for (const IdRange& r : ranges)
        if (id >= r.first && id <= r.last) return true;
    return false;
}

// The IDs that a second family's table holds too (the first family's case runs), found while the
// cases are built.
std::vector<int> repeatedIds;

// The cases by ID, built once from the family tables.
const std::unordered_map<int, const CommandRow*>& cases()
{
    static const std::unordered_map<int, const CommandRow*> byId = [] {
        std::unordered_map<int, const CommandRow*> m;
        int n = 0;
        for (auto family : {PointCloudCommands, CloudMeshingCommands, CloudEditCommands, TextureToolCommands, ResolutionCommands, NavigationCommands,
                             RemodelCommands, FrameToolCommands, ListConversionCommands, CopyCommands,
                             SelectionCommands,
                             TransformCommands, ModeCommands, DegenerateCommands, RebuildCommands,
                             ReductionCommands, LinearisationCommands, MeshEditingCommands,
                             SurfaceToolCommands, GeneratedShapeCommands, VertexCommands, MergeCommands,
                             FaceCopyCommands, PackageCommands, DialogCommands, ToolCommands, JunctionCommands,
                             TexturePixelCommands, TextureFilterCommands, TextureKeyCommands, BumpCommands,
                             TextureSlotCommands, BulkTextureCommands, ObjectTextureCommands, TextureAssignCommands, PaintingCommands,
                             MappingCommands, TagCommands, ThicknessCommands,
                             BrushingCommands, BankCommands, LodCommands, OrientationCommands, SkeletonCommands,
                             AttributeCommands, SettingCommands, SymmetryCommands, PivotCommands, PlacementCommands,
                             MacroViewCommands, SceneAttributeCommands, LightLinkCommands,
                             AddedMergeCommands, VirtualObjectCommands, OrderViewCommands, ToolDialogCommands,
                             ScriptEditorCommands, ScriptSnippetCommands, DialogLauncherCommands}) {
            const CommandRow* rows = family(n);
            for (int i = 0; i < n; i++)
                if (!m.emplace(rows[i].id, &rows[i]).second) repeatedIds.push_back(rows[i].id);
        }
        return m;
    }();
    return byId;
}

// Invalid coordinates of the modified objects of one list replaced; the objects mended.
int mendModified(CObject3D** objects, int count)
{
    int mended = 0;
    for (int i = 0; i < count; i++)
        if (objects[i] && objects[i]->Modified && CleanNaNCoo(objects[i]) > 0) mended++;
    return mended;
}

// The message of the frame: into str_Attention and shown (posted off the main thread).
void frameMessage(const char* text) { POK_ERRORMESSAGE(text); }

void tooltip(const char* text)
{
    std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", text);
    WAIT_TOOLTIP = 50.0f;
}

// The alignment tooltips, every time; the toolbar transforms' while the gate counter is down.
void frameTooltips(int id)
{
    switch (id) {
    case 347: case 40225: tooltip("ALIGN /X"); return;
    case 348: case 40226: tooltip("ALIGN /Y"); return;
    case 349: case 40227: tooltip("ALIGN /Z"); return;
    default: break;
    }
    static const struct {
        int a, b;
        const char* text;
    } transforms[] = {
        {40045, 40051, "TRANSLATION /X"}, {40047, 40048, "TRANSLATION /Y"}, {40049, 40050, "TRANSLATION /Z"},
        {40062, 40063, "ROTATION /X"},    {40064, 40065, "ROTATION /Y"},    {40066, 40067, "ROTATION /Z"},
        {40075, 40076, "SCALE /X"},       {40077, 40078, "SCALE /Y"},       {40079, 40080, "SCALE /Z"},
    };
    if (counter_scale_translation_rotation <= 0)
        for (const auto& t : transforms)
            if (id == t.a || id == t.b) tooltip(t.text);
    counter_scale_translation_rotation = 50;
}

// Waits while a relevant splat cloud is being sorted (its sorting thread clears the busy mark).
void waitSplatSorting()
{
    if (!TOGGLE_ADDED) return;
    ZOR& z = Scene;
    auto busy = [&z](int i) {
        return i >= 0 && i < z.NbAddedObjects && z.AddedObjects[i] && z.AddedObjects[i]->Status == 88 &&
               z.AddedSortBusy[i].load(std::memory_order_acquire) != 0;
    };
    for (;;) {
        bool any = false;
        if (TOGGLE_SELECTION) {
            for (int i = 0; i < z.NbAddedObjects && !any; i++) any = WorldObjectSelected[i] && busy(i);
        } else {
            any = busy(z.CurrentWorldObject);
        }
        if (!any) return;
        usleep(1000);
    }
}

constexpr int FIRST_ELEMENT = 1500, LAST_ELEMENT = 1531;

// The mesh of the element file's first mesh, as a new object; null when the file cannot be read
// or holds no mesh.
CObject3D* elementMesh(const char* name)
{
    char path[1024];
    const int n = std::snprintf(path, sizeof path, "%s/data/Elements/%s.3d", bundleurl, name);
    if (n < 0 || (size_t)n >= sizeof path) return nullptr;
    BASIC3D model;
    if (!model.Load(path)) return nullptr;
    CObject3D* copy = nullptr;
    if (BASIC3D_Mesh* mesh = model.meshes.GetFirst())
        if (mesh->object && mesh->object->nVertices > 0) copy = mesh->object->Duplicate2();
    model.Free();
    return copy;
}

// Scene element `id` (1500 to 1531, slot id - 1500) as a new world object at the generation
// position; false when the command ends here (an empty slot, the added objects edited without
// the one-shot request, a file that cannot be read, a full world array).
bool createElement(int id)
{
    const int slot = id - FIRST_ELEMENT;
    if (listelement[slot][0] == 0 || std::strcmp(listelement[slot], "<none>") == 0) {
        frameMessage("The socket in \"data/elements/[item]\" is empty...");
        return false;
    }
    if (TOGGLE_TEMPNOADDED == 0 && TOGGLE_ADDED) return false;
    tooltip("CREATE ELEMENT");
    TOGGLE_TEMPNOADDED = 0;
    if (WorldObjectsFull()) return false;
    // The file is read first: one that cannot be read leaves no undo record behind.
    const char* name = slot < n_array_elements && array_elements[slot] ? array_elements[slot] : listelement[slot];
    CObject3D* o = elementMesh(name);
    if (!o) {
        frameMessage("The element file can not be read.");
        return false;
    }
    const CVector position = ProcessGenerateParameters();
    backup_undo(id, 0);
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Stok.y = -o->Vertices[v].Stok.y;
        o->Vertices[v].Stok.z = -o->Vertices[v].Stok.z;
    }
    o->InverseOrientation();
    o->SetRefTexture();
    o->Coo = position;
    o->Status = 1;
    if (PGEdit.style == 1) {
        // A bevel that fails keeps the plain element.
        CObject3D* plain = o->Duplicate2();
        if (CObject3D* b = BevelledObject(o, 0.1f, 1)) {
            ReleaseObject(plain);
            o = b;
        } else {
            o = plain;
        }
        o->Coo = position;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    }
    AppendWorldObject(o);
    o->CalculateNormals(-1);
    o->Modified = 1;
    Decalage = vmake(0, 0, 0);
    if (Anim.nbFrames == 1) FLAG_NEWOBJECT = 888;
    return true;
}

// Whether the undo history records the scene before the case: every ID but the morph expansion
// (it records each of its steps itself), the toolbar toggles, and the deletion while lights or
// plants are edited.
bool takesUndoRecord(int id)
{
    if (id == 15331 || id == 40234 || id == 40236 || (id >= 40239 && id <= 40242)) return false;
    return id != 40110 || (!TOGGLE_GREEN && !TOGGLE_AMPOULES);
}

// ------------------------------------------------------------------ the worker's hand-over
// The worker posts; the main thread takes each post by an exchange, so a caption is freed once.
std::atomic<char*> captionnewprogressbar{nullptr};
std::atomic<float> pgnewprogressbar{-1.0f};
std::atomic<int> endnewprogressbar{0};

// The worker's own cancel, caught where it starts.
struct CommandCancel {};

// A cancel ends the worker by this exception, whose throw reads the program's unwind tables and,
// the first time in a process, binds the runtime's throw and unwind routines. Both come from the
// program's files: on a machine short of memory the system had taken those pages back, and the
// cancelled command waited for a busy disk to read them again (300 ms seen, in the binding
// alone). So the worker throws one through a frame with a destructor (as a cancel's frames have)
// before its first command, and the read-only segments that hold the unwind tables stay in
// memory: locked where the system allows it, else read through before each command (up to 32 MB
// of them an object: the sanitizers' builds carry far larger ones, left to the system).
struct UnwoundFrame {
    volatile int* seen;
    ~UnwoundFrame() { ++*seen; }
};

[[gnu::noinline]] void throwThrough(volatile int* seen)
{
    UnwoundFrame frame{seen};
    if (*seen >= 0) throw CommandCancel{};
}

struct UnwindSegment {
    const char* start;
    size_t bytes;
    bool locked;
};

// The read-only segments with the unwind tables of the objects a cancel unwinds through: the
// program (its frames) and the runtime's throw and unwinder (their own frames come first).
std::vector<UnwindSegment> unwindSegments()
{
    struct Search {
        uintptr_t code[3];
        std::vector<UnwindSegment> found;
    } search{{reinterpret_cast<uintptr_t>(&unwindSegments), reinterpret_cast<uintptr_t>(&__cxxabiv1::__cxa_throw),
              reinterpret_cast<uintptr_t>(&_Unwind_RaiseException)},
             {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            Search& search = *static_cast<Search*>(out);
            const ElfW(Phdr)* tables = nullptr;
            bool runs = false;
            for (int k = 0; k < info->dlpi_phnum; k++) {
                const ElfW(Phdr)& h = info->dlpi_phdr[k];
                if (h.p_type == PT_GNU_EH_FRAME) tables = &h;
                if (h.p_type == PT_LOAD)
                    for (const uintptr_t c : search.code)
                        runs = runs || (c - info->dlpi_addr >= h.p_vaddr && c - info->dlpi_addr < h.p_vaddr + h.p_memsz);
            }
            if (!tables || !runs) return 0;
            for (int k = 0; k < info->dlpi_phnum; k++) {
                const ElfW(Phdr)& h = info->dlpi_phdr[k];
                if (h.p_type != PT_LOAD || (h.p_flags & PF_W) || tables->p_vaddr < h.p_vaddr ||
                    tables->p_vaddr >= h.p_vaddr + h.p_memsz)
                    continue;
                const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
                const uintptr_t a = (info->dlpi_addr + h.p_vaddr) & ~(page - 1), e = info->dlpi_addr + h.p_vaddr + h.p_memsz;
                if (e - a <= ((uintptr_t)32 << 20)) search.found.push_back({reinterpret_cast<const char*>(a), e - a, false});
            }
            return 0;
        },
        &search);
    for (UnwindSegment& s : search.found) s.locked = mlock(s.start, s.bytes) == 0;
    return search.found;
}

void readyCancelPath()
{
    static const std::vector<UnwindSegment> segments = [] {
        volatile int seen = 0;
        try {
            throwThrough(&seen);
        } catch (const CommandCancel&) {
        }
        return unwindSegments();
    }();
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    for (const UnwindSegment& s : segments)
        if (!s.locked)
            for (size_t at = 0; at < s.bytes; at += page) (void)*reinterpret_cast<const volatile char*>(s.start + at);
}

thread_local bool onCommandWorker = false;
// The progress calls of the running worker command and the one at which it is cancelled: the
// worker's own alone (a helper thread's or the main thread's calls meanwhile would move the count
// by how the threads happened to run). Set before the worker starts, read by the worker only.
int progressCalls = 0;
int cancelAt = 0;

bool pumpEscape()
{
    Poll();
    return MyUI.keys[27] != 0;
}

// Whether a progress request is to be posted rather than applied at once.
bool posting() { return exitThreadProc.load(std::memory_order_acquire) == 0 || onCommandWorker; }

// The main thread's draw while a worker command runs (the window resized under its progress
// window): the worker waits at its next progress call, between two of its steps, until the draw
// has ended. heldAsked is read without the lock by every progress call.
std::mutex holdLock;
std::condition_variable holdChange;
bool holdWanted = false, held = false;  // under holdLock
std::atomic<bool> heldAsked{false};

void holdAtProgressCall()
{
    if (!onCommandWorker || !heldAsked.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(holdLock);
    if (!holdWanted) return;
    held = true;
    holdChange.notify_all();
    holdChange.wait(lock, [] { return !holdWanted; });
    held = false;
}

void countProgressCall()
{
    if (!onCommandWorker) return;
    if (cancelAt > 0 && ++progressCalls == cancelAt) COMMAND_CANCEL.store(true, std::memory_order_release);
    holdAtProgressCall();
}

struct WorkerRecord {
    int message, id, param;
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    bool cancelled = false;
};

void ThreadProc(WorkerRecord* record)
{
    onCommandWorker = true;
    const int message = record->message, id = record->id, param = record->param;
    bool cancelled = false;
    readyCancelPath();
    try {
        ExecuteFunc((unsigned)message, id, param);
    } catch (const CommandCancel&) {
        cancelled = true;
    }
    onCommandWorker = false;
    {
        std::lock_guard<std::mutex> lock(record->m);
        record->cancelled = cancelled;
        record->done = true;
    }
    exitThreadProc.store(1, std::memory_order_release);
    record->ended.notify_all();
}

// Whether the progress window is open (main thread).
bool progressOpen = false;

// The value the progress window shows (main thread).
float progressShown = 0.0f;

void openWindow(const char* caption)
{
    BaseInitProgressBar(caption);
    progressOpen = true;
    progressShown = 0.0f;
}

void closeWindow()
{
    if (progressOpen) BaseEndProgressBar();
    progressOpen = false;
}

// Applies what the worker posted: the caption, the last value, the close request.
void applyPosted()
{
    if (char* caption = captionnewprogressbar.exchange(nullptr, std::memory_order_acq_rel)) {
        openWindow(caption);
        std::free(caption);
    }
    const float value = pgnewprogressbar.exchange(-1.0f, std::memory_order_acq_rel);
    if (value >= 0.0f && progressOpen) BaseSetValueProgressBar(progressShown = value);
    int one = 1;
    if (endnewprogressbar.compare_exchange_strong(one, 0, std::memory_order_acq_rel)) closeWindow();
}

void runOnWorker(unsigned message, int id, int param)
{
    WorkerRecord record;
    record.message = (int)message;
    record.id = id;
    record.param = param;
    COMMAND_CANCEL.store(false, std::memory_order_release);
    progressCalls = 0;
    cancelAt = CancelAtProgressCall;
    CancelAtProgressCall = 0;
    exitThreadProc.store(0, std::memory_order_release);
    ChangeCursor(1);
    const uint32_t since = UndoSerial();
    std::thread worker;
    try {
        worker = StartCommandWorker([](void* r) { ThreadProc(static_cast<WorkerRecord*>(r)); }, &record);
    } catch (...) {
        // No thread to be had: the command runs here, as an inline one.
        exitThreadProc.store(1, std::memory_order_release);
        cancelAt = 0;
        ChangeCursor(0);
        ExecuteFunc(message, id, param);
        LastCommandCancelled = false;
        return;
    }
    bool cancelRequested = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(record.m);
            if (record.done) break;
        }
        const bool escape = CommandWaitEvents ? CommandWaitEvents() : false;
        ChangeCursor(1);
        // Escape, a quit (SIGTERM, the window closed: the run ends once the command has) or a
        // cancel the command's progress calls raised: the window closes at once.
        const bool quit = ShellQuit.load() != 0;
        if ((escape || quit || COMMAND_CANCEL.load(std::memory_order_acquire)) && !cancelRequested) {
            cancelRequested = true;
            COMMAND_CANCEL.store(true, std::memory_order_release);
            closeWindow();
        }
        if (!cancelRequested) applyPosted();
        // The window resized under the progress window: shown again, over the editor drawn at the
        // new size (the progress pump draws it, the worker held meanwhile). No window (a size of
        // zero) is no resize.
        int width = WX, height = WY;
        GetWindowSizeC(&width, &height);
        const bool resized = width > 0 && height > 0 && (width != WX || height != WY);
        if (progressOpen && !cancelRequested && resized) BaseSetValueProgressBar(progressShown);
        std::unique_lock<std::mutex> lock(record.m);
        record.ended.wait_for(lock, std::chrono::milliseconds(100), [&record] { return record.done; });
    }
    worker.join();
    LastCommandCancelled = record.cancelled;
    // A cancelled command that left the scene as it was (every one that puts it back) takes away
    // its snapshot's record and the lines it logged: the next undo takes back the command before
    // it, and a replay does not run it whole. One cancelled between its steps keeps both.
    if (record.cancelled && nb_Undo > 0 && Undo[0].serial == since + 1) {
        const int lines = Undo[0].log_count;
        FinishUndoRecord(since);
        if (DropUnchangedUndoRecord(since) && lines >= 0 && lines < ScriptEdit_Log.count) ScriptEdit_Log.count = lines;
    }
    // What the worker posted after the last pass, unless it was cancelled (its window closed).
    if (!cancelRequested && !record.cancelled) applyPosted();
    if (cancelRequested || record.cancelled) {
        endnewprogressbar.store(0, std::memory_order_release);
        closeWindow();
    }
    if (char* caption = captionnewprogressbar.exchange(nullptr, std::memory_order_acq_rel)) std::free(caption);
    pgnewprogressbar.store(-1.0f, std::memory_order_release);
    COMMAND_CANCEL.store(false, std::memory_order_release);
    cancelAt = 0;
    ChangeCursor(0);
}

}  // namespace

bool (*CommandWaitEvents)() = pumpEscape;
std::thread (*StartCommandWorker)(void (*entry)(void*), void* record) = [](void (*entry)(void*), void* record) {
    return std::thread(entry, record);
};

std::vector<int> RepeatedCommandIds()
{
    cases();
    return repeatedIds;
}

bool isNeededMultiThreadFunc(int id)
{
    for (const int* p = functions_to_thread; *p != -666; p++)
        if (*p == id) return true;
    return false;
}

bool OnCommandWorker() { return onCommandWorker; }

bool WithCommandWorkerHeld(bool (*draw)())
{
    if (exitThreadProc.load(std::memory_order_acquire) != 0) return draw();
    std::unique_lock<std::mutex> lock(holdLock);
    holdWanted = true;
    heldAsked.store(true, std::memory_order_release);
    // A worker that ends meanwhile leaves the scene at rest too; one that reaches no progress call
    // soon is not waited for (the window keeps its picture until the next try).
    const bool rest = holdChange.wait_for(lock, std::chrono::milliseconds(250), [] {
        return held || exitThreadProc.load(std::memory_order_acquire) != 0;
    });
    const bool drawn = rest && draw();
    holdWanted = false;
    heldAsked.store(false, std::memory_order_release);
    holdChange.notify_all();
    return drawn;
}

// Raised by RefuseCommand inside the case that ExecuteFunc runs on this thread.
thread_local bool caseRefused = false;

void RefuseCommand(const char* message)
{
    POK_ERRORMESSAGE(message);
    caseRefused = true;
}

bool CommandCancelled()
{
    const bool pending = COMMAND_CANCEL.load(std::memory_order_acquire);
    if (pending && onCommandWorker) throw CommandCancel{};
    return pending;
}

void InitProgressBarEditor(const char* caption)
{
    if (!posting()) {
        endnewprogressbar.store(-1, std::memory_order_release);
        openWindow(caption);
        return;
    }
    countProgressCall();
    const char* text = caption ? caption : "";
    const size_t n = std::strlen(text) + 1;
    char* copy = (char*)std::malloc(n);
    if (copy) std::memcpy(copy, text, n);
    if (char* old = captionnewprogressbar.exchange(copy, std::memory_order_acq_rel)) std::free(old);
    endnewprogressbar.store(-1, std::memory_order_release);
}

void SetValueProgressBarEditor(float value)
{
    if (!posting()) {
        BaseSetValueProgressBar(value);
        return;
    }
    countProgressCall();
    // A negative value stands for nothing posted.
    if (value >= 0.0f) pgnewprogressbar.store(value, std::memory_order_release);
}

void EndProgressBarEditor()
{
    if (!posting()) {
        endnewprogressbar.store(0, std::memory_order_release);
        closeWindow();
        return;
    }
    countProgressCall();
    endnewprogressbar.store(1, std::memory_order_release);
}

void ResetAlphaSelect()
{
    if (WPanel* panel = GetPanelByName("Mapper/Painting"))
        for (int k = 0; k < panel->item_count; k++)
            if (panel->items[k].code == 60) panel->items[k].value = 0;
    SELECTION_ALPHA_QUADSELECT = -1;
}

void (*ExecutorCaseStep)(int id, bool hasCase) = nullptr;

void RunCommand(unsigned message, int id, int param)
{
    if (isNeededMultiThreadFunc(id)) {
        runOnWorker(message, id, param);
    } else {
        LastCommandCancelled = false;
        ExecuteFunc(message, id, param);
    }
    // A progress window an inline command left open, or a worker's last close request.
    if (endnewprogressbar.exchange(0, std::memory_order_acq_rel) != 0) closeWindow();
    TOGGLE_SHOWTEXTURES_DRAW = 1;
}

namespace {
// The record of the command that ended with its dialog up, until the dialog has closed.
bool dialogRecordPending = false;
uint32_t dialogRecordSince = 0;
// The record of the command whose case runs now on this thread (its serial; NO_RECORD when it
// took none; 0 outside a case), which a dialog answered inside the case cancels.
constexpr uint32_t NO_RECORD = UINT32_MAX;
thread_local uint32_t runningRecord = 0;
// runningRecord for the length of a case, the outer command's back after it (a worker's cancel
// leaves the case by an exception).
struct RunningRecord {
    uint32_t outer = runningRecord;
    explicit RunningRecord(uint32_t serial) { runningRecord = serial; }
    ~RunningRecord() { runningRecord = outer; }
};
}  // namespace

void SettleDialogUndoRecord()
{
    if (!dialogRecordPending || !MainFrame) return;
    dialogRecordPending = false;
    FinishUndoRecord(dialogRecordSince);
    DropUnchangedUndoRecord(dialogRecordSince);
}

void DropRunningUndoRecord()
{
    if (runningRecord == 0) return;
    if (runningRecord != NO_RECORD) DeleteUndoRecordAndLines(runningRecord);
    runningRecord = NO_RECORD;
}

void CancelDialogUndoRecord()
{
    if (runningRecord != 0) {
        DropRunningUndoRecord();
        return;
    }
    if (!dialogRecordPending) return;
    dialogRecordPending = false;
    DeleteUndoRecord(dialogRecordSince + 1);
}

void ExecuteFunc(unsigned message, int id, int param)
{
    // 1-2.
    if (message != 666) return;
    // The arrays a cancelled command left to be freed behind it are back first.
    AwaitLargeFrees();
    const auto found = cases().find(id);
    const CommandRow* row = found == cases().end() ? nullptr : found->second;
    if (SCENEMODULE && (inRanges(MODULE_REFUSED, id) || (row && row->refusedInModule))) {
        frameMessage("You can not apply this operation while in -Module- mode.");
        return;
    }
    // 3-6.
    ClearMappingPOB();
    if (id != 40233) {
        ResetAlphaSelect();
        if (inRanges(DEFERRED_TEXTURES, id))
            while (ProcessDeferredTextures(Scene)) usleep(1000);
    }
    if (inRanges(NEW_OBJECT_888, id)) FLAG_NEWOBJECT = 888;
    if (inRanges(NEW_OBJECT_999, id)) FLAG_NEWOBJECT = 999;
    LOCAL_CREATE_OBJECT = CreationOffset(Decalage);
    // 7: scene elements, which go on through the tail.
    const bool element = id >= FIRST_ELEMENT && id <= LAST_ELEMENT;
    if (element && ExecutorCaseStep) ExecutorCaseStep(id, true);
    if (element && !createElement(id)) return;
    // 8: the undo record, or the boolean operations, which end the command.
    if (IfBooleanFunctions(id, param)) {
        if (ExecutorCaseStep) ExecutorCaseStep(id, true);
        FUSIONMERGE_OPTION = TabKeys[329];
        if (!BooleanFunctions(id, param)) {
            frameMessage("Bad selection for boolean operation.");
            return;
        }
        const int index = script_getId(id);
        if (index > 0)
            if (const char* line = script_log(index, "")) ADDSCRIPT_LINE(line);
        return;
    }
    const uint32_t since = UndoSerial();
    const int logBefore = ScriptEdit_Log.count;
    const uint8_t frameBefore = MainFrame;
    if (!element && takesUndoRecord(id)) BackupUndoCompared(id, param);
    // Only this snapshot may be dropped as unchanged: a tool that takes its own record keeps it
    // for the drags that follow.
    const bool snapshotted = UndoSerial() != since;
    // A worker command cancelled while its record was made (a copy of a large object) ends here,
    // before it changes anything.
    CommandCancelled();
    // 9: primitives, which end the command.
    if (CreateObjectWorldFunction(id, param)) {
        if (ExecutorCaseStep) ExecutorCaseStep(id, true);
        if (Anim.nbFrames == 1) FLAG_NEWOBJECT = 888;
        // A creation that made nothing (an empty bank slot, no replicate, a full world list)
        // leaves no record and no line.
        FinishUndoRecord(since);
        if (snapshotted && DropUnchangedUndoRecord(since) && ScriptEdit_Log.count > logBefore)
            ScriptEdit_Log.count = logBefore;
        return;
    }
    // 10-11.
    frameTooltips(id);
    waitSplatSorting();
    // 12.
    if (ExecutorCaseStep && !element) ExecutorCaseStep(id, row != nullptr);
    // A command that a case runs inside this one (a post of 666) has its own refusal.
    const bool outerRefused = caseRefused;
    caseRefused = false;
    // The snapshot's record is the first opened since (a dialog the case opens cancels it so).
    {
        const RunningRecord running(snapshotted ? since + 1 : NO_RECORD);
        if (row) row->run(id, param);
    }
    const bool refused = caseRefused;
    caseRefused = outerRefused;
    // A worker command cancelled inside its case ends here, without the tail.
    CommandCancelled();
    // The record takes the texture slots the command filled; a command that changed nothing
    // leaves none. A command that ends with its dialog up (the window's dialogs do not answer
    // inside it) has its change made later by the dialog's OK, whose Cancel deletes the record:
    // the record waits for the dialog to close.
    FinishUndoRecord(since);
    if (snapshotted && frameBefore && !MainFrame) {
        dialogRecordPending = true;
        dialogRecordSince = since;
    } else if (snapshotted) {
        DropUnchangedUndoRecord(since);
    }
    // A refused command leaves no line either, unless a record of it stands to give the line back.
    if (refused && !(nb_Undo > 0 && Undo[0].serial > since) && ScriptEdit_Log.count > logBefore)
        ScriptEdit_Log.count = logBefore;
    // The conversions' undo record takes where every object went.
    if (id == 261 || id == 277 || id == 378) FinishUndoMoves();
    // 13: the common tail.
    TOGGLE_SHOWTEXTURES_DRAW = 1;
    if (Scene.RenderMode != 0) return;
    const int mended = mendModified(Scene.WorldObjects, Scene.NbWorldObjects) +
                       mendModified(Scene.AddedObjects, Scene.NbAddedObjects);
    if (mended > 0) {
        frameMessage("Selected Object has incorrect vertex data (NaN)...has been corrected.");
        return;
    }
    if (Anim.nbFrames <= 1) {
        const int frames = Anim.nbFrames;
        ANIM_SetNbFrames(0);
        // A second empty record would capture the same start and release nothing, and each
        // release walks the 57,344 slot tracks: under the sanitizers most of a small command's time.
        if (frames > 0) ANIM_SetNbFrames(frames);
    }
    ANIM_Start();
}
