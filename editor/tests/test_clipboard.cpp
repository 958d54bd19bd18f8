// The object clipboard: the copied text and its payload, the paste into a scene, and the paste of
// text that is damaged or made up.
#include "editor/clipboard.h"

#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/tabfixture.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "modelling/genparams.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/stream/datacontainer.h"
#include "scene/texturefill.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern const char* const kestomar_test_data_dir;

namespace {

using namespace memoryscene;

std::vector<std::string> infos;
void captureInfo(const char* text) { infos.push_back(text ? text : ""); }

// The payload of a clipboard text (its hexadecimal block inflated).
std::vector<char> payloadOf(const std::string& text)
{
    std::string hex = text.substr(12, text.size() - 15);
    std::vector<unsigned char> block(hex.size() / 2);
    for (size_t i = 0; i < block.size(); i++) block[i] = (unsigned char)std::stoi(hex.substr(2 * i, 2), nullptr, 16);
    int32_t P, L;
    std::memcpy(&P, block.data(), 4);
    std::memcpy(&L, block.data() + 4, 4);
    std::vector<char> raw((size_t)L);
    uLongf got = (uLongf)L;
    EXPECT_EQ(uncompress((Bytef*)raw.data(), &got, block.data() + 8, (uLong)P), Z_OK);
    return raw;
}

// A clipboard text around any payload (packed as a copy packs it), or around a made-up block.
std::string textOfBlock(const std::vector<unsigned char>& block)
{
    static const char* digits = "0123456789ABCDEF";
    std::string t = "VAZUVIRADOVE";
    for (unsigned char b : block) {
        t.push_back(digits[b >> 4]);
        t.push_back(digits[b & 15]);
    }
    return t + "END";
}

std::vector<unsigned char> blockOf(const std::vector<char>& raw)
{
    uLongf P = compressBound((uLong)raw.size());
    std::vector<unsigned char> block(8 + P);
    compress2(block.data() + 8, &P, (const Bytef*)raw.data(), (uLong)raw.size(), Z_DEFAULT_COMPRESSION);
    const int32_t p = (int32_t)P, l = (int32_t)raw.size();
    std::memcpy(block.data(), &p, 4);
    std::memcpy(block.data() + 4, &l, 4);
    block.resize(8 + P);
    return block;
}

std::string textOf(const std::vector<char>& raw) { return textOfBlock(blockOf(raw)); }

void fillSlot(InfoTexture& t, int w, int h, int bpp, unsigned char seed)
{
    std::free(t.pixels);
    t.used = 1;
    t.width = w;
    t.height = h;
    t.alpha = 1;  // the pixels keep their own alpha through a paste
    t.pixels = (unsigned char*)std::malloc((size_t)w * h * bpp);
    for (int i = 0; i < w * h * bpp; i++) t.pixels[i] = (unsigned char)(seed + 7 * i);
}

void emptySlots()
{
    for (int s = 0; s < SCENE_TEXTURES; s++)
        for (InfoTexture* t : {&Scene.Textures[s], &Scene.Bumps[s]}) {
            std::free(t->pixels);
            std::free(t->png);
            std::free(t->jp2);
            std::free(t->pixels512);
            std::free(t->normalMap);
            *t = InfoTexture();
        }
}

// A paste uploads the slots it fills: a context of the test's own.
struct Clipboard : GLTest {
    void (*savedInfo)(const char*) = POK_INFO;
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        Clear();
        emptySlots();
        POK_INFO = captureInfo;
        infos.clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = -1;
        InitPG(&PGActif);
        InitPG(&PGEdit);
        LOCAL_CREATE_OBJECT = vmake(0, 0, 0);
        selectedwo = -1;
    }
    void TearDown() override
    {
        Clear();
        emptySlots();
        POK_INFO = savedInfo;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        GLTest::TearDown();
    }
    static std::string copy(bool added, std::vector<int> indices)
    {
        std::string text;
        EXPECT_TRUE(ObjectClipboardText(added, indices.data(), (int)indices.size(), &text));
        return text;
    }
};

