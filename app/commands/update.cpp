/*
 * Answers the page's update check and carries out the install, turning download pieces into
 * progress events. Both commands stop with an error when the program has no updater, and both ask
 * the feed through the same `check`. The install takes its turn first, asks the feed again, then
 * downloads, installs and restarts, each step reached only if the one before it succeeded.
 */
#include "commands/update.hpp"

#include <string>
#include <utility>

#include "records/json.hpp"
#include "shell/updater.hpp"

namespace korvelin::commands {
namespace {

constexpr std::uint64_t kStepWithoutSize = 256 * 1024;

Result<shell::Updater*> updater_of(const App& app) {
    if (!app.updater) return fail("обновления не настроены");
    return app.updater.get();
}

Result<std::optional<shell::Release>> check(const shell::Updater& updater) {
    return shell::check_for_release(updater).context("обновления не проверены: ");
}

}  // namespace

std::uint64_t progress_step(std::uint64_t received, std::optional<std::uint64_t> total) {
    // A zero total would divide by zero, so it counts as unknown. The product is widened to 128
    // bits because `received * 100` could overflow 64; 1,500,000 of 4,000,000 bytes gives 37.
    if (total && *total != 0)
        return static_cast<std::uint64_t>(static_cast<unsigned __int128>(received) * 100 / *total);
    return received / kStepWithoutSize;
}

std::optional<records::UpdateProgress> progress_after_piece(ProgressState& state, std::size_t length,
                                                            std::optional<std::uint64_t> total) {
    // Bytes are counted even when no event results, so the next event carries the full sum. With a
    // total of 1000 and pieces of 4, the events come at 4 (step 0) and 12 (step 1), not at 8.
    state.received += length;
    const std::uint64_t step = progress_step(state.received, total);
    if (step == state.last_step) return std::nullopt;
    state.last_step = step;
    return records::UpdateProgress{.downloaded = state.received, .total = total};
}

Result<std::optional<records::UpdateInfo>> update_check(const App& app) {
    KRV_TRY(shell::Updater * updater, updater_of(app));
    KRV_TRY(std::optional<shell::Release> release, check(*updater));
    // Nothing newer is a successful empty answer here, whereas `update_install` treats it as an
    // error.
    if (!release) return std::optional<records::UpdateInfo>();
    return std::optional<records::UpdateInfo>(records::UpdateInfo{.version = release->version, .notes = release->notes});
}

Status update_install(const App& app) {
    KRV_TRY(shell::Updater * updater, updater_of(app));
    // `turn` stays alive until the function returns, so it spans the check, the download and the
    // restart.
    Result<shell::InstallTurn> turn = shell::take_install_turn(*updater);
    if (!turn) return Status(std::move(turn).take_error()).context("обновление не установлено: ");
    KRV_TRY(std::optional<shell::Release> release, check(*updater));
    if (!release) return fail("новой версии нет");

    ProgressState progress;
    auto on_piece = [&](std::size_t length, std::optional<std::uint64_t> total) {
        if (std::optional<records::UpdateProgress> event = progress_after_piece(progress, length, total))
            if (app.emit) app.emit("update-progress", records::to_json(*event));
    };
    Status installed = shell::download_and_install(*updater, *release, on_piece, [] {});
    if (!installed) return std::move(installed).context("обновление не установлено: ");
    if (!updater->settings.restart) return {};
    return updater->settings.restart().context("обновление установлено, но Корвелин не перезапустился: ");
}

}  // namespace korvelin::commands
