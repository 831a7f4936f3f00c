// korvelin-stand: the program's command router over standard input and output, for the
// browser tests of the interface. Never installed.
//
//   in:  one call a line   {"id":1,"cmd":"about","args":{}}
//   out: one answer a line {"id":1,"ok":…} or {"id":1,"err":"…"}, in the order the calls
//        finish; events as {"event":"books-changed","payload":null}. A line that cannot
//        be read is answered with an error too, under its id when that was readable
//        (else null).
//
// It works only on the data folder named by `--data DIR` and prepares the database as
// the program does at start; the rest of its configuration (KORVELIN_ANON) it reads as
// the program does. With `--cbr-site http://127.0.0.1:PORT` (a loopback fake of
// the central bank; no other host is taken) it also runs the program's start-up refresh
// of rates against that fake, as the window's setup does; without it nothing is fetched.
// With `--broker-site http://127.0.0.1:PORT`, or `https://127.0.0.1:PORT` with
// `--broker-ca FILE` (the fake's certificate), the broker's requests go to that loopback
// fake; without it they would go to the broker itself.
// Like the program, it builds the book in the background as soon as the database is
// ready, and again after the start-up refresh stored new rates, and every two seconds
// it checks the book against another program's writes, telling "books-changed".
// With `--today YYYY-MM-DD` the commands take that day as today, so that what a page
// shows of a seeded world does not drift with the calendar.
// `export_books` writes where the call's `path` says (no path: null, as a closed save
// dialog); with `--export-quiet-ms N` it tells its progress after N ms, not a second.
// With `--update-feed https://127.0.0.1:PORT/…`, `--update-key FILE` (a minisign public
// key), `--update-ca FILE` (the feed's certificate) and `--update-target FILE` (a copy to
// replace, never the stand itself) the update commands work against a loopback feed;
// its restart leaves the call unanswered, as the program's own does. Without them both
// commands answer that updates are not set up. `--update-admindir DIR` names the package
// manager's database the updater looks into (the program's: /var/lib/dpkg), so that a test
// can have a package own the copy.
// Like the program, it reads every statement PDF in a child of its own file, started in
// the reading mode (shell/pdf_child.hpp) under the same limits.
// It has no windows: `bank_open` answers that none can be made, and the other bank
// commands answer as they do without a bank window.
// Calls run at the same time on the command pool; at the end of the input it waits for
// every call to answer, then ends. With KORVELIN_STAND_REPORT_PEAK set it ends by writing
// its peak memory to standard error, "korvelin-stand: peak_rss_kb N": a parent's wait4
// figure would count the parent's own memory, inherited at the spawn.
#include <sodium.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <memory>
#include <sstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/version.hpp"
#include "call_line.hpp"
#include "cbr/site.hpp"
#include "input_lines.hpp"
#include "commands/app.hpp"
#include "notation/day.hpp"
#include "program_start.hpp"
#include "refresh_at_start.hpp"
#include "router.hpp"
#include "shell/pdf_child.hpp"
#include "shell/updater.hpp"

namespace {

using nlohmann::json;

constexpr std::string_view kLoopback = "http://127.0.0.1:";
constexpr std::string_view kLoopbackTls = "https://127.0.0.1:";

// Lines go out whole, one writer at a time.
std::mutex output_mutex;

// One line of `parts` gathered by the kernel, so that a long answer is never copied
// into one, and written in one call while the pipe has room: the reader is woken once
// for the whole line, not once per buffer of it.
void write_line(std::initializer_list<std::string_view> parts) {
    std::lock_guard lock(output_mutex);
    std::vector<iovec> pieces;
    pieces.reserve(parts.size() + 1);
    for (std::string_view part : parts)
        if (!part.empty()) pieces.push_back({const_cast<char*>(part.data()), part.size()});
    static constexpr char kEnd = '\n';
    pieces.push_back({const_cast<char*>(&kEnd), 1});
    std::size_t at = 0;
    while (at < pieces.size()) {
        const ssize_t wrote = ::writev(STDOUT_FILENO, pieces.data() + at, static_cast<int>(pieces.size() - at));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return;  // the reader is gone: nobody is left to answer
        // A full pipe takes part of the line: the rest follows from where it stopped.
        auto left = static_cast<std::size_t>(wrote);
        while (at < pieces.size() && left >= pieces[at].iov_len) left -= pieces[at++].iov_len;
        if (at < pieces.size()) {
            pieces[at].iov_base = static_cast<char*>(pieces[at].iov_base) + left;
            pieces[at].iov_len -= left;
        }
    }
}

struct InFlight {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;