// ------------------------------------------------------------------ the copied text
TEST_F(Clipboard, TextAndPayloadOfACopy)
{
    CObject3D* o = Box(vmake(1, 2, 3), 0, "a name well over sixty-four characters long, so that it is cut there!!");
    const short numbers[12] = {3, 3, 1, -1, 448, 3, 1, 1, 3, 3, 3, 3};
    for (int f = 0; f < 12; f++) o->Faces[f].nT = numbers[f];
    World(o);
    fillSlot(Scene.Textures[3], 8, 8, 4, 1);
    Scene.Textures[3].opacity = 60;
    fillSlot(Scene.Bumps[3], 4, 2, 1, 9);
    const std::string text = copy(false, {0});
    EXPECT_EQ(text.substr(0, 12), "VAZUVIRADOVE");
    EXPECT_EQ(text.substr(text.size() - 3), "END");
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);  // upper-case digits
    // The first eight digits are P, low byte first.
    const std::vector<char> raw = payloadOf(text);
    CDataContainer c;
    c.store(raw.data(), (int)raw.size());
    CDataReader r;
    r.get(raw.data(), (int)raw.size());
    EXPECT_EQ(r.readInt(), 0);  // world objects
    EXPECT_EQ(r.readInt(), 1);
    EXPECT_EQ(r.readInt(), 0);  // no tree
    char name[65] = {};
    r.readData(name, 64);
    EXPECT_EQ(std::string(name), std::string(o->Name).substr(0, 64));
    EXPECT_EQ(r.readInt(), 8);   // vertices
    EXPECT_EQ(r.readInt(), 12);  // faces
    r.cursor += 24 + 20 + 96 + 12 + 1;
    char* attributes = r.readString();
    EXPECT_STREQ(attributes, "");  // no attribute text
    std::free(attributes);
    r.cursor += 8 * (12 + 12 + 8 + 16 + 4);
    // Textures by first use: slot 3 is 0, slot 1 (empty) is 1; -1 and 448 write 0.
    const int want[12] = {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    for (int f = 0; f < 12; f++) {
        r.cursor += 12;
        EXPECT_EQ(r.readInt(), want[f]) << f;
        EXPECT_EQ(r.readInt(), 0) << f;  // no second numbers without a tree
        r.cursor += 6;
    }
    EXPECT_EQ(r.readInt(), 2);
    EXPECT_EQ(r.readInt(), 1);
    EXPECT_EQ(r.readInt(), 8);
    EXPECT_EQ(r.readInt(), 8);
    r.readChar();
    EXPECT_EQ(r.readChar(), 60);
    r.cursor += 8 * 8 * 4;
    EXPECT_EQ(r.readInt(), 1);  // the bump map
    EXPECT_EQ(r.readInt(), 4);
    EXPECT_EQ(r.readInt(), 2);
    r.cursor += 8;
    // The empty slot's white placeholder.
    EXPECT_EQ(r.readInt(), 1);
    EXPECT_EQ(r.readInt(), 32);
    EXPECT_EQ(r.readInt(), 32);
    EXPECT_EQ(r.readChar(), 1);
    EXPECT_EQ(r.readChar(), 100);
    EXPECT_EQ((unsigned char)r.readChar(), 0xFF);
    r.cursor += 32 * 32 * 4 - 1;
    EXPECT_EQ(r.readInt(), 0);
    EXPECT_TRUE(r.eod());
    EXPECT_FALSE(r.overrun);

    // An object without faces keeps its colours and writes no bone bytes.
    CObject3D* cloud = new CObject3D;
    cloud->Init(2, 0);
    cloud->Vertices[1].Diffuse.Init(0.5f, 0.25f, 1, 1);
    World(cloud);
    const std::vector<char> p2 = payloadOf(copy(false, {1}));
    CDataReader r2;
    r2.get(p2.data(), (int)p2.size());
    r2.cursor = 12 + 64 + 8 + 24 + 20 + 96 + 12 + 1 + 1;
    r2.cursor += 48 + 32;  // vertex 0, then vertex 1's position, normal and mapping
    EXPECT_FLOAT_EQ(r2.readFloat(), 0.5f);
    EXPECT_FLOAT_EQ(r2.readFloat(), 0.25f);
    r2.cursor += 8;
    EXPECT_EQ(r2.readInt(), 0);  // the texture count right after
    EXPECT_TRUE(r2.eod());
}

