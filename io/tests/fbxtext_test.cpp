// Text FBX scanning: the getters over both array generations, key lists, and the extractors.
#include "io/fbxtext.h"

#include "core/matrix.h"
#include "io/fbxbinary.h"
#include "mesh/object3d.h"
#include "iofixtures.h"
#include "render/3d_api_base.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A read-only stream over text (the getters read FILE streams).
struct Stream {
    // Declared before f because members are initialised in this order: fmemopen reads straight
    // from this string's storage, so the string has to exist first and must not change while the
    // stream is open.
    std::string text;
    FILE* f;
    // The length leaves out the string's terminating zero, so the stream ends after the last
    // written character and the cases can place the end of file at an exact spot.
    explicit Stream(std::string t) : text(std::move(t)), f(fmemopen(&text[0], text.size(), "r")) {}
    // The destructor closes f, so a copied Stream would close the same FILE twice; the tests keep
    // each one as a local.
    ~Stream() { std::fclose(f); }
};

using Getter = bool (*)(FILE*, char*, size_t);

struct Read {
    std::vector<std::string> numbers;  // tokens returned true, in order
    std::string end;                   // the token that ended the run
};

// Reads numbers until the getter returns false with a non-empty token (an empty token is a line
// end of a key list) or the input is used up.
Read ReadAll(Getter get, const std::string& text, size_t size = 1024) {
    Stream s(text);
    Read r;
    // The same size goes to the getter as its limit, so a test can choose how long a token may
    // become.
    std::vector<char> buf(size);
    // The bound of 1000 calls turns a getter that makes no progress into a failed comparison
    // instead of a hanging test.
    for (int guard = 0; guard < 1000; ++guard) {
        const bool number = get(s.f, buf.data(), size);
        if (number) {
            r.numbers.emplace_back(buf.data());
            continue;
        }
        // A false result with an empty buffer is passed over, since key lists give one at a line
        // end. The end of file check is needed beside it, because a used up stream gives empty
        // tokens too and the loop would run on to its bound.
        if (buf[0] || std::feof(s.f)) {
            r.end = buf.data();
            break;
        }
    }
    return r;
}

struct GetterCase {
    const char* name;
    Getter get;
    const char* text;
    std::vector<std::string> numbers;
    const char* end;
    bool newer;  // version2013 set afterwards
};

// A run of numbers ends with a false result that leaves the stopping word in the buffer: in the
// case "older array" the getter gives 0, 0 and 1 as true, then false with "PolygonVertexIndex:".
// The word has left the stream by then, so the caller has to take it from the buffer.
TEST(FbxText, GettersOverBothGenerations) {
    const GetterCase cases[] = {
        {"newer array", float_get, "*3 {\n\t\ta: 0,0,1\n\t}\n", {"0", "0", "1"}, "}", true},
        {"newer array, no space after a:", float_get, "*2 {\na:4,5\n}", {"4", "5"}, "}", true},
        {"older array", float_get, " 0,0,1\n\t\tPolygonVertexIndex: 0", {"0", "0", "1"}, "PolygonVertexIndex:", false},
        {"older array over lines", int_get, " 0,1,-3,\n 2,3,-1\n Edges: ", {"0", "1", "-3", "2", "3", "-1"}, "Edges:", false},
        {"exponent is a number", float_get, "1e5 }", {"1e5"}, "}", false},
        {"lone minus is an integer", int_get, "- }", {"-"}, "}", false},
        {"dot is not an integer", int_get, ". }", {}, ".", false},
        {"key letters skipped", float_get_AZ, "0,1.5,L,10,2,L x", {"0", "1.5", "10", "2"}, "", false},
        {"end of file inside a token", float_get, "1,2", {"1", "2"}, "", false},
        {"end of file in the skip phase", float_get, " , ", {}, "", false},
        {"end of file after the star", float_get, "*3 {", {}, "", true},
    };
    for (const GetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is global and the getters set it on meeting the newer array form. Without this
        // line the first newer case would leave it true for the older cases after it.
        version2013 = false;
        const Read r = ReadAll(c.get, c.text);
        EXPECT_EQ(r.numbers, c.numbers);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(version2013, c.newer);
    }
}

// A false result has two meanings that only the buffer tells apart: empty for a line end inside a
// list, a word for the end of the numbers. A reader of key lists that stopped at the first false
// would lose the second line here.
TEST(FbxText, KeyListLineEndsGiveEmptyTokens) {
    Stream s("1,L\n2,L\n");
    char buf[64];
    EXPECT_TRUE(float_get_AZ(s.f, buf, sizeof buf));
    EXPECT_STREQ(buf, "1");
    EXPECT_FALSE(float_get_AZ(s.f, buf, sizeof buf));  // the line end after the skipped L
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(float_get_AZ(s.f, buf, sizeof buf));
    EXPECT_STREQ(buf, "2");
}

// A buffer of 16 takes 15 digits and the terminating zero. The other 4985 digits have to be
// consumed as well, or the next call would return fifteen more sevens in place of the 8.
TEST(FbxText, LongTokensAreCut) {
    const std::string digits(5000, '7');
    Stream s(digits + ",8");
    char buf[16];
    EXPECT_TRUE(float_get(s.f, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), std::string(15, '7'));
    EXPECT_TRUE(float_get(s.f, buf, sizeof buf));  // the rest of the long token was dropped
    EXPECT_STREQ(buf, "8");
}

