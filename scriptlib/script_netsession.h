// The script network session built-ins: each script program (by its slot, 0 to 7) opens one
// session (net/tcp.h) as server or client, sends named values of its variables to every player or
// to one, takes received ones by name and kind, reads the session's events and moves large byte
// strings in chunks of 2,048 bytes.
//
// A message: int32 kind (0 int, 1 float, 2 int array, 3 float array, 4 string, 5 structure
// array, 6 large chunk, 7 large announcement), int32 count, 16 bytes of name (at most 15
// characters, zero-terminated), then the data, at most NETMSG_DATA bytes. Received messages wait
// per slot under the slot's mutex (the session's thread appends, the script's thread takes), at
// most NET_SLOT_MESSAGES of them and NET_PLAYER_BYTES of one sender's: past a bound the oldest
// message (of that sender, for its bytes) is dropped, the drops logged as the receive queue's are.
#pragma once

#include <cstdint>

class Variable;
class Program;
class TCP;
struct RecvData;

constexpr int NET_SLOTS = 8;
constexpr int NETMSG_HEADER = 24;
constexpr int NETMSG_DATA = 8168;     // 8,192 - 24
constexpr int NETMSG_KEPT = 2048;     // data bytes a received message keeps
constexpr int NET_LARGE_CHUNK = 2048;
constexpr int NET_LARGE_MAX = 64 << 20;  // a large message's announced size, at most
constexpr int NET_SLOT_MESSAGES = 4096;     // unread messages a slot keeps
constexpr int NET_PLAYER_BYTES = 2 << 20;   // bytes (header and kept data) of one sender's unread messages

extern TCP* snet[NET_SLOTS];
extern char sNETWORKNAME[64];
extern int protocole_tcp_script;

// The session's message callback (its connection thread): large announcements and chunks fill
// the slot's large buffer, which grows as the chunks come (chunks past the announced size
// dropped; a transfer that ends short has the size that came), other messages are kept.
bool SNET_NewMessageIncoming(RecvData* data, int slot);
// Builds a message into out (NETMSG_HEADER + n bytes); false when n is over NETMSG_DATA.
bool NetMessage(int kind, int count, const char* name, const void* data, int n, char* out);
// Closes every slot's session.
void TCP_NET_close();

int script_netserver(Variable* args, Program* program);
int script_netconnect(Variable* args, Program* program);
int script_netprotocol(Variable* args, Program* program);
int script_netname(Variable* args, Program* program);
int script_netclose(Variable* args, Program* program);
int script_netnb(Variable* args, Program* program);
int script_netok(Variable* args, Program* program);
int script_netipstr(Variable* args, Program* program);
int script_netcheck(Variable* args, Program* program);
int script_netwait(Variable* args, Program* program);
int script_netsynchro(Variable* args, Program* program);
int script_netsend(Variable* args, Program* program);
int script_netsendto(Variable* args, Program* program);
int script_netsend_str(Variable* args, Program* program);
int script_netsendto_str(Variable* args, Program* program);
int script_netrecv(Variable* args, Program* program);
int script_netrecv_str(Variable* args, Program* program);
int script_netsendlarge(Variable* args, Program* program);
int script_netgetlargesize(Variable* args, Program* program);
int script_netgetlargedata(Variable* args, Program* program);
int script_join(Variable* args, Program* program);
// Discovery on the local network (net/udp.h): the announcer `Broadcasting` and the listener
// `BroadcastClient`; texts written into are cut to their buffers, lists to whole 16-byte entries.
int script_netip(Variable* args, Program* program);
int script_netmask(Variable* args, Program* program);
int script_netbroadcast(Variable* args, Program* program);
int script_netbroadcastsetname(Variable* args, Program* program);
int script_netbroadcastclient(Variable* args, Program* program);
int script_netbroadcastend(Variable* args, Program* program);
int script_netbroadcastclientend(Variable* args, Program* program);
int script_netbroadcastget(Variable* args, Program* program);
int script_netbroadcastgetlist(Variable* args, Program* program);
int script_netbroadcastgetlistnames(Variable* args, Program* program);
int script_wait_ms(Variable* args);
