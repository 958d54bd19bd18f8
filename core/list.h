// The engine's own containers: a doubly linked list with a movable current position and a
// one-entry index cache (CList), a keyed list (CMap) and a keyed list with a search cursor that
// finds or creates the value of a key (CMapSort). Values live inside the nodes, so a pointer to a
// stored value stays valid until its node is deleted.
#pragma once

#include <utility>

// One node of a CList. The value comes first, so a node pointer is also a pointer to its value.
template <class T>
class CElement {
public:
    T data;
    CElement* next = nullptr;  // null at the last node
    CElement* prev = nullptr;  // null at the first node

    CElement() : data() {}
    explicit CElement(const T& v) : data(v) {}
};

template <class T>
class CList {
public:
    CElement<T>* first = nullptr;
    CElement<T>* last = nullptr;
    // Position of iteration, InsertCurrent and DeleteAndGetNext; null is "before the first
    // element" for InsertCurrent and "end of iteration" for the iteration calls.
    CElement<T>* current = nullptr;
    int count = 0;
    int cached_index = -1;  // -1: nothing cached
    CElement<T>* cached_node = nullptr;

    CList() = default;
    ~CList() { Free(); }

    // Copies hold their own nodes: a shallow copy would let two lists free the same nodes.
    CList(const CList& o) { copyFrom(o); }
    CList& operator=(const CList& o) {
        if (this != &o) {
            Free();
            current = nullptr;
            copyFrom(o);
        }
        return *this;
    }
    CList(CList&& o) noexcept { take(o); }
    CList& operator=(CList&& o) noexcept {
        if (this != &o) {
            Free();
            take(o);
        }
        return *this;
    }

    T* InsertLast() {
        CElement<T>* e = new CElement<T>();
        linkLast(e);
        return &e->data;
    }

    T* Add(T value) {
        CElement<T>* e = new CElement<T>(value);
        linkLast(e);
        return &e->data;
    }

    void InsertFirst(T value) {
        cached_index = -1;
        CElement<T>* e = new CElement<T>(value);
        e->next = first;
        if (first) first->prev = e;
        else last = e;
        first = e;
        count++;
    }

    // Links after the current node (before the first when current is null); the new node
    // becomes current, so repeated calls keep call order.
    CElement<T>* InsertCurrent(T value) {
        cached_index = -1;
        CElement<T>* e = new CElement<T>(value);
        if (!current) {
            e->next = first;
            if (first) first->prev = e;
            else last = e;
            first = e;
        } else {
            e->prev = current;
            e->next = current->next;
            if (current->next) current->next->prev = e;
            else last = e;
            current->next = e;
        }
        count++;
        current = e;
        return e;
    }

    // Index 0 or less deletes the first node; an index of count or more deletes nothing.
    void Del(int index) {
        if (!first) return;
        cached_index = -1;
        CElement<T>* e = first;
        for (int i = 0; i < index && e; i++) e = e->next;
        if (e) unlinkDelete(e);
    }

    void DelEl(CElement<T>* e) {
        if (!first || !e) return;
        cached_index = -1;
        unlinkDelete(e);
    }

    // Deletes the current node; its successor becomes current and is returned.
    T* DeleteAndGetNext() {
        if (count <= 0 || !current) return nullptr;
        cached_index = -1;
        CElement<T>* nxt = current->next;
        unlinkDelete(current);
        current = nxt;
        return current ? &current->data : nullptr;
    }

    // Walks from the first node; only an exact repeat of the last index skips the walk.
    T* Get(int i) {
        if (!first) {
            cached_index = -1;
            return nullptr;
        }
        if (cached_index >= 0 && cached_index == i) return &cached_node->data;
        CElement<T>* e = first;
        for (int k = 0; k < i && e->next; k++) e = e->next;
        cached_index = i;
        cached_node = e;
        return &e->data;
    }

    T* GetFirst() {
        current = first;
        return current ? &current->data : nullptr;
    }

    T* GetNext() {
        if (current) current = current->next;
        return current ? &current->data : nullptr;
    }

    void Free() {
        CElement<T>* e = first;
        while (e) {
            CElement<T>* n = e->next;
            delete e;
            e = n;
        }
        first = last = nullptr;
        // A current node left pointing at freed memory would be read by the next GetNext.
        current = nullptr;
        count = 0;
        cached_index = -1;
        cached_node = nullptr;
    }

private:
    void linkLast(CElement<T>* e) {
        cached_index = -1;
        e->prev = last;
        if (last) last->next = e;
        else first = e;
        last = e;
        count++;
    }

