// A CSV bank file of 100,000 rows imported whole through `import_pdf`, as the interface
// sends it: a fresh stand started on a data folder that knows the file's profile and
// account (prepared untimed), the call sent, its answer read, the stand ended; against
// one `pdftotext -layout` (poppler-utils) of the invented T-Bank statement of 1,000
// pages, made by the fixture builder. Both whole processes, in alternating pairs
// (process_pairs.hpp), wall and processor time; the stand's processor time counts its
// reading child's. Also the stand's peak memory growth over the call (VmHWM after the
// answer less VmHWM before the call), in megabytes: `peak_growth_mb`.
// Goals on a quiet machine: `x_pdftotext_cpu` ≤ 1, `peak_growth_mb` ≤ 150.
// With KORVELIN_STAND_BEFORE naming an earlier build's stand, BM_BankFileImportAgainstBefore
// times this build's stand against that one the same way (`x_before_cpu`: this over that);
// without it, that benchmark is skipped.
//
//   KORVELIN_STAND_BEFORE=/path/to/earlier/korvelin-stand build-bench/bench/bench_bank_file_import
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/app.hpp"
#include "commands/bank_files.hpp"
#include "commands/statements.hpp"
#include "process_pairs.hpp"
#include "state/app_state.hpp"
#include "support/bank_files.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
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
constexpr int kRows = 100'000;
constexpr int kPages = 1'000;
constexpr const char* kPdftotext = "/usr/bin/pdftotext";
constexpr auto kGuard = std::chrono::seconds(600);

double ms_since(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// A data folder whose database knows the long file's profile and its account (a short
// file of the same card, days before, imported and adopted): its failure, or nothing.
std::optional<std::string> prepare(const fs::path& data) {
    const context::Context context = testing::test_context(data);
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    if (auto saved = commands::file_profile_save(app, {.profile = testing::long_profile()}); !saved) return saved.error();
    const std::string bytes = testing::long_csv(3, day::from_ymd(2022, 12, 1));
    records::ImportPdfArgs args;
    args.name = "короткая.csv";
    args.data = records::Bytes(bytes.begin(), bytes.end());
    const records::ImportReply waiting = commands::import_pdf(app, std::move(args));
    if (!waiting.inbox) return waiting.message;
    commands::ReadingRun<records::ImportReply> adoption = commands::adopt_pdf(
        app, records::AdoptPdfArgs{.inbox = *waiting.inbox, .folder = std::nullopt, .name = "Длинная",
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

// One stand (`program`): started on a copy of `prepared`, the import sent and answered, ended.
Run stand_import(benchmark::State& state, const std::string& program, const fs::path& prepared,
                 const std::string& call, std::vector<double>& growth_mb) {
    testing::TempDir data;
    fs::copy(prepared, data.path(), fs::copy_options::recursive);
    const double cpu_before = bench::children_cpu_ms();
    const auto started = std::chrono::steady_clock::now();
    {
        testing::RunningProgram stand(program, testing::environment_without({"KORVELIN_DATA"}),
                                      {"--data", data.path().string()});
        if (!stand.send(json{{"id", 1}, {"cmd", "about"}, {"args", json::object()}}.dump()) ||
            answer_to(stand, 1).is_null()) {
            state.SkipWithError("the stand did not answer");
            return Run{};
        }
        const long before_kb = stand.peak_memory_kb();
        const json answer = stand.send(call) ? answer_to(stand, 2) : json();
        const json reply = answer.value("ok", json());
        if (!reply.is_object() || reply.value("ok", false) != true || reply.value("added", 0) != kRows) {
            state.SkipWithError(("the import: " + answer.dump().substr(0, 300)).c_str());
            return Run{};
        }
        growth_mb.push_back(static_cast<double>(stand.peak_memory_kb() - before_kb) / 1000.0);
        stand.finish();
    }
    return Run{ms_since(started), bench::children_cpu_ms() - cpu_before};
}

// The long file's import call, as the interface sends it.
std::string import_call(const std::string& bytes) {
    return json{{"id", 2},
                {"cmd", "import_pdf"},
                {"args", {{"name", "длинная.csv"}, {"data", std::vector<std::uint8_t>(bytes.begin(), bytes.end())}}}}
        .dump();
}

void BM_BankFileImportAgainstPdftotext(benchmark::State& state) {
    const testing::TempDir dir;
    const fs::path prepared = dir / "prepared";
    if (const std::optional<std::string> failed = prepare(prepared)) {
        state.SkipWithError(("preparing: " + *failed).c_str());
        return;
    }
    const std::string bytes = testing::long_csv(kRows, day::from_ymd(2023, 1, 1));
    const std::string call = import_call(bytes);
    const fs::path pdf = dir / "tbank-1000.pdf";
    auto pdf_bytes = testing::statement_pdf_bytes(testing::layout_pdf(testing::long_tbank_statement(kPages)));
    if (!pdf_bytes) {
        state.SkipWithError(pdf_bytes.error().c_str());
        return;
    }
    std::ofstream(pdf, std::ios::binary) << *pdf_bytes;
    const std::vector<std::string> pdftotext_args = {"-layout", pdf.string(), "/dev/null"};

    std::vector<double> growth_mb;
    bench::alternate_pairs(
        state, [&] { return stand_import(state, KORVELIN_STAND, prepared, call, growth_mb); },
        [&] { return bench::timed(kPdftotext, testing::environment_without({}), {}, pdftotext_args, "", state); },
        {"import_ms", "pdftotext_ms", "x_pdftotext", "import_cpu_ms", "pdftotext_cpu_ms", "x_pdftotext_cpu"});
    if (!growth_mb.empty()) {
        state.counters["peak_growth_mb"] = median(growth_mb);
        state.counters["peak_growth_mb_max"] = *std::max_element(growth_mb.begin(), growth_mb.end());
    }
    state.counters["rows"] = kRows;
    state.counters["csv_mb"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_BankFileImportAgainstPdftotext)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BankFileImportAgainstBefore(benchmark::State& state) {
    const char* before = std::getenv("KORVELIN_STAND_BEFORE");
    if (!before || !*before) {
        state.SkipWithError("KORVELIN_STAND_BEFORE names no earlier stand");
        return;
    }
    const testing::TempDir dir;
    const fs::path prepared = dir / "prepared";
    if (const std::optional<std::string> failed = prepare(prepared)) {
        state.SkipWithError(("preparing: " + *failed).c_str());
        return;
    }
    const std::string call = import_call(testing::long_csv(kRows, day::from_ymd(2023, 1, 1)));
    std::vector<double> growth_mb, before_growth_mb;
    bench::alternate_pairs(
        state, [&] { return stand_import(state, KORVELIN_STAND, prepared, call, growth_mb); },
        [&] { return stand_import(state, before, prepared, call, before_growth_mb); },
        {"import_ms", "before_ms", "x_before", "import_cpu_ms", "before_cpu_ms", "x_before_cpu"});
    if (!growth_mb.empty() && !before_growth_mb.empty()) {
        state.counters["peak_growth_mb"] = median(growth_mb);
        state.counters["before_peak_growth_mb"] = median(before_growth_mb);
    }
}
BENCHMARK(BM_BankFileImportAgainstBefore)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
