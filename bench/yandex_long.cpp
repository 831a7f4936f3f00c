// The Yandex Bank parser over long statements (twenty operations a page), from the text
// lines: the time per page must stay flat as the statement grows.
#include <benchmark/benchmark.h>

#include "parsers/yandex.hpp"
#include "support/statement_layout.hpp"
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

}  // namespace
}  // namespace korvelin
