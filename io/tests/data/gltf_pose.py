#!/usr/bin/env python3
# Draws a glTF document's meshes as a viewer does, without drawing: skinned primitives by their
# joints' world matrices times the inverse bind matrices, the others by their node's world
# matrix; with KEY, every animation channel of the first animation set to its KEY-th output
# first, or with @FRACTION every channel sampled at that fraction of the animation's time span
# (linear between keys, rotations normalised), or with =SECONDS at that time. Prints the box of
# all positions: "min X Y Z max X Y Z".
# With "keys", prints the key count of the first animation's first sampler instead; with
# "span", the first animation's first and last key times.
# With "against OTHER OTHER_AT", pairs every vertex with the vertex of OTHER that lies nearest it
# in the bind pose (where the mesh's node puts it, skin aside), draws both (this one at AT, OTHER at OTHER_AT) and
# prints the pairs' largest and mean distance: "largest D mean M"; every vertex is drawn with
# its weights summed to 1, and with "two" OTHER's vertices with their two strongest alone.
# With "--each QUERY...", answers every QUERY (the arguments above after DOCUMENT, as one word
# split like a shell's; an empty one for the rest pose) on a line of its own, "unread" for one
# that gives nothing: each document is read once and each pairing found once for them all.
# Usage: gltf_pose.py DOCUMENT.gltf [KEY | @FRACTION | =SECONDS | keys | span] [against OTHER.gltf OTHER_AT [two]]
#        gltf_pose.py DOCUMENT.gltf --each QUERY...
import base64, json, math, os, shlex, struct, sys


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


def apply(m, p):
    return [m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3] for i in range(3)]


identity = [[float(i == j) for j in range(4)] for i in range(4)]


class Document:
    def __init__(self, path):
        self.doc = json.load(open(path))
        folder = os.path.dirname(path)

        def buffer(b):
            uri = b['uri']
            if uri.startswith('data:'):
                return base64.b64decode(uri.split(',', 1)[1])
            return open(os.path.join(folder, uri), 'rb').read()

        self.buffers = [buffer(b) for b in self.doc['buffers']]
        self.read = {}

    def accessor(self, i):
        """Accessor i's elements (read once: the callers do not change them)."""
        if i not in self.read:
            self.read[i] = self.unpack(i)
        return self.read[i]

    def unpack(self, i):
        a = self.doc['accessors'][i]
        view = self.doc['bufferViews'][a['bufferView']]
        width = {'SCALAR': 1, 'VEC2': 2, 'VEC3': 3, 'VEC4': 4, 'MAT4': 16}[a['type']]
        kind = {5126: 'f', 5125: 'I', 5123: 'H', 5121: 'B'}[a['componentType']]
        stride = view.get('byteStride', struct.calcsize(kind) * width)
        at = view.get('byteOffset', 0) + a.get('byteOffset', 0)
        data = self.buffers[view['buffer']]
        return [struct.unpack_from('<' + kind * width, data, at + k * stride) for k in range(a['count'])]

    def sample(self, sampler, time):
        times = [t[0] for t in self.accessor(sampler['input'])]
        values = self.accessor(sampler['output'])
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

    def span(self):
        animation = self.doc['animations'][0]
        spans = [t[0] for s in animation['samplers'] for t in self.accessor(s['input'])]
        return min(spans), max(spans)

    def points(self, at='', normalised=False, bound=False, two=False):
        """The posed positions of every mesh vertex, in document order (with bound, where the
        mesh's node puts them, skin or not: a skin's bind pose)."""
        nodes = json.loads(json.dumps(self.doc['nodes']))
        if at and self.doc.get('animations'):
            animation = self.doc['animations'][0]
            time = None
            if at.startswith('@'):
                low, high = self.span()
                time = low + float(at[1:]) * (high - low)
            elif at.startswith('='):
                time = float(at[1:])
            for channel in animation['channels']:
                sampler = animation['samplers'][channel['sampler']]
                target = channel['target']
                if 'node' not in target or target['path'] not in ('translation', 'rotation', 'scale'):
                    continue
                if time is not None:
                    value = self.sample(sampler, time)
                else:
                    values = self.accessor(sampler['output'])
                    value = list(values[min(int(at), len(values) - 1)])
                nodes[target['node']][target['path']] = value
                nodes[target['node']].pop('matrix', None)
        world = {}

        def walk(i, parent):
            world[i] = product(parent, local(nodes[i]))
            for c in nodes[i].get('children', []):
                walk(c, world[i])

        for root in self.doc['scenes'][self.doc.get('scene', 0)]['nodes']:
            walk(root, identity)
        points = []
        for i, node in enumerate(nodes):
            if 'mesh' not in node or i not in world:
                continue
            for primitive in self.doc['meshes'][node['mesh']]['primitives']:
                attributes = primitive['attributes']
                positions = self.accessor(attributes['POSITION'])
                if 'skin' in node and 'JOINTS_0' in attributes and not bound:
                    skin = self.doc['skins'][node['skin']]
                    n = len(skin['joints'])
                    binds = ([[[m[c * 4 + r] for c in range(4)] for r in range(4)] for m in self.accessor(skin['inverseBindMatrices'])]
                             if 'inverseBindMatrices' in skin else [identity] * n)
                    joints = [product(world[skin['joints'][k]], binds[k]) for k in range(n)]
                    for p, j, w in zip(positions, self.accessor(attributes['JOINTS_0']), self.accessor(attributes['WEIGHTS_0'])):
                        if two:
                            kept = sorted(range(4), key=lambda k: -w[k])[:2]
                            w = [w[k] if k in kept else 0 for k in range(4)]
                        total = sum(w) if normalised and sum(w) > 0 else 1.0
                        q = [0.0, 0.0, 0.0]
                        for k in range(4):
                            if w[k]:
                                r = apply(joints[j[k]], p)
                                q = [q[a] + w[k] / total * r[a] for a in range(3)]
                        points.append(q)
                else:
                    points.extend(apply(world[i], p) for p in positions)
        return points


