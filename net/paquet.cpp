/*
 * Copies and frames packets, and implements the blocking flag claimed around queue work.
 */
#include "net/paquet.h"

#include <cstring>

void paquetegal(PAQUET* dst, const PAQUET* src)
{
    dst->link = src->link;
    dst->length = src->length;
    dst->type = src->type;
    memcpy(dst->tag, src->tag, sizeof dst->tag);
    memcpy(dst->data, src->data, sizeof dst->data);
    dst->relayed = src->relayed;
}

int paquet_frame(const PAQUET* p, unsigned char* out)
{
    le16_put(out, p->length);
    le16_put(out + 2, p->type);
    memcpy(out + 4, p->tag, 8);
    memcpy(out + PAQUET_HEADER, p->data, (size_t)p->length);
    return PAQUET_HEADER + p->length;
}

void BusyFlag::claim()
{
    std::unique_lock<std::mutex> lock(guard);
    // The condition is rechecked under the mutex, so a spurious wakeup cannot pass a busy flag.
    cleared.wait(lock, [this] { return !busy; });
    busy = true;
}

void BusyFlag::release()
{
    {
        std::lock_guard<std::mutex> lock(guard);
        busy = false;
    }
    // One wakeup suffices, since only one claimant can take the flag.
    cleared.notify_one();
}
