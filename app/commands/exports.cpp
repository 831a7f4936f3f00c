// The file is written beside its place and renamed over it through the context's writer:
// a failure anywhere leaves no file and no half of one. An export longer than a second
// tells its progress as "export-progress" events.
#include "commands/exports.hpp"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "base/failure_words.hpp"
#include "base/version.hpp"
#include "commands/about.hpp"
#include "commands/reading.hpp"
#include "exports/csv.hpp"
#include "exports/journal.hpp"
#include "exports/stream.hpp"
#include "ledger/book.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"

namespace korvelin::commands {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Form { table, journal };

// How often the page is told how far a long export has come.
constexpr auto kProgressPace = std::chrono::milliseconds(200);

Result<Form> form_of(std::string_view format) {
    if (format == "csv") return Form::table;
    if (format == "journal") return Form::journal;
    return fail("неизвестный вид выгрузки: нужен «csv» или «journal»");
}

std::string dotted(Day day) {
    std::string text;
    exports::append_dotted_day(text, day);
    return text;
}

shell::SaveAsk ask_for(Form form, Day today) {
    const std::string name = form == Form::table ? ::fmt::format("korvelin-операции-{}.csv", dotted(today))
                                                 : ::fmt::format("korvelin-{}.journal", dotted(today));
    return {.title = "Сохранить выгрузку", .name = name};
}

std::string refusal(const fs::path& path, std::string_view why) {
    return ::fmt::format("выгрузка не записана в {}: {}", path.string(), why);
}

bool within(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    for (auto i = inner.begin(); o != outer.end(); ++i, ++o)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

// The place must be a file's full path in a folder that exists, outside the data folder:
// a file renamed over the database or a statement there would lose the books.
Status check_place(const fs::path& path, const fs::path& data_root) {
    if (!path.is_absolute() || !path.has_filename()) return fail(refusal(path, "нужен полный путь к файлу"));
    const fs::path folder = path.parent_path();
    std::error_code error;
    const fs::file_status folder_status = fs::status(folder, error);
    if (!fs::exists(folder_status)) return fail(refusal(path, ::fmt::format("папки {} нет", folder.string())));
    if (!fs::is_directory(folder_status)) return fail(refusal(path, ::fmt::format("{} — не папка", folder.string())));
    if (fs::is_directory(fs::symlink_status(path, error))) return fail(refusal(path, "на этом месте папка"));
    const fs::path real_folder = fs::weakly_canonical(folder, error);
    const fs::path real_root = fs::weakly_canonical(data_root, error);
    if (!error && within(real_folder, real_root)) return fail(refusal(path, "это папка данных программы"));
    return {};
}

// Tells the page how far a long export has come: once it has run for the program's quiet
// time (a second), at a pace.
struct ProgressEvents {
    const App& app;
    Clock::time_point started = Clock::now();
    std::optional<Clock::time_point> told;

    void operator()(std::uint64_t done, std::uint64_t total) {
        const Clock::time_point now = Clock::now();
        if (now - started < app.export_quiet || (told && now - *told < kProgressPace) || !app.emit) return;
        told = now;
        app.emit("export-progress", records::to_json(records::ExportProgress{.done = done, .total = total}));
    }
};

using Fill = std::function<Result<std::uint64_t>(const files::StreamSink& sink, const exports::Progress& progress)>;

// Streams `fill` to `path`; a failure of the writing says where and why, a failure of the
// books themselves comes as it is.
Result<std::uint64_t> write_to(const App& app, const fs::path& path, const Fill& fill) {
    ProgressEvents events{.app = app, .started = Clock::now(), .told = std::nullopt};
    const exports::Progress progress = [&events](std::uint64_t done, std::uint64_t total) { events(done, total); };
    std::uint64_t written = 0;
    std::optional<Error> books_failed;
    Status wrote = app.context.writer.stream(path, [&](const files::StreamSink& sink) -> Status {
        bool sink_failed = false;
        const files::StreamSink watched = [&](std::string_view piece) {
            Status handed = sink(piece);
            sink_failed = sink_failed || !handed;
            return handed;
        };
        Result<std::uint64_t> filled = fill(watched, progress);
        if (!filled) {
            Error failure = std::move(filled).take_error();
            if (!sink_failed) books_failed = failure;
            return failure;
        }
        written = *filled;
        return {};
    });
    if (wrote) return written;
    if (books_failed) return std::move(*books_failed);
    const Error& failure = wrote.failure();
    return fail(refusal(path, failure.code != 0 ? words::system_failure(failure.code) : failure.message));
}

}  // namespace

Result<std::optional<records::ExportedBooks>> export_books(const App& app, view::Display display,
                                                           records::ExportBooksArgs args) {
    KRV_TRY(const Form form, form_of(args.format));
    if (form == Form::table) {
        if (!args.query) return fail("для таблицы нужен запрос ленты");
        KRV_CHECK(check_period(args.query->start, args.query->end));
    }
    const Day today = context::today(app.context);
    KRV_TRY(const std::optional<fs::path> place, app.save_dialog.choose(ask_for(form, today), args.path));
    if (!place) return std::optional<records::ExportedBooks>();
    KRV_CHECK(check_place(*place, app.context.data.root));

    Result<std::uint64_t> count = fail("");
    if (form == Form::table) {
        // Written while the book is held: the feed's selection reads the connection beside it.
        count = app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
            return write_to(app, *place, [&](const files::StreamSink& sink, const exports::Progress& progress) {
                return exports::csv::write(db, book, *args.query, display, sink, progress);
            });
        });
    } else {
        // The statements are read and the book taken while it is held; the journal is then
        // written from that book, so that the other commands go on meanwhile.
        std::shared_ptr<const ledger::Book> kept;
        std::vector<exports::journal::StatementBalance> statements;
        KRV_CHECK(app.state.with_book([&](store::Connection& db, const ledger::Book& book) -> Status {
            KRV_TRY(statements, exports::journal::read_balances(db));
            kept = app.state.book();
            if (kept.get() != &book) kept.reset();
            return {};
        }));
        const exports::journal::Head head{.version = kVersion, .day = today};
        const auto journal = [&](const ledger::Book& book) {
            return write_to(app, *place, [&](const files::StreamSink& sink, const exports::Progress& progress) {
                return exports::journal::write(book, statements, head, display, sink, progress);
            });
        };
        if (kept) {
            count = journal(*kept);
        } else {
            count = app.state.with_book([&](store::Connection&, const ledger::Book& book) { return journal(book); });
        }
    }
    KRV_CHECK(count);
    return records::ExportedBooks{.path = home_relative(place->string(), app.context.home), .count = *count};
}

}  // namespace korvelin::commands
