// A spreadsheet of 100,000 rows imported against the same rows as a CSV: both whole
// programs started anew for every repetition, in alternating pairs (process_pairs.hpp),
// processor time (every thread, the reading child's too) and wall clock. The goal: the
// spreadsheet within 1.5 times the CSV's processor time.
//
// The program is its own subject: `bench_bank_sheet_ratio --import FILE DATA` saves the
// file's profile (by its extension) into the data folder DATA, then imports and adopts the
// file as the commands do, reading it in the reading child, and prints "added N".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/bank_files.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"
#include "support/xlsx_builder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;

constexpr int kRows = 100'000;
constexpr const char* kAccount = "40817810800000066666";

// The rows of both files: a day of 2024, an amount and a description, oldest first.
struct Row {
    std::string day;  // YYYY-MM-DD
    std::string amount;
    std::string text;
};

std::vector<Row> rows() {
    std::vector<Row> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const int day_of_year = i * 365 / kRows;
        const auto day = std::chrono::sys_days(std::chrono::year(2024) / 1 / 1) + std::chrono::days(day_of_year);
        const std::chrono::year_month_day ymd(day);
        const int kopecks = (i * 7919) % 1'000'000 + 1;
        out.push_back({fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                                   static_cast<unsigned>(ymd.day())),
                       fmt::format("{}{}.{:02}", i % 5 == 0 ? "" : "-", kopecks / 100, kopecks % 100),
                       fmt::format("Покупка в магазине № {}", i % 3000)});
    }
    return out;
}

std::string csv_file() {
    std::string text = "Дата;Сумма;Описание\r\n";
    for (const Row& r : rows()) {
        std::string amount = r.amount;
        amount[amount.find('.')] = ',';
        text += fmt::format("{}.{}.{};{};{}\r\n", r.day.substr(8, 2), r.day.substr(5, 2), r.day.substr(0, 4), amount, r.text);
    }
    return text;
}

std::string xlsx_file() {
    testing::SheetRows sheet{"Выписка", {{testing::shared_cell("Дата"), testing::shared_cell("Сумма"), testing::shared_cell("Описание")}}};
    for (const Row& r : rows())
        sheet.rows.push_back({testing::date_cell(testing::date_serial(r.day)), testing::number_cell(r.amount),
                              testing::shared_cell(r.text)});
    return testing::xlsx_bytes({sheet});
}

std::string profile_json(bool sheet) {
    return fmt::format(R"({{"name": "Выгрузка", "bank": "Банк выгрузок", "format": "{}",
        "header": ["Дата", "Сумма", "Описание"], "encoding": {}, "delimiter": {}, "header_row": 0,
        "columns": {{"date": 0, "amount": 1, "description": [2]}}, "date_format": "ДД.ММ.ГГГГ", "decimal_mark": ",",
        "amount_sign": "as_is", "outgoing": [], "skip": [], "pending": [], "account_number": "{}", "currency": null,
        "totals": {{}}}})",
                       sheet ? "xlsx" : "csv", sheet ? "null" : "\"utf-8\"", sheet ? "null" : "\";\"", kAccount);
}

// The subject: the file's profile saved, the file imported and adopted, in this process
// with the program's reading child.
int import_file(const char* file, const char* data) {
    memory::tune_allocator();
    std::ifstream in(file, std::ios::binary);
    const std::string name = fs::path(file).filename().string();
    const context::Context context = context::over_folder(data, pdf::native::read_in_process, shell::table_child_reader());
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    const bankfiles::Profile profile = testing::profile_from_json(profile_json(name.ends_with(".xlsx")));
    Result<records::FileProfile> saved = commands::file_profile_save(app, {.profile = profile});
    if (!saved) {
        std::fprintf(stderr, "profile: %s\n", saved.error().c_str());
        return 1;
    }
    records::ImportPdfArgs args;
    args.name = name;
    args.data = records::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

void BM_SheetAgainstCsv(benchmark::State& state) {
    testing::TempDir dir;
    const fs::path csv = dir / "rows.csv";
    const fs::path sheet = dir / "rows.xlsx";
    std::ofstream(csv, std::ios::binary) << csv_file();
    std::ofstream(sheet, std::ios::binary) << xlsx_file();
    bench::alternate_pairs(
        state, [&] { return subject_run(state, sheet); }, [&] { return subject_run(state, csv); },
        {"xlsx_ms", "csv_ms", "x_csv", "xlsx_cpu_ms", "csv_cpu_ms", "x_csv_cpu"});
    if (state.counters["x_csv_cpu"] > 1.5) state.SkipWithError("the spreadsheet took more than 1.5 times the CSV's processor time");
}
BENCHMARK(BM_SheetAgainstCsv)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--import") == 0) return import_file(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