// The copy of a fixed scene is a golden text.
TEST_F(Clipboard, TheCopiedTextOfAFixtureIsGolden)
{
    CObject3D* o = Box(vmake(0.5f, -1, 2), 1, "cube");
    for (int f = 0; f < 12; f++) o->Faces[f].nT = (short)(f % 2 + 1);
    World(o);
    fillSlot(Scene.Textures[1], 8, 8, 4, 3);
    fillSlot(Scene.Textures[2], 16, 8, 4, 5);
    const std::string text = copy(false, {0});
    const std::string path = std::string(kestomar_test_data_dir) + "/clipboard/cube.txt";
    std::ifstream in(path);
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str().empty() && std::getenv("KESTOMAR_WRITE_GOLDEN")) std::ofstream(path) << text;
    EXPECT_EQ(text, golden.str()) << path;
}

// ------------------------------------------------------------------ the paste
TEST_F(Clipboard, CopyAndPasteIntoAnEmptySceneAndAFullerOne)
{
    CObject3D* a = Box(vmake(1, 2, 3), 0, "a");
    for (int f = 0; f < 12; f++) a->Faces[f].nT = (short)(f < 6 ? 2 : 4);
    a->nKeys = 1;
    a->Keys[0] = new float[6 * (size_t)a->nVertices]();
    for (int v = 0; v < a->nVertices; v++) a->Keys[0][6 * v + 1] = (float)v;
    World(a);
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Biped();
    Scene.WorldTrees[0] = t;
    World(Box(vmake(-4, 0, 0), 0, "b"));
    fillSlot(Scene.Textures[2], 8, 16, 4, 11);
    fillSlot(Scene.Textures[4], 8, 8, 4, 21);
    fillSlot(Scene.Bumps[4], 8, 8, 1, 31);
    const std::vector<unsigned char> pixels2(Scene.Textures[2].pixels, Scene.Textures[2].pixels + 8 * 16 * 4);
    const std::vector<unsigned char> bump4(Scene.Bumps[4].pixels, Scene.Bumps[4].pixels + 64);
    const std::string tree = [&] {
        std::vector<char> b((size_t)TreeStoredSize(17));
        return std::string(b.data(), (size_t)t->Store(b.data()));
    }();
    const std::string text = copy(false, {0, 1});
    Clear();
    emptySlots();
    LOCAL_CREATE_OBJECT = vmake(10, 0, 0);  // the generation position
    PasteAction(text.c_str());
    EXPECT_TRUE(infos.empty());
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    const CObject3D* p = Scene.WorldObjects[0];
    EXPECT_STREQ(p->Name, "a");
    EXPECT_FLOAT_EQ(p->Coo.x, 11.0f);
    EXPECT_EQ(p->nKeys, 1);
    EXPECT_EQ(p->Keys[0][6 * 7 + 1], 7.0f);
    EXPECT_EQ(p->Faces[0].nT, 1);  // texture 0 at base 1
    EXPECT_EQ(p->Faces[11].nT, 2);
    ASSERT_TRUE(Scene.WorldTrees[0]);
    EXPECT_EQ([&] {
        std::vector<char> b((size_t)TreeStoredSize(17));
        return std::string(b.data(), (size_t)Scene.WorldTrees[0]->Store(b.data()));
    }(), tree);
    EXPECT_EQ(std::vector<unsigned char>(Scene.Textures[1].pixels, Scene.Textures[1].pixels + 8 * 16 * 4), pixels2);
    ASSERT_TRUE(Scene.Bumps[2].used);
    EXPECT_EQ(std::vector<unsigned char>(Scene.Bumps[2].pixels, Scene.Bumps[2].pixels + 64), bump4);
    EXPECT_EQ(TOGGLE_SELECTION, 1);  // two objects: both selected
    EXPECT_EQ(WorldObjectSelected[0] + WorldObjectSelected[1], 2);
    EXPECT_EQ(selectedwo, 0);

    // Into a scene whose highest slot in use is 5: the textures go to 6 and 7; one object is made
    // current; selectedwo stays.
    TOGGLE_SELECTION = 0;
    fillSlot(Scene.Textures[5], 8, 8, 4, 0);
    PasteAction(copy(false, {0}).c_str());
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_EQ(Scene.WorldObjects[2]->Faces[0].nT, 6);
    EXPECT_EQ(Scene.WorldObjects[2]->Faces[11].nT, 7);
    // A world object with a tree carries its second numbers, numbered after the first ones: the
    // third texture, slot 8.
    EXPECT_EQ(Scene.WorldObjects[2]->Faces[0].nT2, 8);
    EXPECT_EQ(Scene.CurrentWorldObject, 2);
    EXPECT_EQ(selectedwo, 0);
    EXPECT_TRUE(Scene.WorldTrees[2]);

    // Added objects: the editor turns to the added list; no tree.
    Added(Box(vmake(0, 0, 0), 2, "added"));
    TOGGLE_ADDED = 1;
    const std::string fromAdded = copy(true, {0});
    TOGGLE_ADDED = 0;
    PasteAction(fromAdded.c_str());
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_STREQ(Scene.AddedObjects[1]->Name, "added");
}

