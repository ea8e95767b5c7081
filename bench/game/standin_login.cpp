// The stand-in game's tools for the login roads.
// - Bench clock: the module's GetTickCount import redirected to a clock the bench sets.
// - Keys: the game window made foreground, keys sent with SendInput.
// - Client: the stand-in samp.dll's control exports as commands.
// - Scan: every committed readable region searched for a password (or for bytes
//   some of which are free, as vertices found by their texture coordinates), each
//   hit with the memory that holds it.
// Passwords cross the pipe hex-encoded and live here only in blocks of a private
// heap, so a copy on any other heap, on the stack or in an image is someone else's.
#include "game/standin_login.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrovan::bench {

namespace {

//-----------------------------------------------------------------------------
// Bench clock
//-----------------------------------------------------------------------------

bool g_clockOn = false;
uint32_t g_clockMs = 1000000;  // far from 0, which the module reads as "never"
uint32_t g_frameClockMs = g_clockMs;  // when the last frame started; "clock mid" reads between frames
uint32_t g_fps = 60;
uint32_t g_frameRemainder = 0;  // thousandths of a frame's ms carried over

// Takes the place of GetTickCount in a patched import slot, so its signature and calling
// convention must stay exactly those of the real function. It reads g_clockMs whether or not
// g_clockOn is set.
DWORD WINAPI BenchTickCount() { return g_clockMs; }

// The launcher's arguments as the module reads them (GetCommandLineA): the game's
// own command line and what the bench adds.
char g_commandLine[1024] = {};
// Callers get a pointer to the static buffer itself, so the pointer stays valid, but a later
// "cmdline" changes the text behind it.
LPSTR WINAPI BenchCommandLine() { return g_commandLine; }

// Points the module's import KERNEL32!name at `replacement`; the slots patched.
int RedirectImport(HMODULE module, const char* name, const void* replacement);

//-----------------------------------------------------------------------------
// Secrets on the private heap
//-----------------------------------------------------------------------------

HANDLE Heap() {
  // Created at the first call and kept for the rest of the process. A maximum size of 0 lets the
  // heap grow, and OwnerOf compares against this handle to name a hit "bench".
  static HANDLE heap = HeapCreate(0, 0, 0);
  return heap;
}

// Owns one block of the private heap. Copying is deleted because two owners would each wipe and
// free the same block. DecodeHex stores into it without freeing an earlier block, so each Secret
// is to be filled once.
struct Secret {
  char* bytes = nullptr;  // NUL-terminated
  size_t length = 0;
  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() {
    if (bytes == nullptr) return;
    // The wipe must come before HeapFree, which does not clear a block: a later scan would find
    // the old text there. SecureZeroMemory is used because a plain memset just before a free may
    // be optimised away.
    SecureZeroMemory(bytes, length + 1);
    HeapFree(Heap(), 0, bytes);
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns two digits into one byte, so "4142" becomes "AB" with length 2. An odd number of digits
// fails before anything is allocated. An empty string succeeds with length 0 and a block holding
// just the terminator. When a bad digit is met midway, the block stays with the Secret, whose
// destructor wipes and frees it.
bool DecodeHex(const std::string& hex, Secret* out) {
  if (hex.size() % 2 != 0) return false;
  out->length = hex.size() / 2;
  // The extra byte, zeroed by HEAP_ZERO_MEMORY, is the terminator that makes the bytes usable as a
  // C string. Decoded bytes may themselves be zero, so length is what gives the true size.
  out->bytes = static_cast<char*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, out->length + 1));
  if (out->bytes == nullptr) return false;
  for (size_t i = 0; i < out->length; ++i) {
    const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->bytes[i] = static_cast<char>(hi << 4 | lo);
  }
  return true;
}

std::string Hex32(uintptr_t v) {
  char text[16];
  // Eight digits are enough because addresses are 32 bits wide here. The prefix, the digits and
  // the terminator take 11 of the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(v));
  return text;
}

void AppendHexByte(std::string* out, uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  out->push_back(kDigits[b >> 4]);
  out->push_back(kDigits[b & 15]);
}

//-----------------------------------------------------------------------------
// The stand-in client's exports
//-----------------------------------------------------------------------------

template <typename Fn>
Fn SampExport(const char* name) {
  // The module is looked up on each call, so a client loaded after start is found, and no
  // reference is held on it. Callers must test the result for null. Fn has to match the export's
  // real signature, since the cast checks nothing.
  HMODULE samp = GetModuleHandleA("samp.dll");
  if (samp == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(samp, name)));
}

template <typename Fn>
Fn VorletsExport(const char* name) {
  // Works as SampExport does, for the exports of Vorlets.asi.
  HMODULE module = GetModuleHandleA("Vorlets.asi");
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Index handed to StandinSamp_Object to get the edit box. Index 0, used further down, gets the
// dialog object.
constexpr int kEditBoxObject = 1;
// Byte offsets inside the edit box object. They are not multiples of four, which is why the fields
// are read through Read32 and not through a uint32_t pointer.
constexpr uint32_t kEditBuffer = 0x4D, kEditCapacity = 0x51;

uint32_t Read32(const uint8_t* at) {
  uint32_t v;
  // memcpy is well defined at any alignment, and the client's object has fields at odd offsets.
  std::memcpy(&v, at, 4);
  return v;
}

// The edit box's wide buffer and its capacity in units.
uint16_t* EditBuffer(int* capacity) {
  // Follows the object's own fields to the live buffer, so writing through the result changes what
  // the client sees. On the two early failures *capacity is left untouched, so callers set it to 0
  // first. The buffer pointer read at the end may itself be null.
  auto object = SampExport<void* (*)(int)>("StandinSamp_Object");
  if (object == nullptr) return nullptr;
  const auto* edit = static_cast<const uint8_t*>(object(kEditBoxObject));
  if (edit == nullptr) return nullptr;
  *capacity = static_cast<int>(Read32(edit + kEditCapacity));
  return reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(Read32(edit + kEditBuffer)));
}

