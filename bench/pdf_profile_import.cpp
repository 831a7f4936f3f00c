// A PDF of a made-up bank's layout, 1,000 pages, imported whole through its PDF profile
// with `import_pdf`, as the interface sends it: a fresh stand started on a data folder that
// knows the profile and the account (a short statement of the layout imported and adopted,
// prepared untimed), the call sent, its answer read, the stand ended; against one
// `pdftotext -layout` (poppler-utils) of the same file. Both whole processes, in
// alternating pairs (process_pairs.hpp), wall and processor time; the stand's processor
// time counts its reading child's. Also the stand's peak memory growth over the call
// (VmHWM after the answer less VmHWM before the call), in megabytes: `peak_growth_mb`.
// Goals on a quiet machine: `x_pdftotext_cpu` ≤ 1, `peak_growth_mb` ≤ 150.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app.hpp"
#include "commands/bank_files.hpp"
#include "commands/statements.hpp"
#include "process_pairs.hpp"
#include "state/app_state.hpp"
#include "support/profiled_statement.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/statement_pdf.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "timing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;
using bench::median;
using bench::Run;
using nlohmann::json;

constexpr int kPairs = 11;
constexpr std::size_t kPages = 1'000;
constexpr const char* kPdftotext = "/usr/bin/pdftotext";
constexpr auto kGuard = std::chrono::seconds(600);

double ms_since(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// The long statement of 1,000 pages: its rows would run past them, the pages stop them;
// where the totals under the rows take a page of their own, one page fewer of rows. Its
// days end long before the short one's.
testing::ProfiledStatement long_statement() {
    testing::ProfiledOptions o{.layout = testing::ProfiledLayout::head_totals, .rows = 80'000, .pages = kPages, .seed = 7};
    o.first_day = day::from_ymd(1900, 1, 1);
    testing::ProfiledStatement statement = testing::profiled_statement(o);
    if (statement.pages > kPages) {
        o.pages = kPages - 1;
        statement = testing::profiled_statement(o);
    }
    return statement;
}

// A data folder whose database knows the layout's profile and its account (a short
// statement of the layout imported and adopted): its failure, or nothing.
std::optional<std::string> prepare(const fs::path& data, const records::FileProfile& profile) {
    const context::Context context = testing::test_context(data);
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    if (auto saved = commands::file_profile_save(app, {.profile = profile}); !saved) return saved.error();
    const Result<std::string> bytes =
        testing::statement_pdf_bytes(testing::profiled_statement({.layout = testing::ProfiledLayout::head_totals}).pdf);
    if (!bytes) return bytes.error();
    records::ImportPdfArgs args;
    args.name = "короткая.pdf";
    args.data = records::Bytes(bytes->begin(), bytes->end());
    const records::ImportReply waiting = commands::import_pdf(app, std::move(args));
    if (!waiting.inbox) return waiting.message;
    commands::ReadingRun<records::ImportReply> adoption = commands::adopt_pdf(
        app, records::AdoptPdfArgs{.inbox = *waiting.inbox, .folder = std::nullopt, .name = "Северный",
                                   .profile = std::nullopt, .balances = std::nullopt, .accept_unchecked = std::nullopt});
    const records::ImportReply adopted = adoption.answered ? std::move(*adoption.answered) : adoption.run();
    if (!adopted.ok) return adopted.message;
    return std::nullopt;
}

// The answer to call `id`, events passed over; null when none came.
json answer_to(testing::RunningProgram& stand, int id) {
    while (std::optional<std::string> line = stand.next_line(kGuard)) {
        json answer = json::parse(*line);
        if (answer.value("id", json()) == id) return answer;
    }
    return json();
}

// One stand: started on a copy of `prepared`, the import sent and answered, ended.
Run stand_import(benchmark::State& state, const fs::path& prepared, const std::string& call, std::size_t rows,
                 std::vector<double>& growth_mb) {
    testing::TempDir data;
    fs::copy(prepared, data.path(), fs::copy_options::recursive);
    const double cpu_before = bench::children_cpu_ms();
    const auto started = std::chrono::steady_clock::now();
    {
        testing::RunningProgram stand(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}),
                                      {"--data", data.path().string()});
        if (!stand.send(json{{"id", 1}, {"cmd", "about"}, {"args", json::object()}}.dump()) ||
            answer_to(stand, 1).is_null()) {
            state.SkipWithError("the stand did not answer");
            return Run{};
        }
        const long before_kb = stand.peak_memory_kb();
        const json answer = stand.send(call) ? answer_to(stand, 2) : json();
        const json reply = answer.value("ok", json());
        if (!reply.is_object() || reply.value("ok", false) != true || reply.value("added", std::size_t{0}) != rows) {
            state.SkipWithError(("the import: " + answer.dump().substr(0, 300)).c_str());
            return Run{};
        }
        growth_mb.push_back(static_cast<double>(stand.peak_memory_kb() - before_kb) / 1000.0);
        stand.finish();
    }
    return Run{ms_since(started), bench::children_cpu_ms() - cpu_before};
}

void BM_PdfProfileImportAgainstPdftotext(benchmark::State& state) {
    const testing::TempDir dir;
    const testing::ProfiledStatement statement = long_statement();
    if (statement.pages != kPages) {
        state.SkipWithError(("the statement has " + std::to_string(statement.pages) + " pages").c_str());
        return;
    }
    const fs::path prepared = dir / "prepared";
    if (const std::optional<std::string> failed = prepare(prepared, statement.profile)) {
        state.SkipWithError(("preparing: " + *failed).c_str());
        return;
    }
    const Result<std::string> bytes = testing::statement_pdf_bytes(statement.pdf);
    if (!bytes) {
        state.SkipWithError(bytes.error().c_str());
        return;
    }
    const fs::path pdf = dir / "северный-1000.pdf";
    std::ofstream(pdf, std::ios::binary) << *bytes;
    const std::string call = json{{"id", 2},
                                  {"cmd", "import_pdf"},
                                  {"args", {{"name", "длинная.pdf"},
                                            {"data", std::vector<std::uint8_t>(bytes->begin(), bytes->end())}}}}
                                 .dump();
    const std::vector<std::string> pdftotext_args = {"-layout", pdf.string(), "/dev/null"};

    std::vector<double> growth_mb;
    bench::alternate_pairs(
        state, [&] { return stand_import(state, prepared, call, statement.operations.size(), growth_mb); },
        [&] { return bench::timed(kPdftotext, testing::environment_without({}), {}, pdftotext_args, "", state); },
        {"import_ms", "pdftotext_ms", "x_pdftotext", "import_cpu_ms", "pdftotext_cpu_ms", "x_pdftotext_cpu"});
    if (!growth_mb.empty()) {
        state.counters["peak_growth_mb"] = median(growth_mb);
        state.counters["peak_growth_mb_max"] = *std::max_element(growth_mb.begin(), growth_mb.end());
    }
    state.counters["rows"] = static_cast<double>(statement.operations.size());
    state.counters["pages"] = static_cast<double>(statement.pages);
    state.counters["pdf_mb"] = static_cast<double>(bytes->size()) / 1e6;
}
BENCHMARK(BM_PdfProfileImportAgainstPdftotext)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