TEST_F(Clipboard, EmptyTextureEntriesKeepTheirSlots)
{
    fillSlot(Scene.Textures[5], 8, 8, 4, 0);
    CDataContainer c;
    c.storeInt(1);  // added objects
    c.storeInt(0);
    c.storeInt(2);  // two entries: the first empty
    c.storeInt(0);
    c.storeInt(1);
    c.storeInt(8);
    c.storeInt(8);
    c.storeChar(0);
    c.storeChar(100);
    const std::vector<char> pixels(256, 7);
    c.store(pixels.data(), 256);
    c.storeInt(0);
    const char* data = c.getData();  // each call joins the blocks anew
    PasteAction(textOf(std::vector<char>(data, data + c.getLength())).c_str());
    EXPECT_TRUE(infos.empty());
    EXPECT_EQ(Scene.Textures[6].used, 0);
    EXPECT_EQ(Scene.Textures[7].used, 1);
    EXPECT_EQ(Scene.Textures[7].pixels[0], 7);
}

// A pasted object's records are those the object's own passes give them (the corners, their
// mapping and the normals, which the paste sets while it reads), with or without morph keys.
TEST_F(Clipboard, PastedRecordsAreThoseTheObjectsOwnPassesGive)
{
    for (int keys : {0, 1}) {
        Clear();
        emptySlots();
        CObject3D* o = MappedGrid(7, 5, 0);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.z = 0.1f * (float)((v * 7) % 5);
        if (keys) {
            o->nKeys = 1;
            o->Keys[0] = new float[6 * (size_t)o->nVertices]();
            for (int v = 0; v < o->nVertices; v++) o->Keys[0][6 * v + 2] = (float)v;
        }
        World(o);
        PasteAction(copy(false, {0}).c_str());
        ASSERT_EQ(Scene.NbWorldObjects, 2);
        CObject3D* p = Scene.WorldObjects[1];
        std::vector<CVertex> v(p->Vertices, p->Vertices + p->nVertices);
        std::vector<CFace> f(p->Faces, p->Faces + p->nFaces);
        p->SetFaces();
        p->SetMappingFacesFromVertices();
        p->CalculateNormals(-1);
        // With keys the normals' save slot held the read normals the first time, the made ones now.
        for (int i = 0; keys && i < p->nVertices; i++) p->Vertices[i].NormCalc = v[(size_t)i].NormCalc;
        EXPECT_EQ(std::memcmp(v.data(), p->Vertices, v.size() * sizeof(CVertex)), 0) << keys;
        EXPECT_EQ(std::memcmp(f.data(), p->Faces, f.size() * sizeof(CFace)), 0) << keys;
    }
}