    void begin() {
        std::lock_guard lock(mutex);
        ++count;
    }
    void end() {
        std::lock_guard lock(mutex);
        if (--count == 0) done.notify_all();
    }
    void wait_all() {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return count == 0; });
    }
};

void answer(const json& id, const korvelin::Result<std::string>& result) {
    const std::string head = "{\"id\":" + id.dump();
    if (result) {
        write_line({head, ",\"ok\":", result->empty() ? std::string_view("null") : std::string_view(*result), "}"});
        return;
    }
    write_line({head, ",\"err\":", json(result.error()).dump(-1, ' ', false, json::error_handler_t::replace), "}"});
}

// Only the scheme's "://127.0.0.1:" and a port: anything after the port could send the
// requests elsewhere ("http://127.0.0.1:1@host").
bool loopback_site(std::string_view value, std::string_view prefix = kLoopback) {
    if (!value.starts_with(prefix)) return false;
    const std::string_view port = value.substr(prefix.size());
    return !port.empty() && port.size() <= 5 &&
           port.find_first_not_of("0123456789") == std::string_view::npos;
}

// "https://127.0.0.1:", a port and a path: no other host can be named.
bool loopback_feed(std::string_view value) {
    if (!value.starts_with(kLoopbackTls)) return false;
    const std::string_view rest = value.substr(kLoopbackTls.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash > 5) return false;
    return rest.substr(0, slash).find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::string> file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

struct UpdateOptions {
    std::string feed, key, ca, target, admindir;
    bool any() const { return !feed.empty() || !key.empty() || !ca.empty() || !target.empty(); }
    bool all() const { return !feed.empty() && !key.empty() && !ca.empty() && !target.empty(); }
};

// The updater of the stand's options, or a message why there is none.
korvelin::Result<std::shared_ptr<korvelin::shell::Updater>> stand_updater(const UpdateOptions& options,
                                                                         InFlight& in_flight) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(options.target, ec)) return korvelin::fail("--update-target: нет такого файла");
    if (fs::equivalent(options.target, "/proc/self/exe", ec)) return korvelin::fail("--update-target: это сам стенд");
    std::optional<std::string> key = file_text(options.key);
    if (!key) return korvelin::fail("--update-key: файл не прочитан");
    auto updater = std::make_shared<korvelin::shell::Updater>();
    updater->settings = korvelin::shell::UpdaterSettings{
        .feed_url = options.feed,
        .public_key = base64(*key),
        .running_version = korvelin::kVersion,
        .extra_ca_file = options.ca,
        .target = fs::absolute(options.target),
        // The call stays unanswered, as when the program ends; the stand goes on.
        .restart = [&in_flight]() -> korvelin::Status {
            std::fprintf(stderr, "korvelin-stand: обновление установлено, перезапуск\n");
            in_flight.end();
            for (;;) pause();
        },
    };
    if (!options.admindir.empty()) updater->settings.package_admindir = options.admindir;
    return updater;
}

int usage() {
    std::fprintf(stderr,
                 "usage: korvelin-stand --data DIR [--cbr-site http://127.0.0.1:PORT] [--today YYYY-MM-DD]\n"
                 "       [--export-quiet-ms N]\n"
                 "       [--broker-site http://127.0.0.1:PORT | --broker-site https://127.0.0.1:PORT --broker-ca FILE]\n"
                 "       [--update-feed https://127.0.0.1:PORT/PATH --update-key FILE.pub --update-ca FILE\n"
                 "        --update-target FILE [--update-admindir DIR]]\n");
    return 2;
}

