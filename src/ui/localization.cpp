// Localization: the language value test, the dictionary and Translate.
#include "ui/localization.h"

#include <string_view>
#include <unordered_map>

namespace kestrovan {

namespace {

// This module's own texts. The suite's other modules carry their own entries.
constexpr TranslationPair kPairs[] = {
    {"Back to game", "Inapoi in joc"},
    {"ON", "DA"},
    {"OFF", "NU"},
    {"Close", "Inchide"},
    {"Saved", "Salvat"},
    {"Reset to Defaults", "Revino la setarile initiale"},
    {"Reset!", "Resetat!"},
    {"Save", "Salveaza"},
    {"Save failed", "Salvarea a esuat"},
    {"ACTIVE", "ACTIV"},
    {"Settings - Kestrovan", "Setari - Kestrovan"},
    {"Kestrovan", "Kestrovan"},
    {"Settings", "Setari"},
    {"Accounts", "Conturi"},
    {"Auto-Submit Login", "Autentificare automata"},
    {"Submit Delay", "Intarziere trimitere"},
    {"Capture Password on Login", "Salveaza parola la logare"},
    {"Suggest Copy for Alt Accounts", "Sugereaza copiere pentru conturi secundare"},
    {"Chat Notifications", "Notificari in chat"},
    {"Fill or submit your saved password on login dialogs.", "Completeaza sau trimite parola salvata la conectare."},
    {"Automatically press Login (OFF = Auto-Fill only).", "Trimite automat parola (NU = doar completare automata)."},
    {"Offer to save newly typed passwords after login.", "Propune salvarea parolei introduse manual dupa logare."},
    {"Offer copying password from another account on the same server.", "Propune copierea parolei de la alt cont de pe acelasi server."},
    {"Show subtle chat notices when auto-login triggers.", "Afiseaza mesaje scurte in chat la autentificare."},
    {"Not saved", "Nesalvat"},
    {"Saved (ON)", "Salvat (DA)"},
    {"Saved (OFF)", "Salvat (NU)"},
    {"Paused", "Oprit temporar"},
    {"Captured login password ready", "Parola detectata pregatita de salvare"},
    {"Never", "Niciodata"},
    {"Dismiss", "Renunta"},
    {"Copy password", "Copiaza parola"},
    {"Show", "Arata"},
    {"Hide", "Ascunde"},
    {"Delete", "Sterge"},
    {"Confirm?", "Confirmi?"},
    {"No saved accounts yet.", "Nu exista conturi salvate inca."},
    {"Log into a server or enter your password above.", "Logheaza-te pe un server sau introdu parola mai sus."},
    {"Account deleted", "Cont sters"},
    {"Connect to a server first", "Conecteaza-te mai intai la un server"},
    {"Enter a password first", "Introdu mai intai o parola"},
    {"Kestrovan OK", "Autentificat automat"},
    {"Password filled", "Parola completata"},
    {"Kestrovan paused (check password)", "Kestrovan oprit (verifica parola)"},
    {"Won't ask for this account", "Nu va mai intreba pentru acest cont"},
    {"Dismissed", "Ignorat"},
    {"Kestrovan ON", "Kestrovan activat"},
    {"Kestrovan OFF", "Kestrovan dezactivat"},
    {"Filled", "Completat"},
    {"Ctrl+L fills your saved password", "Ctrl+L completeaza parola salvata"},
    {"Login remembered", "Logare retinuta"},
    {"Login dialogs forgotten", "Dialoguri de logare uitate"},
    {"OPTIONS", "OPTIUNI"},
    {"STATUS", "STARE"},
    {"ACTION", "ACTIUNE"},
    {"Auto-saved to .ini | /kestrovan  /mods", "Salvat automat in .ini | /kestrovan  /mods"},
    // The suite sidebar's entries of the manager's pages.
    {"Winter & snow", "Iarna si zapada"},
    {"Fixes & Anti-AFK", "Remedieri si Anti-AFK"},
    {"Low FPS?", "FPS scazut?"},
};

using TranslationTable = std::unordered_map<std::string_view, const char*>;

const TranslationTable& Table() {
  static const TranslationTable table = [] {
    TranslationTable built;
    built.reserve(sizeof kPairs / sizeof kPairs[0]);
    for (const TranslationPair& pair : kPairs) built.emplace(pair.english, pair.romanian);
    return built;
  }();
  return table;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const TranslationPair* TranslationPairs(size_t* count) {
  if (count != nullptr) *count = sizeof kPairs / sizeof kPairs[0];
  return kPairs;
}

const char* LookupRomanian(const char* english) {
  if (english == nullptr) return nullptr;
  const TranslationTable& table = Table();
  const auto found = table.find(std::string_view(english));
  return found == table.end() ? nullptr : found->second;
}

bool IsRomanianLanguageValue(const char* value) {
  if (value == nullptr) return true;
  const char english[] = "en";
  for (size_t i = 0; i < 2; ++i) {
    if (FoldAscii(value[i]) != english[i]) return true;  // also stops at the NUL
  }
  return value[2] != '\0';
}

namespace {
struct HeldLanguage {
  bool held = false;
  bool romanian = false;
};
HeldLanguage g_heldLanguage;
}  // namespace

void HoldUiLanguage() { g_heldLanguage = HeldLanguage{true, IsRomanianUi()}; }

void ReleaseUiLanguage() { g_heldLanguage = HeldLanguage{}; }

void RefreshHeldUiLanguage() {
  if (g_heldLanguage.held) HoldUiLanguage();
}

bool IsRomanianUiHeld() { return g_heldLanguage.held ? g_heldLanguage.romanian : IsRomanianUi(); }

const char* Translate(const char* text) {
  if (text == nullptr) return text;
  if (!IsRomanianUiHeld()) return text;
  const char* romanian = LookupRomanian(text);
  return romanian != nullptr ? romanian : text;
}

}  // namespace kestrovan
