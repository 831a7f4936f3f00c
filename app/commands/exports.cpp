// The place is checked and written through one descriptor of its folder, opened once: a
// folder swapped for a link after the check cannot send the file anywhere else. The file
// is written beside its name there and renamed over it through the context's writer: a
// failure anywhere leaves no file and no half of one. An export longer than a second
// tells its progress as "export-progress" events. Only what reads the database runs
// while the book is held; the file is written after, while the other commands answer.
#include "commands/exports.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure_words.hpp"
#include "base/file_descriptor.hpp"
#include "base/file_read.hpp"
#include "base/file_tree.hpp"
#include "base/file_write.hpp"
#include "base/sha256.hpp"
#include "base/version.hpp"
#include "commands/about.hpp"
#include "commands/reading.hpp"
#include "context/context.hpp"
#include "exports/csv.hpp"
#include "exports/journal.hpp"
#include "exports/stream.hpp"
#include "ledger/book.hpp"
#include "pdf/statement_size.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "store/query.hpp"
#include "view/operations.hpp"

namespace korvelin::commands {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using records::ExportFormat;

// How often the page is told how far a long export has come.
constexpr auto kProgressPace = std::chrono::milliseconds(200);

std::string dotted(Day day) {
    std::string text;
    exports::append_dotted_day(text, day);
    return text;
}

std::string file_name(ExportFormat format, Day today) {
    switch (format) {
        case ExportFormat::csv: return ::fmt::format("korvelin-операции-{}.csv", dotted(today));
        case ExportFormat::journal: return ::fmt::format("korvelin-{}.journal", dotted(today));
    }
    return {};
}

shell::SaveAsk ask_for(ExportFormat format, Day today) {
    return {.title = "Сохранить выгрузку", .name = file_name(format, today)};
}

std::string refusal(const fs::path& path, std::string_view why) {
    return ::fmt::format("выгрузка не записана в {}: {}", path.string(), why);
}

// The system's failure in words; a sentence of the writer's own as it is (one that names
// the temporary beside the file, say).
std::string system_refusal(const fs::path& path, const Error& failure) {
    return refusal(path, failure.code != 0 ? words::system_failure(failure.code) : failure.message);
}

// The chosen place: its folder held open, and the file's name in it.
struct Place {
    fs::path path;  // as chosen, for the answer and the refusals
    files::Descriptor folder;
    std::string name;
};

// How the program's own exports begin: the journal's first line and the table's header.
constexpr std::string_view kJournalHead = "; Книга Корвелина ";
constexpr std::string_view kTableHead = "\xEF\xBB\xBFДата операции;Дата проводки;";

std::string not_ours_refusal(std::string_view name) {
    return ::fmt::format("{}: файл уже есть и это не выгрузка Корвелина — выберите другое имя", name);
}

// Whether the inbox holds a file of `size` bytes with the digest `sha256`.
bool waits_in_inbox(const fs::path& inbox, std::uint64_t size, const std::string& sha256) {
    std::error_code ec;
    for (fs::directory_iterator it(inbox, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<files::FileIdentity> there = files::identity_at(it->path());
        if (!there || there->size != size) continue;
        Result<std::string> digest = sha256::hex_of_file(it->path().string(), pdf::kMaxStatementBytes);
        if (digest && *digest == sha256) return true;
    }
    return false;
}

// The file already at the place may be replaced only when it is one of the program's own
// exports: it begins as one, and it is neither a stored statement's original nor a file
// waiting in the inbox (a table the program wrote, imported as a bank's file). Judged by
// what it holds, read through the place's folder, so that no way of reaching the data
// folder's files (a FUSE view, a second mount of a share) lets an export replace one.
Status judge_present_file(const App& app, const Place& place) {
    const files::Descriptor there(
        ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!there.valid()) {
        if (errno == ENOENT) return {};  // gone meanwhile: nothing to replace
        return fail(not_ours_refusal(place.name));
    }
    struct stat status {};
    if (::fstat(there.get(), &status) != 0 || !S_ISREG(status.st_mode)) return fail(not_ours_refusal(place.name));
    std::string head(std::max(kJournalHead.size(), kTableHead.size()), '\0');
    const ssize_t read = ::pread(there.get(), head.data(), head.size(), 0);
    head.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    if (!head.starts_with(kJournalHead) && !head.starts_with(kTableHead)) return fail(not_ours_refusal(place.name));
    // No statement is larger: a longer file cannot be one of those kept.
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > pdf::kMaxStatementBytes) return {};
    Result<std::string> digest = sha256::hex_of_held(there.get(), size);
    if (!digest) return fail(not_ours_refusal(place.name));
    KRV_TRY(store::Connection db, context::open_read(app.context));
    KRV_TRY(const bool stored,
            store::query_flag(db, "SELECT EXISTS(SELECT 1 FROM statement WHERE file_sha256 = ?1)", *digest));
    if (stored || waits_in_inbox(app.context.data.inbox, size, *digest)) return fail(not_ours_refusal(place.name));
    return {};
}

// The place must be a file's full path in a folder that exists, outside the data folder:
// a file renamed over the database or a statement there would lose the books. The folder
// is opened once; what it is, and whether it lies in the data folder, is asked of what
// was opened, and the file is later written through the same descriptor. The data folder
// is known by the identities of its folders and files, read now: however the place is
// reached (a bind mount, a hard link to a kept file, a folder a link of the data folder
// leads to), it is found. Only a regular file is replaced, never one named as the
// export's own temporaries are, which a later export would sweep away, and only one of
// the program's own exports (judge_present_file), whatever the folder is.
Result<Place> open_place(const App& app, const fs::path& path) {
    if (!path.is_absolute() || !path.has_filename()) return fail(refusal(path, "нужен полный путь к файлу"));
    if (files::is_stream_temporary(path.filename().string()))
        return fail(refusal(path, "это имя временного файла программы"));
    const fs::path folder = path.parent_path();
    Result<files::Descriptor> opened = files::open_folder(folder);
    if (!opened) {
        const int err = opened.failure().code;
        if (err == ENOENT) return fail(refusal(path, ::fmt::format("папки {} нет", folder.string())));
        if (err == ENOTDIR) return fail(refusal(path, ::fmt::format("{} — не папка", folder.string())));
        return fail(system_refusal(path, opened.failure()));
    }
    Place place{.path = path, .folder = std::move(opened).value(), .name = path.filename().string()};
    Result<files::TreeIdentities> tree = files::read_tree(app.context.data.root);
    if (!tree) return fail(system_refusal(path, tree.failure()));
    Result<bool> inside = files::folder_in_tree(place.folder.get(), *tree);
    if (!inside) return fail(system_refusal(path, inside.failure()));
    if (*inside) return fail(refusal(path, "это папка данных программы"));
    struct stat there {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(there.st_mode)) return fail(refusal(path, "на этом месте папка"));
        if (!S_ISREG(there.st_mode)) return fail(refusal(path, "на этом месте не обычный файл"));
        if (tree->files.contains(files::Identity{there.st_dev, there.st_ino}))
            return fail(refusal(path, "это папка данных программы"));
        KRV_CHECK(judge_present_file(app, place));
    }
    return place;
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

template <class Count>
using Fill = std::function<Result<Count>(const files::StreamSink& sink, const exports::Progress& progress)>;

// Streams `fill` into the place's folder through its descriptor; a failure of the writing
// says where and why, a failure of the books themselves comes as it is.
template <class Count>
Result<Count> write_to(const App& app, const Place& place, const Fill<Count>& fill) {
    ProgressEvents events{.app = app, .started = Clock::now(), .told = std::nullopt};
    const exports::Progress progress = [&events](std::uint64_t done, std::uint64_t total) { events(done, total); };
    std::optional<Count> written;
    std::optional<Error> books_failed;
    Status wrote = app.context.writer.stream_at(place.folder.get(), place.name, [&](const files::StreamSink& sink) -> Status {
        bool sink_failed = false;
        const files::StreamSink watched = [&](std::string_view piece) {
            Status handed = sink(piece);
            sink_failed = sink_failed || !handed;
            return handed;
        };
        Result<Count> filled = fill(watched, progress);
        if (!filled) {
            Error failure = std::move(filled).take_error();
            if (!sink_failed) books_failed = failure;
            return failure;
        }
        written = *filled;
        return {};
    });
    if (wrote && written) return *written;
    if (books_failed) return std::move(*books_failed);
    if (wrote) return fail(refusal(place.path, "ничего не записано"));
    return fail(system_refusal(place.path, wrote.failure()));
}

// The book the lock holds, when it is the kept one that stays alive without the lock.
std::shared_ptr<const ledger::Book> kept_book(const App& app, const ledger::Book& held) {
    std::shared_ptr<const ledger::Book> kept = app.state.book();
    if (kept.get() != &held) kept.reset();
    return kept;
}

// The feed's rows: chosen while the book is held (the choice reads the statements'
// periods from the database), then made and written from the kept book after the lock
// is let go, so that no reading command waits for the file and no read transaction
// stays open while it is written.
Result<records::ExportedBooks> write_table(const App& app, view::Display display, const records::OpsQuery& query,
                                           const Place& place) {
    std::shared_ptr<const ledger::Book> kept;
    std::shared_ptr<const view::operations::Chosen> chosen;
    KRV_CHECK(app.state.with_book([&](store::Connection& db, const ledger::Book& book) -> Status {
        kept = kept_book(app, book);
        if (!kept) return {};
        KRV_TRY(chosen, view::operations::choose_rows(db, book, query));
        return {};
    }));
    const auto table = [&](const view::operations::Chosen& rows, const ledger::Book& book) {
        return write_to<std::uint64_t>(app, place, [&](const files::StreamSink& sink, const exports::Progress& progress) {
            return exports::csv::write(rows, book, display, sink, progress);
        });
    };
    Result<std::uint64_t> count = fail("");
    if (kept) {
        count = table(*chosen, *kept);
    } else {
        // A book that is not kept lives only while it is held: written under the lock.
        count = app.state.with_book([&](store::Connection& db, const ledger::Book& book) -> Result<std::uint64_t> {
            KRV_TRY(const std::shared_ptr<const view::operations::Chosen> rows,
                    view::operations::choose_rows(db, book, query));
            return table(*rows, book);
        });
    }
    KRV_CHECK(count);
    return records::ExportedBooks{.path = {}, .count = *count, .internal = 0};
}

// The statements are read and the book taken while it is held; the journal is then
// written from that book, so that the other commands go on meanwhile.
Result<records::ExportedBooks> write_journal(const App& app, view::Display display, Day today, const Place& place) {
    std::shared_ptr<const ledger::Book> kept;
    std::vector<exports::journal::StatementBalance> statements;
    KRV_CHECK(app.state.with_book([&](store::Connection& db, const ledger::Book& book) -> Status {
        KRV_TRY(statements, exports::journal::read_balances(db));
        kept = kept_book(app, book);
        return {};
    }));
    const exports::journal::Head head{.version = kVersion, .day = today};
    const auto journal = [&](const ledger::Book& book) {
        return write_to<exports::journal::Written>(
            app, place, [&](const files::StreamSink& sink, const exports::Progress& progress) {
                return exports::journal::write(book, statements, head, display, sink, progress);
            });
    };
    Result<exports::journal::Written> written = fail("");
    if (kept) {
        written = journal(*kept);
    } else {
        written = app.state.with_book([&](store::Connection&, const ledger::Book& book) { return journal(book); });
    }
    KRV_CHECK(written);
    return records::ExportedBooks{.path = {}, .count = written->operations, .internal = written->internal};
}

}  // namespace

Result<std::optional<records::ExportedBooks>> export_books(const App& app, view::Display display,
                                                           records::ExportBooksArgs args) {
    if (records::needs_query(args.format)) {
        if (!args.query) return fail("для таблицы нужен запрос ленты");
        KRV_CHECK(check_period(args.query->start, args.query->end));
    }
    const Day today = context::today(app.context);
    KRV_TRY(const std::optional<fs::path> chosen, app.save_dialog.choose(ask_for(args.format, today), args.path));
    if (!chosen) return std::optional<records::ExportedBooks>();
    KRV_TRY(const Place place, open_place(app, *chosen));

    Result<records::ExportedBooks> exported = fail("");
    switch (args.format) {
        case ExportFormat::csv: exported = write_table(app, display, *args.query, place); break;
        case ExportFormat::journal: exported = write_journal(app, display, today, place); break;
    }
    KRV_CHECK(exported);
    exported->path = home_relative(chosen->string(), app.context.home);
    return std::optional<records::ExportedBooks>(std::move(*exported));
}

}  // namespace korvelin::commands