TEST(FbxText, MatrixRowByRowAndShortMatrices) {
    std::string text;
    // Builds "0,1,2" and so on up to 15, so that each number tells its own place in the matrix.
    for (int i = 0; i < 16; ++i) text += std::to_string(i) + (i < 15 ? "," : "\n");
    CMatrix M;
    {
        Stream s("*16 {\n a: " + text + "}");
        EXPECT_TRUE(FBXReadMatrix(s.f, M));
        // Number i belongs in row i / 4 and column i % 4; number 13, for example, lands in
        // m[3][1].
        for (int i = 0; i < 16; ++i) EXPECT_EQ(M.m[i / 4][i % 4], (float)i);
    }
    // Starting from the identity shows which elements a short matrix leaves alone: 5, 6 and 7 fill
    // the first three, "Next:" ends the run, and the rest keep what the caller had put there.
    M.Id();
    Stream s(" 5,6,7 Next:");
    EXPECT_FALSE(FBXReadMatrix(s.f, M));
    EXPECT_EQ(M.m[0][0], 5.0f);
    EXPECT_EQ(M.m[0][2], 7.0f);
    EXPECT_EQ(M.m[0][3], 0.0f);  // the identity's own
    EXPECT_EQ(M.m[1][1], 1.0f);
}

// The older line has three quoted fields before its numbers and the newer one four, so the numbers
// cannot be found by counting commas from the front. A line with fewer than three numbers gives
// the zero vector and not a partly filled one.
TEST(FbxText, ExtractVector) {
    struct Case {
        const char* line;
        float x, y, z;
    } cases[] = {
        {"\t\t\tProperty: \"Lcl Translation\", \"Lcl Translation\", \"A+\",1.5,2,3", 1.5f, 2, 3},
        {"\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,-2,3", 1, -2, 3},
        {"\t\t\tP: \"x\",4,5", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CVector v = FBXExtractVector(c.line);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.z, c.z);
    }
}

TEST(FbxText, QuotedNames) {
    const char* name = str_return_guillemet("\tTake: \"Take 001\" {");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Take 001");
    // The result points into one shared buffer, so the next call that finds a name writes over it.
    // A caller that needs two names has to copy the first.
    EXPECT_EQ(name, fbx_str_sname);
    // An opening quote without a closing one gives null, not the rest of the line, so callers have
    // to check the result before using it.
    EXPECT_EQ(str_return_guillemet("\tTake: \"Take 001 {"), nullptr);
    EXPECT_EQ(str_return_guillemet("no quotes"), nullptr);
    EXPECT_EQ(str_return_guillemet("ends \""), nullptr);
    // The name is 6000 characters long to exceed the shared buffer; it comes back cut, with one
    // place left for the terminating zero.
    const std::string longName = "\"" + std::string(6000, 'n') + "\"";
    EXPECT_EQ(std::string(str_return_guillemet(longName.c_str())).size(), (size_t)FBX_SNAME - 1);
}

// Where the stream stands afterwards matters as much as the name. A closing quote ends the read at
// once and leaves the line end in the stream, whereas a missing quote makes the line end the stop,
// and that character is consumed.
TEST(FbxText, FileNames) {
    struct Case {
        const char* text;
        const char* name;
        const char* next;  // what the stream holds afterwards
    } cases[] = {
        {" \"C:\\maps\\wood.png\"\nRelative", "C:\\maps\\wood.png", "\nRelative"},
        {" none here\n\"x\"", "", "\"x\""},
        {" \"cut at the line end\nx", "cut at the line end", "x"},
        {" \"unended", "unended", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Stream s(c.text);
        EXPECT_STREQ(getfilename(s.f), c.name);
        std::string rest;
        // Drains the stream character by character, so that one character read too many or too few
        // shows up in the comparison.
        for (int ch = std::fgetc(s.f); ch != EOF; ch = std::fgetc(s.f)) rest += (char)ch;
        EXPECT_EQ(rest, c.next);
    }
}

TEST(FbxText, ConnectionNames) {
    // Writable arrays and not string literals, because both functions edit their argument in
    // place. Each keeps the first quoted name without its quotes; str_cleancnx also removes the
    // spaces inside it, which str_cleancnx_cl leaves.
    char a[] = "\t\"Model::Bone 01\", \"Model::Root\"\r\n";
    char b[] = "\t\"Model::Bone 01\", \"Model::Root\"\r\n";
    str_cleancnx(a);
    str_cleancnx_cl(b);
    EXPECT_STREQ(a, "Model::Bone01");
    EXPECT_STREQ(b, "Model::Bone 01");
    std::string big(3000, 'z');
    str_cleancnx(&big[0]);
    // The length is taken up to the zero the function wrote, since big.size() itself would still
    // say 3000.
    EXPECT_EQ(std::string(big.c_str()).size(), (size_t)FBX_CNX - 1);
}

// The result is the offset just past the match, not its start: "ca" begins at 2 in "abcabc" and
// gives 4.
TEST(FbxText, MatchOffsets) {
    EXPECT_EQ(str_cmp_match_ofs("abcabc", "ca"), 4);
    EXPECT_EQ(str_cmp_match_ofs("ab", "abc"), -1);
    // The first "Model:" is followed by a space and does not match. The quoted one starts at
    // offset 8 and is 7 characters long, which gives 15.
    EXPECT_EQ(str_cmp_match_ofs("Model: \"Model::Cube\"", "Model::"), 15);
    EXPECT_EQ(str_cmp_match_ofs("abc", "x"), -1);
}

// ------------------------------------------------------------------------ mesh blocks

// Feeds every line holding "Mesh" to the mesh reader, as the loader does; the rest of the stream
// after each block is read on line by line. Returns the opening lines in order.
std::vector<std::string> ReadMeshes(FILE* f) {
    // Emptying the store makes model and geometry numbers start at 0 for this text. It also means
    // that whatever a test needs from an earlier read must be copied or compared before it calls
    // this again.
    FBX.Reset();
    std::vector<std::string> opened;
    char line[1024];
    while (std::fgets(line, sizeof line, f))
        if (std::strstr(line, "\"Mesh\"")) {
            // The line is copied because the next fgets fills the same array again.
            opened.emplace_back(line);
            FBXReadMesh(nullptr, f, line);
        }
    return opened;
}

// A quad and a triangle; vertex 1 is used with two mapping indices.
const char* const OLDER_MESH = R"(Objects:  {
	Model: "Model::Plane", "Mesh" {
		Version: 232
		Properties60:  {
			Property: "Lcl Translation", "Lcl Translation", "A+",1,-2,3
			Property: "Lcl Rotation", "Lcl Rotation", "A+",10,20,30
			Property: "Lcl Scaling", "Lcl Scaling", "A+",2,2,2
		}
		Vertices: 0,0,0,1,0,0,1,1,0,0,1,0,
		2,2,0
		PolygonVertexIndex: 0,1,2,-4,1,4,-3
		LayerElementNormal: 0 {
			Normals: 0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1
		}
		LayerElementUV: 0 {
			MappingInformationType: "ByPolygonVertex"
			UV: 0,0,1,0,1,1,0,1,0.5,0.5,0.25,0.25
			UVIndex: 0,1,2,3,5,4,2
		}
		LayerElementMaterial: 0 {
			MappingInformationType: "AllSame"
			Materials: 2
		}
	}
}
)";

