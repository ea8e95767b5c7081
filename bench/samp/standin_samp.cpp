// Stand-in samp.dll for one client build (KV_SAMP_BUILD 1..7, 0 = a build no
// table knows; with KV_SAMP_BARE its code holds none of the patterns). It keeps a large code area at the start of its ".text" section;
// at load it writes the client's routines into that area at the build's
// addresses (real MSVC-style starts followed by a jump into the routines below),
// and the globals at the build's slots pointing to objects laid out as the client
// holds them. The build step sets the PE entry point to the build's value and puts
// a jump to the real entry there.
//
// Built without the C runtime's start-up code: no global constructors run, so
// every global here is plain data.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "standin_samp_layout.h"

#ifndef KV_SAMP_BUILD
#error KV_SAMP_BUILD must name the client build
#endif

using namespace standin_samp;

// The code area: first in the object's .text, so it starts the section at RVA 0x1000.
asm(".text\n"
    ".globl _g_codeArea\n"
    "_g_codeArea:\n"
    ".fill 0x330000,1,0xCC\n");
extern "C" uint8_t g_codeArea[];

#define THISCALL __attribute__((thiscall))
#define EXPORT extern "C" __declspec(dllexport)

namespace {

//-----------------------------------------------------------------------------
// The build's addresses
//-----------------------------------------------------------------------------

struct BuildLayout {
  uint32_t dialogSlot, inputSlot, gameSlot, netGameSlot, chatSlot;
  uint32_t routines[kRoutineCount];  // indexed by Routine
  uint32_t anchor;
  uint32_t poolsOffset, playerPoolOffset;
};

// Routine order: Show, Close, Hide, ChatAdd, AddCommand, SendInput, SetCursorMode,
// RefreshInput, NameGetter, EditResize.
constexpr BuildLayout kLayouts[8] = {
    // 0: unknown build; only what the scans and derivations can find.
    {0, kUnknownInputSlot, kUnknownGameSlot, 0, 0,
     {kUnknownShow, 0, kUnknownHide, 0, 0, 0, kUnknownSetCursorMode, 0, 0, kUnknownResize},
     kUnknownAnchor, 0x3DE, 0x8},
    {0x21A0B8, 0x21A0E8, 0x21A10C, 0x21A0F8, 0x21A0E4,
     {0x6B9C0, 0x6C040, 0x6B210, 0x645A0, 0x65AD0, 0x65C60, 0x9BD30, 0x9BC10, 0x13CD0, 0x97170},
     0x6B240, 0x3CD, 0x18},
    {0x21A0C0, 0x21A0F0, 0x21A114, 0x21A100, 0x21A0EC,
     {0x6BA70, 0x6C0F0, 0x6B2C0, 0x64670, 0x65BA0, 0x65D30, 0x9BDD0, 0x9BCB0, 0, 0x97210},
     0x6B2F0, 0x3CD, 0x18},
    {0x26E898, 0x26E8CC, 0x26E8F4, 0x26E8DC, 0x26E8C8,
     {0x6F8C0, 0x6FF40, 0x6F110, 0x679F0, 0x69000, 0x69190, 0x9FFE0, 0x9FEC0, 0xA170, 0x9B0B0},
     0x6F140, 0x3DE, 0x8},
    {0x26E9C8, 0x26E9FC, 0x26EA24, 0x26EA1C, 0x26EA08,
     {0x6FFE0, 0x70660, 0x6F830, 0x68130, 0x69710, 0x698A0, 0xA0720, 0xA0600, 0, 0x9B7F0},
     0x6F860, 0x3DE, 0x8},
    {0x26E9C8, 0x26E9FC, 0x26EA24, 0x26EA1C, 0x26EA08,
     {0x70010, 0x70690, 0x6F860, 0x68130, 0x69740, 0x698D0, 0xA0750, 0xA0630, 0, 0x9B820},
     0x6F890, 0x3DE, 0x8},
    {0x26EB50, 0x26EB84, 0x26EBAC, 0x26EB94, 0x26EB80,
     {0x6FFB0, 0x70630, 0x6F860, 0x68170, 0x69770, 0x69900, 0xA06F0, 0xA05D0, 0xA4E0, 0x9B7C0},
     0x6F890, 0x3DE, 0x4},
    // 7: setCursorMode, refreshInputEnabling, anchor, Hide and the resize are not
    // in the bridge's table; the code still holds them where the scans look.
    {0x2AC9E0, 0x2ACA14, 0x2ACA3C, 0x2ACA24, 0x2ACA10,
     {0x6FA50, 0x700D0, kBuild7Hide, 0x67B50, 0x69780, 0x69910, kBuild7SetCursorMode, 0, 0xA1D0,
      kBuild7Resize},
     kBuild7Anchor, 0x3DE, 0x8},
};

#ifdef KV_SAMP_BARE
// An unknown build whose code holds none of the patterns: nothing to find.
constexpr BuildLayout kBareLayout = {0, 0, 0, 0, 0, {}, 0, 0x3DE, 0x8};
constexpr const BuildLayout& kLayout = kBareLayout;
#else
constexpr const BuildLayout& kLayout = kLayouts[KV_SAMP_BUILD];
#endif

uint32_t g_base = 0;

uint32_t Abs(uint32_t rva) { return rva != 0 ? g_base + rva : 0; }
uint8_t* At(uint32_t rva) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(g_base + rva)); }

