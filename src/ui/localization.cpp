// Localization: the language value test, the dictionary and Translate.
#include "ui/localization.h"

#include <string_view>
#include <unordered_map>

namespace kestrovan {

namespace {

// Every text this module shows or writes to the chat, with its Romanian: the one
// place a text is added or changed. A text with a name in it is a format ("%s"
// for the name) looked up before the name goes in. The sources hand each of them
// to Translate, to a widget or toast that translates it, or mark it with UiText.
constexpr TranslationPair kPairs[] = {
    // The settings window: title, tabs, the status card and the capture card.
    {"Settings - Kestrovan", "Setari - Kestrovan"},
    {"Settings", "Setari"},
    {"Accounts", "Conturi"},
    {"Not connected", "Neconectat"},
    {"Join a SA-MP server for automatic detection", "Intra pe un server SA-MP si vei fi detectat automat"},
    {"Saved (ON)", "Salvata (DA)"},
    {"Saved (OFF)", "Salvata (NU)"},
    {"Not saved", "Nesalvata"},
    {"Paused", "In pauza"},
    {"Captured login password ready", "Parola tastata la logare poate fi salvata"},
    {"Save", "Salveaza"},
    {"Never", "Niciodata"},
    // The options and their explanations.
    {"OPTIONS", "OPTIUNI"},
    {"ON", "DA"},
    {"OFF", "NU"},
    {"Kestrovan", "Kestrovan"},
    {"Fill or submit your saved password on login dialogs.",
     "Completeaza sau trimite parola salvata in dialogurile de logare."},
    {"Auto-Submit Login", "Logare automata"},
    {"Automatically press Login (OFF = Auto-Fill only).",
     "Apasa singur butonul de logare (NU = doar completeaza parola)."},
    {"Submit Delay", "Intarziere"},
    {"Capture Password on Login", "Retine parola tastata"},
    {"Offer to save newly typed passwords after login.",
     "Dupa logare, te intreaba daca salvezi parola tastata."},
    {"Chat Notifications", "Mesaje in chat"},
    {"Show subtle chat notices when auto-login triggers.",
     "Scrie un mesaj scurt in chat cand te logheaza automat."},
    // Below both tabs.
    {"Passwords saved locally & encrypted (Windows DPAPI)", "Parolele sunt salvate local si criptate (Windows DPAPI)"},
    {"Locked to this Windows user, even if folder is shared.",
     "Doar acest utilizator Windows le poate citi, chiar daca folderul e partajat."},
    {"Reset to Defaults", "Reseteaza setarile"},
    {"Close", "Inchide"},
    {"Auto-saved to .ini | /kestrovan  /mods", "Salvat automat in .ini | /kestrovan  /mods"},
    // The Accounts tab.
    {"Current: %s  @  %s", "Cont curent: %s  @  %s"},
    {"Connect to a server to add an account", "Intra pe un server ca sa adaugi un cont"},
    {"Type password + Enter...", "Scrie parola + Enter..."},
    {"Enter or update password...", "Scrie sau schimba parola..."},
    {"Show", "Arata"},
    {"Hide", "Ascunde"},
    {"SAVED ACCOUNTS", "CONTURI SALVATE"},
    {"STATUS", "STARE"},
    {"ACTION", "ACTIUNE"},
    {"ACTIVE", "ACTIV"},
    {"learned login", "logare retinuta"},
    {"never ask", "nu mai intreb"},
    {"Ask again", "Intreaba iar"},
    {"Delete", "Sterge"},
    {"Confirm?", "Sigur?"},
    {"No saved accounts yet.", "Nu ai inca niciun cont salvat."},
    {"Log into a server or enter your password above.", "Logheaza-te pe un server sau scrie parola mai sus."},
    // The prompts at the bottom of the screen.
    {"Save password for %s?", "Salvezi parola pentru %s?"},
    {"Update saved password for %s?", "Actualizezi parola salvata pentru %s?"},
    {"Remember this login for %s?", "Retin logarea pentru %s?"},
    {"Ctrl+S Save", "Ctrl+S Salveaza"},
    {"Ctrl+N Never", "Ctrl+N Niciodata"},
    {"Ctrl+S Remember", "Ctrl+S Retine"},
    {"Ctrl+N No", "Ctrl+N Nu"},
    {"Ctrl+N Dismiss", "Ctrl+N Renunta"},
    // Toasts.
    {"Saved", "Salvat"},
    {"Save failed", "Salvarea a esuat"},
    {"Reset!", "Setari resetate!"},
    {"Account deleted", "Cont sters"},
    {"Connect to a server first", "Intra mai intai pe un server"},
    {"Enter a password first", "Scrie mai intai o parola"},
    {"Kestrovan OK", "Logat automat"},
    {"Password filled", "Parola completata"},
    {"Kestrovan paused (check password)", "Kestrovan in pauza (verifica parola)"},
    {"Won't ask for this account", "Nu te mai intreb pentru acest cont"},
    {"Will ask for this account again", "Te intreb din nou pentru acest cont"},
    {"Dismissed", "Renuntat"},
    {"Kestrovan ON", "Kestrovan pornit"},
    {"Kestrovan OFF", "Kestrovan oprit"},
    {"Filled", "Completat"},
    {"Ctrl+L fills your saved password", "Ctrl+L completeaza parola salvata"},
    {"Login remembered", "Logare retinuta"},
    {"Login dialogs forgotten", "Dialogurile de logare au fost uitate"},
    // Chat lines (after "[Kestrovan] ").
    {"Logged in as %s.", "Te-am logat automat ca %s."},
    {"Password auto-filled. Press Enter to log in.", "Parola a fost completata. Apasa Enter ca sa te loghezi."},
    {"A saved password could not be opened on this PC. Type it once to save it again.",
     "O parola salvata nu a putut fi deschisa pe acest PC. Scrie-o o data ca sa o salvezi din nou."},
    {"Login reopened - auto-submit paused. Type your password or update it in /kestrovan.",
     "Serverul a cerut din nou parola - logarea automata e in pauza. Scrie parola sau schimb-o in /kestrovan."},
    {"Could not write the password for %s. It will be forgotten when the game closes.",
     "Parola pentru %s nu a putut fi scrisa pe disc. Se pierde cand inchizi jocul."},
    {"Password saved encrypted for %s. For more info use /kestrovan.",
     "Parola pentru %s a fost salvata criptat. Detalii in /kestrovan."},
    {"Forgot the remembered login dialogs for %s.", "Am uitat dialogurile de logare retinute pentru %s."},
    {"The settings window cannot be drawn on this PC. /kestrovan on and /kestrovan off still work.",
     "Fereastra de setari nu poate fi afisata pe acest PC. /kestrovan on si /kestrovan off merg in continuare."},
    // The suite sidebar beside the window.
    {"Back to game", "Inapoi in joc"},
    {"ESC", "ESC"},
    {"Mod commands", "Comenzi moduri"},
    {"Winter & snow", "Iarna si zapada"},
    {"Fixes & Anti-AFK", "Remedieri si Anti-AFK"},
    {"General", "General"},
    {"Low FPS?", "FPS scazut?"},
};

using TranslationTable = std::unordered_map<std::string_view, const char*>;

// The keys are views into the literals of kPairs, which live as long as the module, so no text is
// copied.
const TranslationTable& Table() {
  static const TranslationTable table = [] {
    TranslationTable built;
    built.reserve(sizeof kPairs / sizeof kPairs[0]);
    // emplace leaves an existing key alone, which is what makes the first of two equal keys win.
    for (const TranslationPair& pair : kPairs) built.emplace(pair.english, pair.romanian);
    return built;
  }();
  return table;
}

// Bytes outside A..Z pass unchanged, and unlike tolower the result does not depend on the C
// locale.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const TranslationPair* TranslationPairs(size_t* count) {
  if (count != nullptr) *count = sizeof kPairs / sizeof kPairs[0];
  return kPairs;
}

// The view compares contents, not addresses, so a text built at run time is found as well: "Save"
// gives "Salveaza", while "save" gives nullptr.
const char* LookupRomanian(const char* english) {
  if (english == nullptr) return nullptr;
  const TranslationTable& table = Table();
  const auto found = table.find(std::string_view(english));
  return found == table.end() ? nullptr : found->second;
}

// "EN" and "en" pass both letters and end at index 2, so they give false. "eng" has a third
// character and gives true, as does a null pointer.
bool IsRomanianLanguageValue(const char* value) {
  if (value == nullptr) return true;
  const char english[] = "en";
  for (size_t i = 0; i < 2; ++i) {
    // For "e" the NUL differs from 'n' at index 1, so the function returns before value[2] could
    // be read past the end.
    if (FoldAscii(value[i]) != english[i]) return true;  // also stops at the NUL
  }
  return value[2] != '\0';
}

namespace {
// `romanian` means something only while `held` is true.
struct HeldLanguage {
  bool held = false;
  bool romanian = false;
};
HeldLanguage g_heldLanguage;
}  // namespace

// Asks IsRomanianUi directly, not the held value, so calling it again during a hold picks up a
// switch. Holds are not counted: one ReleaseUiLanguage ends them however many came before.
void HoldUiLanguage() { g_heldLanguage = HeldLanguage{true, IsRomanianUi()}; }

// Clears both fields; from here each Translate asks IsRomanianUi again.
void ReleaseUiLanguage() { g_heldLanguage = HeldLanguage{}; }

// Does nothing outside a hold. Otherwise a switch made between frames would start a hold that no
// frame releases.
void RefreshHeldUiLanguage() {
  if (g_heldLanguage.held) HoldUiLanguage();
}

bool IsRomanianUiHeld() { return g_heldLanguage.held ? g_heldLanguage.romanian : IsRomanianUi(); }

// The language is tested before the lookup, so while English is active the table is neither
// searched nor built. A text without an entry comes back as the caller's own pointer and is shown
// in English.
const char* Translate(const char* text) {
  if (text == nullptr) return text;
  if (!IsRomanianUiHeld()) return text;
  const char* romanian = LookupRomanian(text);
  return romanian != nullptr ? romanian : text;
}

}  // namespace kestrovan