// The plane of OLDER_MESH with a starred count and a brace pair around each array. Both the
// Geometry and the Model line hold "Mesh", so ReadMeshes opens two blocks. There is no scaling
// here, so the positions compare at scale 1 where the older text needs 2.
const char* const NEWER_MESH = R"(Objects:  {
	Geometry: 140000, "Geometry::Plane", "Mesh" {
		Vertices: *15 {
			a: 0,0,0,1,0,0,1,1,0,0,1,0,2,2,0
		} 
		PolygonVertexIndex: *7 {
			a: 0,1,2,-4,1,4,-3
		} 
		LayerElementUV: 0 {
			MappingInformationType: "ByPolygonVertex"
			UV: *12 {
				a: 0,0,1,0,1,1,0,1,0.5,0.5,0.25,0.25
			} 
			UVIndex: *7 {
				a: 0,1,2,3,5,4,2
			} 
		}
		LayerElementMaterial: 0 {
			MappingInformationType: "AllSame"
			Materials: *1 {
				a: 2
			} 
		}
	}
	Model: 150000, "Model::Plane", "Mesh" {
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",1,-2,3
		}
	}
}
)";

struct Vtx {
    float x, y, z, u, v;
    // The vertex's number in the file, taken from tag2; copies made for different mapping indices
    // share it.
    int file;
    // Exact comparison is sound here because the expected values are whole numbers, halves and
    // quarters, which a float holds without rounding, also after a division by 2.
    bool operator==(const Vtx& o) const {
        return x == o.x && y == o.y && z == o.z && u == o.u && v == o.v && file == o.file;
    }
};

// Divides the block's scaling out again, so that one expected list serves both texts: with a
// scaling of 2 the corner written as 2,2,0 is stored as 4,4,0.
std::vector<Vtx> Vertices(const CObject3D* o, float scale) {
    std::vector<Vtx> all;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        all.push_back({v.Stok.x / scale, v.Stok.y / scale, v.Stok.z / scale, v.Map.x, v.Map.y, v.tag2});
    }
    return all;
}

// Packs the three corners and, as the fourth number, the material of each triangle, so that one
// comparison checks both.
std::vector<std::array<int, 4>> Faces(const CObject3D* o) {
    std::vector<std::array<int, 4>> all;
    for (int i = 0; i < o->nFaces; i++) all.push_back({o->Faces[i].v0, o->Faces[i].v1, o->Faces[i].v2, o->Faces[i].nT});
    return all;
}

TEST(FbxTextMesh, BothGenerationsGiveTheSameMesh) {
    Stream older(OLDER_MESH);
    EXPECT_EQ(ReadMeshes(older.f).size(), 1u);
    ASSERT_EQ(FBX.models.size(), 1u);
    // A copy and not a reference, since the second ReadMeshes below empties the store. The object
    // behind oa is compared before that call for the same reason.
    const FBXModel a = FBX.models[0];
    const CObject3D* oa = FBX.geometries[a.mesh].object;
    EXPECT_STREQ(a.name, "Model::Plane");
    EXPECT_STREQ(a.idText, "\"Model::Plane\"");
    EXPECT_EQ(a.LclTranslation.x, 1.0f);
    EXPECT_EQ(a.LclTranslation.y, -2.0f);
    EXPECT_EQ(a.LclTranslation.z, 3.0f);
    // Rotations are stored with their sign turned, 10 becoming -10, while translation and scaling
    // keep the file's signs.
    EXPECT_EQ(a.LclRotation.x, -10.0f);
    EXPECT_EQ(a.LclRotation.z, -30.0f);
    EXPECT_EQ(a.LclScaling.y, 2.0f);
    // One copy per (vertex, mapping index): vertex 1 twice; every face material 2.
    const std::vector<Vtx> va = Vertices(oa, 2);
    // The corners 0,1,2,-4 use mapping indices 0,1,2,3 and the corners 1,4,-3 use 5,4,2. Vertex 1
    // is therefore met with indices 1 and 5 and gets two entries, while vertex 2 is met with index
    // 2 both times and stays single. Copies stand next to each other, so file vertices 2, 3 and 4
    // move to 3, 4 and 5.
    const std::vector<Vtx> expect = {{0, 0, 0, 0, 0, 0},         {1, 0, 0, 1, 0, 1},     {1, 0, 0, 0.25f, 0.25f, 1},
                                     {1, 1, 0, 1, 1, 2},         {0, 1, 0, 0, 1, 3},     {2, 2, 0, 0.5f, 0.5f, 4}};
    EXPECT_EQ(va, expect);
    const std::vector<std::array<int, 4>> fa = Faces(oa);
    // A negative index ends a polygon and stands for its complement, so -4 is vertex 3. The quad
    // 0,1,2,3 is split from its first corner into 0,1,2 and 0,2,3, which renumbered are 0,1,3 and
    // 0,3,4. The triangle 1,4,2 starts at the second copy of vertex 1 and becomes 2,5,3.
    const std::vector<std::array<int, 4>> faces = {{0, 1, 3, 2}, {0, 3, 4, 2}, {2, 5, 3, 2}};
    EXPECT_EQ(fa, faces);

    Stream newer(NEWER_MESH);
    const std::vector<std::string> opened = ReadMeshes(newer.f);
    ASSERT_EQ(opened.size(), 2u);  // the array braces did not end the geometry block
    ASSERT_EQ(FBX.models.size(), 2u);
    EXPECT_STREQ(FBX.models[0].idText, "140000");
    EXPECT_EQ(Vertices(FBX.geometries[FBX.models[0].mesh].object, 1), expect);
    EXPECT_EQ(Faces(FBX.geometries[FBX.models[0].mesh].object), faces);
    // The mesh model's own block: its transform and the unit placeholder box.
    const FBXModel& b = FBX.models[1];
    EXPECT_STREQ(b.idText, "150000");
    EXPECT_EQ(b.LclTranslation.y, -2.0f);
    const CObject3D* box = FBX.geometries[b.mesh].object;
    EXPECT_EQ(box->nVertices, 8);
    EXPECT_EQ(box->nFaces, 12);
    // The store is global to the test program, so each test leaves it empty for the next one.
    FBX.Reset();
}

