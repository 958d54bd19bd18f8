#!/usr/bin/env python3
# Draws a glTF document's meshes as a viewer does, without drawing: skinned primitives by their
# joints' world matrices times the inverse bind matrices, the others by their node's world
# matrix; with KEY, every animation channel of the first animation set to its KEY-th output
# first, or with @FRACTION every channel sampled at that fraction of the animation's time span
# (linear between keys, rotations normalised). Prints the box of all positions:
# "min X Y Z max X Y Z".
# With "keys", prints the key count of the first animation's first sampler instead.
# Usage: gltf_pose.py DOCUMENT.gltf [KEY | @FRACTION | keys]
import base64, json, os, struct, sys

path = sys.argv[1]
doc = json.load(open(path))
folder = os.path.dirname(path)


def buffer(b):
    uri = b['uri']
    if uri.startswith('data:'):
        return base64.b64decode(uri.split(',', 1)[1])
    return open(os.path.join(folder, uri), 'rb').read()


buffers = [buffer(b) for b in doc['buffers']]


def accessor(i):
    a = doc['accessors'][i]
    view = doc['bufferViews'][a['bufferView']]
    width = {'SCALAR': 1, 'VEC2': 2, 'VEC3': 3, 'VEC4': 4, 'MAT4': 16}[a['type']]
    kind = {5126: 'f', 5125: 'I', 5123: 'H', 5121: 'B'}[a['componentType']]
    stride = view.get('byteStride', struct.calcsize(kind) * width)
    at = view.get('byteOffset', 0) + a.get('byteOffset', 0)
    data = buffers[view['buffer']]
    return [struct.unpack_from('<' + kind * width, data, at + k * stride) for k in range(a['count'])]


def product(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def local(node):
    if 'matrix' in node:
        m = node['matrix']
        return [[m[c * 4 + r] for c in range(4)] for r in range(4)]
    t = node.get('translation', [0, 0, 0])
    x, y, z, w = node.get('rotation', [0, 0, 0, 1])
    s = node.get('scale', [1, 1, 1])
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
         [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
         [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    return [[r[i][0] * s[0], r[i][1] * s[1], r[i][2] * s[2], t[i]] for i in range(3)] + [[0, 0, 0, 1]]


nodes = doc['nodes']
if sys.argv[2:] == ['keys']:
    animations = doc.get('animations', [])
    print(len(accessor(animations[0]['samplers'][0]['input'])) if animations else 0)
    sys.exit(0)


def sample(sampler, time):
    times = [t[0] for t in accessor(sampler['input'])]
    values = accessor(sampler['output'])
    if sampler.get('interpolation') == 'CUBICSPLINE':
        values = values[1::3]
    if time <= times[0]:
        return list(values[0])
    for k in range(1, len(times)):
        if time <= times[k]:
            f = (time - times[k - 1]) / (times[k] - times[k - 1]) if times[k] > times[k - 1] else 1.0
            if sampler.get('interpolation') == 'STEP':
                f = 0.0
            a, b = values[k - 1], values[k]
            if len(a) == 4 and sum(x * y for x, y in zip(a, b)) < 0:
                b = [-x for x in b]
            v = [x + (y - x) * f for x, y in zip(a, b)]
            if len(v) == 4:
                n = sum(x * x for x in v) ** 0.5
                v = [x / n for x in v]
            return v
    return list(values[-1])


if len(sys.argv) > 2 and doc.get('animations'):
    animation = doc['animations'][0]
    at = sys.argv[2]
    if at.startswith('@'):
        spans = [t[0] for s in animation['samplers'] for t in accessor(s['input'])]
        time = min(spans) + float(at[1:]) * (max(spans) - min(spans))
    for channel in animation['channels']:
        sampler = animation['samplers'][channel['sampler']]
        target = channel['target']
        if 'node' not in target or target['path'] not in ('translation', 'rotation', 'scale'):
            continue
        if at.startswith('@'):
            value = sample(sampler, time)
        else:
            values = accessor(sampler['output'])
            value = list(values[min(int(at), len(values) - 1)])
        nodes[target['node']][target['path']] = value
        nodes[target['node']].pop('matrix', None)

identity = [[float(i == j) for j in range(4)] for i in range(4)]
world = {}


def walk(i, parent):
    world[i] = product(parent, local(nodes[i]))
    for c in nodes[i].get('children', []):
        walk(c, world[i])


for root in doc['scenes'][doc.get('scene', 0)]['nodes']:
    walk(root, identity)


def apply(m, p):
    return [m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3] for i in range(3)]


points = []
for i, node in enumerate(nodes):
    if 'mesh' not in node or i not in world:
        continue
    for primitive in doc['meshes'][node['mesh']]['primitives']:
        attributes = primitive['attributes']
        positions = accessor(attributes['POSITION'])
        if 'skin' in node and 'JOINTS_0' in attributes:
            skin = doc['skins'][node['skin']]
            n = len(skin['joints'])
            binds = ([[[m[c * 4 + r] for c in range(4)] for r in range(4)] for m in accessor(skin['inverseBindMatrices'])]
                     if 'inverseBindMatrices' in skin else [identity] * n)
            joints = [product(world[skin['joints'][k]], binds[k]) for k in range(n)]
            for p, j, w in zip(positions, accessor(attributes['JOINTS_0']), accessor(attributes['WEIGHTS_0'])):
                q = [0.0, 0.0, 0.0]
                for k in range(4):
                    if w[k]:
                        r = apply(joints[j[k]], p)
                        q = [q[a] + w[k] * r[a] for a in range(3)]
                points.append(q)
        else:
            points.extend(apply(world[i], p) for p in positions)
if not points:
    sys.exit(1)
low = [min(p[a] for p in points) for a in range(3)]
high = [max(p[a] for p in points) for a in range(3)]
print('min %.6g %.6g %.6g max %.6g %.6g %.6g' % tuple(low + high))
