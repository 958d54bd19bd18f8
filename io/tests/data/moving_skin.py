#!/usr/bin/env python3
# Writes a glTF skin whose joints move as well as turn: a strip of two joints, the root joint
# walking along x and rising, the upper joint turning about z and sliding away from it, over
# five keys.
# Usage: moving_skin.py OUT.gltf
import base64, json, math, struct, sys

rows = 5  # vertex rows of the strip, y from 0 to 2
positions = [(x, 0.5 * r, 0.0) for r in range(rows) for x in (-0.5, 0.5)]
joints = [(0 if r < 2 else 1, 0, 0, 0) for r in range(rows) for _ in (0, 1)]
weights = [((1.0 if r != 2 else 0.5), (0.0 if r != 2 else 0.5), 0.0, 0.0) for r in range(rows) for _ in (0, 1)]
for i, (j, w) in enumerate(zip(joints, weights)):
    if w[1] > 0:
        joints[i] = (0, 1, 0, 0)
faces = []
for r in range(rows - 1):
    a = 2 * r
    faces += [a, a + 1, a + 3, a, a + 3, a + 2]
times = [0.0, 0.5, 1.0, 1.5, 2.0]
moves = [(0.0, 0.0, 0.0), (0.5, 0.2, 0.0), (1.0, 0.4, 0.1), (1.5, 0.2, 0.2), (2.0, 0.0, 0.3)]
slides = [(0.0, 1.0 + 0.25 * k, 0.0) for k in range(len(times))]
turns = []
for k in range(len(times)):
    a = math.radians(30.0 * k)
    turns.append((0.0, 0.0, math.sin(a / 2), math.cos(a / 2)))
binds = [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1)]

parts = []
def add(fmt, values):
    data = b''.join(struct.pack('<' + fmt, *v) if isinstance(v, tuple) else struct.pack('<' + fmt, v) for v in values)
    parts.append(data)
    return data
blobs = [add('3f', positions), add('4H', joints), add('4f', weights), add('I', faces), add('16f', binds),
         add('f', times), add('3f', moves), add('4f', turns), add('3f', slides)]
buffer = b''
views = []
for data in blobs:
    views.append({'buffer': 0, 'byteOffset': len(buffer), 'byteLength': len(data)})
    buffer += data
    buffer += b'\0' * (-len(buffer) % 4)
kinds = [('VEC3', 5126, len(positions)), ('VEC4', 5123, len(joints)), ('VEC4', 5126, len(weights)),
         ('SCALAR', 5125, len(faces)), ('MAT4', 5126, 2), ('SCALAR', 5126, len(times)),
         ('VEC3', 5126, len(moves)), ('VEC4', 5126, len(turns)), ('VEC3', 5126, len(slides))]
accessors = [{'bufferView': i, 'type': t, 'componentType': c, 'count': n} for i, (t, c, n) in enumerate(kinds)]
accessors[0]['min'] = [-0.5, 0.0, 0.0]
accessors[0]['max'] = [0.5, 2.0, 0.0]
accessors[5]['min'] = [0.0]
accessors[5]['max'] = [2.0]
doc = {
    'asset': {'version': '2.0'},
    'scene': 0,
    'scenes': [{'nodes': [0, 1]}],
    'nodes': [{'mesh': 0, 'skin': 0}, {'name': 'walker', 'children': [2]}, {'name': 'turner', 'translation': [0, 1, 0]}],
    'meshes': [{'primitives': [{'attributes': {'POSITION': 0, 'JOINTS_0': 1, 'WEIGHTS_0': 2}, 'indices': 3}]}],
    'skins': [{'inverseBindMatrices': 4, 'joints': [1, 2], 'skeleton': 1}],
    'animations': [{'channels': [{'sampler': 0, 'target': {'node': 1, 'path': 'translation'}},
                                 {'sampler': 1, 'target': {'node': 2, 'path': 'rotation'}},
                                 {'sampler': 2, 'target': {'node': 2, 'path': 'translation'}}],
                    'samplers': [{'input': 5, 'output': 6}, {'input': 5, 'output': 7}, {'input': 5, 'output': 8}]}],
    'accessors': accessors,
    'bufferViews': views,
    'buffers': [{'byteLength': len(buffer), 'uri': 'data:application/octet-stream;base64,' + base64.b64encode(buffer).decode()}],
}
json.dump(doc, open(sys.argv[1], 'w'), indent=1)