// The polygons are again a quad and a triangle, three triangles in all. With materials 3,4 the
// plain mode counts triangles and repeats the last entry, giving 3,4,4; the split mode counts
// polygons, so both halves of the quad get 3 and the result is 3,3,4.
TEST(FbxTextMesh, PlainModeAndMaterialLists) {
    struct Case {
        const char* name;
        const char* layers;
        std::vector<int> materials;  // per triangle
        bool mapped;                  // vertices carry mapping
    } cases[] = {
        {"by vertex UVs are not used", "LayerElementUV: 0 {\nMappingInformationType: \"ByVertice\"\nUV: 0,0,1,0,1,1,0,1,0.5,0.5\n}\n",
         {0, 0, 0}, false},
        {"AllSame in plain mode", "LayerElementMaterial: 0 {\nMappingInformationType: \"AllSame\"\nMaterials: 2\n}\n", {0, 0, 0}, false},
        {"per polygon, plain mode takes per triangle", "LayerElementMaterial: 0 {\nMaterials: 3,4\n}\n", {3, 4, 4}, false},
        {"per polygon in split mode", "LayerElementUV: 0 {\n\"ByPolygonVertex\"\nUV: 0,0,1,1\nUVIndex: 0,1,0,1,0,1,0\n}\nLayerElementMaterial: 0 {\nMaterials: 3,4\n}\n",
         {3, 3, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s(std::string("Model: \"Model::M\", \"Mesh\" {\nVertices: 0,0,0,1,0,0,1,1,0,0,1,0,2,2,0\n"
                             "PolygonVertexIndex: 0,1,2,-4,1,4,-3\n") + c.layers + "}\n");
        ReadMeshes(s.f);
        ASSERT_EQ(FBX.models.size(), 1u);
        const CObject3D* o = FBX.geometries[0].object;
        ASSERT_EQ(o->nFaces, 3);
        for (int i = 0; i < 3; i++) EXPECT_EQ(o->Faces[i].nT, c.materials[i]) << i;
        // Mapping counts as present once one coordinate differs from zero, so a case that expects
        // it has to list a UV other than 0,0 and use it.
        bool mapped = false;
        for (int i = 0; i < o->nVertices; i++) mapped = mapped || o->Vertices[i].Map.x != 0 || o->Vertices[i].Map.y != 0;
        EXPECT_EQ(mapped, c.mapped);
    }
    FBX.Reset();
}

// A block without usable vertices or faces still gives a model, with the placeholder box of 8
// vertices and 12 faces standing in. Bad face indices cost the whole triangle: -10 means vertex 9
// of 3, so one of two faces is left. Bad mapping indices cost nothing but the mapping, and the
// face stays.
TEST(FbxTextMesh, DamagedBlocks) {
    struct Case {
        const char* name;
        const char* text;
        int vertices, faces;
    } cases[] = {
        {"no vertices: the box", "Model: \"Model::M\", \"Mesh\" {\nPolygonVertexIndex: 0,1,-3\n}\n", 8, 12},
        {"file ends in the block", "Model: \"Model::M\", \"Mesh\" {\nVertices: 0,0,0,1,0,0,1,1", 8, 12},
        {"indices past the vertices dropped", "Model: \"Model::M\", \"Mesh\" {\nVertices: 0,0,0,1,0,0,1,1,0\nPolygonVertexIndex: 0,1,-3,0,1,-10\n}\n", 3, 1},
        {"bad mapping indices use the first copy",
         "Model: \"Model::M\", \"Mesh\" {\nVertices: 0,0,0,1,0,0,1,1,0\nPolygonVertexIndex: 0,1,-3\n"
         "LayerElementUV: 0 {\n\"ByPolygonVertex\"\nUV: 0,0,1,1\nUVIndex: -5,99,1\n}\n}\n", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s(c.text);
        ReadMeshes(s.f);
        ASSERT_EQ(FBX.models.size(), 1u);
        EXPECT_EQ(FBX.geometries[0].object->nVertices, c.vertices);
        EXPECT_EQ(FBX.geometries[0].object->nFaces, c.faces);
    }
    // 40 mapping indices on one vertex: 32 copies, the others use the first.
    std::string uv = "UV: ", index = "UVIndex: ", poly = "PolygonVertexIndex: ";
    // Builds 40 triangles over the same three vertices. The first corner uses mapping index i and
    // the other two use 0, so vertex 0 alone asks for 40 different copies.
    for (int i = 0; i < 40; i++) {
        uv += std::to_string(i) + ",0,";
        index += std::to_string(i) + ",0,0,";
        poly += "0,1,-3,";
    }
    Stream s("Model: \"Model::M\", \"Mesh\" {\nVertices: 0,0,0,1,0,0,1,1,0\n" + poly + "\nLayerElementUV: 0 {\n\"ByPolygonVertex\"\n" +
             uv + "\n" + index + "\n}\n}\n");
    ReadMeshes(s.f);
    const CObject3D* o = FBX.geometries[0].object;
    // Vertex 0 stops at 32 copies and vertices 1 and 2 need one each, 34 in all; no triangle is
    // lost.
    EXPECT_EQ(o->nVertices, 32 + 1 + 1);
    EXPECT_EQ(o->nFaces, 40);
    // The copies of vertex 0 hold the numbers 0 to 31. A larger first corner would mean that a
    // triangle past the limit had run into the vertices of its neighbours.
    for (int i = 0; i < o->nFaces; i++) EXPECT_LT(o->Faces[i].v0, 32);
    FBX.Reset();
}

// Debian's assimp-testmodels: the geometry blocks hold the triangles assimp gives.
TEST(FbxTextMesh, RealFilesMatchAssimpTriangles) {
    // The models are read from an installed package, and the test fails rather than skips where
    // one of them is missing.
    const std::string dir = "/usr/share/assimp/models/FBX/";
    for (const char* name : {"box_orphant_embedded_texture.fbx", "close_to_identity_transforms.fbx", "cubes_nonames.fbx",
                             "cubes_with_mirroring_and_pivot.fbx", "cubes_with_names.fbx", "cubes_with_outofrange_float.fbx",
                             "maxPbrMaterial_metalRough.fbx", "maxPbrMaterial_specGloss.fbx",
                             "embedded_ascii/box_embedded_texture_fragmented.fbx"}) {
        SCOPED_TRACE(name);
        FILE* f = std::fopen((dir + name).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        const std::vector<std::string> opened = ReadMeshes(f);
        std::fclose(f);
        int triangles = 0;
        // Each opening line adds one model, so opened[i] belongs to models[i]. Only Geometry lines
        // are counted, because the mesh models of the newer form carry the placeholder box and
        // would add 12 triangles each.
        for (size_t i = 0; i < opened.size(); i++)
            if (opened[i].find("Geometry:") != std::string::npos) triangles += FBX.geometries[FBX.models[i].mesh].object->nFaces;
        const std::string local = iofix::Scratch(dir + name, std::string("text_") + std::filesystem::path(name).filename().string());
        EXPECT_EQ(triangles, (int)iofix::AssimpTriangles(local).faces.size());
        // Without this check two empty results would count as agreement.
        EXPECT_GT(triangles, 0);
    }
    FBX.Reset();
}

// An older skinned file's objects: a mesh, a limb, a texture and a cluster.
TEST(FbxTextObjects, LimbTextureAndCluster) {
    FBX.Reset();
    Stream s(R"(	Model: "Model::Skin", "Mesh" {
		Vertices: 0,0,0,1,0,0,1,1,0
		PolygonVertexIndex: 0,1,-3
	}
	Model: "Model::Bone01", "Limb" {
		Properties60:  {
			Property: "Lcl Translation", "Lcl Translation", "A+",1,-2,3
			Property: "Lcl Rotation", "Lcl Rotation", "A+",0,90,0
		}
		MultiLayer: 0
		TypeFlags: "Skeleton"
	}
	Texture: "Texture::wood", "TextureVideoClip" {
		Properties60:  {
			Property: "Translation", "Vector", "A+",0,0,0
		}
		FileName: "C:\maps\wood.png"
		RelativeFilename: "wood.png"
	}
	Deformer: "SubDeformer::Cluster Bone01", "Cluster" {
		Version: 100
		Indexes: 0,2,0,0,0,0
		Weights: 0.25,1,0.2,0.2,0.2,0.2
		Transform: 1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1
		TransformLink: 1,0,0,0,0,1,0,0,0,0,1,0,7,8,9,1
	}
	Model: 4242, "Model::Bone02", "LimbNode" {
		Properties70:  {
		}
		Shading: Y
	}
)");
    BASIC3D model;
    char line[1024];
    while (std::fgets(line, sizeof line, s.f)) {
        // The order of these tests matters: a mesh line also holds "Model:", so it has to be
        // recognised before the limb branch can take it.
        if (std::strstr(line, "\"Mesh\"")) FBXReadMesh(&model, s.f, line);
        else if (std::strstr(line, "Model:")) FBXReadLimb(&model, s.f, line);
        else if (std::strstr(line, "Texture:")) FBXReadTexture(&model, s.f, line);
        else if (std::strstr(line, "\"Cluster\"")) {
            EXPECT_EQ(FBXReadCluster(&model, s.f, line), 0);
        }
    }
    ASSERT_EQ(FBX.models.size(), 3u);
    const FBXModel& bone = FBX.models[1];
    EXPECT_STREQ(bone.name, "Model::Bone01");
    // A mesh number of -1 tells a limb from a model that has geometry.
    EXPECT_EQ(bone.mesh, -1);
    EXPECT_EQ(bone.LclTranslation.y, -2.0f);
    EXPECT_EQ(bone.LclRotation.y, -90.0f);
    EXPECT_STREQ(FBX.models[2].name, "4242");  // the newer generation's id
    ASSERT_EQ(model.textures.count, 1);
    BASIC3D_TEXTURE* t = model.textures.GetFirst();
    // The two fields are easily confused: name holds the picture's path, while fileName holds the
    // object's own name, quotes included. Connection lines are later matched against fileName.
    EXPECT_STREQ(t->name, "C:\\maps\\wood.png");
    EXPECT_STREQ(t->fileName, "\"Texture::wood\"");
    ASSERT_EQ(model.materials.count, 1);
    // Reading a texture also adds a material that refers to it by its place in the texture list.
    EXPECT_EQ(model.materials.GetFirst()->textureIndex, 0);

    ASSERT_EQ(FBX.clusters.size(), 1u);
    const FBXCluster& c = *FBX.clusters[0];
    EXPECT_STREQ(c.name, "SubDeformer::Cluster Bone01");
    // The count covers the file's whole list, including the influence that found no free slot on
    // its vertex.
    EXPECT_EQ(c.indexCount, 6);
    EXPECT_EQ(c.transform.m[3][0], 4.0f);
    // Translation sits in the last row: 7,8,9 are the numbers 12 to 14 of the list and land in
    // m[3][0] to m[3][2].
    EXPECT_EQ(c.transformLink.m[3][2], 9.0f);
    // Vertex 0 is named five times: four influences kept, the fifth dropped.
    const CObject3D* o = FBX.geometries[0].object;
    // The tag counts the slots in use on a vertex. They fill in list order, so the 0.25 named
    // first stays in slot 0, and vertex 1, which the cluster does not name, keeps a count of 0.
    EXPECT_EQ(o->Vertices[0].tag, 4);
    EXPECT_EQ(o->Vertices[0].Weights[0], 0.25f);
    EXPECT_EQ(o->Vertices[2].tag, 1);
    EXPECT_EQ(o->Vertices[2].Weights[0], 1.0f);
    EXPECT_EQ(o->Vertices[1].tag, 0);
    FBX.Reset();
}

// Limbs and textures are added only after their block has given what they need, so a read that
// fails halfway leaves no half filled entry in the store or the model.
TEST(FbxTextObjects, CutBlocksAddNothing) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"limb without comma", "Model: \"Model::B\" \"Limb\" {\n}\n"},
        {"limb cut in its properties", "Model: \"Model::B\", \"Limb\" {\nProperties60: {\n Property: \"Lcl Translation\""},
        {"limb cut after them", "Model: \"Model::B\", \"Limb\" {\nProperties60: {\n}\n Shading: Y"},
        {"texture cut", "Texture: \"Texture::t\", \"\" {\nProperties60: {\n}\nFileName: \"a.png\"\n"},
        {"texture without file", "Texture: \"Texture::t\", \"\" {\nProperties60: {\n}\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FBX.Reset();
        BASIC3D model;
        Stream s(c.text);
        char line[1024];
        // The opening line is consumed here and passed along, because the readers expect the
        // stream to stand just behind it.
        ASSERT_TRUE(std::fgets(line, sizeof line, s.f));
        if (std::strstr(line, "Model:")) FBXReadLimb(&model, s.f, line);
        else FBXReadTexture(&model, s.f, line);
        EXPECT_TRUE(FBX.models.empty());
        EXPECT_EQ(model.textures.count, 0);
    }
    // A cluster cut inside its weights keeps what it had; nothing past the file is read.
    FBX.Reset();
    // Two indices but one weight before the file ends. The cluster itself stays in the store, with
    // a count of 0, so code that walks the clusters has to accept one without influences.
    Stream s("Deformer: \"SubDeformer::Cluster B\", \"Cluster\" {\nIndexes: 0,1\nWeights: 0.5");
    char line[1024];
    ASSERT_TRUE(std::fgets(line, sizeof line, s.f));
    EXPECT_EQ(FBXReadCluster(nullptr, s.f, line), 0);
    ASSERT_EQ(FBX.clusters.size(), 1u);
    EXPECT_EQ(FBX.clusters[0]->indexCount, 0);
}

TEST(FbxTextObjects, ConnectionsOfBothGenerations) {
    FBX.Reset();
    BASIC3D model;
    BASIC3D_TEXTURE* t = model.textures.InsertLast();
    std::snprintf(t->fileName, sizeof t->fileName, "777");
    Stream s("\tConnect: \"OO\", \"Model::Bone02\", \"Model::Bone01\"\n"
             "\t;Model::Cube, Model::RootNode\n"
             "\tC: \"OO\",1234,5678\n"
             "\tC: \"OP\",777,888, \"DiffuseColor\"\n"
             "}\n"
             "\tC: \"OO\",1,2\n");
    // The older quoted form and the newer number form end up as the same kind of link, and the
    // line starting with a semicolon is skipped. The closing brace ends the block, so the pair 1,2
    // after it is not read: three links, not four.
    FBXReadConnections(&model, s.f, "Connections:  {");
    ASSERT_EQ(FBX.links.size(), 3u);
    EXPECT_STREQ(FBX.links[0].childName, "Model::Bone02");
    EXPECT_STREQ(FBX.links[0].parentName, "Model::Bone01");
    EXPECT_STREQ(FBX.links[1].childName, "1234");
    EXPECT_STREQ(FBX.links[1].parentName, "5678");
    // Reading stores both ends as text only, even when they look like numbers; the number fields
    // stay at these values.
    EXPECT_EQ(FBX.links[1].parentId, -1);
    EXPECT_EQ(FBX.links[1].childId2, 0);
    EXPECT_EQ(t->used, 1);
    // The connected texture is marked as used and its fileName now holds the other end of the
    // link, so a second search for 777 would no longer find it.
    EXPECT_STREQ(t->fileName, "888");
    // A block that closes at once adds nothing and also keeps the links already stored, as the
    // reader does not empty the store itself.
    Stream empty("}\n\tC: \"OO\",1,2\n");
    FBXReadConnections(&model, empty.f, "Connections:  {");
    EXPECT_EQ(FBX.links.size(), 3u);
    FBX.Reset();
}

// A fresh store with the limbs Model::Bone01 and Model::Bone02 and the mesh model Model::Skin.
void TwoLimbsAndAMesh() {
    FBX.Reset();
    for (const char* name : {"Model::Bone01", "Model::Bone02", "Model::Skin"}) {
        FBXModel m;
        std::snprintf(m.name, sizeof m.name, "%s", name);
        FBX.models.push_back(m);
    }
    // A mesh number of 0 makes the last entry a mesh model, which the pose and take tests expect
    // to be passed over.
    FBX.models.back().mesh = 0;
}

TEST(FbxTextObjects, PoseMatricesGoToLimbs) {
    TwoLimbsAndAMesh();
    Stream s(R"(		Type: "BindPose"
		NbPoseNodes: 3
		PoseNode:  {
			Node: "Model::Skin"
			Matrix: 1,0,0,0,0,1,0,0,0,0,1,0,5,5,5,1
		}
		PoseNode:  {
			Node: "Model::Bone01"
			Matrix: 1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1
		}
		PoseNode:  {
			Node: "Model::Bone02"
			Matrix: *16 {
				a: 1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1
			} 
		}
	}
	Model: "Model::Bone03", "Limb" {
)");
    // The opening line is given as an argument because the stream already starts behind it.
    FBXReadPose(nullptr, s.f, "Pose: \"Pose::BIND_POSES\", \"BindPose\" {");
    EXPECT_TRUE(FBX.models[0].hasBindPose);
    EXPECT_EQ(FBX.models[0].bindPose.m[3][1], 2.0f);
    EXPECT_TRUE(FBX.models[1].hasBindPose);
    EXPECT_EQ(FBX.models[1].bindPose.m[3][2], 6.0f);
    EXPECT_FALSE(FBX.models[2].hasBindPose);  // a mesh node is not stored
    char rest[64];
    // The third matrix has a brace pair of its own. Were it not counted, the block would seem to
    // end early and the next word would come from inside the pose.
    ASSERT_TRUE(FBXWord(s.f, rest, sizeof rest));
    EXPECT_STREQ(rest, "Model:");  // the block ended at its own brace
    FBX.Reset();
}

// A sub-channel of the older take text.
std::string Axis(const char* axis, const char* keys, int count, float def) {
    // The announced count is separate from the keys, so a test can promise more keys than it
    // lists.
    return std::string("\t\t\t\t\tChannel: \"") + axis + "\" {\n\t\t\t\t\t\tDefault: " + std::to_string(def) +
           "\n\t\t\t\t\t\tKeyVer: 4005\n\t\t\t\t\t\tKeyCount: " + std::to_string(count) + "\n\t\t\t\t\t\tKey: \n\t\t\t\t\t\t\t" +
           keys + "\n\t\t\t\t\t\tColor: 1,0,0\n\t\t\t\t\t}\n";
}

// Writes the same keys into all nine sub-channels, X, Y and Z of T, R and S, so that a test can
// check the channels in one loop without knowing their order.
std::string TakeModel(const char* name, const char* keys, int count) {
    std::string t = std::string("\t\tModel: \"") + name + "\" {\n\t\t\tVersion: 1.1\n\t\t\tChannel: \"Transform\" {\n";
    for (const char* c : {"T", "R", "S"}) {
        t += std::string("\t\t\t\tChannel: \"") + c + "\" {\n";
        // Translation gets the default 7 and the others 1, so a default stored in the wrong place
        // can be told apart.
        for (const char* a : {"X", "Y", "Z"}) t += Axis(a, keys, count, c[0] == 'T' ? 7.0f : 1.0f);
        t += "\t\t\t\t\tLayerType: 1\n\t\t\t\t}\n";
    }
    return t + "\t\t\t}\n\t\t}\n";
}

TEST(FbxTextTakes, TakesFillLimbKeyLists) {
    TwoLimbsAndAMesh();
    // The first take animates Bone01 and the mesh model. The second animates Bone01, with a count
    // of 3 over two keys, and Bone02, which had no part in the first.
    const std::string text = "\tCurrent: \"Take 001\"\n\tTake: \"Take 001\" {\n\t\tFileName: \"Take_001.tak\"\n"
                             "\t\tLocalTime: 0,500\n" + TakeModel("Model::Bone01", "0,10,L,50,20,L", 2) +
                             TakeModel("Model::Skin", "0,1,L", 1) + "\t}\n\tTake: \"Take 002\" {\n\t\tLocalTime: 0,900\n" +
                             TakeModel("Model::Bone01", "0,1,L,5,2,L", 3) + TakeModel("Model::Bone02", "3,4,L", 1) +
                             "\t}\n}\nObjects: {\n";
    Stream s(text);
    BASIC3D model;
    FBXReadTakes(&model, s.f);
    EXPECT_EQ(model.takeCount, 2);
    // The take's end is the second number of LocalTime.
    EXPECT_EQ(model.takeEnd[0], 500.0f);
    EXPECT_EQ(model.takeEnd[1], 900.0f);
    const FBXModel& b1 = FBX.models[0];
    EXPECT_EQ(b1.takeCounter, 2);
    for (int channel = 0; channel < FBX_CHANNELS; channel++) {
        // Keys come as time, value and a letter that is dropped: "0,10,L,50,20,L" gives the pairs
        // 0,10 and 50,20.
        const std::vector<ANM>& k0 = b1.Keys(channel, 0);
        ASSERT_EQ(k0.size(), 2u) << channel;
        EXPECT_EQ(k0[0].time, 0.0f);
        EXPECT_EQ(k0[0].value, 10.0f);
        EXPECT_EQ(k0[1].time, 50.0f);
        EXPECT_EQ(k0[1].value, 20.0f);
        // Count 3 with two keys listed: the list stops at the sub-channel's brace (numbers of
        // the lines between, here the colour, are taken as keys, as the format leaves them).
        const std::vector<ANM>& k1 = b1.Keys(channel, 1);
        ASSERT_GE(k1.size(), 2u) << channel;
        EXPECT_LE(k1.size(), 3u) << channel;
        EXPECT_EQ(k1[1].time, 5.0f);
        EXPECT_EQ(k1[1].value, 2.0f);
    }
    EXPECT_EQ(b1.takeDefaultTranslation.y, 7.0f);
    // Bone02 is animated in the second take only: its keys are its take 0.
    EXPECT_EQ(FBX.models[1].takeCounter, 1);
    ASSERT_EQ(FBX.models[1].Keys(4, 0).size(), 1u);
    EXPECT_EQ(FBX.models[1].Keys(4, 0)[0].value, 4.0f);
    EXPECT_EQ(FBX.models[2].takeCounter, 0);
    EXPECT_EQ(FBX.models[2].SlotCount(0), 0);
    char rest[64];
    // The reader has consumed the brace that closes the takes, so the caller goes on with the next
    // section's word.
    ASSERT_TRUE(FBXWord(s.f, rest, sizeof rest));
    EXPECT_STREQ(rest, "Objects:");
    FBX.Reset();
}

TEST(FbxTextTakes, TakesPastTheTableAndCutFiles) {
    FBX.Reset();
    FBXModel bone;
    std::snprintf(bone.name, sizeof bone.name, "Model::Bone01");
    FBX.models.push_back(bone);
    std::string text;
    // Each take ends at its own number plus one, which makes takes recognisable by their end time
    // afterwards.
    for (int t = 0; t < 40; t++)
        text += "\tTake: \"T\" {\n\t\tLocalTime: 0," + std::to_string(t + 1) + "\n" + TakeModel("Model::Bone01", "0,1,L", 1) + "\t}\n";
    Stream s(text + "}\n");
    BASIC3D model;
    FBXReadTakes(&model, s.f);
    EXPECT_EQ(model.takeCount, MODEL_TAKES);
    // Entry n - 1 ending at n shows that the first takes are kept and the later ones dropped,
    // rather than the last entry being overwritten again and again.
    EXPECT_EQ(model.takeEnd[MODEL_TAKES - 1], (float)MODEL_TAKES);
    // The model's take table and a limb's key slots have separate limits. Both must stay below the
    // 40 takes written here, or the test no longer reaches them.
    EXPECT_EQ(FBX.models[0].takeCounter, FBX_TAKES);
    EXPECT_EQ(FBX.models[0].SlotCount(0), FBX_TAKES);
    // A file cut inside a key list keeps the keys read.
    const std::string full = TakeModel("Model::Bone01", "0,1,L,5,2,L", 2);
    // Cuts just before the second key of the very first sub-channel, so one key is complete
    // although the count promises two.
    const std::string cut = "\tTake: \"T\" {\n" + full.substr(0, full.find("5,2"));
    FBX.Reset();
    FBX.models.push_back(bone);
    Stream c(cut);
    BASIC3D m2;
    FBXReadTakes(&m2, c.f);
    ASSERT_EQ(FBX.models[0].Keys(0, 0).size(), 1u);
    FBX.Reset();
}

TEST(FbxTextTakes, KeyListDiagnostic) {
    LOGING = 1;
    LIB3Dfirst = 1;
    LOGANM({{0, 10}, {50, 20.5f}});
    LOGING = 0;
    LOGANM({{1, 1}});  // the log is off: nothing written
    std::ifstream in(logfilelib3D);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The whole file is compared, so a line left over from before or written by the second call
    // would fail the test. Times appear without decimals and values with three.
    EXPECT_EQ(lines, (std::vector<std::string>{"0 10.000", "50 20.500"}));
}

}  // namespace

