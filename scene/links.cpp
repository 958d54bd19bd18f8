// Hierarchical links: a parent object carrying up to 32 children with fixed offsets. World and
// added records share the table of 256; the operations take the last record whose parent matches.
#include "scene/zor.h"

#include "mesh/object3d.h"

#include <cstring>

namespace {

// World and added objects are numbered separately but share this table, so a match on Parent or
// Children means something only together with this test.
bool IsWorld(const LinkRecord& l) { return l.WorldLink != 0; }

// The last record of the kind (world or added) whose parent is a, or -1.
int LastRecord(ZOR* z, int a, bool world) {
    int found = -1;
    for (int r = 0; r < z->NbLinks; r++)
        if (z->Links[r].Parent == a && IsWorld(z->Links[r]) == world) found = r;
    return found;
}

// The last record in use is copied over r; the freed last record has no children.
void RemoveRecord(ZOR* z, int r) {
    // The order of the records is not kept: with 5 records, removing record 1 puts record 4 in its
    // place. An index or reference held across the call may then name another record.
    int last = z->NbLinks - 1;
    if (r != last) z->Links[r] = z->Links[last];
    z->Links[last].NbChildren = 0;
    z->NbLinks = last;
}

// Returns 0 when a has no record of the kind, 1 when its record stays and 666 when the record is
// gone. A negative b drops the whole record with its children.
int Unlink(ZOR* z, int a, int b, bool world) {
    if (z->NbLinks <= 0) return 0;
    int r = LastRecord(z, a, world);
    if (r < 0) return 0;
    if (b < 0) {
        RemoveRecord(z, r);
        return 666;
    }
    LinkRecord& l = z->Links[r];
    int j = -1;
    for (int k = 0; k < l.NbChildren; k++)
        if (l.Children[k] == b) j = k;
    // The last child fills the gap, and its offset must move with it because the two arrays are
    // matched by index. A b that is not a child changes nothing here.
    if (j >= 0) {
        int last = l.NbChildren - 1;
        l.Children[j] = l.Children[last];
        l.Offsets[j] = l.Offsets[last];
        l.NbChildren = (int16_t)last;
    }
    if (l.NbChildren != 0) return 1;
    RemoveRecord(z, r);
    return 666;
}

// Handles the first reference to n and returns, since the removal may have reordered the table
// under the loop. 0 means that no filled record of this kind names n, as parent or child.
int SingleUpdate(ZOR* z, int n, bool world) {
    for (int r = 0; r < z->NbLinks; r++) {
        const LinkRecord& l = z->Links[r];
        if (IsWorld(l) != world || l.NbChildren <= 0) continue;
        if (l.Parent == n) {
            RemoveRecord(z, LastRecord(z, n, world));
            return 666;
        }
        for (int k = 0; k < l.NbChildren; k++)
            if (l.Children[k] == n) return Unlink(z, l.Parent, n, world);
    }
    return 0;
}

// Removes n wherever it appears in the records of one kind and keeps the order of the rest. A
// record that loses its last child this way stays in the table with a count of 0.
void CleanLinks(ZOR* z, int n, bool world) {
    int r = 0;
    while (r < z->NbLinks) {
        LinkRecord& l = z->Links[r];
        if (IsWorld(l) != world) {
            r++;
            continue;
        }
        if (l.Parent == n) {
            // The later records slide down by one, so r is not advanced: it already names the next
            // record to test.
            for (int k = r; k + 1 < z->NbLinks; k++) z->Links[k] = z->Links[k + 1];
            z->NbLinks--;
            z->Links[z->NbLinks].NbChildren = 0;
            continue;
        }
        for (int j = 0; j < l.NbChildren; j++)
            while (j < l.NbChildren && l.Children[j] == n) {
                // The slot is tested again after the shift, which catches repeats: with children
                // 7, 7, 3 and n = 7, slot 0 receives the second 7, then 3.
                for (int k = j; k + 1 < l.NbChildren; k++) {
                    l.Children[k] = l.Children[k + 1];
                    l.Offsets[k] = l.Offsets[k + 1];
                }
                l.NbChildren--;
            }
        r++;
    }
}

// Renumbers the links for the removal of object n. The references to n must go first, or they
// would name the object that takes over its number. The new count is returned, not stored.
int Update(ZOR* z, int n, bool world, int count) {
    CleanLinks(z, n, world);
    for (int r = 0; r < z->NbLinks; r++) {
        LinkRecord& l = z->Links[r];
        if (IsWorld(l) != world) continue;
        // With n = 4, parent 6 becomes 5 and parent 3 stays.
        if (l.Parent > n) l.Parent--;
        for (int k = 0; k < l.NbChildren; k++)
            if (l.Children[k] > n) l.Children[k]--;
    }
    return count - 1;
}

// Renames references in place; a record already held by the new number is not merged with the
// renamed one.
void Replace(ZOR* z, int from, int to, bool world) {
    for (int r = 0; r < z->NbLinks; r++) {
        LinkRecord& l = z->Links[r];
        if (IsWorld(l) != world) continue;
        if (l.Parent == from) l.Parent = (int16_t)to;
        for (int k = 0; k < l.NbChildren; k++)
            if (l.Children[k] == from) l.Children[k] = (int16_t)to;
    }
}

}  // namespace