// The player types into the dialog's edit box: its text is replaced.
std::string TypeIntoEditBox(const std::string& hex) {
  Secret text;
  if (!DecodeHex(hex, &text)) return "ERR bad hex";
  int capacity = 0;
  uint16_t* buffer = EditBuffer(&capacity);
  if (buffer == nullptr || capacity <= 0) return "ERR no edit box";
  size_t n = 0;
  // The bound leaves one unit for the terminator: six characters typed into a capacity of 4 store
  // three and a zero, and the answer is "OK 3". Longer text is cut, not refused, so the count in
  // the reply tells how much went in.
  for (; n < text.length && n + 1 < static_cast<size_t>(capacity); ++n) {
    // The cast to an unsigned byte stops sign extension: byte E9 becomes unit 00E9, not FFE9. The
    // text is widened byte by byte, with no code page conversion.
    buffer[n] = static_cast<uint8_t>(text.bytes[n]);
  }
  buffer[n] = 0;
  return "OK " + std::to_string(n);
}

std::string EditBoxHex() {
  int capacity = 0;
  const uint16_t* buffer = EditBuffer(&capacity);
  if (buffer == nullptr) return "ERR no edit box";
  std::string reply = "OK ";
  // Capacity bounds the loop even if the buffer has no terminator. The low byte of each unit is
  // reported, the reverse of the widening in TypeIntoEditBox, so typed text reads back as the same
  // hex.
  for (int i = 0; i < capacity && buffer[i] != 0; ++i) AppendHexByte(&reply, static_cast<uint8_t>(buffer[i]));
  return reply;
}

// Lists the dialog answers the client has recorded as id,button,hex, joined by '|'. An answer with
// id 5, button 1 and text "AB" reads "5,1,4142".
std::string Responses() {
  auto count = SampExport<int (*)()>("StandinSamp_ResponseCount");
  auto response = SampExport<int (*)(int, int*, int*, char*, int)>("StandinSamp_Response");
  if (count == nullptr || response == nullptr) return "ERR no client";
  constexpr int kTextBytes = 520;
  // A response may hold a password, so its plain text goes into a private heap block and not into
  // a local array, where a later scan could find it on the stack. The std::string reply gets the
  // hex form alone.
  auto* text = static_cast<char*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, kTextBytes));
  std::string reply = "OK ";
  const int n = count();
  for (int i = 0; i < n; ++i) {
    int id = 0, button = 0;
    if (!response(i, &id, &button, text, kTextBytes)) continue;
    if (i > 0) reply += "|";
    reply += std::to_string(id) + "," + std::to_string(button) + ",";
    for (const char* p = text; *p != '\0'; ++p) AppendHexByte(&reply, static_cast<uint8_t>(*p));
  }
  // The block is wiped in full, not just up to the last text's end, because a longer earlier
  // response may still lie behind a shorter one.
  SecureZeroMemory(text, kTextBytes);
  HeapFree(Heap(), 0, text);
  return reply;
}

// Keeps a text from breaking the reply's framing: '|' separates the entries of a list and a line
// break would split the one-line reply. The change is one way, so a '/' in a reply may have been
// any of these.
std::string Clean(const char* text) {
  std::string s = text;
  for (char& c : s) {
    if (c == '|' || c == '\n' || c == '\r') c = '/';
  }
  return s;
}

std::string ChatLines() {
  auto count = SampExport<int (*)()>("StandinSamp_ChatLineCount");
  auto line = SampExport<int (*)(int, uint32_t*, char*, int)>("StandinSamp_ChatLine");
  if (count == nullptr || line == nullptr) return "ERR no client";
  std::string reply = "OK ";
  const int n = count();
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    uint32_t colour = 0;
    if (!line(i, &colour, text, sizeof text)) continue;
    char head[16];
    // Eight hex digits, the colon and the terminator take 10 bytes. The fixed width lets a reader
    // split colour from text even when the text has colons of its own.
    std::snprintf(head, sizeof head, "%08X:", colour);
    reply += (i > 0 ? "|" : "") + std::string(head) + Clean(text);
  }
  return reply;
}

std::string SentLines() {
  auto count = SampExport<int (*)()>("StandinSamp_SentCount");
  auto sent = SampExport<int (*)(int, char*, int)>("StandinSamp_Sent");
  if (count == nullptr || sent == nullptr) return "ERR no client";
  std::string reply = "OK ";
  const int n = count();
  for (int i = 0; i < n; ++i) {
    char text[320] = {};
    if (sent(i, text, sizeof text)) reply += (i > 0 ? "|" : "") + Clean(text);
  }
  return reply;
}

