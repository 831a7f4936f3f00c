// A statement whose contract is unknown, imported and then adopted under a new account,
// as the commands `import_pdf` and `adopt_pdf` run them one after the other in one
// program, against one `pdftotext -layout` of the same file (poppler-utils): both whole
// processes, in alternating pairs (process_pairs.hpp), wall and processor time. The
// statement is the invented long T-Bank one, twenty operations a page. A second benchmark
// imports and adopts a 3,000-page one once: it must still go in whole.
//
// The program is its own subject: `bench_import_adopt_ratio --import-adopt FILE` starts
// as the program does, imports FILE into the data folder named by KORVELIN_DATA, adopts
// it and prints "parses N added N import_ms X adopt_ms Y". Each run gets a new data
// folder whose database was made beforehand, untimed, as the program makes it at start.
// Counters: the pairs' medians and ratios (`x_pdftotext`, `x_pdftotext_cpu`), the
// subject's import and adoption apart (`import_ms`, `adopt_ms`), and `parses`, the files
// the subject parsed (the benchmark fails unless it is 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/memory.hpp"
#include "commands/app.hpp"
#include "commands/statements.hpp"
#include "parsers/format.hpp"
#include "process_pairs.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/run_program.hpp"
#include "support/statement_layout.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/write_key.hpp"
#include "timing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;
using bench::median;
using bench::Run;

constexpr int kPairs = 11;
constexpr const char* kPdftotext = "/usr/bin/pdftotext";

double ms_since(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// The subject: import, then adoption, of `file` in this one process.
int import_adopt(const char* file, const char* data) {
    memory::tune_allocator();
    std::ifstream in(file, std::ios::binary);
    records::ImportPdfArgs args;
    args.name = fs::path(file).filename().string();
    args.data = records::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const context::Context context = testing::test_context(data);
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};

    const auto started = std::chrono::steady_clock::now();
    const records::ImportReply waiting = commands::import_pdf(app, std::move(args));
    const double import_ms = ms_since(started);
    if (waiting.ok || !waiting.unknown || !waiting.inbox) {
        std::fprintf(stderr, "import: %s\n", waiting.message.c_str());
        return 1;
    }
    const auto adopting = std::chrono::steady_clock::now();
    // Answered at once when its statement was kept since the import, else read here.
    commands::ReadingRun<records::ImportReply> adoption =
        commands::adopt_pdf(app, records::AdoptPdfArgs{.inbox = *waiting.inbox, .folder = std::nullopt, .name = "Счёт", .profile = std::nullopt, .balances = std::nullopt, .accept_unchecked = std::nullopt});
    const records::ImportReply adopted = adoption.answered ? std::move(*adoption.answered) : adoption.run();
    const double adopt_ms = ms_since(adopting);
    if (!adopted.ok) {
        std::fprintf(stderr, "adopt: %s\n", adopted.message.c_str());
        return 1;
    }
    std::printf("parses %llu added %llu import_ms %.3f adopt_ms %.3f\n",
                static_cast<unsigned long long>(parsers::files_parsed()),
                static_cast<unsigned long long>(adopted.added), import_ms, adopt_ms);
    return 0;
}

// The long statement of that many pages, written once into `dir`.
fs::path statement_file(const testing::TempDir& dir, int pages) {
    const fs::path path = dir / fmt::format("tbank-{}.pdf", pages);
    if (fs::exists(path)) return path;
    auto bytes = testing::statement_pdf_bytes(testing::layout_pdf(testing::long_tbank_statement(pages)));
    if (!bytes) throw std::runtime_error(bytes.error());
    std::ofstream(path, std::ios::binary) << *bytes;
    return path;
}

struct SubjectFigures {
    std::vector<double> import_ms, adopt_ms;
    double parses = 0;
};

// One run of the subject in a new data folder prepared untimed; its own figures are
// read from what it printed.
Run subject_run(benchmark::State& state, const fs::path& file, int pages, SubjectFigures& figures) {
    testing::TempDir data;
    if (!store::schema::open_rw(store::data_folder(data.path()).database, files::real_writer(), testing::write_key()))
        state.SkipWithError("the database was not made");
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});

    const double cpu_before = bench::children_cpu_ms();
    const auto started = std::chrono::steady_clock::now();
    const testing::Finished finished =
        testing::run_program(bench::self_path(), environment, {},
                             {"--import-adopt", file.string(), data.path().string()});
    const Run run{ms_since(started), bench::children_cpu_ms() - cpu_before};

    unsigned long long parses = 0, added = 0;
    double import_ms = 0, adopt_ms = 0;
    if (finished.exit_code != 0 ||
        std::sscanf(finished.standard_output.c_str(), "parses %llu added %llu import_ms %lf adopt_ms %lf", &parses,
                    &added, &import_ms, &adopt_ms) != 4) {
        state.SkipWithError(("subject: " + finished.standard_error + finished.standard_output).c_str());
        return run;
    }
    if (added != static_cast<unsigned long long>(pages) * 20)
        state.SkipWithError(fmt::format("subject added {} operations", added).c_str());
    if (parses != 1) state.SkipWithError(fmt::format("subject parsed the file {} times", parses).c_str());
    figures.import_ms.push_back(import_ms);
    figures.adopt_ms.push_back(adopt_ms);
    figures.parses = static_cast<double>(parses);
    return run;
}

void BM_ImportAdoptAgainstPdftotext(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const testing::TempDir dir;
    const fs::path file = statement_file(dir, pages);
    const std::vector<std::string> pdftotext_args = {"-layout", file.string(), "/dev/null"};
    SubjectFigures figures;
    bench::alternate_pairs(
        state, [&] { return subject_run(state, file, pages, figures); },
        [&] { return bench::timed(kPdftotext, testing::environment_without({}), {}, pdftotext_args, "", state); },
        {"import_adopt_ms", "pdftotext_ms", "x_pdftotext", "import_adopt_cpu_ms", "pdftotext_cpu_ms",
         "x_pdftotext_cpu"});
    // The untimed first run is no pair's.
    if (!figures.import_ms.empty()) {
        figures.import_ms.erase(figures.import_ms.begin());
        figures.adopt_ms.erase(figures.adopt_ms.begin());
    }
    if (figures.import_ms.empty()) return;
    state.counters["pairs"] = static_cast<double>(figures.import_ms.size());
    state.counters["import_ms"] = median(figures.import_ms);
    state.counters["adopt_ms"] = median(figures.adopt_ms);
    state.counters["parses"] = figures.parses;
}
BENCHMARK(BM_ImportAdoptAgainstPdftotext)
    ->ArgName("pages")
    ->Arg(1000)
    ->Iterations(kPairs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A long honest statement, once: it still imports and adopts whole, every operation added.
void BM_LongStatementImportsWhole(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const testing::TempDir dir;
    const fs::path file = statement_file(dir, pages);
    SubjectFigures figures;
    for (auto _ : state) {
        const Run run = subject_run(state, file, pages, figures);
        state.counters["import_adopt_ms"] = run.wall_ms;
        state.counters["import_adopt_cpu_ms"] = run.cpu_ms;
    }
    if (figures.import_ms.empty()) return;
    state.counters["import_ms"] = figures.import_ms.back();
    state.counters["adopt_ms"] = figures.adopt_ms.back();
    state.counters["operations"] = pages * 20.0;
}
BENCHMARK(BM_LongStatementImportsWhole)
    ->ArgName("pages")
    ->Arg(3000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--import-adopt") return import_adopt(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