def pairs(a, b):
    """For each rest position of a, the index of the nearest rest position of b (a grid search)."""
    size = max(max(p[k] for p in b) - min(p[k] for p in b) for k in range(3)) or 1.0
    cell = size / 64
    grid = {}
    for i, p in enumerate(b):
        grid.setdefault(tuple(int(math.floor(p[k] / cell)) for k in range(3)), []).append(i)
    found = []
    for p in a:
        c = [int(math.floor(p[k] / cell)) for k in range(3)]
        best, reach = None, 0
        while best is None or reach <= 1:
            for dx in range(-reach, reach + 1):
                for dy in range(-reach, reach + 1):
                    for dz in range(-reach, reach + 1):
                        if max(abs(dx), abs(dy), abs(dz)) != reach:
                            continue
                        for i in grid.get((c[0] + dx, c[1] + dy, c[2] + dz), []):
                            d = sum((p[k] - b[i][k]) ** 2 for k in range(3))
                            if best is None or d < best[0]:
                                best = (d, i)
            if best is None and reach > 64:
                break
            reach += 1 if best is None or reach < 1 else 99
        found.append(best[1])
    return found


documents = {}


def opened(path):
    if path not in documents:
        documents[path] = Document(path)
    return documents[path]


nearest_of = {}


def answer(document, args):
    """The line that ARGS (the arguments after DOCUMENT) print; None when there is none."""
    at = args[0] if args else ''
    if at == 'keys':
        animations = document.doc.get('animations', [])
        return str(len(document.accessor(animations[0]['samplers'][0]['input'])) if animations else 0)
    if at == 'span':
        return '%.9g %.9g' % document.span() if document.doc.get('animations') else '0 0'
    if len(args) > 1 and args[1] == 'against':
        other = opened(args[2])
        key = (document, other)
        if key not in nearest_of:
            mine, theirs = document.points(bound=True), other.points(bound=True)
            nearest_of[key] = pairs(mine, theirs) if mine and theirs else None
        nearest = nearest_of[key]
        if nearest is None:
            return None
        mine, theirs = document.points(at, True), other.points(args[3], True, two=args[4:] == ['two'])
        d = [math.dist(p, theirs[j]) for p, j in zip(mine, nearest)]
        return 'largest %.6g mean %.6g' % (max(d), sum(d) / len(d))
    points = document.points(at)
    if not points:
        return None
    low = [min(p[a] for p in points) for a in range(3)]
    high = [max(p[a] for p in points) for a in range(3)]
    return 'min %.6g %.6g %.6g max %.6g %.6g %.6g' % tuple(low + high)


def main():
    document = opened(sys.argv[1])
    if sys.argv[2:3] == ['--each']:
        for query in sys.argv[3:]:
            line = answer(document, shlex.split(query))
            print('unread' if line is None else line)
        return 0
    line = answer(document, sys.argv[2:])
    if line is None:
        return 1
    print(line)
    return 0


sys.exit(main())
