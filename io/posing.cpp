// Posing of the intermediate model: every mesh gets a world matrix from its own transform, its
// pivot, its keys and the chain of its parents, skinned meshes get their vertices moved by the
// meshes that act as their bones; SetKeys completes a mesh's keys; vertex buffers of the model.
#include "io/basic3d.h"

#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

constexpr int HIERARCHY_PASSES = 64;

CMatrix Translated(const CVector& p) {
    CMatrix m;
    m.Id();
    m.Translation(p);
    return m;
}

CMatrix Rotated(const CQuaternion& q) {
    CMatrix m;
    m.Id();
    m.OrientationQuaternion(q);
    return m;
}

CMatrix SceneAxes(const CMatrix& m) {
    CMatrix r;
    r.CFrame(m);
    return r;
}

// Meshes by key, the first of two that share one (the map order's choice).
std::unordered_map<int, BASIC3D_Mesh*> MeshesByKey(CMap<int, BASIC3D_Mesh>& meshes) {
    std::unordered_map<int, BASIC3D_Mesh*> index;
    for (CMapElement<int, BASIC3D_Mesh>* e = meshes.first; e; e = e->next) index.emplace(e->key, &e->data);
    return index;
}

// Position of a key; a key without one counts as the origin.
CVector KeyPosition(const BASIC3D_Key* k) {
    if (k && k->position) return *k->position;
    return vmake(0, 0, 0);
}

// The vertex's skinned position and normal (Calc, NormCalc), from the influencing meshes' world
// matrices; a vertex whose used weights sum to 0 keeps both.
void Skin(CObject3D* o, const std::unordered_map<int, BASIC3D_Mesh*>& byKey) {
    if (!o->WeightRecords) return;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertexWeights& w = o->WeightRecords[i];
        CVector p = vmake(0, 0, 0), n = vmake(0, 0, 0);
        float sum = 0.0f;
        const int count = w.Count < WEIGHT_INFLUENCES ? w.Count : WEIGHT_INFLUENCES;
        for (int j = 0; j < count; j++) {
            const CWeightInfluence& in = w.Influences[j];
            auto it = byKey.find(in.Key);
            if (it == byKey.end()) continue;
            const BASIC3D_Mesh* m = it->second;
            vaccum(p, vscale(vmulPoint(in.Position, m->matrices[9]), in.Weight));
            vaccum(n, vscale(vmulDir(o->Vertices[i].Norm, m->matrices[10]), in.Weight));
            sum += in.Weight;
        }
        if (sum == 0.0f) continue;
        o->Vertices[i].Calc = vscale(p, 1.0f / sum);
        o->Vertices[i].NormCalc = vscale(n, 1.0f / sum);
    }
}

}  // namespace

void BASIC3D::ComputeFrame(int frame, float blend) {
    // Pass 1: each mesh's own matrices.
    for (BASIC3D_Mesh* m = meshes.GetFirst(); m; m = meshes.GetNext()) {
        m->level = 0;
        if (frame >= 1 && m->keys.count >= 2) {
            const int n = m->keys.count;
            const CVector a = KeyPosition(m->KeyAtFrame(frame % n));
            const CVector b = KeyPosition(m->KeyAtFrame((frame + 1) % n));
            m->matrices[0] = Translated(vadd(vscale(a, 1.0f - blend), vscale(b, blend)));
        } else {
            m->matrices[0].Id();
        }
        m->matrices[1].Id();
        m->matrices[4] = Translated(m->pivot);
        m->matrices[5] = Rotated(m->pivotRotation);
        m->matrices[6] = Rotated(m->rotation);
        m->matrices[6].Translation(m->position);
        m->matrices[7] = Rotated(m->rotation);
        m->matrices[9].Id();
        m->matrices[10].Id();
    }

    // Pass 2: the hierarchy, one level per pass. A mesh whose parent is missing, or whose chain
    // is longer than the passes or closes on itself, keeps level 0.
    const std::unordered_map<int, BASIC3D_Mesh*> byKey = MeshesByKey(meshes);
    for (int pass = 0; pass < HIERARCHY_PASSES; pass++) {
        bool reached = false;
        for (CMapElement<int, BASIC3D_Mesh>* e = meshes.first; e; e = e->next) {
            BASIC3D_Mesh& E = e->data;
            if (E.level != 0) continue;
            if (pass == 0) {
                if (E.parent != 0 && E.parent != -1) continue;
                E.matrices[11] = E.matrices[0];
                E.matrices[9] = E.matrices[0];
                E.matrices[8] = E.matrices[6];
                E.matrices[10] = E.matrices[1];
                E.level = 1;
                reached = true;
                continue;
            }
            auto it = byKey.find(E.parent);
            if (it == byKey.end() || it->second->level != pass) continue;
            const BASIC3D_Mesh& P = *it->second;
            E.matrices[11] = P.matrices[11];
            if (E.flags & 2) {
                const CMatrix A = E.matrices[5] * E.matrices[4];
                E.matrices[9] = A.Inverse4x4() * E.matrices[0] * A * P.matrices[9];
            } else {
                const CMatrix& T = E.matrices[4];
                E.matrices[8] = E.matrices[6] * P.matrices[8];
                E.matrices[9] = E.matrices[8] * T.Inverse4x4() * E.matrices[0] * T * P.matrices[9];
            }
            E.level = pass + 1;
            reached = true;
        }
        if (!reached) break;  // no mesh at this level: no later level can be reached
    }

    // Pass 3: results in the scene's axes; skinned meshes follow their bones.
    CMatrix identity;
    identity.Id();
    for (BASIC3D_Mesh* m = meshes.GetFirst(); m; m = meshes.GetNext()) {
        if (!m->object) continue;
        if (m->flags & 4) {
            Skin(m->object, byKey);
            m->matrices[2] = SceneAxes(identity);
            m->matrices[3] = SceneAxes(identity);
        } else if (frame >= 1) {
            m->matrices[2] = SceneAxes(m->matrices[9]);
            m->matrices[3] = SceneAxes(m->matrices[10]);
        } else {
            m->matrices[2] = SceneAxes(m->matrices[8]);
        }
    }
}

