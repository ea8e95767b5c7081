// Dear ImGui 1.86 drawing a window comparable to the overlay's settings window,
// with ImGui's own widgets: the suite's sidebar beside it, the title and close
// cross, the tabs, the Settings tab (the status card, the options with their
// explanations, the delay) or the Accounts tab (the current account's card, the
// list of saved accounts), the security note, the two buttons and the line under
// them. Bench only: the stand-in game draws it with ImGui's Direct3D 9 back end
// beside the module's frames; the native benchmark builds its draw lists.
#pragma once

namespace kestrovan::bench {

// ImGui's dark style in the overlay's colours, with rounded windows, frames, cards
// and grabs; for the current context, once after it is made.
void StyleComparableWindow();

// One frame's windows, between ImGui::NewFrame and ImGui::Render: the Settings tab,
// or the Accounts tab with `accounts` saved accounts (the current one first).
void ComparableWindow(bool accountsTab, int accounts);

}  // namespace kestrovan::bench