void Put32(void* at, uint32_t value) { std::memcpy(at, &value, 4); }
uint32_t Get32(const void* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

//-----------------------------------------------------------------------------
// Objects, laid out at the offsets the client uses
//-----------------------------------------------------------------------------

alignas(16) uint8_t g_dialog[0x200];
alignas(16) uint8_t g_editBox[0x100];
alignas(16) uint16_t g_editStorage[8192 + 8];
alignas(16) char g_body[2048];
alignas(16) uint8_t g_chat[0x100];
alignas(16) uint8_t g_inputs[2][0x1600];
int g_currentInput = 0;
alignas(16) uint8_t g_game[0x100];
alignas(16) uint8_t g_netGame[0x400];
alignas(16) uint8_t g_pools[0x40];
alignas(16) uint8_t g_playerPool[0x100];
char g_nameChars[64];   // the text object's characters when its capacity is 16 or more
char g_getterName[64];  // what the name getter returns

constexpr uint32_t kEditBuffer = 0x4D, kEditCapacity = 0x51;
constexpr uint32_t kInputHandlers = 0x24, kInputNames = 0x264, kInputCount = 0x14DC,
                   kInputOpen = 0x14E0;
constexpr int kMaxCommands = 144, kCommandNameSize = 32;

// Records: what reached the "server", the chat window and the cursor.
constexpr int kRecords = 64;
char g_sent[kRecords][320];
int g_sentCount = 0;
struct Response {
  int id, button;
  char text[520];
};
Response g_responses[kRecords];
int g_responseCount = 0;
char g_chatLines[kRecords][200];
uint32_t g_chatColours[kRecords];
int g_chatCount = 0;
int g_cursorCalls[kRecords][2];
int g_cursorCount = 0;
int g_runs[kRoutineCount];
int g_faulting[kRoutineCount];
int volatile* volatile g_faultAddress = nullptr;

void CopyText(char* out, int size, const char* text) {
  int n = 0;
  if (text != nullptr) {
    while (n < size - 1 && text[n] != '\0') {
      out[n] = text[n];
      ++n;
    }
  }
  out[n] = '\0';
}

void Ran(Routine r) {
  if (g_faulting[r]) *g_faultAddress = 1;  // the client faults inside its routine
  ++g_runs[r];
}

uint8_t* Input() { return g_inputs[g_currentInput]; }

void SetEditCapacity(int units) {
  if (units < 0) units = 0;
  if (units > 8192) units = 8192;
  Put32(g_editBox + kEditBuffer, Addr(g_editStorage));
  Put32(g_editBox + kEditCapacity, static_cast<uint32_t>(units));
}

void SetTextObjectName(const char* name) {
  // The client's text object: characters inline below capacity 16, else a pointer.
  uint8_t* text = g_playerPool + 0x0A;
  std::memset(text, 0, 0x18);
  const uint32_t length = static_cast<uint32_t>(std::strlen(name));
  if (length < 16) {
    std::memcpy(text, name, length);
    Put32(text + 0x14, 15);
  } else {
    CopyText(g_nameChars, sizeof g_nameChars, name);
    Put32(text, Addr(g_nameChars));
    Put32(text + 0x14, 63);
  }
  Put32(text + 0x10, length);
}

void ResetObjects() {
  std::memset(g_dialog, 0, sizeof g_dialog);
  std::memset(g_editBox, 0, sizeof g_editBox);
  std::memset(g_editStorage, 0, sizeof g_editStorage);
  std::memset(g_inputs, 0, sizeof g_inputs);
  std::memset(g_chat, 0, sizeof g_chat);
  std::memset(g_netGame, 0, sizeof g_netGame);
  std::memset(g_pools, 0, sizeof g_pools);
  std::memset(g_playerPool, 0, sizeof g_playerPool);
  std::memset(g_runs, 0, sizeof g_runs);
  std::memset(g_faulting, 0, sizeof g_faulting);
  g_sentCount = g_responseCount = g_chatCount = g_cursorCount = 0;
  g_currentInput = 0;

  Put32(g_dialog + 0x24, Addr(g_editBox));
  Put32(g_dialog + 0x30, static_cast<uint32_t>(-1));
  SetEditCapacity(256);
  Put32(g_chat + 0x00, 10);  // page size
  Put32(g_chat + 0x08, 2);   // display mode
  Put32(g_netGame + kLayout.poolsOffset, Addr(g_pools));
  Put32(g_pools + kLayout.playerPoolOffset, Addr(g_playerPool));
  Put32(g_netGame + 0x225, 7777);
  SetTextObjectName("");
  g_getterName[0] = '\0';

  if (kLayout.dialogSlot) Put32(At(kLayout.dialogSlot), Addr(g_dialog));
  if (kLayout.inputSlot) Put32(At(kLayout.inputSlot), Addr(Input()));
  if (kLayout.gameSlot) Put32(At(kLayout.gameSlot), Addr(g_game));
  if (kLayout.netGameSlot) Put32(At(kLayout.netGameSlot), Addr(g_netGame));
  if (kLayout.chatSlot) Put32(At(kLayout.chatSlot), Addr(g_chat));
}

//-----------------------------------------------------------------------------
// The client's routines
//-----------------------------------------------------------------------------

void THISCALL DialogShow(uint8_t* dialog, int id, int style, const char* caption, const char* body,
                         const char* button1, const char* button2, int serverSide) {
  Ran(kShow);
  Put32(dialog + 0x2C, static_cast<uint32_t>(style));
  Put32(dialog + 0x30, static_cast<uint32_t>(id));
  CopyText(reinterpret_cast<char*>(dialog + 0x40), 0x100, caption);
  CopyText(g_body, sizeof g_body, body);
  Put32(dialog + 0x34, Addr(g_body));
  const uint8_t* edit = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(Get32(dialog + 0x24)));
  if (edit != nullptr) {
    auto* text = reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(Get32(edit + kEditBuffer)));
    if (text != nullptr) text[0] = 0;
  }
  Put32(dialog + 0x28, 1);
}