// The PNG copy a paste gives a slot is the one encoding its pixels gives, whether it is taken from
// a slot that holds the encoder's copy of the same image or encoded anew.
bool copyIsTheEncoders(const InfoTexture& t)
{
    int n = 0;
    unsigned char* png = EncodeSlotPNG(t.pixels, t.width, t.height, t.alpha != 0, 2, &n);
    const bool same = png && t.png && n == t.pngSize && std::memcmp(png, t.png, (size_t)n) == 0;
    std::free(png);
    return same;
}

// A 64 x 32 image of the seed, opaque (as an image file without alpha gives it).
std::vector<unsigned char> opaqueImage(int seed)
{
    std::vector<unsigned char> p(64 * 32 * 4);
    for (size_t i = 0; i < p.size(); i++) p[i] = i % 4 == 3 ? 255 : (unsigned char)(seed + (i * i) % 251);
    return p;
}

void fillAsAFileDoes(int slot, std::vector<unsigned char>& pixels, int opacity = 100)
{
    IMAGE_DATAS image = {pixels.data(), 64, 32, 0, 0};
    ASSERT_EQ(LoadTextureIM(slot, &image, opacity, 0, 0, 0, 0), 0);
}

TEST_F(Clipboard, APastedSlotsCopyIsTheEncodersWhereverItComesFrom)
{
    struct Case {
        const char* source;
        std::function<void()> fill;  // slot 1, which the object's faces use
        bool taken;                  // the copy is taken from slot 1
    };
    std::vector<unsigned char> image = opaqueImage(5);
    const Case cases[] = {
        {"filled as an image file fills it", [&] { fillAsAFileDoes(1, image); }, true},
        {"filled at half opacity (alpha is not encoded)", [&] { fillAsAFileDoes(1, image, 50); }, true},
        {"pixels without a copy", [&] { fillSlot(Scene.Textures[1], 64, 32, 4, 9); }, false},
        {"a copy of its pixels made with another filter",
         [&] {
             fillAsAFileDoes(1, image);
             InfoTexture& t = Scene.Textures[1];
             std::free(t.png);
             t.png = EncodeSlotPNG(t.pixels, 64, 32, false, 0, &t.pngSize);
         },
         false},
        {"painted, its copy remade",
         [&] {
             fillAsAFileDoes(1, image);
             Scene.Textures[1].pixels[4 * 100] ^= 0x55;
             UpdateTextureAfterPaintingOrPaste(1);
         },
         true},
        {"painted, its copy not remade yet",
         [&] {
             fillAsAFileDoes(1, image);
             Scene.Textures[1].pixels[4 * 100] ^= 0x55;
         },
         false},
    };
    for (const Case& c : cases) {
        Clear();
        emptySlots();
        CObject3D* o = Box(vmake(0, 0, 0), 0, "painted");
        for (int f = 0; f < 12; f++) o->Faces[f].nT = 1;
        World(o);
        c.fill();
        const std::vector<unsigned char> pixels(Scene.Textures[1].pixels, Scene.Textures[1].pixels + 64 * 32 * 4);
        const std::string text = copy(false, {0});
        const int copies = SLOT_PNG_COPIES.load();
        PasteAction(text.c_str());
        ASSERT_EQ(Scene.NbWorldObjects, 2) << c.source;
        EXPECT_EQ(Scene.WorldObjects[1]->Faces[0].nT, 2) << c.source;
        const InfoTexture& t = Scene.Textures[2];
        ASSERT_TRUE(t.used && t.pixels && t.png) << c.source;
        EXPECT_EQ(std::vector<unsigned char>(t.pixels, t.pixels + pixels.size()), pixels) << c.source;
        EXPECT_TRUE(copyIsTheEncoders(t)) << c.source;
        EXPECT_EQ(SLOT_PNG_COPIES.load() - copies, c.taken ? 1 : 0) << c.source;
        // The pasted slot's copy serves the next paste in turn, the source gone.
        Clear();
        std::free(Scene.Textures[1].png);
        Scene.Textures[1].png = nullptr;
        Scene.Textures[1].pngSize = 0;
        World(Box(vmake(0, 0, 0), 0, "again"));
        for (int f = 0; f < 12; f++) Scene.WorldObjects[0]->Faces[f].nT = 2;
        const std::string again = copy(false, {0});
        const int before = SLOT_PNG_COPIES.load();
        PasteAction(again.c_str());
        EXPECT_TRUE(copyIsTheEncoders(Scene.Textures[3])) << c.source;
        EXPECT_EQ(SLOT_PNG_COPIES.load() - before, 1) << c.source;
    }
}

