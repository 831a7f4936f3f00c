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
//
// BM_BankFilePeaks imports a file at the bounds through a fresh stand each run, as the
// interface sends it (its profile saved first, untimed): a CSV of 999,000 rows and its
// header in windows-1251, inside 50 MiB, and the same 100,000 rows as a CSV, a
// spreadsheet and an OFX statement (bench/same_rows.hpp). `peak_growth_mb` is the stand's
// VmHWM growth over the import and the adoption of the account; `child_peak_mb` the
// reading child's peak for the same file read once more in this process's child, asked as
// the import asks it (RUSAGE_CHILDREN's largest: at least what this process held at the
// spawn, the file's bytes, which stay far below it). Goals: at 999,000 rows the stand
// ≤ 400 MB and the child ≤ 200 MB; each kind at 100,000 rows ≤ 150 MB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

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
#include "bankfiles/table.hpp"
#include "same_rows.hpp"
#include "shell/pdf_child.hpp"
#include "support/bank_file_bytes.hpp"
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

// A call of `cmd` with `name` and the file's bytes as the interface sends them, written
// out directly: a JSON array of a 50 MiB file built as a document would take gigabytes.
std::string data_call(int id, const std::string& name, const std::string& bytes) {
    std::string call = fmt::format(R"({{"id":{},"cmd":"import_pdf","args":{{"name":{},"data":[)", id, json(name).dump());
    call.reserve(call.size() + bytes.size() * 4 + 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) call += ',';
        fmt::format_to(std::back_inserter(call), "{}", static_cast<unsigned char>(bytes[i]));
    }
    call += "]}}";
    return call;
}

// The file at a bound: its name, bytes, the profile it needs (none for OFX), the request
// the import reads it with, and its rows.
struct BoundFile {
    std::string name;
    std::string bytes;
    std::optional<bankfiles::Profile> profile;
    bankfiles::TableRequest request;
    int rows = 0;
};

BoundFile bound_file(int kind) {
    constexpr int kMillionRows = 999'000;
    if (kind == 0) {
        bankfiles::Profile profile = testing::long_profile();
        profile.encoding = "windows-1251";
        return {"миллион.csv",
                testing::encoded(testing::long_csv(kMillionRows, day::from_ymd(2016, 1, 1)), testing::FixtureEncoding::windows1251),
                profile,
                {.encoding = bankfiles::Encoding::windows1251, .delimiter = ';', .sheet = std::nullopt},
                kMillionRows};
    }
    const std::vector<bench::SameRow> rows = bench::same_rows(kRows);
    if (kind == 1)
        return {"строки.csv", bench::same_rows_csv(rows), testing::profile_from_json(bench::same_rows_profile_json(false)),
                {.encoding = bankfiles::Encoding::utf8, .delimiter = ';', .sheet = std::nullopt}, kRows};
    if (kind == 2)
        return {"строки.xlsx", bench::same_rows_xlsx(rows), testing::profile_from_json(bench::same_rows_profile_json(true)),
                {}, kRows};
    return {"строки.ofx", bench::same_rows_ofx(rows), std::nullopt, {}, kRows};
}