// Sends the response with the edit box text to the "server" and closes.
void THISCALL DialogClose(uint8_t* dialog, int button) {
  Ran(kClose);
  if (g_responseCount < kRecords) {
    Response& r = g_responses[g_responseCount];
    r.id = static_cast<int>(Get32(dialog + 0x30));
    r.button = button;
    r.text[0] = '\0';
    const uint8_t* edit = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(Get32(dialog + 0x24)));
    if (edit != nullptr) {
      const auto* text = reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(Get32(edit + kEditBuffer)));
      if (text == nullptr ||
          WideCharToMultiByte(CP_ACP, 0, text, -1, r.text, sizeof r.text, nullptr, nullptr) <= 0) {
        r.text[0] = '\0';
      }
    }
  }
  ++g_responseCount;
  Put32(dialog + 0x28, 0);
}

void THISCALL DialogHide(uint8_t* dialog) {
  Ran(kHide);
  Put32(dialog + 0x28, 0);
}

// The client's routines use their object; a bad one faults there.
void Touch(const uint8_t* object) { static_cast<void>(*reinterpret_cast<const volatile uint32_t*>(object)); }

void THISCALL ChatAddMessage(uint8_t* chat, uint32_t colour, const char* text) {
  Touch(chat);
  Ran(kChatAdd);
  if (g_chatCount < kRecords) {
    g_chatColours[g_chatCount] = colour;
    CopyText(g_chatLines[g_chatCount], sizeof g_chatLines[0], text);
  }
  ++g_chatCount;
}

