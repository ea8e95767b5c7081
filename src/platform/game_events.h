// The game's events, bound at their call sites in the game executable: each call
// instruction listed for an event is redirected so that the event's handlers run
// together with the game's own callee, for every execution of that call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

enum class GameEvent : uint8_t {
  RendererInitialised,  // handlers after the game's callee
  GameProcess,          // after
  Drawing,              // after
  DeviceLost,           // before
  DeviceReset,          // after
  RendererShutdown,     // before
};
constexpr size_t kGameEventCount = 6;

using GameEventHandler = void (*)();

struct GameEventSites {
  const uint32_t* sites;
  size_t count;
  bool handlersBeforeCallee;
};

// The call sites of each event in GTA San Andreas 1.0.
GameEventSites SitesOf(GameEvent event);

// Adds a handler to an event, binding the event's call sites on first use. Sites
// that do not hold a 5-byte relative call are left alone. False if the handler
// could not be added.
bool SubscribeGameEvent(GameEvent event, GameEventHandler handler);

// Puts every patched call site back as it was (those still holding our patch) and
// drops all handlers. A site another module has patched over keeps that patch; its
// thunk stays as a forwarder to the game's callee, which puts the site back once
// that module has put our patch back. Safe to repeat.
void UnbindGameEvents();

// How many call sites of the event are currently redirected.
size_t BoundSiteCount(GameEvent event);

// Lower layer of SubscribeGameEvent, for code placed elsewhere than the game's fixed
// image (the bench): redirects the given call sites to the event (skipping those
// that are unreadable, hold no 5-byte relative call or are already bound) and
// returns how many were newly bound.
size_t BindEventAtSites(GameEvent event, const uint32_t* sites, size_t count);
// Adds a handler without binding any call site. False if the handler could not be
// added (null, or the event's handler table is full).
bool AddGameEventHandler(GameEvent event, GameEventHandler handler);

}  // namespace kestrovan