// The raw text after the first `skip` words of the line.
std::string RestAfterWords(const std::string& raw, int skip) {
  // Runs of spaces before a skipped word are passed over, but after the last one a single space is
  // dropped. With skip 2, "samp line  hi" therefore gives " hi", keeping the second space as part
  // of the text.
  size_t at = 0;
  for (int w = 0; w < skip; ++w) {
    while (at < raw.size() && raw[at] == ' ') ++at;
    while (at < raw.size() && raw[at] != ' ') ++at;
  }
  if (at < raw.size() && raw[at] == ' ') ++at;  // the one separating space
  // A line with too few words gives an empty string, since substr at the string's size is valid.
  // Trailing line ends are stripped next, while trailing spaces stay.
  std::string rest = raw.substr(at < raw.size() ? at : raw.size());
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

// Runs one "samp" verb. The split words supply the numbers and names, and raw supplies texts in
// which spaces matter. Most verbs look up an export and answer ERR when it is absent. A known verb
// with the wrong number of words falls through to the "unknown samp command" reply at the end.
std::string SampCommand(const std::vector<std::string>& words, const std::string& raw) {
  if (words.size() < 2) return "ERR usage: samp VERB ...";
  if (GetModuleHandleA("samp.dll") == nullptr) return "ERR samp.dll is not loaded";
  const std::string& verb = words[1];
  if (verb == "show" && words.size() >= 4) {  // samp show ID STYLE CAPTION|BODY|BUTTON
    const std::string rest = RestAfterWords(raw, 4);
    // The first two '|' split the text, and later ones stay in the button part, so two buttons can
    // be given. In "Login|Enter~password|OK|Cancel", a is 5 and b is 20, which leaves "OK|Cancel"
    // as the button.
    const size_t a = rest.find('|');
    const size_t b = a == std::string::npos ? std::string::npos : rest.find('|', a + 1);
    if (b == std::string::npos) return "ERR usage: samp show ID STYLE CAPTION|BODY|BUTTON";
    std::string caption = rest.substr(0, a), body = rest.substr(a + 1, b - a - 1), button = rest.substr(b + 1);
    for (char& c : body) {
      if (c == '~') c = '\n';  // the pipe carries one line; '~' stands for a line break
    }
    auto show = SampExport<void (*)(int, int, const char*, const char*, const char*)>("StandinSamp_ShowDialog");
    if (show == nullptr) return "ERR no ShowDialog";
    show(std::atoi(words[2].c_str()), std::atoi(words[3].c_str()), caption.c_str(), body.c_str(), button.c_str());
    return "OK";
  }
  if (verb == "showcost" && words.size() >= 5) {
    // samp showcost N ID STYLE CAPTION|BODY|BUTTON: the dialog shown N times through
    // the client's Show routine (and so through every hook on it); answers the
    // fastest and the median time of one show in microseconds.
    const std::string rest = RestAfterWords(raw, 5);
    const size_t a = rest.find('|');
    const size_t b = a == std::string::npos ? std::string::npos : rest.find('|', a + 1);
    if (b == std::string::npos) return "ERR usage: samp showcost N ID STYLE CAPTION|BODY|BUTTON";
    std::string caption = rest.substr(0, a), body = rest.substr(a + 1, b - a - 1), button = rest.substr(b + 1);
    for (char& c : body) {
      if (c == '~') c = '\n';
    }
    auto show = SampExport<void (*)(int, int, const char*, const char*, const char*)>("StandinSamp_ShowDialog");
    if (show == nullptr) return "ERR no ShowDialog";
    const int n = std::atoi(words[2].c_str());
    // The lower bound guarantees at least one time, which front() and the median need. The upper
    // one bounds how long the command holds up the game.
    if (n <= 0 || n > 100000) return "ERR N";
    std::vector<double> times;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < n; ++i) {
      LARGE_INTEGER before, after;
      // The timed span takes in the two atoi calls as well as the show itself. The strings are
      // split and converted before the loop, so that work stays out of the figures.
      QueryPerformanceCounter(&before);
      show(std::atoi(words[3].c_str()), std::atoi(words[4].c_str()), caption.c_str(), body.c_str(), button.c_str());
      QueryPerformanceCounter(&after);
      times.push_back(static_cast<double>(after.QuadPart - before.QuadPart) * 1e6 /
                      static_cast<double>(frequency.QuadPart));
    }
    // Sorting puts the fastest time first and the median at index n / 2. For an even count this is
    // the upper of the two middle values: with 4 shows it is the third fastest.
    std::sort(times.begin(), times.end());
    char out[64];
    std::snprintf(out, sizeof out, "OK %.2f %.2f", times.front(), times[times.size() / 2]);
    return out;
  }
  if (verb == "unhooked" && words.size() >= 4) {
    // samp unhooked ID STYLE CAPTION|BODY: the dialog object changes under the
    // client's Show routine, so no Show detour hears of it (only a poll sees it).
    const std::string rest = RestAfterWords(raw, 4);
    const size_t a = rest.find('|');
    if (a == std::string::npos) return "ERR usage: samp unhooked ID STYLE CAPTION|BODY";
    auto object = SampExport<void* (*)(int)>("StandinSamp_Object");
    auto* dialog = object != nullptr ? static_cast<uint8_t*>(object(0)) : nullptr;
    if (dialog == nullptr) return "ERR no dialog object";
    // The dialog object keeps this address after the command has returned, so the block is static
    // and is not freed. Each "unhooked" command reuses it, which also changes the text any earlier
    // pointer leads to. Longer bodies are cut to 2047 characters.
    static char* body = static_cast<char*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, 2048));
    std::snprintf(body, 2048, "%s", rest.substr(a + 1).c_str());
    for (char* p = body; *p != '\0'; ++p) {
      if (*p == '~') *p = '\n';
    }
    // The caption is stored inside the dialog object, unlike the body, of which the object holds
    // just the address. The limit of 0x100 bytes keeps a long caption out of the fields behind it.
    std::snprintf(reinterpret_cast<char*>(dialog + 0x40), 0x100, "%s", rest.substr(0, a).c_str());
    const uint32_t style = static_cast<uint32_t>(std::atoi(words[3].c_str()));
    const uint32_t id = static_cast<uint32_t>(std::atoi(words[2].c_str()));
    const uint32_t bodyAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(body));
    const uint32_t shown = 1;
    std::memcpy(dialog + 0x2C, &style, 4);
    std::memcpy(dialog + 0x30, &id, 4);
    std::memcpy(dialog + 0x34, &bodyAddress, 4);
    int capacity = 0;
    // Text typed for an earlier dialog would otherwise show up as already entered in this one, and
    // EditBoxFilled would report it.
    if (uint16_t* edit = EditBuffer(&capacity)) edit[0] = 0;
    // The shown flag is written last, once style, id, body and edit box are in place, so that it
    // does not announce a half-filled dialog.
    std::memcpy(dialog + 0x28, &shown, 4);
    return "OK";
  }
  if (verb == "unhookedgone") {  // the dialog goes away without the Close or Hide routine
    auto object = SampExport<void* (*)(int)>("StandinSamp_Object");
    auto* dialog = object != nullptr ? static_cast<uint8_t*>(object(0)) : nullptr;
    if (dialog == nullptr) return "ERR no dialog object";
    // Clears the shown flag alone. The id, caption, body and edit text stay in the objects, as
    // "samp dialog" and "samp edit" will still report.
    std::memset(dialog + 0x28, 0, 4);
    return "OK";
  }
  if (verb == "type" && words.size() == 3) return TypeIntoEditBox(words[2]);
  if (verb == "edit") return EditBoxHex();
  if (verb == "press" && words.size() == 3) {
    auto press = SampExport<void (*)(int)>("StandinSamp_PressButton");
    if (press == nullptr) return "ERR no PressButton";
    // The number goes to the client as given, and atoi turns a word that is not a number into 0.
    press(std::atoi(words[2].c_str()));
    return "OK";
  }
  if (verb == "hide") {
    auto hide = SampExport<void (*)()>("StandinSamp_HideDialog");
    if (hide == nullptr) return "ERR no HideDialog";
    hide();
    return "OK";
  }
  if (verb == "line") {  // the player enters a chat line, exactly as it follows
    auto type = SampExport<void (*)(const char*)>("StandinSamp_TypeLine");
    if (type == nullptr) return "ERR no TypeLine";
    // The line is taken from raw so that leading and repeated spaces reach the client. Joining the
    // split words again would lose them.
    type(RestAfterWords(raw, 2).c_str());
    return "OK";
  }
  if (verb == "chatopen" && words.size() == 3) {
    auto open = SampExport<void (*)(int)>("StandinSamp_SetChatInputOpen");
    if (open == nullptr) return "ERR no SetChatInputOpen";
    open(std::atoi(words[2].c_str()));
    return "OK";
  }
  if (verb == "name" && words.size() == 3) {  // the local player's name, both sources
    auto name = SampExport<void (*)(const char*, const char*)>("StandinSamp_SetLocalName");
    if (name == nullptr) return "ERR no SetLocalName";
    // One word fills both sources, so they agree after this command. The name cannot contain a
    // space, because it is taken from the split words.
    name(words[2].c_str(), words[2].c_str());
    return "OK";
  }
  if (verb == "server" && words.size() >= 4) {  // samp server HOST PORT NAME...
    auto server = SampExport<void (*)(const char*, const char*, int)>("StandinSamp_SetServer");
    if (server == nullptr) return "ERR no SetServer";
    // The export takes host, name, port, while the command gives the port before the name. The
    // name comes last in the command so that it may contain spaces.
    server(words[2].c_str(), RestAfterWords(raw, 4).c_str(), std::atoi(words[3].c_str()));
    return "OK";
  }
  if (verb == "responses") return Responses();
  if (verb == "chat") return ChatLines();
  if (verb == "sent") return SentLines();
  if (verb == "dialog") {  // the dialog object's shown flag and id
    auto object = SampExport<void* (*)(int)>("StandinSamp_Object");
    const auto* dialog = object != nullptr ? static_cast<const uint8_t*>(object(0)) : nullptr;
    if (dialog == nullptr) return "ERR no dialog object";
    // The id is printed as a signed number, so a stored FFFFFFFF reads as -1.
    return "OK " + std::to_string(Read32(dialog + 0x28)) + " " +
           std::to_string(static_cast<int32_t>(Read32(dialog + 0x30)));
  }
  return "ERR unknown samp command " + verb;
}

