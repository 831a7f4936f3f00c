// The Yandex Bank parser over long statements (twenty operations a page), from the text
// lines: the time per page must stay flat as the statement grows, and a statement of
// 2,000 pages must read within 1.5 times a T-Bank statement of as many pages, from the
// lines and from the PDF file as an import reads it. The two parse in turns and each
// figure is the median processor time of its turns, so the ratio (`x_tbank`) holds on
// a busy machine where the times do not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <vector>

#include "parsers/format.hpp"
#include "parsers/tbank.hpp"
#include "parsers/yandex.hpp"
#include "pdf/native/extract.hpp"
#include "support/statement_layout.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/yandex_statement.hpp"

namespace korvelin {
namespace {

void BM_YandexParse(benchmark::State& state) {
    const auto lines = testing::layout_lines(testing::long_yandex_statement(static_cast<int>(state.range(0))));
    std::size_t operations = 0;
    for (auto _ : state) {
        auto statement = parsers::yandex::parse(lines);
        if (!statement) {
            state.SkipWithError(statement.error().c_str());
            return;
        }
        operations = statement->operations.size();
    }
    state.counters["operations"] = static_cast<double>(operations);
}
BENCHMARK(BM_YandexParse)->ArgName("pages")->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of one parse, or a negative number when it fails (the benchmark is
// then skipped with the parser's message).
template <class Parse>
double timed_parse(benchmark::State& state, Parse parse, std::size_t& operations) {
    const double started = cpu_ms();
    auto statement = parse();
    const double ms = cpu_ms() - started;
    if (!statement) {
        state.SkipWithError(statement.error().c_str());
        return -1;
    }
    operations = statement->operations.size();
    return ms;
}

// The two parses in turns, one pair an iteration; the medians and their ratio.
template <class ParseYandex, class ParseTBank>
void in_turns(benchmark::State& state, ParseYandex parse_yandex, ParseTBank parse_tbank) {
    std::vector<double> yandex;
    std::vector<double> tbank;
    std::size_t yandex_ops = 0;
    std::size_t tbank_ops = 0;
    for (auto _ : state) {
        const double y = timed_parse(state, parse_yandex, yandex_ops);
        const double t = timed_parse(state, parse_tbank, tbank_ops);
        if (y < 0 || t < 0) return;
        yandex.push_back(y);
        tbank.push_back(t);
    }
    state.counters["yandex_ops"] = static_cast<double>(yandex_ops);
    state.counters["tbank_ops"] = static_cast<double>(tbank_ops);
    state.counters["yandex_ms"] = median(yandex);
    state.counters["tbank_ms"] = median(tbank);
    state.counters["x_tbank"] = median(yandex) / median(tbank);
}

void BM_YandexAgainstTBank(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const auto yandex_lines = testing::layout_lines(testing::long_yandex_statement(pages));
    const auto tbank_lines = testing::layout_lines(testing::long_tbank_statement(pages));
    in_turns(
        state, [&] { return parsers::yandex::parse(yandex_lines); }, [&] { return parsers::tbank::parse(tbank_lines); });
}
BENCHMARK(BM_YandexAgainstTBank)->ArgName("pages")->Arg(2000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The statement written as a PDF file into `dir`, or the builder's message.
Result<std::filesystem::path> pdf_file(const testing::TempDir& dir, const std::string& name,
                                       const testing::Layout& layout) {
    KRV_TRY(const std::string bytes, testing::statement_pdf_bytes(testing::layout_pdf(layout)));
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void BM_YandexAgainstTBankFromPdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const testing::TempDir dir;
    const auto yandex_pdf = pdf_file(dir, "yandex.pdf", testing::long_yandex_statement(pages));
    const auto tbank_pdf = pdf_file(dir, "tbank.pdf", testing::long_tbank_statement(pages));
    if (!yandex_pdf || !tbank_pdf) {
        state.SkipWithError(yandex_pdf ? tbank_pdf.error().c_str() : yandex_pdf.error().c_str());
        return;
    }
    in_turns(
        state, [&] { return parsers::parse_pdf(*yandex_pdf, pdf::native::read_in_process); }, [&] { return parsers::parse_pdf(*tbank_pdf, pdf::native::read_in_process); });
}
BENCHMARK(BM_YandexAgainstTBankFromPdf)->ArgName("pages")->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
