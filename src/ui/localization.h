// The UI language (English or Romanian, a suite-wide choice shared through the
// TESAVO_UI_LANG variable and MenuLanguage.ini) and the English-to-Romanian lookup
// applied when texts are drawn.
#pragma once

#include <cstddef>
#include <string>

namespace kestrovan {

struct TranslationPair {
  const char* english;
  const char* romanian;
};

// The table of every text the module shows, in its fixed order (no key repeats).
const TranslationPair* TranslationPairs(size_t* count);

// The Romanian text for an English one, or nullptr; exact, case-sensitive match.
// Builds the table on first use.
const char* LookupRomanian(const char* english);

// The language decision on a setting value: Romanian unless it is "EN" in any case;
// the empty value means Romanian too.
bool IsRomanianLanguageValue(const char* value);

// The active language is Romanian (Windows side: the variable, else the file).
bool IsRomanianUi();

// The Romanian text when Romanian is active and the dictionary has the text;
// otherwise the very pointer given (null included). Never free or modify the result.
const char* Translate(const char* text);

// Marks an English text that is kept (in a record, a choice) and translated where
// it is drawn: the text itself. Every shown text is either handed to Translate or
// to a call that translates it, or written inside UiText, so that the sources name
// each entry the table must have.
constexpr const char* UiText(const char* english) { return english; }

// A drawn frame reads the language once (under Wine each read of the variable is
// dear, and a frame translates dozens of texts): while held, Translate uses what
// HoldUiLanguage read; a frame that switches the language holds it again.
void HoldUiLanguage();
void ReleaseUiLanguage();
// Reads the language again when it is held (a switch in the middle of a frame).
void RefreshHeldUiLanguage();
// The language a drawn frame uses: what HoldUiLanguage read while held, else IsRomanianUi.
bool IsRomanianUiHeld();

// Full path of MenuLanguage.ini: beside Centrivo.asi when it is loaded, else beside
// this module (Windows side).
std::string MenuLanguagePath();

}  // namespace kestrovan