// Two images of one digest (the digest is fast, not a guard against made data: in a block, two
// words whose low halves are their keys' add nothing but themselves, and their high halves can
// trade a difference): a paste of one, from a clipboard text of another program, next to a slot
// holding the encoder's copy of the other, gets the encoding of its own pixels.
TEST_F(Clipboard, APastedImageOfAnotherImagesDigestIsEncodedAnew)
{
    uint64_t keys[3];
    uint64_t s = 0x243F6A8885A308D3ull;
    for (uint64_t& v : keys) {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        v = z ^ (z >> 31);
    }
    // The first lane of the block's second and third stripes (keys 1 and 2).
    auto made = [&](uint32_t shift) {
        std::vector<unsigned char> p = opaqueImage(11);
        const uint64_t w1 = (keys[1] & 0xFFFFFFFFull) | (uint64_t)(0x01020304u + shift) << 32;
        const uint64_t w2 = (keys[2] & 0xFFFFFFFFull) | (uint64_t)(0x05060708u - shift) << 32;
        std::memcpy(p.data() + 64, &w1, 8);
        std::memcpy(p.data() + 128, &w2, 8);
        return p;
    };
    std::vector<unsigned char> held = made(0), pasted = made(0x00400000u);
    ASSERT_NE(held, pasted);
    ASSERT_EQ(SlotPixelsDigest(held.data(), 64, 32, true), SlotPixelsDigest(pasted.data(), 64, 32, true));
    Clear();
    emptySlots();
    CObject3D* o = Box(vmake(0, 0, 0), 0, "made");
    for (int f = 0; f < 12; f++) o->Faces[f].nT = 1;
    World(o);
    IMAGE_DATAS image = {pasted.data(), 64, 32, 1, 0};
    ASSERT_EQ(LoadTextureIM(1, &image, 100, 0, 0, 0, 0), 0);
    const std::string text = copy(false, {0});
    image.data = held.data();
    ASSERT_EQ(LoadTextureIM(1, &image, 100, 0, 0, 0, 0), 0);
    const int copies = SLOT_PNG_COPIES.load();
    PasteAction(text.c_str());
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    const InfoTexture& t = Scene.Textures[2];
    ASSERT_TRUE(t.used && t.pixels && t.png);
    EXPECT_EQ(std::vector<unsigned char>(t.pixels, t.pixels + pasted.size()), pasted);
    EXPECT_TRUE(copyIsTheEncoders(t));
    EXPECT_EQ(SLOT_PNG_COPIES.load(), copies);
}

// Copied in one tab, pasted in another: the copy is taken from the slot of the tab it came from.
struct ClipboardTabs : TabFixture {
};

TEST_F(ClipboardTabs, APasteIntoAnotherTabTakesTheCopyOfTheTabItCameFrom)
{
    Scene.RenderDevice = nullptr;  // no window: nothing to upload
    std::vector<unsigned char> image = opaqueImage(40);
    fillAsAFileDoes(1, image);
    CObject3D* o = Box(vmake(0, 0, 0), 0, "tabbed");
    for (int f = 0; f < 12; f++) o->Faces[f].nT = 1;
    World(o);
    std::string text;
    int index = 0;
    ASSERT_TRUE(ObjectClipboardText(false, &index, 1, &text));
    newTab(1);
    Scene.RenderDevice = nullptr;
    ASSERT_EQ(Scene.NbWorldObjects, 0);
    const int copies = SLOT_PNG_COPIES.load();
    PasteAction(text.c_str());
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_TRUE(copyIsTheEncoders(Scene.Textures[1]));
    EXPECT_EQ(SLOT_PNG_COPIES.load() - copies, 1);
    EXPECT_NE(Scene.Textures[1].png, SCN_ONGLETS[0]->scene.Textures[1].png);
    Clear();
    closeTab(1);
    Clear();
}