void BASIC3D_Mesh::SetKeys() {
    if (keys.count == 0) return;
    struct Collected {
        int frame;
        CQuaternion rotation;
        CVector position;
    };
    bool cut = false;
    // The key of that frame, appended (without rotation or position) when there is none.
    auto target = [this](int f) -> BASIC3D_Key* {
        for (CElement<BASIC3D_Key>* e = keys.first; e; e = e->next)
            if (e->data.frame == f) return &e->data;
        BASIC3D_Key* k = keys.InsertLast();
        k->frame = f;
        return k;
    };
    // Values are copied: a key between two others may itself be collected and get a new value.
    std::vector<Collected> rotations, positions;
    for (CElement<BASIC3D_Key>* e = keys.first; e; e = e->next) {
        if (e->data.rotation) {
            if ((int)rotations.size() < KEYS_COLLECTED) rotations.push_back({e->data.frame, *e->data.rotation, {}});
            else cut = true;
        }
        if (e->data.position) {
            if ((int)positions.size() < KEYS_COLLECTED) positions.push_back({e->data.frame, {}, *e->data.position});
            else cut = true;
        }
    }
    if (cut) {
        char text[1200];
        std::snprintf(text, sizeof text,
                      "The mesh %.1000s has more than 2048 keys: keys are completed between the first 2048 only.",
                      name ? name : "");
        POK_INFO(text);
    }
    for (size_t i = 0; i + 1 < rotations.size(); i++) {
        const Collected &a = rotations[i], &b = rotations[i + 1];
        if (a.frame + 1 >= b.frame) continue;
        for (int f = a.frame + 1; f < b.frame; f++) {
            const float t = (float)(f - a.frame) / (float)(b.frame - a.frame);
            CQuaternion* q = new CQuaternion;
            q->Init(a.rotation.w + (b.rotation.w - a.rotation.w) * t, a.rotation.x + (b.rotation.x - a.rotation.x) * t,
                    a.rotation.y + (b.rotation.y - a.rotation.y) * t, a.rotation.z + (b.rotation.z - a.rotation.z) * t);
            q->Normalise();
            BASIC3D_Key* k = target(f);
            delete k->rotation;
            k->rotation = q;
        }
    }
    for (size_t i = 0; i + 1 < positions.size(); i++) {
        const Collected &a = positions[i], &b = positions[i + 1];
        if (a.frame + 1 >= b.frame) continue;
        for (int f = a.frame + 1; f < b.frame; f++) {
            const float t = (float)(f - a.frame) / (float)(b.frame - a.frame);
            CVector* p = new CVector(vadd(a.position, vscale(vsub(b.position, a.position), t)));
            BASIC3D_Key* k = target(f);
            delete k->position;
            k->position = p;
        }
    }
}

void BASIC3D::SetKeyframer() {
    for (BASIC3D_Mesh* m = meshes.GetFirst(); m; m = meshes.GetNext()) m->SetKeys();
}

BASIC3D_Mesh* BASIC3D::CalculateVertexBuffers(unsigned flags) {
    ComputeFrame(-1, 0.0f);
    if (!render) {
        POK_INFO("The model has no render device: no vertex buffer is made.");
        return nullptr;
    }
    BASIC3D_Mesh* last = nullptr;
    for (BASIC3D_Mesh* m = meshes.GetFirst(); m; m = meshes.GetNext()) {
        last = m;
        if (!m->object) continue;
        ReleaseSceneBuffer(m->vertexBuffer);
        m->vertexBuffer = render->CreateMultiGroupFrom(m->object, flags | (m->secondTexture ? 0x2800u : 0x2000u));
    }
    return last;
}

void BASIC3D::UpdateVertexBuffers() {
    for (BASIC3D_Mesh* m = meshes.GetFirst(); m; m = meshes.GetNext()) {
        CVertexBuffer* vb = m->vertexBuffer;
        if (!(m->flags & 4) || !m->object || !vb) continue;
        vb->LockVertices();
        for (int i = 0; i < vb->nVertices; i++) {
            const int s = vb->EdgeVertexMap ? vb->EdgeVertexMap[i] : i;
            if (s >= 0 && s < m->object->nVertices) vb->SetVertex(i, m->object->Vertices[s].Calc);
        }
        vb->UnlockVertices();
    }
}

void BASIC3D::FreeVertexBuffers() {
    for (BASIC3D_Mesh* m = meshes.GetFirst(); m; m = meshes.GetNext()) {
        if (m->vertexBuffer2 == m->vertexBuffer) m->vertexBuffer2 = nullptr;
        ReleaseSceneBuffer(m->vertexBuffer);
    }
}