    // A deleted current node leaves no position rather than a dangling one.
    void unlinkDelete(CElement<T>* e) {
        if (e->prev) e->prev->next = e->next;
        else first = e->next;
        if (e->next) e->next->prev = e->prev;
        else last = e->prev;
        if (current == e) current = nullptr;
        count--;
        delete e;
    }

    void copyFrom(const CList& o) {
        for (CElement<T>* e = o.first; e; e = e->next) Add(e->data);
    }

    void take(CList& o) {
        first = o.first;
        last = o.last;
        current = o.current;
        count = o.count;
        cached_index = o.cached_index;
        cached_node = o.cached_node;
        o.first = o.last = o.current = o.cached_node = nullptr;
        o.count = 0;
        o.cached_index = -1;
    }
};

// The network packet list: the same list under its own name.
template <class T>
class CList1 : public CList<T> {};

// One node of a CMap or CMapSort: the value, then the key.
template <class K, class V>
class CMapElement {
public:
    V data;
    K key;
    CMapElement* next = nullptr;
    CMapElement* prev = nullptr;

    explicit CMapElement(const K& k) : data(), key(k) {}
};

// Keyed list without index cache; shared base of the two keyed templates.
template <class K, class V>
class CKeyedList {
public:
    CMapElement<K, V>* first = nullptr;
    CMapElement<K, V>* last = nullptr;
    CMapElement<K, V>* current = nullptr;
    int count = 0;

    CKeyedList() = default;
    ~CKeyedList() { Free(); }
    CKeyedList(const CKeyedList& o) { copyFrom(o); }
    CKeyedList& operator=(const CKeyedList& o) {
        if (this != &o) {
            Free();
            copyFrom(o);
        }
        return *this;
    }

    V* GetFirst() {
        current = first;
        return current ? &current->data : nullptr;
    }

    V* GetNext() {
        if (current) current = current->next;
        return current ? &current->data : nullptr;
    }

    void Free() {
        CMapElement<K, V>* e = first;
        while (e) {
            CMapElement<K, V>* n = e->next;
            delete e;
            e = n;
        }
        first = last = current = nullptr;
        count = 0;
    }

protected:

    CMapElement<K, V>* append(const K& key) {
        CMapElement<K, V>* e = new CMapElement<K, V>(key);
        e->prev = last;
        if (last) last->next = e;
        else first = e;
        last = e;
        count++;
        return e;
    }

    void unlinkDelete(CMapElement<K, V>* e) {
        if (e->prev) e->prev->next = e->next;
        else first = e->next;
        if (e->next) e->next->prev = e->prev;
        else last = e->prev;
        if (current == e) current = nullptr;
        count--;
        delete e;
    }

private:
    void copyFrom(const CKeyedList& o) {
        for (CMapElement<K, V>* e = o.first; e; e = e->next) append(e->key)->data = e->data;
    }
};

template <class K, class V>
class CMap : public CKeyedList<K, V> {
public:
    // Appends a default value under the key (the new node is `last`).
    void Add(K key) { this->append(key); }

    // Removes the first node holding the key.
    void Delete(K key) {
        for (CMapElement<K, V>* e = this->first; e; e = e->next)
            if (e->key == key) {
                this->unlinkDelete(e);
                return;
            }
    }
};

template <class K, class V>
class CMapSort : public CKeyedList<K, V> {
public:
    CMapElement<K, V>* cursor = nullptr;  // where the last search stopped

    CMapSort() = default;
    CMapSort(const CMapSort& o) : CKeyedList<K, V>(o) {}
    CMapSort& operator=(const CMapSort& o) {
        cursor = nullptr;
        CKeyedList<K, V>::operator=(o);
        return *this;
    }

    // Keys are compared by order only against the cursor, so the list is not fully sorted.
    V& operator[](K key) {
        if (this->count <= 0) return this->append(key)->data;
        CMapElement<K, V>* e;
        if (cursor) {
            e = cursor;
            if (key < cursor->key) {
                while (!(e->key == key) && e->prev) e = e->prev;
            } else {
                while (!(e->key == key) && e->next) e = e->next;
            }
        } else {
            e = this->first;
            while (!(e->key == key) && e->next) e = e->next;
        }
        cursor = e;
        if (e->key == key) return e->data;
        if (e->next) {
            // Only the backward walk stops on a node with a successor: the first node.
            CMapElement<K, V>* n = new CMapElement<K, V>(key);
            n->next = e;
            n->prev = e->prev;
            if (e->prev) e->prev->next = n;
            else this->first = n;
            e->prev = n;
            this->count++;
            return n->data;
        }
        return this->append(key)->data;
    }

    void Free() {
        CKeyedList<K, V>::Free();
        cursor = nullptr;
    }
};
