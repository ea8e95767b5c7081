// Link fallback: pulled from its archive only while the game-event binder is not
// part of the module objects. The storage bench tests never raise game events.
#include "platform/game_events.h"

namespace kestrovan {

bool SubscribeGameEvent(GameEvent, GameEventHandler) { return false; }
void UnbindGameEvents() {}

}  // namespace kestrovan