// Text that is not a copy of ours, or a damaged one: nothing changes, and it is said (text
// without the signature is passed over in silence).
TEST_F(Clipboard, DamagedOrMadeUpTextChangesNothing)
{
    CObject3D* kept = Box(vmake(0, 0, 0), 0, "kept");
    for (int f = 0; f < 12; f++) kept->Faces[f].nT = 1;
    World(kept);
    fillSlot(Scene.Textures[1], 8, 8, 4, 0);
    const std::string good = copy(false, {0});
    const std::vector<char> raw = payloadOf(good);
    auto payloadWith = [&raw](size_t at, int32_t value) {
        std::vector<char> r = raw;
        std::memcpy(r.data() + at, &value, 4);
        return textOf(r);
    };
    auto digitReplaced = [&good](size_t at, char c) {
        std::string t = good;
        t[at] = c;
        return t;
    };
    const size_t middle = good.size() / 2, last = good.size() - 4;
    // ':' and '@' are the digits after '9' and before 'A': taken for digits, they would give the
    // values of 'A' and '9' (':' the same byte as 'A', the payload still whole).
    const size_t anA = good.find('A', middle), lastA = good.rfind('A', last);
    ASSERT_NE(anA, std::string::npos);
    std::vector<unsigned char> bomb = blockOf(std::vector<char>(64 << 20, 0));
    const int32_t small = 1000;
    std::memcpy(bomb.data() + 4, &small, 4);  // says 1000 bytes, inflates to 64 MiB
    std::vector<unsigned char> huge = blockOf(raw);
    const int32_t big = 0x7fffffff;
    std::memcpy(huge.data() + 4, &big, 4);
    std::vector<unsigned char> beyond = blockOf(raw);
    const int32_t far = (int32_t)beyond.size();
    std::memcpy(beyond.data(), &far, 4);
    // A stream whose bytes no longer match its checksum: the last byte, or a byte of a literal.
    std::vector<unsigned char> sum = blockOf(raw), body = blockOf(raw);
    sum.back() ^= 1;
    body[body.size() / 2] ^= 0x10;
    const struct {
        const char* what;
        std::string text;
        bool told;
    } cases[] = {
        {"another program's text", "hello", false},
        {"the signature alone", "VAZUVIRADOVE", true},
        {"no END", good.substr(0, good.size() - 3), true},
        {"cut short", good.substr(0, good.size() / 2) + "END", true},
        {"an odd count of digits", good.substr(0, good.size() - 4) + "END", true},
        {"lower-case digits", "VAZUVIRADOVE0a000000" + good.substr(20), true},
        {"not hexadecimal", "VAZUVIRADOVEZZ" + good.substr(14), true},
        {"a '/' among the digits", digitReplaced(middle, '/'), true},
        {"a ':' for an 'A' among the digits", digitReplaced(anA, ':'), true},
        {"a ':' for the last 'A'", digitReplaced(lastA, ':'), true},
        {"an '@' among the digits", digitReplaced(middle, '@'), true},
        {"a 'G' among the digits", digitReplaced(middle + 1, 'G'), true},
        {"a byte above 127 among the digits", digitReplaced(middle, '\xC1'), true},
        {"a 'G' as the last digit", digitReplaced(last, 'G'), true},
        {"P past the bytes", textOfBlock(beyond), true},
        {"L of 2 GiB", textOfBlock(huge), true},
        {"an inflate bomb", textOfBlock(bomb), true},
        {"a wrong checksum", textOfBlock(sum), true},
        {"a changed byte in the stream", textOfBlock(body), true},
        {"a kind of 7", payloadWith(0, 7), true},
        {"a count of a million", payloadWith(4, 1000000), true},
        {"a vertex count past the bytes", payloadWith(12 + 64, 1 << 28), true},
        {"a face on vertex 99", payloadWith(12 + 64 + 8 + 24 + 20 + 96 + 12 + 1 + 1 + 8 * 52, 99), true},
        {"a texture count past the slots", payloadWith(raw.size() - (8 * 8 * 4 + 4 + 14 + 4), 600), true},
    };
    for (const auto& c : cases) {
        infos.clear();
        PasteAction(c.text.c_str());
        EXPECT_EQ(Scene.NbWorldObjects, 1) << c.what;
        EXPECT_EQ(Scene.NbAddedObjects, 0) << c.what;
        EXPECT_EQ(Scene.Textures[2].used, 0) << c.what;
        EXPECT_EQ(infos.size(), c.told ? 1u : 0u) << c.what;
    }
    PasteAction(good.c_str());  // the good text still pastes
    EXPECT_EQ(Scene.NbWorldObjects, 2);
}

}  // namespace

