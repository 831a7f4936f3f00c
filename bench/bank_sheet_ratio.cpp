// A spreadsheet of 100,000 rows, and an OFX statement of the same rows, each imported
// against the same rows as a CSV (bench/same_rows.hpp): the whole programs started anew
// for every repetition, in alternating pairs (process_pairs.hpp), processor time (every
// thread, the reading child's too) and wall clock. The goal: each within 1.3 times the
// CSV's processor time.
//
// The program is its own subject: `bench_bank_sheet_ratio --import FILE DATA` saves the
// file's profile (by its extension; an OFX file maps itself) into the data folder DATA,
// then imports and adopts the file as the commands do, reading it in the reading child,
// and prints "added N".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "base/memory.hpp"
#include "bankfiles/table.hpp"
#include "commands/app.hpp"
#include "commands/bank_files.hpp"
#include "commands/statements.hpp"
#include "context/context.hpp"
#include "pdf/native/extract.hpp"
#include "process_pairs.hpp"
#include "same_rows.hpp"
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/bank_files.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;

constexpr int kRows = 100'000;
constexpr double kGoal = 1.3;

// The subject: the file's profile saved, the file imported and adopted, in this process
// with the program's reading child.
int import_file(const char* file, const char* data) {
    memory::tune_allocator();
    std::ifstream in(file, std::ios::binary);
    const std::string name = fs::path(file).filename().string();
    const context::Context context = context::over_folder(data, pdf::native::read_in_process, shell::table_child_reader());
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    if (!name.ends_with(".ofx")) {
        const bankfiles::Profile profile = testing::profile_from_json(bench::same_rows_profile_json(name.ends_with(".xlsx")));
        Result<records::FileProfile> saved = commands::file_profile_save(app, {.profile = profile});
        if (!saved) {
            std::fprintf(stderr, "profile: %s\n", saved.error().c_str());
            return 1;
        }
    }
    records::ImportPdfArgs args;
    args.name = name;
    // Read in one piece, as the call reader hands a command its bytes: a read character by
    // character costs more the larger the file is, which is no part of the import.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (!in || size < 0) {
        std::fprintf(stderr, "read: %s\n", file);
        return 1;
    }
    records::Bytes bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        std::fprintf(stderr, "read: %s\n", file);
        return 1;
    }
    args.data = std::move(bytes);
    const records::ImportReply waiting = commands::import_pdf(app, std::move(args));
    if (!waiting.inbox || !waiting.unknown) {
        std::fprintf(stderr, "import: %s\n", waiting.message.c_str());
        return 1;
    }
    commands::ReadingRun<records::ImportReply> adoption =
        commands::adopt_pdf(app, [&] {
            records::AdoptPdfArgs adopt;
            adopt.inbox = *waiting.inbox;
            adopt.name = "Счёт";
            return adopt;
        }());
    const records::ImportReply adopted = adoption.answered ? std::move(*adoption.answered) : adoption.run();
    if (!adopted.ok) {
        std::fprintf(stderr, "adopt: %s\n", adopted.message.c_str());
        return 1;
    }
    std::printf("added %llu\n", static_cast<unsigned long long>(adopted.added));
    return 0;
}

bench::Run subject_run(benchmark::State& state, const fs::path& file) {
    testing::TempDir data;
    if (!store::schema::open_rw(store::data_folder(data.path()).database, files::real_writer(), testing::write_key()))
        state.SkipWithError("the database was not made");
    const std::vector<std::string> arguments{"--import", file.string(), data.path().string()};
    const std::vector<std::string> expect{fmt::format("added {}", kRows)};
    return bench::timed(bench::self_path(), testing::environment_without({"KORVELIN_DATA"}), std::string(), arguments, expect,
                        state);
}

// The file of `kind` against the CSV of the same rows.
void against_csv(benchmark::State& state, const char* kind, const std::string& bytes) {
    testing::TempDir dir;
    const fs::path csv = dir / "rows.csv";
    const fs::path other = dir / (std::string("rows.") + kind);
    std::ofstream(csv, std::ios::binary) << bench::same_rows_csv(bench::same_rows(kRows));
    std::ofstream(other, std::ios::binary) << bytes;
    std::printf("\n%s against CSV, load average before: %s\n", kind, bench::load_average().c_str());
    bench::alternate_pairs(
        state, [&] { return subject_run(state, other); }, [&] { return subject_run(state, csv); },
        {"file_ms", "csv_ms", "x_csv", "file_cpu_ms", "csv_cpu_ms", "x_csv_cpu"});
    std::printf("%s %.0f ms, CSV %.0f ms of processor time: x_csv_cpu %.3f (wall x_csv %.3f); load average after: %s\n",
                kind, static_cast<double>(state.counters["file_cpu_ms"]), static_cast<double>(state.counters["csv_cpu_ms"]),
                static_cast<double>(state.counters["x_csv_cpu"]), static_cast<double>(state.counters["x_csv"]),
                bench::load_average().c_str());
    std::fflush(stdout);
    if (state.counters["x_csv_cpu"] > kGoal)
        state.SkipWithError(fmt::format("the {} file took more than {} times the CSV's processor time", kind, kGoal).c_str());
}

void BM_SheetAgainstCsv(benchmark::State& state) { against_csv(state, "xlsx", bench::same_rows_xlsx(bench::same_rows(kRows))); }
BENCHMARK(BM_SheetAgainstCsv)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OfxAgainstCsv(benchmark::State& state) { against_csv(state, "ofx", bench::same_rows_ofx(bench::same_rows(kRows))); }
BENCHMARK(BM_OfxAgainstCsv)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--import") == 0) return import_file(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
