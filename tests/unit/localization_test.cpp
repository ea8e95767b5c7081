#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "fakes/storage_fakes.h"
#include "ui/localization.h"

namespace kestrovan {
namespace {

// The module's own texts as the product lists them; the dictionary must hold each
// pair exactly.
const TranslationPair kExpected[] = {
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

// Equal counts, no repeated key and every expected pair found together rule out an extra entry,
// which a look-up of the expected texts alone would miss.
TEST(LocalizationTest, DictionaryHoldsExactlyTheModulesPairs) {
  size_t count = 0;
  const TranslationPair* pairs = TranslationPairs(&count);
  ASSERT_EQ(count, sizeof kExpected / sizeof kExpected[0]);
  std::set<std::string> keys;
  for (size_t i = 0; i < count; ++i) keys.insert(pairs[i].english);
  EXPECT_EQ(keys.size(), count) << "a key repeats";
  for (const TranslationPair& pair : kExpected) {
    SCOPED_TRACE(pair.english);
    const char* romanian = LookupRomanian(pair.english);
    // A hit can equal its key, as "Kestrovan" does, so a miss is told by null and not by an
    // unchanged text.
    ASSERT_NE(romanian, nullptr);
    EXPECT_STREQ(romanian, pair.romanian);
  }
}

TEST(LocalizationTest, LanguageValueIsEnglishOnlyForEn) {
  struct Row { const char* value; bool romanian; };
  // Exactly two letters, in either case, mean English. Nothing is trimmed or cut, so " EN", "EN "
  // and "ENG" are Romanian, and so are an empty value and null: Romanian is the fallback.
  const Row rows[] = {{"EN", false}, {"en", false}, {"En", false}, {"eN", false},
                      {"RO", true},  {"ro", true},  {"DE", true},  {"X", true},
                      {"", true},    {"E", true},   {"ENG", true}, {"EN ", true},
                      {" EN", true}, {nullptr, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value == nullptr ? "(null)" : row.value);
    EXPECT_EQ(IsRomanianLanguageValue(row.value), row.romanian);
  }
}

class TranslateTest : public ::testing::Test {
 protected:
  // No hold on the language is released here, so a test that calls HoldUiLanguage has to release
  // it before it ends.
  void SetUp() override { fakes::ResetStorageFake(); }
};

TEST_F(TranslateTest, RomanianFindsWholeCaseSensitiveTexts) {
  fakes::Storage().romanianUi = true;
  EXPECT_STREQ(Translate("Settings"), "Setari");
  EXPECT_STREQ(Translate("STATUS"), "STARE");
  EXPECT_STREQ(Translate("Auto-saved to .ini | /kestrovan  /mods"),
               "Salvat automat in .ini | /kestrovan  /mods");
  // Not in the dictionary: the very pointer given comes back.
  const char* misses[] = {"settings", "Settings ", " Settings", "Sett", "",
                          "Auto-saved to .ini | /kestrovan /mods"};
  for (const char* text : misses) {
    SCOPED_TRACE(text);
    // On char pointers EXPECT_EQ compares addresses, so a copy of the text would fail here;
    // EXPECT_STREQ would let it pass.
    EXPECT_EQ(Translate(text), text);
  }
  // A text built at run time is found by content, not by address.
  std::string built = "Sett";
  built += "ings";
  EXPECT_STREQ(Translate(built.c_str()), "Setari");
}

TEST_F(TranslateTest, EnglishReturnsTheArgument) {
  fakes::Storage().romanianUi = false;
  const char* text = "Settings";
  EXPECT_EQ(Translate(text), text);
  EXPECT_EQ(fakes::Storage().languageTests, 1);
}

TEST_F(TranslateTest, NullComesBackWithoutLanguageTest) {
  fakes::Storage().romanianUi = true;
  // Romanian is set, so this shows null being answered before the language is asked for, not
  // falling out of an English setting.
  EXPECT_EQ(Translate(nullptr), nullptr);
  EXPECT_EQ(fakes::Storage().languageTests, 0);
}

TEST_F(TranslateTest, LanguageIsTestedAfreshForEveryText) {
  fakes::Storage().romanianUi = true;
  EXPECT_STREQ(Translate("Close"), "Inchide");
  fakes::Storage().romanianUi = false;
  // The translation found a moment ago is not kept: with English set, the same text comes back as
  // given, at the price of one language read for each call.
  EXPECT_STREQ(Translate("Close"), "Close");
  EXPECT_EQ(fakes::Storage().languageTests, 2);
}

}  // namespace
}  // namespace kestrovan

namespace kestrovan {
namespace {

// A frame reads the language once: held, a change shows only when refreshed or
// released; not held, every text reads it.
TEST_F(TranslateTest, AHeldLanguageIsReadOnceUntilRefreshedOrReleased) {
  fakes::Storage().romanianUi = true;
  // Takes the language as it stands, Romanian. The change to English in storage comes after, so
  // "Salvat" below is the held answer, not a fresh one.
  HoldUiLanguage();
  fakes::Storage().romanianUi = false;
  EXPECT_STREQ(Translate("Saved"), "Salvat");
  RefreshHeldUiLanguage();
  EXPECT_STREQ(Translate("Saved"), "Saved");
  fakes::Storage().romanianUi = true;
  // Storage went back to Romanian while English was held; only without the hold can the next text
  // come out as "Salvat".
  ReleaseUiLanguage();
  EXPECT_STREQ(Translate("Saved"), "Salvat");
  // Had this started a hold it would hold Romanian, and the last text would be "Salvat".
  RefreshHeldUiLanguage();  // not held: nothing is held by it
  fakes::Storage().romanianUi = false;
  EXPECT_STREQ(Translate("Saved"), "Saved");
}

}  // namespace
}  // namespace kestrovan