namespace {

// A brief fuzz pass: payloads of a real copy with bytes overwritten at random places, packed as a
// copy packs them (the text passes the hexadecimal and zlib checks, the payload's reader has to
// hold), and texts cut at random lengths. Nothing may crash, leak or add a broken object.
TEST_F(Clipboard, MutatedPayloadsNeverBreakThePaste)
{
    CObject3D* o = Box(vmake(0, 0, 0), 0, "fuzzed");
    for (int f = 0; f < 12; f++) o->Faces[f].nT = (short)(1 + f % 2);
    World(o);
    fillSlot(Scene.Textures[1], 8, 8, 4, 1);
    fillSlot(Scene.Textures[2], 8, 8, 4, 2);
    fillSlot(Scene.Bumps[2], 8, 8, 1, 3);
    const std::string good = copy(false, {0});
    const std::vector<char> raw = payloadOf(good);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int k = 0; k < 300; k++) {
        std::vector<char> r = raw;
        for (int n = 1 + (int)(next() % 4); n > 0; n--) {
            const size_t at = next() % r.size();
            const int32_t big[] = {-1, 0x7fffffff, 1 << 24, 8193, 447, 448};
            if (next() % 2 && at + 4 <= r.size())
                std::memcpy(r.data() + at, &big[next() % 6], 4);
            else
                r[at] = (char)next();
        }
        if (next() % 4 == 0) r.resize(next() % r.size());
        const std::string text = k % 10 == 9 ? good.substr(0, next() % good.size()) : textOf(r);
        PasteAction(text.c_str());
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            const CObject3D* p = Scene.WorldObjects[i];
            ASSERT_TRUE(p) << k;
            for (int f = 0; f < p->nFaces; f++) {
                ASSERT_TRUE(p->Faces[f].v0 >= 0 && p->Faces[f].v0 < p->nVertices) << k;
                ASSERT_TRUE(p->Faces[f].nT >= 0 && p->Faces[f].nT < SCENE_TEXTURES) << k;
            }
        }
        // Back to the one object and its slots for the next text.
        while (Scene.NbWorldObjects > 1) {
            FreeObject(Scene.WorldObjects[--Scene.NbWorldObjects]);
            Scene.WorldObjects[Scene.NbWorldObjects] = nullptr;
        }
        for (int i = 0; i < Scene.NbAddedObjects; i++) FreeObject(Scene.AddedObjects[i]);
        Scene.NbAddedObjects = 0;
        for (int s = 3; s < SCENE_TEXTURES; s++)
            for (InfoTexture* t : {&Scene.Textures[s], &Scene.Bumps[s]}) {
                std::free(t->pixels);
                std::free(t->png);
                t->pixels = t->png = nullptr;
                t->pngSize = 0;
                t->used = 0;
            }
        TOGGLE_ADDED = 0;
    }
}

}  // namespace