using CommandHandler = void (*)(const char*);

void THISCALL AddCommand(uint8_t* input, const char* name, CommandHandler handler) {
  Touch(input);
  Ran(kAddCommand);
  const int count = static_cast<int>(Get32(input + kInputCount));
  if (count >= kMaxCommands) return;
  Put32(input + kInputHandlers + count * 4, Addr(reinterpret_cast<void*>(handler)));
  CopyText(reinterpret_cast<char*>(input + kInputNames + count * kCommandNameSize), kCommandNameSize,
           name);
  Put32(input + kInputCount, static_cast<uint32_t>(count + 1));
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A typed line: a command of the client's table runs its handler; anything else
// goes to the server as it was typed.
void THISCALL SendInput(uint8_t* input, const char* text) {
  Ran(kSendInput);
  if (text == nullptr) return;
  if (text[0] == '/') {
    const char* name = text + 1;
    int n = 0;
    while (name[n] != '\0' && name[n] != ' ') ++n;
    const int count = static_cast<int>(Get32(input + kInputCount));
    for (int i = 0; i < count && i < kMaxCommands; ++i) {
      const char* entry = reinterpret_cast<const char*>(input + kInputNames + i * kCommandNameSize);
      int k = 0;
      while (k < n && entry[k] != '\0' && Fold(entry[k]) == Fold(name[k])) ++k;
      if (k == n && entry[k] == '\0') {
        const char* arguments = name + n;
        if (*arguments == ' ') ++arguments;
        reinterpret_cast<CommandHandler>(static_cast<uintptr_t>(Get32(input + kInputHandlers + i * 4)))(
            arguments);
        return;
      }
    }
  }
  if (g_sentCount < kRecords) CopyText(g_sent[g_sentCount], sizeof g_sent[0], text);
  ++g_sentCount;
}

void THISCALL SetCursorMode(uint8_t* game, int mode, int hideWhenReleased) {
  Touch(game);
  Ran(kSetCursorMode);
  if (g_cursorCount < kRecords) {
    g_cursorCalls[g_cursorCount][0] = mode;
    g_cursorCalls[g_cursorCount][1] = hideWhenReleased;
  }
  ++g_cursorCount;
}

void THISCALL RefreshInputEnabling(uint8_t* game) {
  Touch(game);
  Ran(kRefreshInput);
}

const char* THISCALL LocalName(uint8_t* playerPool) {
  Ran(kNameGetter);
  return g_getterName;
}

// The edit box's wide text buffer (edit box + 0x4D): pointer, then capacity.
void THISCALL EditBufferResize(uint8_t* buffer, int units) {
  Ran(kEditResize);
  if (units > 8192) units = 8192;
  if (units > static_cast<int>(Get32(buffer + 4))) Put32(buffer + 4, static_cast<uint32_t>(units));
}

void* const kImplementations[kRoutineCount] = {
    reinterpret_cast<void*>(&DialogShow),     reinterpret_cast<void*>(&DialogClose),
    reinterpret_cast<void*>(&DialogHide),     reinterpret_cast<void*>(&ChatAddMessage),
    reinterpret_cast<void*>(&AddCommand),     reinterpret_cast<void*>(&SendInput),
    reinterpret_cast<void*>(&SetCursorMode),  reinterpret_cast<void*>(&RefreshInputEnabling),
    reinterpret_cast<void*>(&LocalName),      reinterpret_cast<void*>(&EditBufferResize),
};

//-----------------------------------------------------------------------------
// Writing the code
//-----------------------------------------------------------------------------

// Writes bytes at `rva`; returns the RVA after them.
uint32_t Emit(uint32_t rva, const uint8_t* bytes, uint32_t n) {
  std::memcpy(At(rva), bytes, n);
  return rva + n;
}

// E8/E9 with its displacement to an absolute target.
uint32_t EmitRel(uint32_t rva, uint8_t opcode, uint32_t target) {
  At(rva)[0] = opcode;
  Put32(At(rva) + 1, target - (g_base + rva + 5));
  return rva + 5;
}

uint32_t EmitAbs(uint32_t rva, uint8_t op1, int op2, uint32_t value) {
  At(rva)[0] = op1;
  if (op2 >= 0) At(rva)[1] = static_cast<uint8_t>(op2);
  Put32(At(rva) + (op2 >= 0 ? 2 : 1), value);
  return rva + (op2 >= 0 ? 6 : 5);
}

const uint8_t kP1[] = {0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57, 0x8B, 0xF9, 0x8B, 0x47, 0x28, 0x85, 0xC0};
const uint8_t kP2[] = {0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x20, 0x33,
                       0xDB, 0x3B, 0xFB, 0x8B, 0xF1, 0x7D, 0x17, 0x39, 0x5E, 0x28};
const uint8_t kP3[] = {0x81, 0xEC, 0xB0, 0x01, 0x00, 0x00, 0x53, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x28, 0x85, 0xC0};
const uint8_t kP4[] = {0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x3D, 0xFF, 0xFF, 0x00, 0x00};
const uint8_t kClosePrologue[] = {0x55, 0x8B, 0xEC, 0x83, 0xE4, 0xF8};

// mov edi,edi; push ebp; mov ebp,esp; pop ebp; jmp routine
void EmitPlain(uint32_t rva, Routine r) {
  const uint8_t start[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D};
  EmitRel(Emit(rva, start, sizeof start), 0xE9, Addr(kImplementations[r]));
}

// The Show routine's start (P2), with the call to Hide at +0x1B that the bridge
// reads; both branches undo the start and continue in the routine.
void EmitShow(uint32_t rva, uint32_t hideRva) {
  Emit(rva, kP2, sizeof kP2);                               // +0x00 .. +0x14
  const uint8_t skip[] = {0xEB, 0x12};                      // +0x15: jmp +0x29
  Emit(rva + 0x15, skip, sizeof skip);
  EmitRel(rva + 0x1B, 0xE8, Abs(hideRva));                  // +0x1B: call Hide
  const uint8_t undo[] = {0x5F, 0x5E, 0x5B, 0x83, 0xC4, 0x10};  // +0x29
  EmitRel(Emit(rva + 0x29, undo, sizeof undo), 0xE9, Addr(kImplementations[kShow]));
}

// The Close routine: its frame prologue, then P3, undone before the routine.
void EmitClose(uint32_t rva) {
  uint32_t at = Emit(rva, kClosePrologue, sizeof kClosePrologue);
  at = Emit(at, kP3, sizeof kP3);
  const uint8_t undo[] = {0x5E, 0x5B, 0x8B, 0xE5, 0x5D};
  EmitRel(Emit(at, undo, sizeof undo), 0xE9, Addr(kImplementations[kClose]));
}

// The buffer resize: P4, undone before the routine.
void EmitResize(uint32_t rva) {
  const uint8_t undo[] = {0x5E, 0x59};
  EmitRel(Emit(Emit(rva, kP4, sizeof kP4), undo, sizeof undo), 0xE9,
          Addr(kImplementations[kEditResize]));
}

// The anchor routine is never called; the bridge reads the input slot, the game
// slot and the cursor routine out of its code.
void EmitAnchor(uint32_t rva) {
  Emit(rva, kP1, sizeof kP1);
  EmitAbs(rva + 0x14, 0xA1, -1, Abs(kLayout.inputSlot));
  EmitAbs(rva + 0x36, 0x8B, 0x0D, Abs(kLayout.gameSlot));
  EmitRel(rva + 0x40, 0xE8, Abs(kLayout.routines[kSetCursorMode]));
}

void LayOutCode() {
  const uint32_t* r = kLayout.routines;
  for (int k = 0; k < kRoutineCount; ++k) {
    if (r[k] == 0) continue;
    switch (k) {
      case kShow: EmitShow(r[k], r[kHide]); break;
      case kClose: EmitClose(r[k]); break;
      case kEditResize: EmitResize(r[k]); break;
      default: EmitPlain(r[k], static_cast<Routine>(k)); break;
    }
  }
  if (kLayout.anchor != 0) EmitAnchor(kLayout.anchor);
#ifdef KV_SAMP_BARE
  // Code-like bytes (prologue and mov bytes often) with no pattern in them: a
  // search has to read every byte, as in a real client that holds none.
  uint32_t state = 0x2545F491u;
  uint8_t* p = At(kAreaRva);
  static const uint8_t common[] = {0x83, 0xEC, 0x8B, 0x51, 0x56, 0x81, 0x55, 0xE8, 0x00, 0xFF};
  for (uint32_t i = 0; i < kAreaSize; ++i) {
    state = state * 1664525u + 1013904223u;
    const uint8_t noise = static_cast<uint8_t>(state >> 24);
    p[i] = (state >> 8) % 3 == 0 ? common[(state >> 12) % 10] : noise;
  }
#elif KV_SAMP_BUILD == 0
  // The close routine's middle, its prologue 36 bytes before it; never called.
  Emit(kUnknownClosePrologue, kClosePrologue, sizeof kClosePrologue);
  std::memset(At(kUnknownClosePrologue + 6), 0x90, 30);
  Emit(kUnknownCloseMatch, kP3, sizeof kP3);
#endif
}

void Load(HINSTANCE self) {
  g_base = Addr(self);
  DWORD old = 0;
  VirtualProtect(At(kAreaRva), kAreaSize, PAGE_EXECUTE_READWRITE, &old);
  LayOutCode();
  FlushInstructionCache(GetCurrentProcess(), At(kAreaRva), kAreaSize);
  ResetObjects();
}

template <class Fn>
Fn RoutineAt(Routine r) {
  return reinterpret_cast<Fn>(static_cast<uintptr_t>(Abs(kLayout.routines[r])));
}

}  // namespace