// vorlets KNOWN SHOWN TICKED INPUTRESULT [HEX]; vorlets lastset
std::string VorletsCommand(const std::vector<std::string>& words) {
  // Five words or more mean a configuration. "vorlets 1 1 0 1 4142" calls Configure with true,
  // true, false, "AB", true. Any word other than "1" counts as false.
  if (words.size() >= 5) {
    auto configure = VorletsExport<void(__cdecl*)(bool, bool, bool, const char*, bool)>(
        "StandinVorlets_Configure");
    if (configure == nullptr) return "ERR Vorlets.asi is not loaded";
    // Wiped and freed when this block is left, so the pointer passed to Configure is good for the
    // length of that call. Without a HEX word, bytes stays null and an empty string is passed in
    // its place.
    Secret input;
    if (words.size() >= 6 && !DecodeHex(words[5], &input)) return "ERR bad hex";
    configure(words[1] == "1", words[2] == "1", words[3] == "1",
              input.bytes != nullptr ? input.bytes : "", words[4] == "1");
    return "OK";
  }
  if (words.size() == 2 && words[1] == "lastset") {
    auto lastSet = VorletsExport<int(__cdecl*)(char*, int)>("StandinVorlets_LastSetText");
    if (lastSet == nullptr) return "ERR Vorlets.asi is not loaded";
    constexpr int kBytes = 512;
    // The last text set may be a password, so it is held in the private heap and wiped after it
    // has been put into hex, as in Responses.
    auto* text = static_cast<char*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, kBytes));
    const int calls = lastSet(text, kBytes);
    std::string reply = "OK " + std::to_string(calls) + " ";
    for (const char* p = text; *p != '\0'; ++p) AppendHexByte(&reply, static_cast<uint8_t>(*p));
    SecureZeroMemory(text, kBytes);
    HeapFree(Heap(), 0, text);
    return reply;
  }
  return "ERR usage: vorlets KNOWN SHOWN TICKED INPUTRESULT [HEX] | vorlets lastset";
}

// query name|ordinal ID STYLE CAPTION|BODY|BUTTON: the module's checkbox export
// as the dialog module calls it; "OK RESULT HAS" (HAS starts true to see it written).
std::string QueryCheckbox(const std::vector<std::string>& words, const std::string& raw) {
  if (words.size() < 4 || (words[1] != "name" && words[1] != "ordinal")) {
    return "ERR usage: query name|ordinal ID STYLE CAPTION|BODY|BUTTON";
  }
  HMODULE module = GetModuleHandleA("Kestrovan.asi");
  if (module == nullptr) return "ERR Kestrovan.asi is not loaded";
  using QueryFn = bool(__cdecl*)(int, int, const char*, const char*, const char*, bool*);
  // GetProcAddress takes either a name or an ordinal packed into the pointer by MAKEINTRESOURCEA.
  // The two forms let the bench check that both ways lead to a working export.
  const char* which = words[1] == "name" ? "Tesavo_Kestrovan_QueryDialogCheckbox" : MAKEINTRESOURCEA(1);
  auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(module, which)));
  if (query == nullptr) return "ERR no export";
  const std::string rest = RestAfterWords(raw, 4);
  const size_t a = rest.find('|');
  const size_t b = a == std::string::npos ? std::string::npos : rest.find('|', a + 1);
  if (b == std::string::npos) return "ERR usage: query name|ordinal ID STYLE CAPTION|BODY|BUTTON";
  const std::string caption = rest.substr(0, a), body = rest.substr(a + 1, b - a - 1), button = rest.substr(b + 1);
  bool has = true;
  const bool result = query(std::atoi(words[2].c_str()), std::atoi(words[3].c_str()), caption.c_str(),
                            body.c_str(), button.c_str(), &has);
  // The first digit is the function's result and the second the value left in has. "OK 0 1" can
  // therefore mean that the function returned false without writing has.
  return std::string("OK ") + (result ? "1" : "0") + (has ? " 1" : " 0");
}

