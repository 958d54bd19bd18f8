/*
 * Keeps one network session per program slot and exchanges named, typed messages between script
 * variables and other players. Incoming data reaches SNET_NewMessageIncoming on the session's
 * thread, which files it in the slot's mail under a mutex; recv and the large-message getters take
 * it out on the script's thread. Outgoing values are packed by NetMessage and handed to the slot's
 * TCP object, to one player or to all of them. Opening a session first closes the slot's former
 * one, and closing empties its mail. The player name, the protocol and the synchro timer are
 * shared by all slots.
 */
#include "scriptlib/script_netsession.h"

#include "core/framestate.h"
#include "net/netsettings.h"
#include "net/tcp.h"
#include "net/udp.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_net.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

TCP* snet[NET_SLOTS];
char sNETWORKNAME[64] = "SNET";
int protocole_tcp_script = 0;

namespace {

// Set once Init has succeeded, before the handshake is over, and zeroed first in closeSlot. The
// helper open wants both this tag and the pointer.
int TAG_SNET[NET_SLOTS];
// Time gathered by script_netsynchro. It is one value for all slots, and opening a session in any
// slot restarts it.
float accelerator = 0.0f;

// One received message: its header and up to NETMSG_KEPT data bytes, and its sender.
struct pok {
    int32_t kind, count;
    char name[16];
    std::vector<char> data;
    int32_t from;  // the sender's bucket (below)
};

// Senders are counted by player number; a number outside 0 to 63 counts in bucket 64.
constexpr int NET_SENDERS = 65;
// The result can index bytes and dropped whatever number the message carries: 63 stays 63, while
// 64 and -1 both give 64.
int senderBucket(int from) { return from >= 0 && from < NET_SENDERS - 1 ? from : NET_SENDERS - 1; }
// The same amount must be added when a message is kept and subtracted when it leaves, or the
// sender's total drifts. A message with 2,048 data bytes costs 2,072.
int64_t charge(const pok& p) { return NETMSG_HEADER + (int64_t)p.data.size(); }

// What the session's thread hands to the script's thread, per slot.
struct SlotMail {
    // Guards everything below. The methods clear, erase and dropOldest do not take it themselves,
    // so their callers must hold it already.
    std::mutex lock;
    std::deque<pok> list_pok;
    int64_t bytes[NET_SENDERS] = {};    // of each sender's messages in list_pok
    int32_t dropped[NET_SENDERS] = {};  // messages of each sender dropped unread
    std::vector<char> large;  // the large message being received
    // The announced size while chunks arrive; on completion it becomes the number of bytes that
    // came.
    int largeSize = 0;
    int largePos = -1;  // next chunk; -666 complete; -1 read or none
    void clear() {
        list_pok.clear();
        std::fill(std::begin(bytes), std::end(bytes), 0);
        std::fill(std::begin(dropped), std::end(dropped), 0);
        // Swapping with an empty vector gives the memory back, which clear() alone would not do
        // for a buffer of up to 64 MB.
        std::vector<char>().swap(large);
        largePos = -1;
    }
    void erase(std::deque<pok>::iterator it) {
        // The charge is taken off first, because the iterator and its message are gone after the
        // erase.
        bytes[it->from] -= charge(*it);
        list_pok.erase(it);
    }
    // The oldest message (of sender `who`, or of any when -1) dropped unread, and said; false
    // when there was none.
    bool dropOldest(int who) {
        // Messages are appended at the back, so the first match from the front is the oldest.
        auto it = list_pok.begin();
        while (who >= 0 && it != list_pok.end() && it->from != who) ++it;
        if (it == list_pok.end()) return false;
        const int from = it->from;
        erase(it);
        const int n = ++dropped[from];
        // Logs the first drop of a sender and then each thousandth, so a long run of drops does
        // not fill the log. The counts restart when the slot's mail is cleared.
        if (n == 1 || n % 1000 == 0) {
            char detail[64];
            std::snprintf(detail, sizeof detail, "player %d, %d dropped", from, n);
            NetSessionLog("unread messages past their bound: the oldest dropped", detail);
        }
        return true;
    }
};
SlotMail mail[NET_SLOTS];

// A null program or a tab outside 0 to 7 falls back to slot 0 and so shares the session of the
// program with tab 0.
int slotOf(const Program* p) { return p && p->tab >= 0 && p->tab < NET_SLOTS ? p->tab : 0; }
const char* text(const Variable& v) { return v.text ? v.text : ""; }

int32_t le32(const char* p) {
    // Copied instead of read through a cast pointer, since the bytes of a message may lie
    // unaligned.
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

Variable* variableNamed(const char* name) {
    Fonction* f = function_in_execution;
    return f && name ? f->QuelleVar(name) : nullptr;
}

// The result is the kind written into messages and the kind recv looks for, so both ends need
// variables of the same kind. Types without a case count as int.
int kindOf(const Variable* v) {
    switch (v->type) {
    case VAR_FLOAT: return 1;
    case VAR_STRING: return 4;
    case VAR_INT_ARRAY: return 2;
    case VAR_FLOAT_ARRAY: return 3;
    case VAR_BLOCK: return 5;
    default: return 0;
    }
}

// Elements an array variable holds.
int64_t elements(const Variable* v) { return v->length > 0 ? (int64_t)v->length * std::max(1, v->dim2) : 0; }
// Bytes of one structure of a block variable.
int structBytes(const Variable* v) { return v->count > 0 && v->length > 0 ? v->length / v->count : 0; }

bool open(int slot) { return TAG_SNET[slot] && snet[slot]; }

// Polls about once a millisecond. The condition is tested before the clock, so it is evaluated at
// least once even with ms 0. A timeout is not reported: callers that care test the condition
// again.
void waitFor(const std::function<bool()>& done, int ms) {
    const int64_t end = NetNowMs() + ms;
    while (!done() && NetNowMs() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void closeSlot(int slot) {
    if (!open(slot)) return;
    TAG_SNET[slot] = 0;
    snet[slot]->Migration();
    snet[slot]->Free();
    delete snet[slot];
    snet[slot] = nullptr;
    // The mail is emptied after the session object is deleted, so that messages delivered while it
    // was ending do not turn up in the slot's next session.
    std::lock_guard<std::mutex> g(mail[slot].lock);
    mail[slot].clear();
}

// A null host comes from script_netserver, a text from script_netconnect. Returns 0 once the name
// is set and allConnected is nonzero, else -1 with the slot closed.
int openSession(int slot, int port, const char* host) {
    accelerator = 0.0f;
    closeSlot(slot);
    TCP* t = new TCP;
    t->Reset();
    t->port = port;
    t->user = slot;
    t->onMessageUser = SNET_NewMessageIncoming;
    t->onBecomeServerUser = [](int) {};
    t->SetProtocol(protocole_tcp_script);
    if (!t->Init(host)) {
        // The object is not in snet yet, so it is deleted here directly; closeSlot would not find
        // it.
        delete t;
        return -1;
    }
    // Entered in the slot before the handshake, so that a failed one can be undone by closeSlot
    // below.
    snet[slot] = t;
    TAG_SNET[slot] = 1;
    // Bounded: a server that cannot be reached, or a handshake that never ends, gives -1.
    const int bound = t->settings.connectTimeoutMs + t->settings.firstFrameTimeoutMs;
    bool named = false;
    // SetName is retried until it succeeds, and named then stays true so that it is not called
    // again. Both waits have the full bound, so opening can take up to twice that time.
    waitFor([&] { return named = named || t->SetName(sNETWORKNAME); }, bound);
    waitFor([&] { return t->allConnected.load() != 0; }, bound);
    if (!named || !t->allConnected.load()) {
        closeSlot(slot);
        return -1;
    }
    return 0;
}

// The data of a variable as a message of its kind: false when it would be over NETMSG_DATA.
bool dataOf(const Variable* v, int nb, std::vector<char>& out, int* count) {
    // Only arrays and blocks use nb, as a number of elements or structures; single values and
    // strings ignore it.
    const int kind = kindOf(v);
    out.clear();
    int64_t n = 0;
    const void* from = nullptr;
    switch (kind) {
    case 0:
        *count = 1;
        n = 4;
        from = &v->intValue;
        break;
    case 1:
        *count = 1;
        n = 4;
        from = &v->floatValue;
        break;
    case 2:
    case 3:
        if (nb < 0 || nb > elements(v)) return false;
        *count = nb;
        n = (int64_t)nb * 4;
        from = kind == 2 ? (const void*)v->intData : (const void*)v->floatData;
        break;
    case 4: {
        const size_t capacity = v->text ? (v->length > 0 ? (size_t)v->length : std::strlen(v->text) + 1) : 0;
        // The size runs to the first zero plus one: "abc" in a 10-byte buffer gives 4. A string
        // variable with null text is sent as a single zero byte.
        n = v->text ? (int64_t)strnlen(v->text, capacity) + 1 : 1;
        *count = (int)n;
        from = v->text;
        break;
    }
    default: {
        const int size = structBytes(v);
        if (nb < 0 || nb > v->count) return false;
        *count = nb;
        n = (int64_t)nb * size;
        from = v->floatData;
    }
    }
    if (n > NETMSG_DATA || (n > 0 && !from && kind != 4)) return false;
    out.resize((size_t)n, 0);
    // A string copies one byte less than its size and leaves the last one zero from the resize. A
    // 4-byte buffer filled without a terminator thus goes out as 5 bytes, still terminated.
    if (from && n > 0) std::memcpy(out.data(), from, (size_t)(kind == 4 ? n - 1 : n));
    return true;
}

// A closed session is no error: nothing is sent and the result is 0. A missing variable or data
// that dataOf refuses gives -1. A negative `to` addresses all players.
int send(int slot, int to, const char* name, Variable* v, int nb) {
    if (!v) return -1;
    if (!open(slot)) return 0;
    std::vector<char> data;
    int count = 0;
    if (!dataOf(v, nb, data, &count)) return -1;
    std::vector<char> m(NETMSG_HEADER + data.size());
    NetMessage(kindOf(v), count, name, data.data(), (int)data.size(), m.data());
    if (to < 0) snet[slot]->SendToAll(m.data(), sNETWORKNAME, (int)m.size());
    else snet[slot]->SendTo(to, m.data(), sNETWORKNAME, (int)m.size());
    return 0;
}

// Sends exactly nb bytes of the text, zeros inside it included, where send stops a string at its
// first zero.
int sendStr(int slot, int to, const char* name, Variable* v, int nb) {
    if (!v) return -1;
    if (!open(slot)) return 0;
    char m[NETMSG_HEADER + NETMSG_DATA];
    int n = 0;
    if (v->type == VAR_STRING && v->text) {
        const int capacity = v->length > 0 ? v->length : (int)std::strlen(v->text) + 1;
        if (nb < 0 || nb > capacity || nb > NETMSG_DATA) return -1;  // never past the text
        n = nb;
        NetMessage(4, n, name, v->text, n, m);
    } else {
        NetMessage(-1, 0, name, nullptr, 0, m);
    }
    if (to < 0) snet[slot]->SendToAll(m, sNETWORKNAME, NETMSG_HEADER + n);
    else snet[slot]->SendTo(to, m, sNETWORKNAME, NETMSG_HEADER + n);
    return 0;
}

// Copies a message into the variable, never past its buffers.
void copyInto(Variable* v, const pok& p) {
    const char* d = p.data.data();
    const int64_t have = (int64_t)p.data.size();
    switch (p.kind) {
    case 0:
        if (have >= 4) v->intValue = le32(d);
        break;
    case 1:
        if (have >= 4) std::memcpy(&v->floatValue, d, 4);
        break;
    case 2:
    case 3: {
        // The smallest of three bounds wins. An array of 600 ints arrives with count 600 but 2,048
        // kept bytes, so at most 512 elements are written and the rest of the variable keeps its
        // values.
        const int64_t n = std::min({(int64_t)p.count, elements(v), have / 4});
        void* to = p.kind == 2 ? (void*)v->intData : (void*)v->floatData;
        if (to && n > 0) std::memcpy(to, d, (size_t)n * 4);
        break;
    }
    case 4: {
        if (!v->text) break;
        const int64_t capacity = v->length > 0 ? v->length : (int64_t)std::strlen(v->text) + 1;
        const int64_t n = std::min({(int64_t)p.count, capacity, have});
        std::memcpy(v->text, d, (size_t)n);
        // Eight characters for a 4-byte buffer leave three: four bytes are copied and the last of
        // them is overwritten with zero.
        if (n > 0 && n == capacity) v->text[n - 1] = 0;  // cut, still terminated
        else if (n < capacity) v->text[n] = 0;
        break;
    }
    default: {
        // The structure size is the receiving variable's own, length divided by count; the
        // sender's layout is not compared with it.
        const int64_t n = std::min({(int64_t)p.count * structBytes(v), (int64_t)std::max(0, v->length), have});
        if (v->floatData && n > 0) std::memcpy(v->floatData, d, (size_t)n);
    }
    }
}

int recv(int slot, const char* name, Variable* v, bool stringOnly) {
    if (!v || !open(slot)) return -1;
    const int kind = kindOf(v);
    if (stringOnly && kind != 4) return -1;
    SlotMail& m = mail[slot];
    std::lock_guard<std::mutex> g(m.lock);
    for (auto it = m.list_pok.begin(); it != m.list_pok.end(); ++it) {
        // Takes the first match in order of arrival and leaves other names and kinds waiting. A
        // received name has at most 15 characters before its zero, so a searched name of 16 or
        // more finds nothing.
        if (it->kind != kind || std::strncmp(it->name, name, 16) != 0) continue;
        copyInto(v, *it);
        m.erase(it);
        return 0;
    }
    return -1;
}

}  // namespace

bool NetMessage(int kind, int count, const char* name, const void* data, int n, char* out) {
    // Besides refusing too much data, this keeps callers within a buffer of header plus
    // NETMSG_DATA. The count is not compared with n: a large announcement carries the total size
    // in count and has no data.
    if (n < 0 || n > NETMSG_DATA) return false;
    std::memcpy(out, &kind, 4);
    std::memcpy(out + 4, &count, 4);
    std::memset(out + 8, 0, 16);
    if (name) std::memcpy(out + 8, name, strnlen(name, 15));  // at most 15, always terminated
    if (n > 0 && data) std::memcpy(out + NETMSG_HEADER, data, (size_t)n);
    return true;
}

bool SNET_NewMessageIncoming(RecvData* d, int slot) {
    // A message shorter than the header is ignored, since the reads below need its 24 bytes.
    if (slot < 0 || slot >= NET_SLOTS || !d || d->size < NETMSG_HEADER) return true;
    const int kind = le32(d->data), count = le32(d->data + 4);
    const int have = d->size - NETMSG_HEADER;
    SlotMail& m = mail[slot];
    std::lock_guard<std::mutex> g(m.lock);
    if (kind == 7) {
        // A new announcement replaces the transfer and its buffer; the size is only a bound: the
        // bytes are held as they come.
        std::vector<char>().swap(m.large);
        m.largePos = -1;
        // A refused size leaves largePos at -1, so the chunks that follow are ignored too.
        if (count < 0 || count > NET_LARGE_MAX) return true;
        m.largeSize = count;
        m.largePos = 0;
    } else if (kind == 6) {
        // Both -1 and -666 are negative, so chunks are taken only between an accepted announcement
        // and the end of its transfer.
        if (m.largePos < 0 || count < 0 || count > NET_LARGE_CHUNK || count > have) return true;
        const int64_t at = (int64_t)m.largePos * NET_LARGE_CHUNK;
        // Chunks carry no number; the place follows from how many came. Chunk 3 belongs at byte
        // 6,144, and exactly that many bytes must be stored already.
        if (at > (int64_t)m.largeSize || at != (int64_t)m.large.size()) return true;  // past the announced size
        const int64_t n = std::min<int64_t>(count, (int64_t)m.largeSize - at);
        if (n > 0) {
            const size_t need = (size_t)(at + n);
            // Room doubles but is capped by the announced size. A transfer of 5,000 bytes asks for
            // 2,048, then 4,096, then 5,000.
            if (need > m.large.capacity())
                m.large.reserve(std::min((size_t)m.largeSize, std::max(need, 2 * m.large.capacity())));
            m.large.insert(m.large.end(), d->data + NETMSG_HEADER, d->data + NETMSG_HEADER + n);
        }
        // A chunk that is not full ends the transfer. A size that is a multiple of 2,048 therefore
        // needs a closing chunk with count 0.
        m.largePos = count == NET_LARGE_CHUNK ? m.largePos + 1 : -666;
        if (m.largePos == -666) m.largeSize = (int)m.large.size();  // what came, when it ended short
    } else {
        pok p;
        p.kind = kind;
        p.count = count;
        std::memcpy(p.name, d->data + 8, 16);
        // The 16 bytes come from the sender and may hold no zero; recv compares them as text.
        p.name[15] = 0;
        p.data.assign(d->data + NETMSG_HEADER, d->data + NETMSG_HEADER + std::min(have, NETMSG_KEPT));
        p.from = senderBucket(d->from);
        // The sender's own oldest messages make room for its new one, so its bytes do not push out
        // other players' messages. With full messages of 2,072 bytes, 1,012 fit and the next drops
        // one. The loop also ends when that sender has none left.
        while (m.bytes[p.from] + charge(p) > NET_PLAYER_BYTES && m.dropOldest(p.from)) {
        }
        while ((int)m.list_pok.size() >= NET_SLOT_MESSAGES && m.dropOldest(-1)) {
        }
        // The charge is booked before the push, because the move empties p.
        m.bytes[p.from] += charge(p);
        m.list_pok.push_back(std::move(p));
    }
    return true;
}

void TCP_NET_close() {
    for (int s = 0; s < NET_SLOTS; s++) closeSlot(s);
}

int script_netserver(Variable* a, Program* p) { return openSession(slotOf(p), a[0].intValue, nullptr); }
int script_netconnect(Variable* a, Program* p) { return openSession(slotOf(p), a[0].intValue, text(a[1])); }

int script_netprotocol(Variable* a, Program*) {
    // Other values are ignored. The setting is read by openSession, so a session already open
    // keeps its protocol.
    if (a[0].intValue == 0 || a[0].intValue == 1) protocole_tcp_script = a[0].intValue;
    return 0;
}

int script_netname(Variable* a, Program* p) {
    // Changes the name only while the caller's slot has a session, but the name is the one all
    // slots send with.
    if (open(slotOf(p))) NetCopyText(sNETWORKNAME, sizeof sNETWORKNAME, text(a[0]));
    return 0;
}

int script_netclose(Variable*, Program* p) {
    closeSlot(slotOf(p));
    return 0;
}

int script_netnb(Variable*, Program* p) {
    const int s = slotOf(p);
    return open(s) && !snet[s]->sessionLost.load() ? snet[s]->playerCount.load() : 0;
}

int script_netok(Variable*, Program* p) {
    const int s = slotOf(p);
    return open(s) && snet[s]->allConnected.load() ? 1 : 0;
}

int script_netipstr(Variable* a, Program* p) {
    const int s = slotOf(p);
    bool isString;
    int capacity;
    Variable* v = ScriptStringVariable(text(a[1]), &isString, &capacity);
    if (!open(s) || !v || !isString) return -1;
    if (capacity > 0) NetCopyText(v->text, capacity, snet[s]->GetIPString(a[0].intValue).c_str());
    return 1;
}

int script_netcheck(Variable*, Program* p) {
    const int s = slotOf(p);
    if (!open(s)) return -1;
    const int e = snet[s]->TakeEvent();
    if (e == 666 || e == 555) {
        TCP* t = snet[s];
        // Gives messages still in the receive queue time to reach the slot's mail before the
        // script learns of the event, for at most leaveTimeoutMs.
        waitFor([t] { return t->recvQueue.count.load() == 0; }, t->settings.leaveTimeoutMs);
    }
    return e;
}

int script_netwait(Variable*, Program* p) {
    const int s = slotOf(p);
    if (!open(s)) return 0;
    TCP* t = snet[s];
    // A lost session or fewer than two players ends the wait early, as the queue may then not
    // empty. The result is 0 in every case, so it does not tell whether all was sent.
    waitFor([t] { return t->sendQueue.count.load() == 0 || t->sessionLost.load() || t->playerCount.load() < 2; },
            t->settings.sendTimeoutMs);
    return 0;
}

int script_netsynchro(Variable*, Program*) {
    // Gives 1 each time the sum passes 1 and keeps the surplus. With steps of 0.25 the fifth call
    // reaches 1.25 and returns 1, and the 0.25 left over makes it every fourth call from then on.
    accelerator += LEVELEDIT_TIME_DT;
    if (accelerator > 1.0f) {
        accelerator -= 1.0f;
        return 1;
    }
    return 0;
}

int script_netsend(Variable* a, Program* p) { return send(slotOf(p), -1, text(a[0]), variableNamed(text(a[1])), a[2].intValue); }
int script_netsendto(Variable* a, Program* p) {
    return send(slotOf(p), a[0].intValue, text(a[1]), variableNamed(text(a[2])), a[3].intValue);
}
int script_netsend_str(Variable* a, Program* p) {
    return sendStr(slotOf(p), -1, text(a[0]), variableNamed(text(a[1])), a[2].intValue);
}
int script_netsendto_str(Variable* a, Program* p) {
    return sendStr(slotOf(p), a[0].intValue, text(a[1]), variableNamed(text(a[2])), a[3].intValue);
}
int script_netrecv(Variable* a, Program* p) { return recv(slotOf(p), text(a[0]), variableNamed(text(a[1])), false); }
int script_netrecv_str(Variable* a, Program* p) { return recv(slotOf(p), text(a[0]), variableNamed(text(a[1])), true); }

int script_netsendlarge(Variable* a, Program* p) {
    const int s = slotOf(p);
    bool isString;
    int capacity;
    Variable* v = ScriptStringVariable(text(a[1]), &isString, &capacity);
    if (!v || !isString) return -1;
    if (!open(s)) return 0;
    const int to = a[0].intValue, size = a[2].intValue;
    if (size > capacity || size > NET_LARGE_MAX) return -1;  // never past the text
    auto out = [&](const char* m, int n) {
        if (to < 0) snet[s]->SendToAll(m, sNETWORKNAME, n);
        else snet[s]->SendTo(to, m, sNETWORKNAME, n);
    };
    char m[NETMSG_HEADER + NET_LARGE_CHUNK];
    NetMessage(7, size, "LARGEINIT", nullptr, 0, m);
    out(m, NETMSG_HEADER);
    // A negative size sends the announcement alone; the receiver discards its buffer on it and
    // waits for no chunks.
    if (size < 0) return 0;
    // The bound is inclusive so that the last chunk is a short one: 5,000 goes as 2,048, 2,048 and
    // 904, and 4,096 as 2,048, 2,048 and 0.
    for (int i = 0; i <= size / NET_LARGE_CHUNK; i++) {
        const int n = std::min(NET_LARGE_CHUNK, size - NET_LARGE_CHUNK * i);
        // Chunks go out at full length whatever their count, so the remains of the previous one
        // are wiped first.
        std::memset(m, 0, sizeof m);
        NetMessage(6, n, "LARGE", v->text + (size_t)NET_LARGE_CHUNK * i, n, m);
        out(m, (int)sizeof m);
    }
    return 0;
}

int script_netgetlargesize(Variable*, Program* p) {
    SlotMail& m = mail[slotOf(p)];
    std::lock_guard<std::mutex> g(m.lock);
    if (m.largePos != -666) return -1;
    // The size is given once and then -1 until another transfer completes. The buffer stays for
    // script_netgetlargedata until the next announcement or the closing of the slot.
    m.largePos = -1;
    return m.largeSize;
}

int script_netgetlargedata(Variable* a, Program* p) {
    bool isString;
    int capacity;
    Variable* v = ScriptStringVariable(text(a[0]), &isString, &capacity);
    if (!v || !isString) return -1;
    SlotMail& m = mail[slotOf(p)];
    std::lock_guard<std::mutex> g(m.lock);
    // Copies what has arrived, complete or not, so a script should first get a size from
    // script_netgetlargesize. No terminator is added after the bytes.
    const size_t n = std::min(m.large.size(), (size_t)std::max(0, capacity));
    if (n > 0) std::memcpy(v->text, m.large.data(), n);
    return 0;
}

int script_join(Variable*, Program* p) {
    if (!p) return 1;
    int sum = 0;
    // The answer is 1 when the program's parallel slots add up to 0, and also when there is no
    // program.
    for (const auto& s : p->parallelSlots) sum += s.load();
    return sum == 0 ? 1 : 0;
}

int script_wait_ms(Variable* a) {
    // Bounded to a minute: a script cannot freeze its program for longer.
    const int ms = std::max(0, std::min(60000, a[0].intValue));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

namespace {

// A text argument written into directly: never past its buffer.
void writeText(Variable& v, const char* value) {
    // The argument's own text is the target here, with no lookup by name, and null text is left
    // alone.
    if (!v.text) return;
    const int capacity = v.length > 0 ? v.length : (int)std::strlen(v.text) + 1;
    NetCopyText(v.text, capacity, value);
}

// The listener's addresses or names into the string variable named by the argument.
int listInto(const Variable& arg, bool names) {
    bool isString;
    int capacity;
    Variable* v = ScriptStringVariable(text(arg), &isString, &capacity);
    if (!v || !isString) return -1;
    const int room = capacity / 16;
    if (room <= 0) return 0;
    // The listener fills a list of its full size, and only what fits is copied on. A text of 100
    // bytes has room for 6 entries.
    std::vector<char> out((size_t)UDP_MAX_ANNOUNCERS * 16);
    const int n = names ? BroadcastClient.ListNames(out.data(), UDP_MAX_ANNOUNCERS)
                        : BroadcastClient.List(out.data(), UDP_MAX_ANNOUNCERS);
    const int kept = std::min(n, room);  // as many 16-byte entries as the text holds
    std::memcpy(v->text, out.data(), (size_t)kept * 16);
    return kept;
}

}  // namespace

int script_netip(Variable* a, Program*) {
    writeText(a[0], GetHostIP());
    return 0;
}

int script_netmask(Variable* a, Program*) {
    writeText(a[0], GetSubNetMask());
    return 0;
}

int script_netbroadcast(Variable*, Program*) {
    // The settings are taken anew; a name the script set before is kept.
    const std::string name(Broadcasting.name, strnlen(Broadcasting.name, sizeof Broadcasting.name));
    Broadcasting.Reset();
    if (!name.empty()) Broadcasting.SetName(name.c_str());
    Broadcasting.Init("INIT");
    return 0;
}

int script_netbroadcastsetname(Variable* a, Program*) {
    Broadcasting.SetName(text(a[0]));
    return 0;
}

int script_netbroadcastclient(Variable*, Program*) {
    BroadcastClient.Reset();
    BroadcastClient.Init("LISTEN");
    return 0;
}

int script_netbroadcastend(Variable*, Program*) {
    Broadcasting.Free();
    return 0;
}

int script_netbroadcastclientend(Variable*, Program*) {
    BroadcastClient.Free();
    return 0;
}

int script_netbroadcastget(Variable* a, Program*) {
    const std::string heard = BroadcastClient.Ok();
    // When nothing was heard the script's text keeps its former content, and the result is 0 all
    // the same.
    if (!heard.empty()) writeText(a[0], heard.c_str());
    return 0;
}

int script_netbroadcastgetlist(Variable* a, Program*) { return listInto(a[0], false); }
int script_netbroadcastgetlistnames(Variable* a, Program*) { return listInto(a[0], true); }