extern "C" BOOL WINAPI StandinSampEntry(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Load(self);
  return TRUE;
}

//-----------------------------------------------------------------------------
// Control exports for the bench tests
//-----------------------------------------------------------------------------

EXPORT int StandinSamp_Build() { return KV_SAMP_BUILD; }
EXPORT void StandinSamp_Reset() { ResetObjects(); }

EXPORT uint32_t StandinSamp_RoutineAddress(int kind) {
  return kind >= 0 && kind < kRoutineCount ? Abs(kLayout.routines[kind]) : 0;
}
EXPORT uint32_t StandinSamp_AnchorAddress() { return Abs(kLayout.anchor); }

EXPORT void* StandinSamp_Object(int kind) {
  switch (kind) {
    case kDialogObject: return g_dialog;
    case kEditBoxObject: return g_editBox;
    case kChatObject: return g_chat;
    case kInputObject: return Input();
    case kGameObject: return g_game;
    case kNetGameObject: return g_netGame;
    case kPoolsObject: return g_pools;
    case kPlayerPoolObject: return g_playerPool;
    default: return nullptr;
  }
}

// Absolute address of the global holding an object's pointer; 0 when none.
EXPORT uint32_t StandinSamp_Slot(int kind) {
  switch (kind) {
    case kDialogObject: return Abs(kLayout.dialogSlot);
    case kChatObject: return Abs(kLayout.chatSlot);
    case kInputObject: return Abs(kLayout.inputSlot);
    case kGameObject: return Abs(kLayout.gameSlot);
    case kNetGameObject: return Abs(kLayout.netGameSlot);
    default: return 0;
  }
}

