#pragma once
// `update_check` and `update_install`: the self-update as the page drives it. The
// updater itself (feed, signature, installation) is the shell's.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/update.hpp"

namespace korvelin::commands {

// Which step of the download `received` bytes are: the whole per cent of `total` when
// the server announced a size other than 0, else one step a 256 KiB.
std::uint64_t progress_step(std::uint64_t received, std::optional<std::uint64_t> total);

struct ProgressState {
    std::uint64_t received = 0;
    // No real step is this, so the first piece is always reported.
    std::uint64_t last_step = std::numeric_limits<std::uint64_t>::max();
};

// Counts one piece in; the event to send when it began a new step.
std::optional<records::UpdateProgress> progress_after_piece(ProgressState& state, std::size_t length,
                                                            std::optional<std::uint64_t> total);

// The newer release the feed offers, or none.
Result<std::optional<records::UpdateInfo>> update_check(const App& app);

// Downloads, verifies and installs the newer release, then restarts into it; the
// program's restart never returns, so success is never answered there.
Status update_install(const App& app);

}  // namespace korvelin::commands
