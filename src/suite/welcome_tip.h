// The suite's welcome line: once per game process, after three quiet seconds of a
// ready game, one member tells the player which suite modules are present and that
// /mods opens their settings. tesavo.ini can switch it off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrovan {

constexpr const char* kWelcomeSentVariable = "TESAVO_WELCOME_SENT";
constexpr const char* kWelcomeLineStart =
    "{8B5CF6}[tesavo] {FFFFFF}Foloseste {A78BFA}/mods {FFFFFF}pentru setari";
constexpr size_t kWelcomeLineLimit = 140;
constexpr uint32_t kWelcomeQuietMs = 3000;

// The line for these labels, in order, cut with " etc." so it stays within 140 characters.
std::string BuildWelcomeLine(const std::vector<std::string>& labels);

// tesavo.ini (this module's folder, then its parent), then the module's own
// settings file (null or empty: none); no answer means show.
bool ShowChatTipEnabled(const char* ownSettingsFile);

// The short labels of the suite members present: the known members in table
// order, then the self-describing modules of the process in snapshot order.
std::vector<std::string> CollectWelcomeLabels();

// Run every frame; true once the tip is done for this process (sent or switched
// off, by this module or a sibling).
bool ShowWelcomeTip(const char* ownSettingsFile);

// Forgets the ready-since time (tests).
void ResetWelcomeStateForTesting();

}  // namespace kestrovan