// The server shows a dialog: the client's Show routine runs on the dialog object.
EXPORT void StandinSamp_ShowDialog(int id, int style, const char* caption, const char* body,
                                   const char* button1) {
  using Fn = void(THISCALL*)(void*, int, int, const char*, const char*, const char*, const char*, int);
  if (auto show = RoutineAt<Fn>(kShow)) show(g_dialog, id, style, caption, body, button1, "", 1);
}
// The user presses a dialog button.
EXPORT void StandinSamp_PressButton(int button) {
  using Fn = void(THISCALL*)(void*, int);
  if (auto close = RoutineAt<Fn>(kClose)) close(g_dialog, button);
}
// The server hides the dialog.
EXPORT void StandinSamp_HideDialog() {
  using Fn = void(THISCALL*)(void*);
  if (auto hide = RoutineAt<Fn>(kHide)) hide(g_dialog);
}
// The user enters a line in the chat input.
EXPORT void StandinSamp_TypeLine(const char* text) {
  using Fn = void(THISCALL*)(void*, const char*);
  if (auto send = RoutineAt<Fn>(kSendInput)) send(Input(), text);
}

EXPORT int StandinSamp_SentCount() { return g_sentCount; }
EXPORT int StandinSamp_Sent(int i, char* out, int size) {
  if (i < 0 || i >= g_sentCount || i >= kRecords) return 0;
  CopyText(out, size, g_sent[i]);
  return 1;
}
EXPORT int StandinSamp_ResponseCount() { return g_responseCount; }
EXPORT int StandinSamp_Response(int i, int* id, int* button, char* out, int size) {
  if (i < 0 || i >= g_responseCount || i >= kRecords) return 0;
  *id = g_responses[i].id;
  *button = g_responses[i].button;
  CopyText(out, size, g_responses[i].text);
  return 1;
}
EXPORT int StandinSamp_ChatLineCount() { return g_chatCount; }
EXPORT int StandinSamp_ChatLine(int i, uint32_t* colour, char* out, int size) {
  if (i < 0 || i >= g_chatCount || i >= kRecords) return 0;
  *colour = g_chatColours[i];
  CopyText(out, size, g_chatLines[i]);
  return 1;
}
EXPORT int StandinSamp_CommandCount() { return static_cast<int>(Get32(Input() + kInputCount)); }
EXPORT int StandinSamp_CommandName(int i, char* out, int size) {
  if (i < 0 || i >= StandinSamp_CommandCount()) return 0;
  CopyText(out, size, reinterpret_cast<const char*>(Input() + kInputNames + i * kCommandNameSize));
  return 1;
}
// The client builds a new input object (as on a reconnect): an empty command table.
EXPORT void StandinSamp_RecreateInput() {
  g_currentInput ^= 1;
  std::memset(Input(), 0, sizeof g_inputs[0]);
  if (kLayout.inputSlot) Put32(At(kLayout.inputSlot), Addr(Input()));
}
EXPORT void StandinSamp_SetChatInputOpen(int open) { Put32(Input() + kInputOpen, open ? 1 : 0); }