// Embedded pictures of text files: the content's quoted pieces are each base64 of its own, padded
// at its end (a long picture comes in several): the decoded bytes are the whole PNG, from its
// signature to its end chunk.
TEST(FbxTextObjects, EmbeddedContentOfEveryPiece) {
    const std::string dir = "/usr/share/assimp/models/FBX/embedded_ascii/";
    for (const char* name : {"box.FBX", "box_embedded_texture_fragmented.fbx"}) {
        SCOPED_TRACE(name);
        FBX.Reset();
        FILE* f = std::fopen((dir + name).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char line[4096];
        while (std::fgets(line, sizeof line, f))
            if (std::strstr(line, "Video:")) {
                FBXReadVideo(f, line);
                // One Video block is enough; stopping here keeps the store at the single entry
                // checked below.
                break;
            }
        std::fclose(f);
        ASSERT_EQ(FBX.videos.size(), 1u);
        const std::vector<unsigned char>& png = FBX.videos[0]->content;
        // Has to be an ASSERT: the iterator arithmetic below steps 8 bytes in from either end and
        // would leave a shorter buffer.
        ASSERT_GT(png.size(), 16u);
        EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
        // The last chunk of a PNG has no data: 4 bytes of length, 4 of type and 4 of checksum. The
        // type therefore stands 8 to 4 bytes before the end, and finding it there shows that
        // neither a piece was lost nor padding added.
        EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
    }
    FBX.Reset();
}