// The file imported through a fresh stand on a data folder that knows its profile: the
// stand's peak growth over the import and the adoption of its account, in megabytes.
std::optional<double> stand_peak_growth(benchmark::State& state, const BoundFile& file, const std::string& call) {
    testing::TempDir data;
    if (file.profile) {
        const context::Context context = testing::test_context(data.path());
        state::AppState app_state{context.data.database, context.opener};
        const commands::App app{.context = context, .state = app_state, .emit = {}};
        if (auto saved = commands::file_profile_save(app, {.profile = *file.profile}); !saved) {
            state.SkipWithError(("the profile: " + saved.error()).c_str());
            return std::nullopt;
        }
    }
    testing::RunningProgram stand(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}),
                                  {"--data", data.path().string()});
    if (!stand.send(json{{"id", 1}, {"cmd", "about"}, {"args", json::object()}}.dump()) || answer_to(stand, 1).is_null()) {
        state.SkipWithError("the stand did not answer");
        return std::nullopt;
    }
    const long before_kb = stand.peak_memory_kb();
    json reply = (stand.send(call) ? answer_to(stand, 2) : json()).value("ok", json());
    if (reply.is_object() && reply.value("inbox", json()).is_string()) {
        const json adopt = {{"id", 3},
                            {"cmd", "adopt_pdf"},
                            {"args", {{"inbox", reply["inbox"]}, {"folder", nullptr}, {"name", "Счёт"}}}};
        reply = (stand.send(adopt.dump()) ? answer_to(stand, 3) : json()).value("ok", json());
    }
    if (!reply.is_object() || reply.value("ok", false) != true || reply.value("added", 0) != file.rows) {
        state.SkipWithError(("the import: " + reply.dump().substr(0, 300)).c_str());
        return std::nullopt;
    }
    const double grown = static_cast<double>(stand.peak_memory_kb() - before_kb) / 1000.0;
    stand.finish();
    return grown;
}

// The reading child's peak for the file of `kind`, read in the child of a process of its
// own (`--child-peak KIND`), whose peak starts again from what it holds before the spawn.
int print_child_peak(int kind) {
    const BoundFile file = bound_file(kind);
    std::ofstream("/proc/self/clear_refs") << "5";
    const Result<bankfiles::Table> table = shell::read_table_in_child({file.name, file.bytes, file.request});
    if (!table) {
        std::fprintf(stderr, "the child: %s\n", table.error().c_str());
        return 1;
    }
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("child_peak_kb %ld\n", usage.ru_maxrss);
    return 0;
}

std::optional<double> child_peak(benchmark::State& state, int kind) {
    const testing::Finished run = testing::run_program(bench::self_path(), testing::environment_without({}), "",
                                                       {"--child-peak", std::to_string(kind)});
    const std::size_t at = run.standard_output.find("child_peak_kb ");
    if (run.exit_code != 0 || at == std::string::npos) {
        state.SkipWithError(("the child's peak: " + run.standard_error).c_str());
        return std::nullopt;
    }
    return std::stod(run.standard_output.substr(at + 14)) * 1024 / 1e6;
}

void BM_BankFilePeaks(benchmark::State& state) {
    const BoundFile file = bound_file(static_cast<int>(state.range(0)));
    const std::string call = data_call(2, file.name, file.bytes);
    std::printf("\n%s: %d rows, %.1f MB, a call of %.1f MB; load average before: %s\n", file.name.c_str(), file.rows,
                static_cast<double>(file.bytes.size()) / 1e6, static_cast<double>(call.size()) / 1e6,
                bench::load_average().c_str());
    std::vector<double> growth_mb;
    double child_mb = 0;
    for (auto _ : state) {
        const std::optional<double> grown = stand_peak_growth(state, file, call);
        if (!grown) return;
        growth_mb.push_back(*grown);
    }
    if (const std::optional<double> child = child_peak(state, static_cast<int>(state.range(0)))) child_mb = *child;
    std::printf("load average after: %s\n", bench::load_average().c_str());
    if (growth_mb.empty()) return;
    state.counters["peak_growth_mb"] = median(growth_mb);
    state.counters["peak_growth_mb_max"] = *std::max_element(growth_mb.begin(), growth_mb.end());
    state.counters["child_peak_mb"] = child_mb;
    state.counters["rows"] = file.rows;
    state.counters["file_mb"] = static_cast<double>(file.bytes.size()) / 1e6;
}
BENCHMARK(BM_BankFilePeaks)
    ->ArgName("kind")  // 0: the 999,000-row CSV; 1, 2, 3: 100,000 rows as CSV, XLSX, OFX
    ->DenseRange(0, 3)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--child-peak") return print_child_peak(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