// A copy of the text left deep in the dead part of the stack, below what the
// next commands use.
__attribute__((noinline)) uintptr_t LeaveOnStack(const Secret& text) {
  // volatile makes the compiler keep stores that nothing reads again. The stack grows downwards,
  // so the start of this 32 KB array lies far below the caller's frame, and noinline gives the
  // array a frame of its own that is gone on return.
  volatile char frame[32 * 1024];
  for (size_t i = 0; i < text.length; ++i) frame[i] = text.bytes[i];
  // The address is returned as a plain number for the reply. Nothing may read through it, since
  // the array has ended by then.
  return reinterpret_cast<uintptr_t>(&frame[0]);
}

// plant crt|process|stack HEX: a copy of the text left on that heap (never freed)
// or stack, so the bench can see the scan name the owner of a copy.
std::string Plant(const std::vector<std::string>& words) {
  if (words.size() != 3 || (words[1] != "crt" && words[1] != "process" && words[1] != "stack")) {
    return "ERR usage: plant crt|process|stack HEX";
  }
  Secret text;
  if (!DecodeHex(words[2], &text)) return "ERR bad hex";
  if (words[1] == "stack") return "OK " + Hex32(LeaveOnStack(text));
  // The block is leaked on purpose. The decoded original is wiped on return, so the planted copy
  // is what a following scan should report, at the address given in the reply.
  char* copy = words[1] == "crt" ? static_cast<char*>(std::malloc(text.length + 1))
                                 : static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, text.length + 1));
  if (copy == nullptr) return "ERR out of memory";
  std::memcpy(copy, text.bytes, text.length + 1);
  return "OK " + Hex32(reinterpret_cast<uintptr_t>(copy));
}

//-----------------------------------------------------------------------------
// Keys
//-----------------------------------------------------------------------------


// keys down|up VK...: real key events for the game window, in the given order.
std::string Keys(const std::vector<std::string>& words, HWND window) {
  if (words.size() < 3 || (words[1] != "down" && words[1] != "up")) return "ERR usage: keys down|up VK...";
  // SendInput delivers keys to whichever window has the foreground, so without this check they
  // would go to another program.
  if (!MakeForeground(window)) return "ERR the game window is not the foreground window";
  std::vector<INPUT> inputs;
  for (size_t i = 2; i < words.size(); ++i) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    // Base 0 accepts a key code as decimal or hex: 65 and 0x41 are the same key.
    input.ki.wVk = static_cast<WORD>(std::strtoul(words[i].c_str(), nullptr, 0));
    input.ki.dwFlags = words[1] == "up" ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  }
  // Passing the whole array in one call keeps other keyboard input from getting in between these
  // events.
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  PumpMessages();
  if (sent != inputs.size()) return "ERR SendInput sent " + std::to_string(sent);
  std::string states = "OK";
  // GetAsyncKeyState sets the top bit of its signed 16-bit result while a key is down, so a
  // negative value means pressed. After "down" each key should read 1, and after "up" 0.
  for (const INPUT& input : inputs) states += GetAsyncKeyState(input.ki.wVk) < 0 ? " 1" : " 0";
  return states;
}

//-----------------------------------------------------------------------------
// Scan
//-----------------------------------------------------------------------------

bool Readable(const MEMORY_BASIC_INFORMATION& info) {
  // Reading a guard page raises an exception and uses up the guard, which Windows relies on to
  // grow stacks. Uncommitted and no-access pages cannot be read at all.
  if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
  // Tested as bits, because Protect may carry modifiers beside the access value. PAGE_EXECUTE
  // alone is left out, since it does not grant reading.
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (info.Protect & readable) != 0;
}

// Which heap a block or region of it holds the address; -1 when none.
int HeapOf(const uint8_t* at, HANDLE* heaps, DWORD count, bool* inBlock) {
  for (DWORD h = 0; h < count; ++h) {
    PROCESS_HEAP_ENTRY entry = {};
    bool found = false;
    // The lock keeps other threads from changing the heap during the walk. It is released before
    // either outcome returns.
    HeapLock(heaps[h]);
    while (HeapWalk(heaps[h], &entry)) {
      const auto* first = static_cast<const uint8_t*>(entry.lpData);
      // A region entry describes a whole stretch of heap memory, and for it the committed size is
      // used. The other entries give the size of their block in cbData.
      const size_t size = (entry.wFlags & PROCESS_HEAP_REGION) ? entry.Region.dwCommittedSize : entry.cbData;
      if (at >= first && at < first + size) {
        found = true;
        *inBlock = !(entry.wFlags & PROCESS_HEAP_REGION);
        // A region contains the addresses of its blocks, so a region match does not end the walk:
        // a block further on may match more closely. If none does, *inBlock stays false and
        // OwnerOf appends "(region)". Free blocks count as blocks too.
        if (*inBlock) break;
      }
    }
    HeapUnlock(heaps[h]);
    if (found) return static_cast<int>(h);
  }
  return -1;
}

// image:NAME, stack:main, heap:bench|crt|process|N, other:KIND@BASE
std::string OwnerOf(const uint8_t* at) {
  // Tries the most specific owner first: a loaded module, then the stack, then a heap, and last
  // the kind and base of the allocation. Each step returns as soon as it matches.
  HMODULE module = nullptr;
  // The flag for an unchanged reference count means the handle needs no FreeLibrary afterwards.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<const char*>(at), &module)) {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    std::string name(path, n);
    const size_t slash = name.find_last_of("\\/");
    return "image:" + (slash == std::string::npos ? name : name.substr(slash + 1));
  }
  MEMORY_BASIC_INFORMATION info = {}, mine = {};
  // A local variable stands for the current thread's stack. A stack is reserved as one allocation,
  // so any address in it has the same AllocationBase. The "main" in the name is thus the thread
  // that runs the scan.
  const int local = 0;
  VirtualQuery(at, &info, sizeof info);
  VirtualQuery(&local, &mine, sizeof mine);
  if (info.AllocationBase == mine.AllocationBase) return "stack:main";
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  bool inBlock = false;
  const int h = HeapOf(at, heaps, count < 64 ? count : 64, &inBlock);
  if (h >= 0) {
    auto crtHeap = reinterpret_cast<intptr_t (*)()>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_get_heap_handle")));
    // The index in the process's heap list is the name of a heap that none of the three known
    // handles matches. The CRT is tested before the process heap, so where the two are the same
    // heap it is called "crt".
    std::string name = std::to_string(h);
    if (heaps[h] == Heap()) name = "bench";
    else if (crtHeap != nullptr && heaps[h] == reinterpret_cast<HANDLE>(crtHeap())) name = "crt";
    else if (heaps[h] == GetProcessHeap()) name = "process";
    return "heap:" + name + (inBlock ? "" : "(region)");
  }
  const char* kind = info.Type == MEM_IMAGE ? "image" : info.Type == MEM_MAPPED ? "mapped" : "private";
  return std::string("other:") + kind + "@" + Hex32(reinterpret_cast<uintptr_t>(info.AllocationBase));
}

