// Queued packets of a network session and their framing on a TCP stream.
//
// Frame on the wire, little-endian:
//   offset 0   int16  payload length N, 0 to 8192 (-666 alone, two bytes, is the keep-alive)
//   offset 2   int16  message type
//   offset 4   8      tag (free label; the script layer puts its network name here)
//   offset 12  N      payload
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

constexpr int PAQUET_MAX_DATA = 8192;
constexpr int PAQUET_HEADER = 12;
constexpr int16_t PAQUET_KEEPALIVE = -666;  // bytes 0x66 0xFD; never a valid length

// One queued packet. `link` is the link it goes to (send queue) or came from (receive queue).
class PAQUET {
public:
    int16_t link = 0;
    int16_t length = 0;
    int16_t type = 0;
    char tag[8] = {};
    char data[PAQUET_MAX_DATA];
    // In memory only: a data packet the server already relayed and that waits for a consumer
    // (it must not be relayed again when it comes round).
    int16_t relayed = 0;
    PAQUET* next = nullptr;
    PAQUET* prev = nullptr;
};

// Copies every field but the two queue links.
void paquetegal(PAQUET* dst, const PAQUET* src);

// Data packets (2, 13, 18, 19) are delivered to the script; the other types are control packets.
inline bool PaquetIsData(int type) { return type == 2 || type == 13 || type == 18 || type == 19; }

// Little-endian reads and writes of the frame's integers, whatever the host order.
inline void le16_put(unsigned char* p, int16_t v)
{
    p[0] = (unsigned char)((uint16_t)v & 0xff);
    p[1] = (unsigned char)((uint16_t)v >> 8);
}
inline int16_t le16_get(const unsigned char* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }
inline void le32_put(unsigned char* p, int32_t v)
{
    uint32_t u = (uint32_t)v;
    p[0] = (unsigned char)(u & 0xff);
    p[1] = (unsigned char)((u >> 8) & 0xff);
    p[2] = (unsigned char)((u >> 16) & 0xff);
    p[3] = (unsigned char)(u >> 24);
}
inline int32_t le32_get(const unsigned char* p)
{
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

// Writes the frame of p (12 + length bytes) into out, which holds PAQUET_HEADER + PAQUET_MAX_DATA
// bytes; returns the frame size. The caller has checked 0 <= length <= PAQUET_MAX_DATA.
int paquet_frame(const PAQUET* p, unsigned char* out);

// The packet queue: nodes linked through the packets' own next and prev. Head, tail, cursor, count
// and a cached position (-1 when unset). The count is read by the other thread of a session
// (Status, Migration's waits) without the queue's busy flag, hence atomic.
template <class T>
class CList1 {
public:
    T* first = nullptr;
    T* last = nullptr;
    T* current = nullptr;
    std::atomic<int> count{0};
    int cached = -1;

    CList1() = default;
    CList1(const CList1&) = delete;
    CList1& operator=(const CList1&) = delete;
    ~CList1() { Free(); }

    T* InsertLast()
    {
        T* e = new T();
        LinkLast(e);
        return e;
    }

    T* InsertFirst()
    {
        T* e = new T();
        e->next = first;
        e->prev = nullptr;
        if (first) first->prev = e;
        else last = e;
        first = e;
        count.fetch_add(1);
        cached = -1;
        return e;
    }

    // Links a detached node at the tail.
    void LinkLast(T* e)
    {
        e->next = nullptr;
        e->prev = last;
        if (last) last->next = e;
        else first = e;
        last = e;
        count.fetch_add(1);
        cached = -1;
    }

    // Unlinks e (head, tail or middle) without freeing it.
    void Detach(T* e)
    {
        if (e->prev) e->prev->next = e->next;
        else first = e->next;
        if (e->next) e->next->prev = e->prev;
        else last = e->prev;
        if (current == e) current = nullptr;
        e->next = e->prev = nullptr;
        count.fetch_sub(1);
        cached = -1;
    }

    T* GetFirst()
    {
        current = first;
        return current;
    }
    T* GetNext()
    {
        if (current) current = current->next;
        return current;
    }

    // Deletes the node under the cursor and returns the following one (null after the tail).
    T* DeleteAndGetNext()
    {
        if (!current) return nullptr;
        T* nxt = current->next;
        T* e = current;
        Detach(e);
        delete e;
        current = nxt;
        return nxt;
    }

    void Free()
    {
        T* e = first;
        while (e) {
            T* n = e->next;
            delete e;
            e = n;
        }
        first = last = current = nullptr;
        count.store(0);
        cached = -1;
    }
};

// A queue's busy flag: a claimant sleeps until the flag is clear and sets it in the same step, so
// two claimants never pass together, and one waiting behind a long step (a send to a slow peer)
// costs no processor time. The flag is the lock, not the mutex guarding it: the connection
// thread's steps take the two queues' flags nested in either order, one step at a time.
class BusyFlag {
public:
    void claim();
    void release();

private:
    std::mutex guard;
    std::condition_variable cleared;
    bool busy = false;
};
