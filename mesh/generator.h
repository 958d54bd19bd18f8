// CGenerator: the mesh builder. Tools append whole objects, selections, coplanar regions or
// single triangles into two arrays of fixed capacity, then take one new object out with
// pResObjet. Inside the builder every vertex keeps its position in Stok and its normal in Norm,
// whatever space they came from.
//
// A builder serves one thread at a time. It is reused by setting nVertices and nFaces back to 0.
// Appends never write past the capacities: the capped appends (Add, AddCalc, AddCalcTess,
// AddMatrix, AddInverse) keep what fits and drop the faces that lose a vertex; the others append
// nothing (message on stderr) when the builder is too small for them.
#pragma once

#include "mesh/object3d.h"

#include <vector>

class CGenerator {
public:
    int nVertices = 0;
    int nFaces = 0;
    CVertex* Vertices = nullptr;
    CFace* Faces = nullptr;
    int nVerticesMax = 0;
    int nFacesMax = 0;
    int FirstFace = -1;  // first face examined by FaceWithEdges, nbFaceWithEdges, FacePresent

    CGenerator(int nv = 150000, int nf = 50000);
    ~CGenerator();
    CGenerator(const CGenerator&) = delete;
    CGenerator& operator=(const CGenerator&) = delete;
    // The records handed to the background frees (mesh/largearrays.h), for a builder that a stop
    // ended; it is left empty, with no room.
    void FreeLater();

    // Appends within the capacities.
    void Add(CObject3D* obj);
    void AddCalc(CObject3D* obj);
    void AddCalcTess(CObject3D* obj);
    void AddMatrix(CObject3D* obj, CMatrix M);
    void AddInverse(CObject3D* obj);
    // Appends sized by their callers.
    void AddSelected(CObject3D* obj, int t);
    void AddSelectedCalc(CObject3D* obj, int t);
    int AddPlanar(CObject3D* obj);
    int AddPlanarMod(CObject3D* obj);
    int AddConvertingFaceMappingToPerVertexMapping(CObject3D* obj);
    int AddMinimized(CObject3D* obj);
    int AddMinimizedVerticesIndexing(CObject3D* obj, float tolerance);
    int AddWithOptimization(CObject3D* obj);
    void AddTri(CVector& a, CVector& b, CVector& c);
    void AddTriNorm(CVector& p0, CVector& n0, CVector& p1, CVector& n1, CVector& p2, CVector& n2);

    // Generator scripts: run the text on copies of up to four objects and append the result
    // object, if any (the interpreter is in collision/generatorscript.cpp: its booleans need the
    // solid tree). ParseScript copies the word at text + *pos into TemporaryString and advances.
    void ReadScript(char* text);
    void ReadScript(char* text, CObject3D* a);
    void ReadScript(char* text, CObject3D* a, CObject3D* b);
    void ReadScript(char* text, CObject3D* a, CObject3D* b, CObject3D* c);
    void ReadScript(char* text, CObject3D* a, CObject3D* b, CObject3D* c, CObject3D* d);
    char* ParseScript(char* text, int* pos);
    int WitchRes(char* word);
    int WitchOp(char* word);

    // Results.
    CObject3D* pResObjet();
    CObject3D* pResObjetMap2();
    CObject3D ResObjet();
    void SetFaces();

    // Edge queries over the builder's faces (directed edges v0->v1, v1->v2, v2->v0).
    int Face_01(int i);
    int Face_12(int i);
    int Face_20(int i);
    int iFace_01(int i);
    int iFace_12(int i);
    int iFace_20(int i);
    int Faces_01(int i, int* list, int* count);
    int Faces_12(int i, int* list, int* count);
    int Faces_20(int i, int* list, int* count);
    bool EdgeConfondue(int a, int b, int c, int d);
    int FaceWithEdges(int a, int b);
    int FaceWithEdges(int a, int b, int skip);
    int nbFaceWithEdges(int a, int b);
    int FacePresent(int a, int b, int c);
    void SetTopo();

    // Flood fills of the faces' tag.
    void TagCoplanarFaces(int i, int ref, int value);
    void TagALLRecCoplanarFaces(int i, int ref, int value, int extra);
    // Appends the faces it tags to `tagged` when given, in the order it tags them.
    void TagCoplanarFacesTopo(int i, int ref, int value, std::vector<int>* tagged = nullptr);
    void TagRecursNearToNear(int i, int extra, int value);
    int TagAllCoplanarFaces(int seed, int value, int max);
    void TagObjetCoplanarFaces(CObject3D* obj, int i, int ref, int value);

    // Selection sorts of the faces by distance from p (farthest corner / centroid).
    void Tri(CVector p);
    void Tric(CVector p);

private:
    int reversedEdgeFace(int i, int a, int b, int exclude);
    int facesAlong(int i, int a, int b, int* list, int* count);
    bool fits(int nv, int nf, const char* what);
    // Capped append shared by Add, AddCalc, AddMatrix and AddInverse.
    void appendCapped(CObject3D* obj, bool calc, bool matrixNormals, bool inverse);
    void appendPlanarRegions(CObject3D* obj, bool perFace);
};

// Sets face->Norm from the vertices numbered v0, v1, v2; false (Norm unchanged) when no corner
// has two edges of at least 0.001 and a usable cross product.
bool FaceNormal(CFace* face, CVertex* vertices);

// The scratch word of ParseScript (1,023 characters and the NUL; longer words are cut).
extern char TemporaryString[1024];