// Holds an address and a pointer to a string literal, not a copy of the bytes found, so the list
// itself adds no copy of the password.
struct Hit {
  const uint8_t* at;
  const char* kind;
};

// Texts of 16 characters or more are also searched from their 9th character on: a
// freed heap block keeps its data but the heap writes its own links over the first
// bytes.
constexpr size_t kTailFrom = 8;
// With at least 16 characters the tail has 8 or more, long enough to make chance matches unlikely.
// A 20-character text is also searched by its last 12.
constexpr size_t kTailMinimum = 16;

// scan HEX: every copy of the text, ANSI and UTF-16 (whole, or its tail where the
// whole is not there), outside the scan's own needles.
std::string Scan(const std::string& hex) {
  Secret ansi;
  // An empty text is refused, because the search needs a first byte for memchr and a needle of
  // size 0 would match everywhere.
  if (!DecodeHex(hex, &ansi) || ansi.length == 0) return "ERR bad hex";
  const size_t wideBytes = ansi.length * 2;
  auto* wide = static_cast<uint8_t*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, wideBytes));
  // Writes the low byte of each UTF-16 unit. The high bytes are already zero from
  // HEAP_ZERO_MEMORY, so "AB" becomes 41 00 42 00.
  for (size_t i = 0; i < ansi.length; ++i) wide[2 * i] = static_cast<uint8_t>(ansi.bytes[i]);
  constexpr size_t kMaxHits = 64;
  // Allocated before the walk and of fixed size, so recording a hit does not allocate. Later hits
  // beyond 64 still count in total but are not listed.
  auto* hits = static_cast<Hit*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, sizeof(Hit) * kMaxHits));
  size_t hitCount = 0, total = 0;

  const auto* plain = reinterpret_cast<const uint8_t*>(ansi.bytes);
  const bool tails = ansi.length >= kTailMinimum;
  const struct {
    const uint8_t* bytes;
    size_t size;
    const char* kind;
    const uint8_t* whole;  // for a tail: the whole text, kTailFrom characters earlier
    size_t wholeSize, back;
  } needles[] = {
      {plain, ansi.length, "ansi", nullptr, 0, 0},
      {wide, wideBytes, "utf16", nullptr, 0, 0},
      {plain + kTailFrom, ansi.length - kTailFrom, "ansi-tail", plain, ansi.length, kTailFrom},
      {wide + 2 * kTailFrom, wideBytes - 2 * kTailFrom, "utf16-tail", wide, wideBytes, 2 * kTailFrom},
  };
  // The two tail entries are meaningful for texts of kTailMinimum characters or more. For shorter
  // ones this count keeps both the search and the check for the scan's own needles away from them.
  const size_t needleCount = tails ? 4 : 2;
  // Windows does not hand out the lowest 64 KB of the address space, so the walk begins above it.
  const uint8_t* at = reinterpret_cast<const uint8_t*>(0x10000);
  MEMORY_BASIC_INFORMATION info;
  // Goes region by region through the address space. VirtualQuery returns 0 for an address above
  // the range the process may use, which ends the loop.
  while (VirtualQuery(at, &info, sizeof info) == sizeof info) {
    const auto* first = static_cast<const uint8_t*>(info.BaseAddress);
    const uint8_t* end = first + info.RegionSize;
    if (Readable(info)) {
      for (size_t n = 0; n < needleCount; ++n) {
        const auto& needle = needles[n];
        for (const uint8_t* p = first; p + needle.size <= end;) {
          // memchr jumps to the next possible first byte, which is much faster than comparing at
          // each address. Its range ends at the region's end, so the next region, perhaps
          // unreadable, is not touched.
          p = static_cast<const uint8_t*>(std::memchr(p, needle.bytes[0], static_cast<size_t>(end - p)));
          if (p == nullptr || p + needle.size > end) break;
          bool own = false;
          // The needles are in readable memory too and would find themselves. They are recognised
          // by address, so another copy of the text elsewhere in the private heap is still
          // reported.
          for (size_t k = 0; k < needleCount; ++k) own = own || p == needles[k].bytes;
          if (!own && std::memcmp(p, needle.bytes, needle.size) == 0) {
            // A tail that ends a whole copy is that copy.
            const bool inWhole = needle.whole != nullptr && p - needle.back >= first &&
                                 p - needle.back + needle.wholeSize <= end &&
                                 std::memcmp(p - needle.back, needle.whole, needle.wholeSize) == 0;
            // A whole copy has already been counted by the first or second needle. If the heap has
            // overwritten its first 8 characters, the whole comparison fails and the hit is kept
            // as "ansi-tail" or "utf16-tail".
            if (!inWhole) {
              if (hitCount < kMaxHits) hits[hitCount++] = {p, needle.kind};
              ++total;
            }
          }
          // Moves on by one byte, not by the needle's size, so overlapping copies are counted:
          // "aa" is found twice in "aaa".
          ++p;
        }
      }
    }
    // Stops the walk if the end of a region does not lie beyond the last address, as would happen
    // if the sum wrapped past 32 bits.
    if (end <= at) break;
    at = end;
  }
  std::string reply = "OK " + std::to_string(total);
  for (size_t i = 0; i < hitCount; ++i) {
    // Owners are looked up after the walk is over, so the strings built here do not change the
    // heaps while they are being searched.
    reply += "|" + Hex32(reinterpret_cast<uintptr_t>(hits[i].at)) + " " + hits[i].kind + " " + OwnerOf(hits[i].at);
  }
  HeapFree(Heap(), 0, hits);
  // The UTF-16 copy is not held by a Secret, so it has to be wiped by hand. The ANSI one is
  // cleared by its destructor.
  SecureZeroMemory(wide, wideBytes);
  HeapFree(Heap(), 0, wide);
  return reply;
}

