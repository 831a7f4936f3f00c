// A writing connection comes only from an own-write guard, and a guard only from the
// program's state: a program, a bank connector or a guard built without the state does
// not compile.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "bank/fetch.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"

namespace korvelin {
namespace {

template <class Program>
concept BuiltWithoutState = requires(context::Context context) { Program{.context = context, .emit = {}}; };
template <class Program>
concept BuiltWithState =
    requires(context::Context context, state::AppState& state) { Program{.context = context, .state = state, .emit = {}}; };

template <class Connector>
concept ConnectedWithoutState =
    requires(context::Context context, shell::Windows windows) { Connector{.context = context, .windows = windows}; };
template <class Connector>
concept ConnectedWithState = requires(context::Context context, shell::Windows windows, state::AppState& state) {
    Connector{.context = context, .windows = windows, .state = state};
};

static_assert(BuiltWithState<commands::App>);
static_assert(!BuiltWithoutState<commands::App>);
static_assert(!std::is_default_constructible_v<commands::App>);
static_assert(ConnectedWithState<bank::Connector>);
static_assert(!ConnectedWithoutState<bank::Connector>);
static_assert(std::is_constructible_v<state::OwnWriteGuard, state::AppState&>);
static_assert(!std::is_constructible_v<state::OwnWriteGuard, std::nullptr_t>);
static_assert(!std::is_constructible_v<state::OwnWriteGuard, state::AppState*>);
static_assert(!std::is_copy_constructible_v<state::OwnWriteGuard>);

TEST(WriteGuard, IsTheOnlyWayAndNeedsTheState) { SUCCEED() << "checked when this file compiles"; }

}  // namespace
}  // namespace korvelin
