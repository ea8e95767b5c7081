#include "windows/save_prompt.h"

#include <string>

#include <cstdio>

#include "login/login_engine.h"
#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "windows/toast_bar.h"
#include "windows/settings_window.h"

namespace kestrovan {

namespace {

// In design units, like the lengths below. Bar and badge heights belong together: 8 + 28 + 8 = 44
// centres the badges.
constexpr float kBarHeight = 44.0f;
constexpr float kBarLift = 108.0f;    // bar top above the bottom edge
constexpr float kPadding = 16.0f;
constexpr float kGap = 10.0f;
// Both sides together, so 11 units to the left and right of a hint.
constexpr float kBadgePadding = 22.0f;
constexpr float kBadgeTop = 8.0f;
constexpr float kBadgeHeight = 28.0f;
constexpr uint32_t kBarColour = 0xF2101119;
constexpr uint32_t kNeverBadgeColour = 0xFF232531;

}  // namespace

namespace {
// The table's Romanian for a format when asked for (the English when it has none).
const char* InLanguage(bool romanian, const char* english) {
  const char* found = romanian ? LookupRomanian(english) : nullptr;
  return found != nullptr ? found : english;
}
}  // namespace

void FormatSavePromptMessage(bool isUpdate, bool romanian, const char* nickname,
                             char (&out)[kSavePromptMessageBytes]) {
  const char* english = isUpdate ? UiText("Update saved password for %s?") : UiText("Save password for %s?");
  std::snprintf(out, sizeof out, InLanguage(romanian, english), nickname != nullptr ? nickname : "");
}

void FormatLearnPromptMessage(bool romanian, const char* server, char (&out)[kSavePromptMessageBytes]) {
  std::snprintf(out, sizeof out, InLanguage(romanian, UiText("Remember this login for %s?")),
                server != nullptr ? server : "");
}

void DrawSavePrompt(DrawList& list, const OverlayViewport& viewport) {
  // The save offer first; the remember question only ever shows without one.
  const bool saveOffer = LoginEngine::IsSaveOfferVisible();
  if (IsSettingsWindowOpen() || (!saveOffer && !LoginEngine::IsLearnOfferVisible())) return;
  const float W = static_cast<float>(viewport.width);
  const float H = static_cast<float>(viewport.height);
  const float s = BottomBarScale(H);
  EnsureFonts(list, s);
  const GlyphFont* body = g_fontSet.body;
  const GlyphFont* small = g_fontSet.small;
  if (body == nullptr || small == nullptr) return;

  const bool romanian = IsRomanianUiHeld();
  // The question names the nickname (save) or the server (remember).
  const SaveOffer& offer = LoginEngine::GetSaveOffer();
  const char* name = saveOffer ? offer.identity.nickname.c_str() : LoginEngine::GetLearnOffer().serverLabel.c_str();
  const auto formatQuestion = [&](const char* shown, char (&out)[kSavePromptMessageBytes]) {
    if (saveOffer) {
      FormatSavePromptMessage(offer.isUpdate, romanian, shown, out);
    } else {
      FormatLearnPromptMessage(romanian, shown, out);
    }
  };
  char message[kSavePromptMessageBytes];
  formatQuestion(name, message);
  const char* saveHint = Translate(saveOffer ? UiText("Ctrl+S Save") : UiText("Ctrl+S Remember"));
  // On an update Ctrl+N only dismisses the offer: the key says so.
  const char* neverHint = Translate(!saveOffer       ? UiText("Ctrl+N No")
                                    : offer.isUpdate ? UiText("Ctrl+N Dismiss")
                                                     : UiText("Ctrl+N Never"));

  // Design lengths are multiplied by s; measured widths are pixels already.
  float m = MeasureTextWidth(body, message);
  const float a = MeasureTextWidth(small, saveHint) + kBadgePadding * s;
  const float b = MeasureTextWidth(small, neverHint) + kBadgePadding * s;
  // A name too long for the screen is shortened with "..." so the bar, 16 units
  // in from each edge at the most, still holds the whole question.
  const float room = W - 2 * 16 * s - (2 * kPadding + 2 * kGap) * s - a - b;
  if (m > room) {
    char question[kSavePromptMessageBytes];
    formatQuestion("", question);
    const float rest = MeasureTextWidth(body, question);
    const std::string fitted = FitText(body, name, std::max(room - rest, 9.0f));
    formatQuestion(fitted.c_str(), message);
    m = MeasureTextWidth(body, message);
  }
  const float barW = kPadding * s + m + kGap * s + a + kGap * s + b + kPadding * s;
  const float barH = kBarHeight * s;
  const float x = (W - barW) * 0.5f;  // centred
  const float y = H - kBarLift * s;
  FillRoundRect(list, x, y, barW, barH, 6.0f * s, kBarColour);
  StrokeRoundRect(list, x, y, barW, barH, 6.0f * s, 1.2f * s, palette::kAccent);
  DrawTextRaw(body, message, x + kPadding * s, y, m + 8.0f * s, barH, text_format::kLeftNoClip, palette::kText);

  const float saveX = x + kPadding * s + m + kGap * s;
  const float badgeY = y + kBadgeTop * s;
  const float badgeH = kBadgeHeight * s;
  FillRoundRect(list, saveX, badgeY, a, badgeH, 4.0f * s, palette::kAccent);
  DrawTextRaw(small, saveHint, saveX, badgeY, a, badgeH, text_format::kCentreNoClip, 0xFFFFFFFF);
  const float neverX = saveX + a + kGap * s;
  FillRoundRect(list, neverX, badgeY, b, badgeH, 4.0f * s, kNeverBadgeColour);
  DrawTextRaw(small, neverHint, neverX, badgeY, b, badgeH, text_format::kCentreNoClip, palette::kSoft);
}

}  // namespace kestrovan
