#include "startup.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "base/file_write.hpp"
#include "base/version.hpp"
#include "commands/app.hpp"
#include "context/import_effects.hpp"
#include "import/stray_statements.hpp"
#include "commands/first_figures.hpp"
#include "commands/overview_ahead.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "state/app_state.hpp"
#include "state/startup_cells.hpp"
#include "store/backup.hpp"
#include "store/registry.hpp"
#include "store/repeated_patterns.hpp"
#include "store/schema.hpp"
#include "view/directory.hpp"
#include "view/whole_span.hpp"

namespace korvelin::main {
namespace {

// Ahead of the first visits of the screens that read the whole cached book: the
// directory's counts and the feed's kept span. A visit meanwhile waits for them instead
// of working them out again beside them.
void count_directory_ahead(const ledger::Book& book) {
    try {
        view::directory::count_ahead(book);
    } catch (const std::exception&) {
        // Only work ahead: the directory counts again and meets the failure.
    }
}
void build_span_ahead(const ledger::Book& book) {
    try {
        view::operations::build_span_ahead(book);
    } catch (const std::exception&) {
        // Only work ahead: the feed builds it again and meets the failure.
    }
}

Status prepare(const context::Context& context, const store::WriteKey& key) {
    // Before anything is made under it: a root of another user's is not the user's data.
    KRV_CHECK(files::check_own_root(context.data.root));
    // A read-only connection cannot undo a write a crash cut short, and would meet it at
    // every read: undone first, by a writer, so the books open as if it never began.
    KRV_CHECK(context.opener.recover(context.data.database));
    (void)store::schema::sweep_left_copies(context.data.backups, context.writer);
    KRV_CHECK(store::schema::check_app_version(context.data.database, kVersion, context::now_local(context),
                                               context.opener, context.writer));
    KRV_TRY(store::Connection db, context::open_write(context, key));
    KRV_CHECK(store::registry::migrate_json(db, context.data.registry_json, context.writer));
    KRV_CHECK(store::drop_repeated_patterns(db));
    KRV_CHECK(import::remove_stray_statements(db, context::import_effects(context, key), context.seed));
    return {};
}

}  // namespace

std::optional<std::string> prepare_database(const context::Context& context, const store::WriteKey& key) {
    Status prepared = prepare(context, key);
    if (prepared) return std::nullopt;
    return std::move(prepared).error();
}

void start_up(const context::Context& context, const store::WriteKey& key, std::FILE* diagnostics) {
    remember_previous_version(store::schema::previous_app_version(context.data.database));
    std::optional<std::string> error = prepare_database(context, key);
    if (error) {
        std::fprintf(diagnostics, "база не подготовлена: %s\n", error->c_str());
        std::fflush(diagnostics);
    }
    set_startup_error(std::move(error));
}

void preload_book(const commands::App& app, Ahead ahead) {
    if (startup_error()) return;
    try {
        // A failed build is met again, and told, by the first reading command.
        const bool hold = commands::holds_preload(app);
        std::thread([app, ahead, hold] {
            // The first figures come from the month's window: their answer goes first.
            std::optional<state::MarkedBuild> marked;
            if (hold) marked = commands::wait_for_first_overview(app);
            const Status built = marked ? app.state.preload_marked(std::move(*marked)) : app.state.preload_book();
            if (!built) return;
            if (hold) commands::overview_behind(app);
            if (ahead == Ahead::book_and_history) {
                work_ahead(app);
            } else if (const std::shared_ptr<const ledger::Book> book = app.state.book()) {
                count_directory_ahead(*book);
            }
        }).detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "книга не загружена заранее: %s\n", e.what());
    }
}

void watch_foreign_writes(const commands::App& app) {
    app.state.on_foreign_write([app] {
        commands::forget_overview_ahead(app);
        if (app.emit) app.emit("books-changed", "null");
    });
}

void watch_idle_book(const commands::App& app, std::chrono::milliseconds every) {
    try {
        std::thread([&state = app.state, every] {
            for (;;) {
                std::this_thread::sleep_for(every);
                try {
                    (void)state.check_idle_book();
                } catch (const std::exception&) {
                    // The next reading command makes the same check and meets the failure.
                }
            }
        }).detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "проверка чужих записей не запущена: %s\n", e.what());
    }
}

void work_ahead(const commands::App& app) {
    // The whole book's classification is what the first overview needs last and what
    // costs it most: begun at once beside it, while the overview sums the balances and
    // classifies its own month.
    std::thread classification;
    if (std::shared_ptr<const ledger::Book> book = app.state.book()) {
        try {
            classification = std::thread([book] {
                try {
                    (void)ledger::classified::history(*book);
                } catch (const std::exception&) {
                    // Only work ahead: the overview classifies the book itself and meets the failure.
                }
            });
        } catch (const std::exception&) {
            // No thread to spare: the overview classifies the book itself.
        }
    }
    commands::make_overview_ahead(app);
    if (classification.joinable()) classification.join();
    const std::shared_ptr<const ledger::Book> book = app.state.book();
    if (book) count_directory_ahead(*book);
    state::warm_book(app.state);
    // The state is not touched after its warming is counted: only the book taken before.
    if (book) build_span_ahead(*book);
}

}  // namespace korvelin::main