// This process's own peak resident set: VmHWM belongs to its memory since the exec.
void report_peak() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) {
            const long kb = std::strtol(line.c_str() + 6, nullptr, 10);
            std::fprintf(stderr, "korvelin-stand: peak_rss_kb %ld\n", kb);
        }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvelin;
    main::begin_process();
    std::string data;
    std::optional<cbr::Site> cbr_site;
    std::optional<Day> today;
    std::optional<std::chrono::milliseconds> export_quiet;
    UpdateOptions update;
    std::string broker_site, broker_ca;
    auto once = [](std::string& slot, std::string_view value) {
        if (!slot.empty() || value.empty()) return false;
        slot = std::string(value);
        return true;
    };
    for (int i = 1; i < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string_view value = i + 1 < argc ? argv[i + 1] : "";
        bool known = false;
        if (option == "--data") {
            known = once(data, value);
        } else if (option == "--cbr-site" && loopback_site(value) && !cbr_site) {
            cbr_site = cbr::Site{.base = std::string(value), .extra_ca_file = {}};
            known = true;
        } else if (option == "--update-feed" && loopback_feed(value)) {
            known = once(update.feed, value);
        } else if (option == "--update-key") {
            known = once(update.key, value);
        } else if (option == "--update-ca") {
            known = once(update.ca, value);
        } else if (option == "--update-target") {
            known = once(update.target, value);
        } else if (option == "--update-admindir") {
            known = once(update.admindir, value);
        } else if (option == "--broker-site" && (loopback_site(value) || loopback_site(value, kLoopbackTls))) {
            known = once(broker_site, value);
        } else if (option == "--broker-ca") {
            known = once(broker_ca, value);
        } else if (option == "--export-quiet-ms" && !export_quiet) {
            int ms = -1;
            const auto read = std::from_chars(value.data(), value.data() + value.size(), ms);
            if (read.ec == std::errc() && read.ptr == value.data() + value.size() && ms >= 0 && ms <= 60'000) {
                export_quiet = std::chrono::milliseconds(ms);
                known = true;
            }
        } else if (option == "--today" && !today) {
            if (Result<Day> day = notation::parse_day(value)) {
                today = *day;
                known = true;
            }
        }
        if (!known) return usage();
    }
    // A CA goes with an https site only, and an https site needs one.
    if (!broker_ca.empty() != broker_site.starts_with(kLoopbackTls)) return usage();
    if ((update.any() || !update.admindir.empty()) && !update.all()) {
        std::fprintf(stderr, "korvelin-stand: --update-feed, --update-key, --update-ca и --update-target задаются вместе\n");
        return 2;
    }
    if (data.empty()) {
        std::fprintf(stderr,
                     "korvelin-stand: не задана папка данных — укажите её в --data; "
                     "стенд не работает с папкой пользователя\n");
        return 2;
    }
    InFlight in_flight;
    std::shared_ptr<shell::Updater> updater;
    if (update.all()) {
        Result<std::shared_ptr<shell::Updater>> made = stand_updater(update, in_flight);
        if (!made) {
            std::fprintf(stderr, "korvelin-stand: %s\n", made.error().c_str());
            return 2;
        }
        updater = *made;
    }

    // The program's configuration but for the data folder, which is --data's alone.
    const context::Lookup environment = context::process_environment();
    const commands::App app = main::start_program(
        {.env = [&data, environment](std::string_view name) {
             return name == "KORVELIN_DATA" ? std::optional(data) : environment(name);
         },
         .today = today,
         .emit = [](std::string_view event, std::string_view payload) {
             write_line({"{\"event\":", json(std::string(event)).dump(), ",\"payload\":", payload, "}"});
         },
         .windows = {},
         .updater = updater,
         .broker = broker_site.empty() ? invest::api::Endpoint{}
                                       : invest::api::Endpoint{.base = broker_site, .ca_file = broker_ca},
         .ahead = main::Ahead::book,
         .save_dialog = {},
         .export_quiet = export_quiet.value_or(std::chrono::seconds(1))});
    if (cbr_site) main::setup_and_reload(app, *cbr_site);
    stand::InputLines input(STDIN_FILENO);
    std::string line;
    while (input.next(line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // The arguments are not parsed here: their text goes to the command as the
        // window's bridge hands it on, so a statement file of many megabytes costs its
        // text and its bytes, not a tree of numbers.
        const stand::CallLine call = stand::read_call_line(line);
        if (!call.readable) {
            // The line is not repeated: it may hold a secret such as the broker token.
            std::fprintf(stderr, "korvelin-stand: строка вызова не разобрана\n");
            answer(call.id, fail("стенд: строка вызова не разобрана"));
            continue;
        }
        const json id = call.id;
        if (!call.cmd) {
            answer(id, fail("стенд: вызов без имени команды"));
            continue;
        }
        const std::string name = *call.cmd;
        std::string args = stand::take_args(std::move(line), call);
        in_flight.begin();
        const bool handled = main::invoke_handler(app, name, std::move(args), [id, &in_flight](Result<std::string> r) {
            answer(id, r);
            in_flight.end();
        });
        if (!handled) {
            answer(id, fail(shell::command_not_found(name)));
            in_flight.end();
        }
    }
    in_flight.wait_all();
    std::fflush(stdout);
    if (std::getenv("KORVELIN_STAND_REPORT_PEAK")) report_peak();
    std::fflush(stderr);
    _exit(0);
}
