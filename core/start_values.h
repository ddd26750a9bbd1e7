// Each subsystem keeps its globals in state objects, one a lifetime (the process, a race, a screen
// visit), each member's start value written once as its default member initialiser. The game's
// names for them are references to the members (inline constexpr auto& Name = object.Name;).
#pragma once
#include <memory>
#include <type_traits>

// Puts state objects back to their start values: each destroyed and made again in place, so that a
// big one needs no copy on the stack and a member that points into the object points into it
// again. A member without an initialiser starts at zero, at process start and after a reset alike.
template <class... States> void ResetToStart(States&... states) {
    static_assert(
        ((std::is_nothrow_default_constructible_v<States> && std::is_trivially_destructible_v<States>)&&...),
        "a state object is plain data with default member initialisers");
    ((std::destroy_at(&states), std::construct_at(&states)), ...);
}
