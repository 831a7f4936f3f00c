#include "refresh_at_start.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "cbr/macros.hpp"
#include "cbr/refresh.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "commands/app.hpp"
#include "store/schema.hpp"

namespace korvelin::main {
namespace {

// True when a stored rate was added or corrected.
Result<bool> refresh(store::Connection& db, Day today, const cbr::Site& site) {
    // The key rate serves the investment screens only: without it everything else works.
    (void)cbr::macros::refresh(db, today, site);
    KRV_TRY(auto refreshed, cbr::refresh_rates(db, today, site));
    return std::any_of(refreshed.begin(), refreshed.end(), [](const cbr::RateRefresh& r) { return r.changed > 0; });
}

// The thread must not take the program down with it.
template <class Body>
auto guarded(Body body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& e) {
        return fail(std::string("внутренняя ошибка: ") + e.what());
    }
}

void report(std::FILE* diagnostics, const std::string& error) {
    std::fprintf(diagnostics, "курсы ЦБ не загружены: %s\n", error.c_str());
    std::fflush(diagnostics);
}

template <class Body>
void start_thread(Body body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::exception& e) {
        report(stderr, e.what());
    }
}

// The refresh through the connection `write` opens; when a stored rate changed, the cached
// book is dropped ("books-changed" then tells the page) and true given. With `marked`,
// the drop keeps there the build of the dropped book with the rates read again, marked
// under way; it asks the connection, which the guard keeps open, when it runs.
bool refresh_and_drop(const commands::App& app, state::OwnWriteGuard& write, const cbr::Site& site,
                      std::FILE* diagnostics, std::optional<state::MarkedBuild>* marked) {
    Result<std::reference_wrapper<store::Connection>> opened =
        guarded([&]() -> Result<std::reference_wrapper<store::Connection>> { return write.open_write(app.context); });
    if (!opened) {
        report(diagnostics, opened.error());
        return false;
    }
    store::Connection& db = *opened;
    Result<bool> changed = guarded([&] { return refresh(db, context::today(app.context), site); });
    if (!changed || !*changed) {
        // The key rates and any rate stored before a failure are none of the book's.
        write.kept();
        if (!changed) report(diagnostics, changed.error());
        return false;
    }
    if (marked)
        *marked = write.rates_changed();
    else
        write.changed_and_told();
    if (app.emit) app.emit("books-changed", "null");
    return true;
}

}  // namespace

bool refresh_rates_at_start(const commands::App& app, const cbr::Site& site, std::FILE* diagnostics) {
    // A database that start-up left alone (say, its backup failed before an upgrade) must
    // not be opened for writing here, which would upgrade it all the same.
    if (startup_error()) return false;
    // The writer's commits, and whatever its opening and closing do to the file, are this
    // program's own: the idle check waits for the whole refresh.
    const state::BusyHold busy(app.state);
    state::OwnWriteGuard write(app.state);
    return refresh_and_drop(app, write, site, diagnostics, nullptr);
}

void refresh_and_reload(const commands::App& app, const cbr::Site& site, std::FILE* diagnostics) {
    // Only the rates were written: the book cached when they were stored (say, the one
    // the start built meanwhile) is built again with the rates read again. The page asks
    // again on "books-changed": its command waits for this build. A failure is met again
    // by that command.
    if (startup_error()) return;
    // As in refresh_rates_at_start, up to the book built again for the new rates.
    const state::BusyHold busy(app.state);
    state::OwnWriteGuard write(app.state);
    std::optional<state::MarkedBuild> marked;
    if (!refresh_and_drop(app, write, site, diagnostics, &marked)) return;
    const Status built = marked ? app.state.preload_marked(std::move(*marked)) : app.state.preload_book();
    if (!built) return;
    work_ahead(app);
}

void setup_and_reload(const commands::App& app, const cbr::Site& site) {
    start_thread([app, site] {
        // New rates stored after the start's build only have the rates read into it
        // again; stored during it, they would have the whole book loaded once more.
        app.state.await_preload();
        refresh_and_reload(app, site, stderr);
    });
}

}  // namespace korvelin::main