// scanmask HEX MASK: every place the bytes of HEX stand where MASK's bytes are FF
// (a MASK byte of 00 leaves that byte free), outside the scan's own copy: a
// sequence of vertices found by some of their fields, whatever the others hold.
std::string ScanMasked(const std::string& hex, const std::string& maskHex) {
  Secret pattern, mask;
  if (!DecodeHex(hex, &pattern) || !DecodeHex(maskHex, &mask) || pattern.length == 0 ||
      mask.length != pattern.length) {
    return "ERR bad hex";
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(pattern.bytes);
  const auto* wanted = reinterpret_cast<const uint8_t*>(mask.bytes);
  // Free bytes at the front cannot be searched for, so the first one that counts becomes the
  // anchor. With the mask 0000FFFF the anchor is 2. A mask of zeros alone would match everywhere
  // and is refused.
  size_t anchor = 0;  // the first byte compared, found with memchr
  while (anchor < mask.length && wanted[anchor] == 0) ++anchor;
  if (anchor == mask.length) return "ERR empty mask";
  constexpr size_t kMaxHits = 64;
  auto* hits = static_cast<Hit*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, sizeof(Hit) * kMaxHits));
  size_t hitCount = 0, total = 0;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(0x10000);
  MEMORY_BASIC_INFORMATION info;
  while (VirtualQuery(at, &info, sizeof info) == sizeof info) {
    const auto* first = static_cast<const uint8_t*>(info.BaseAddress);
    const uint8_t* end = first + info.RegionSize;
    if (Readable(info) && static_cast<size_t>(end - first) >= pattern.length) {
      // p points at the anchor byte, not at the start of the pattern. Starting at first + anchor
      // keeps p - anchor inside the region, and the length check does the same for the bytes after
      // p.
      for (const uint8_t* p = first + anchor; p + (pattern.length - anchor) <= end;) {
        p = static_cast<const uint8_t*>(std::memchr(p, bytes[anchor], static_cast<size_t>(end - p)));
        if (p == nullptr || p + (pattern.length - anchor) > end) break;
        const uint8_t* start = p - anchor;
        // The scan's own pattern does not count as a hit. The comparison then starts at the
        // anchor, because the bytes before it are free.
        bool same = start != bytes;
        for (size_t i = anchor; same && i < pattern.length; ++i) {
          same = wanted[i] == 0 || start[i] == bytes[i];
        }
        if (same) {
          if (hitCount < kMaxHits) hits[hitCount++] = {start, "bytes"};
          ++total;
        }
        ++p;
      }
    }
    if (end <= at) break;
    at = end;
  }
  std::string reply = "OK " + std::to_string(total);
  for (size_t i = 0; i < hitCount; ++i) {
    reply += "|" + Hex32(reinterpret_cast<uintptr_t>(hits[i].at)) + " " + hits[i].kind + " " + OwnerOf(hits[i].at);
  }
  HeapFree(Heap(), 0, hits);
  return reply;
}

}  // namespace

//-----------------------------------------------------------------------------
// Clock
//-----------------------------------------------------------------------------

void EnableBenchClock() { g_clockOn = true; }
// Gives the bench the time the module sees. The two agree if EnableBenchClock goes together with
// RedirectTickCount, since the redirected function returns the bench clock in any case.
uint32_t ModuleClock() { return g_clockOn ? g_clockMs : GetTickCount(); }

// A missing client, object or buffer counts as not filled. Capacity is tested before the first
// unit is read.
bool EditBoxFilled() {
  int capacity = 0;
  const uint16_t* buffer = EditBuffer(&capacity);
  return buffer != nullptr && capacity > 0 && buffer[0] != 0;
}

// Answers 0 both when there is no client and when the client has no responses yet.
int ResponseCount() {
  auto count = SampExport<int (*)()>("StandinSamp_ResponseCount");
  return count != nullptr ? count() : 0;
}
bool BenchClockEnabled() { return g_clockOn; }

// Returns the number of slots changed, so 0 tells the caller that the module does not import the
// function and still reads the real clock.
int RedirectTickCount(HMODULE module) { return RedirectImport(module, "GetTickCount", reinterpret_cast<const void*>(&BenchTickCount)); }

namespace {

// Matches the bare file name with or without its extension, in any case, and a path before it does
// not match. Null gives false, so GetModuleHandleA(nullptr) still gets the handle of the program.
bool IsD3dxName(const char* name) {
  return name != nullptr && (_stricmp(name, "d3dx9_43.dll") == 0 || _stricmp(name, "d3dx9_43") == 0);
}

HMODULE WINAPI LoadLibraryWithoutD3dx(const char* name) {
  if (IsD3dxName(name)) {
    // Sets the error the real call leaves for an absent library, so the module's failure path sees
    // the same state as on a machine without it.
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryA(name);
}

HMODULE WINAPI GetModuleHandleWithoutD3dx(const char* name) {
  if (IsD3dxName(name)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return GetModuleHandleA(name);
}

}  // namespace

int HideD3dxFrom(HMODULE module) {
  // Both imports are redirected because the library may already be in the process for some other
  // user. Hiding LoadLibraryA alone would leave it reachable by handle. The sum counts the slots
  // of both.
  return RedirectImport(module, "LoadLibraryA", reinterpret_cast<const void*>(&LoadLibraryWithoutD3dx)) +
         RedirectImport(module, "GetModuleHandleA", reinterpret_cast<const void*>(&GetModuleHandleWithoutD3dx));
}

namespace {

// Walks the import table of a loaded 32-bit image and overwrites the address slots its calls go
// through. Other modules keep their own slots and are not affected, nor are addresses this module
// obtains through GetProcAddress.
int RedirectImport(HMODULE module, const char* name, const void* replacement) {
  // A module handle is the address at which the image is loaded, and the offsets in the headers
  // are relative to it.
  auto* base = reinterpret_cast<uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return 0;
  // Serves to recognise a slot by its address where the import has no name to compare.
  const void* real = reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name));
  int patched = 0;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0) continue;
    // FirstThunk leads to the slots the loader has filled with addresses. OriginalFirstThunk leads
    // to a parallel table that still holds the names, so entry i of one belongs to entry i of the
    // other.
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk);
    const auto* names = d->OriginalFirstThunk != 0
                            ? reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk)
                            : nullptr;
    for (size_t i = 0; slots[i].u1.Function != 0; ++i) {
      bool match = false;
      // A match by name still holds after the slot has been patched, so sending "cmdline" twice
      // works. Imports by ordinal, and images without the name table, are matched by the address
      // now in the slot.
      if (names != nullptr && !IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal)) {
        const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
        match = std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0;
      } else {
        match = reinterpret_cast<const void*>(static_cast<uintptr_t>(slots[i].u1.Function)) == real;
      }
      if (!match) continue;
      DWORD old = 0;
      // The slots are often in read-only memory, so writing needs the protection lifted for a
      // moment. The old protection is put back straight after.
      VirtualProtect(&slots[i], sizeof slots[i], PAGE_READWRITE, &old);
      slots[i].u1.Function = static_cast<DWORD>(reinterpret_cast<uintptr_t>(replacement));
      VirtualProtect(&slots[i], sizeof slots[i], old, &old);
      ++patched;
    }
  }
  return patched;
}

}  // namespace