// An existing record of a gains the child; otherwise a new one is opened, and kind is read only
// then. False means that there was no room.
bool ZOR::setlink(int a, int b, CVector offset, float kind) {
    int r = -1;
    for (int i = 0; i < NbLinks; i++)
        if (Links[i].Parent == a) r = i;
    if (r < 0) {
        // A 257th record has no room: the link is refused.
        if (NbLinks >= SCENE_LINKS) return false;
        r = NbLinks++;
        Links[r].Parent = (int16_t)a;
        Links[r].WorldLink = (int32_t)kind;
        Links[r].NbChildren = 0;
    }
    LinkRecord& l = Links[r];
    // A child already linked counts as success and keeps its first offset.
    for (int k = 0; k < l.NbChildren; k++)
        if (l.Children[k] == b) return true;
    // Nor has a 33rd child.
    if (l.NbChildren >= LINK_CHILDREN) return false;
    l.Offsets[l.NbChildren] = offset;
    l.Children[l.NbChildren] = (int16_t)b;
    l.NbChildren++;
    return true;
}

bool ZOR::setlink(int a, int b, CVector offset) { return setlink(a, b, offset, 0.0f); }

int ZOR::unlink(int a, int b) { return Unlink(this, a, b, false); }
int ZOR::unlinkWorld(int a, int b) { return Unlink(this, a, b, true); }
int ZOR::SingleUpdateLinks(int n) { return SingleUpdate(this, n, false); }
int ZOR::SingleUpdateLinksWorld(int n) { return SingleUpdate(this, n, true); }
void ZOR::CleanHierarchicalLinksAdded(int n) { CleanLinks(this, n, false); }
void ZOR::CleanHierarchicalLinks(int n) { CleanLinks(this, n, true); }
int ZOR::UpdateLinks(int n) { return Update(this, n, false, NbAddedObjects); }
int ZOR::UpdateLinksWorld(int n) { return Update(this, n, true, NbWorldObjects); }
void ZOR::ReplaceHierarchicalLinksAdded(int from, int to) { Replace(this, from, to, false); }
void ZOR::ReplaceHierarchicalLinks(int from, int to) { Replace(this, from, to, true); }

// Numbers the tree below n depth first: a start at 1 gives its children 2 and theirs 3. A nonzero
// LinkDepth stops the descent, which ends cycles, so the depths must be 0 beforehand. An object
// reached by two routes keeps the depth of the route walked first.
void ZOR::TagAddedLink(int depth, int n) {
    if (n < 0 || n >= SCENE_OBJECTS || !AddedObjects[n]) return;
    CObject3D* o = AddedObjects[n];
    if (o->Rare->LinkDepth != 0) return;
    o->Rare->LinkDepth = depth;
    for (int r = 0; r < NbLinks; r++) {
        const LinkRecord& l = Links[r];
        if (l.Parent != n || l.NbChildren <= 0) continue;
        for (int k = 0; k < l.NbChildren; k++) TagAddedLink(depth + 1, l.Children[k]);
    }
}