EXPORT int StandinSamp_CursorCallCount() { return g_cursorCount; }
EXPORT int StandinSamp_CursorCall(int i, int* mode, int* second) {
  if (i < 0 || i >= g_cursorCount || i >= kRecords) return 0;
  *mode = g_cursorCalls[i][0];
  *second = g_cursorCalls[i][1];
  return 1;
}
// How often the client's own code of a routine ran.
EXPORT int StandinSamp_Runs(int kind) { return kind >= 0 && kind < kRoutineCount ? g_runs[kind] : 0; }
// Makes a routine fault with an access violation inside the client.
EXPORT void StandinSamp_SetFaulting(int kind, int on) {
  if (kind >= 0 && kind < kRoutineCount) g_faulting[kind] = on;
}

EXPORT void StandinSamp_SetLocalName(const char* textObjectName, const char* getterName) {
  SetTextObjectName(textObjectName != nullptr ? textObjectName : "");
  CopyText(g_getterName, sizeof g_getterName, getterName);
}
EXPORT void StandinSamp_SetServer(const char* host, const char* name, int port) {
  CopyText(reinterpret_cast<char*>(g_netGame + 0x20), 0x101, host);
  CopyText(reinterpret_cast<char*>(g_netGame + 0x121), 0x104, name);
  Put32(g_netGame + 0x225, static_cast<uint32_t>(port));
}
EXPORT void StandinSamp_SetEditCapacity(int units) { SetEditCapacity(units); }
EXPORT int StandinSamp_EditCapacity() { return static_cast<int>(Get32(g_editBox + kEditCapacity)); }