void AdvanceFrameClock() {
  if (!g_clockOn) return;
  // Steps by whole milliseconds without drifting. At 60 fps the first step is 1000 / 60 = 16 with
  // 40 left over, then 1040 gives 17 with 20 left, and 1020 gives 17 with 0 left: 50 ms for three
  // frames and exactly 1000 for sixty.
  g_frameRemainder += 1000;
  g_frameClockMs += g_frameRemainder / g_fps;
  g_frameRemainder %= g_fps;
  // Drops whatever "clock mid" had added, because the new frame starts from the frame clock.
  g_clockMs = g_frameClockMs;
}

bool SetFramesPerSecond(uint32_t fps) {
  // Zero would be a division by zero in AdvanceFrameClock. Above 1000 some frames would not
  // advance the millisecond clock at all.
  if (fps == 0 || fps > 1000) return false;
  g_fps = fps;
  // The remainder is counted in parts of 1/fps ms, so one left from the old rate would have the
  // wrong size under the new one.
  g_frameRemainder = 0;
  return true;
}

// Returns true when the verb is one of this file's, even if the command failed, with the outcome
// in *reply. False leaves *reply untouched, so the caller can try its other commands. words must
// not be empty.
bool DispatchLoginCommand(const std::vector<std::string>& words, const std::string& raw, HWND window,
                          std::string* reply) {
  const std::string& verb = words[0];
  if (verb == "clock") {  // clock [set MS | advance MS | mid MS]: the clock the module reads
    // Any other form of "clock" changes nothing and just reports the time, so a misspelt
    // subcommand is answered with OK.
    if (words.size() == 3 && (words[1] == "set" || words[1] == "advance" || words[1] == "mid")) {
      if (!g_clockOn) {
        *reply = "ERR the bench clock is off (start with --clock bench)";
        return true;
      }
      const uint32_t ms = static_cast<uint32_t>(std::strtoul(words[2].c_str(), nullptr, 0));
      if (words[1] == "mid") {
        // Time inside the current frame: the next frame still starts on time.
        g_clockMs = g_frameClockMs + ms;
      } else {
        // From a frame start of 1000000, "mid 5" reads 1000005 and the next frame at 60 fps still
        // starts at 1000016. "advance 5" moves the frame start too, so that frame would start at
        // 1000021. The 32-bit sum wraps as the real tick count does.
        g_clockMs = words[1] == "set" ? ms : g_clockMs + ms;  // a stall: frames go on from here
        g_frameClockMs = g_clockMs;
      }
    }
    *reply = "OK " + std::to_string(g_clockOn ? g_clockMs : GetTickCount()) + (g_clockOn ? " bench" : " real");
    return true;
  }
  if (verb == "fps") {
    const bool ok = words.size() == 2 && SetFramesPerSecond(static_cast<uint32_t>(std::strtoul(words[1].c_str(), nullptr, 0)));
    *reply = ok ? "OK " + std::to_string(g_fps) : "ERR usage: fps 1..1000";
    return true;
  }
  if (verb == "cmdline") {  // cmdline ARGS...: the module sees the game's command line plus ARGS
    HMODULE module = GetModuleHandleA("Kestrovan.asi");
    if (module == nullptr) {
      *reply = "ERR Kestrovan.asi is not loaded";
      return true;
    }
    // Built anew from the real command line each time, so the arguments replace those of an
    // earlier "cmdline". The buffer is filled before the import is redirected, so the module does
    // not read an empty one. Text beyond 1023 characters is cut.
    std::snprintf(g_commandLine, sizeof g_commandLine, "%s %s", GetCommandLineA(), RestAfterWords(raw, 1).c_str());
    const int patched = RedirectImport(module, "GetCommandLineA", reinterpret_cast<const void*>(&BenchCommandLine));
    *reply = patched > 0 ? "OK " + std::to_string(patched) : "ERR the module does not import GetCommandLineA";
    return true;
  }
  if (verb == "foreground") {
    *reply = MakeForeground(window) ? "OK 1" : "OK 0";
    return true;
  }
  if (verb == "keys") {
    *reply = Keys(words, window);
    return true;
  }
  if (verb == "samp") {
    *reply = SampCommand(words, raw);
    return true;
  }
  if (verb == "vorlets") {
    *reply = VorletsCommand(words);
    return true;
  }
  if (verb == "plant") {
    *reply = Plant(words);
    return true;
  }
  if (verb == "query") {
    *reply = QueryCheckbox(words, raw);
    return true;
  }
  if (verb == "scan") {
    *reply = words.size() == 2 ? Scan(words[1]) : "ERR usage: scan HEX";
    return true;
  }
  if (verb == "scanmask") {
    *reply = words.size() == 3 ? ScanMasked(words[1], words[2]) : "ERR usage: scanmask HEX MASK";
    return true;
  }
  return false;
}

void PumpMessages() {
  MSG msg;
  // Handles what is waiting for this thread's windows and returns without blocking when the queue
  // is empty.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool MakeForeground(HWND window) {
  // Windows may refuse the request, so the answer comes from asking again which window is in
  // front. Pumping in between lets the game window handle its activation messages first.
  if (GetForegroundWindow() != window) {
    SetForegroundWindow(window);
    PumpMessages();
  }
  return GetForegroundWindow() == window;
}

}  // namespace kestrovan::bench
