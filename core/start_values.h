// Each subsystem keeps its globals in state objects, one a lifetime (the process, a race, a screen
// visit), each member's start value written once as its default member initialiser. The game's
// names for them are references to the members (inline constexpr auto& Name = object.Name;).
#pragma once
#include <memory>
#include <type_traits>

// Puts a state object back to its start values: destroyed and made again in place, so that a big
// one needs no copy on the stack and a member that points into the object points into it again.
// A member without an initialiser starts at zero, at process start and after a reset alike.
template <class State> void ResetToStart(State& state) {
    static_assert(std::is_nothrow_default_constructible_v<State> && std::is_trivially_destructible_v<State>,
                  "a state object is plain data with default member initialisers");
    std::destroy_at(&state);
    std::construct_at(&state);
}
