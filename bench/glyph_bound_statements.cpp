// The longest honest statements the text layer reads: each long layout of the builder
// (the T-Bank one, the T-Bank one of its densest rows, the invented long one, the Yandex
// one) at the most pages the text layer's glyph bound (10,000,000 glyphs a document) reads,
// or fewer where another bound of the text layer stops the layout first (the label says
// which). The pages are found
// from the glyphs the builder's PDF shows (shown_glyphs), and the file at that many pages
// is read in this process over the three bands an import asks for (the whole page and the two
// columns of the DOM.RF archive statement). Counters: `pages`, `glyphs`, the lines of
// each band (`whole`, `debit`, `credit`), all of them (`lines`) and `lines_a_page`; then
// the same file read in the program's reading child, under its limits and bounds
// (`child_read` 1 when it was read whole, `child_cpu_s`). The densest layout in lines sets
// the reading child's answer bound (shell/pdf_answer.hpp).
//
// Beside them every layout's own statement of the builder (the nine banks' and the DOM.RF
// archive's), its pages drawn again and again up to the bound that stops it first, so
// that no layout's rows, headers and totals give more lines within the text layer's
// bounds than the densest long one (`lines`, `lines_a_page`, `pages`).
//
// Then the T-Bank statement at the glyph bound imported as the program imports it, its
// file read in the program's reading child: `added` operations, wall and processor time
// of the import (this process and the child), and how much this process's peak resident
// memory grew (`parent_growth_mb`).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/app.hpp"
#include "commands/statements.hpp"
#include "parsers/domrf_archive.hpp"
#include "pdf/native/budget.hpp"
#include "pdf/native/extract.hpp"
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"
#include "support/alfa_statement.hpp"
#include "support/cifra_statement.hpp"
#include "support/domrf_archive_statement.hpp"
#include "support/domrf_statement.hpp"
#include "support/freedom_statement.hpp"
#include "support/long_statement.hpp"
#include "support/ozon_statement.hpp"
#include "support/rshb_statement.hpp"
#include "support/sber_statement.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"
#include "support/yandex_statement.hpp"

namespace {

using namespace korvelin;

struct LongLayout {
    const char* name;
    std::function<testing::StatementPdf(int)> of;
};

const std::vector<LongLayout>& layouts() {
    static const std::vector<LongLayout> all = {
        {"tbank", [](int pages) { return testing::layout_pdf(testing::long_tbank_statement(pages)); }},
        {"tbank-dense", [](int pages) { return testing::layout_pdf(testing::dense_tbank_statement(pages)); }},
        {"long", [](int pages) { return testing::long_statement(pages); }},
        {"yandex", [](int pages) { return testing::layout_pdf(testing::long_yandex_statement(pages)); }},
    };
    return all;
}

// The most pages whose glyphs stay within the bound: the glyphs grow with the pages.
int pages_at_bound(const LongLayout& layout) {
    int within = 1;
    int past = 2;
    while (testing::shown_glyphs(layout.of(past)) <= pdf::native::kDocumentGlyphs) {
        within = past;
        past *= 2;
    }
    while (past - within > 1) {
        const int middle = within + (past - within) / 2;
        (testing::shown_glyphs(layout.of(middle)) <= pdf::native::kDocumentGlyphs ? within : past) = middle;
    }
    return within;
}

double cpu_seconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    double seconds = 0;
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
        seconds += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    return seconds;
}

// The page a refusal names ("страница N: …"); 0 when it names none.
int refused_page(const std::string& message) {
    const std::size_t at = message.find("страница ");
    return at == std::string::npos ? 0 : std::atoi(message.c_str() + at + std::string("страница ").size());
}

const pdf::Bands kImportBands = {std::nullopt, parsers::domrf_archive::kDebitBand, parsers::domrf_archive::kCreditBand};

// A file read at the most pages the text layer's bounds read, over the import's bands.
struct AtTheBound {
    int pages = 0;
    testing::StatementPdf doc;
    std::string bytes;
    pdf::BandLines lines;
    std::string cut;  // the refusal of the pages past it, when one was met
};

// The file `of` makes read at `pages`: where a bound of the text layer stops it, read
// again at the pages before the one it names; with `grow`, read at twice the pages until
// a bound stops it.
Result<AtTheBound> read_to_the_bound(const std::function<testing::StatementPdf(int)>& of, int pages, bool grow,
                                     const char* name) {
    AtTheBound at;
    for (;;) {
        at.doc = of(pages);
        KRV_TRY(at.bytes, testing::statement_pdf_bytes(at.doc));
        auto lines = pdf::native::extract_lines_from_bytes(at.bytes, name, kImportBands);
        if (!lines) {
            const int stop = refused_page(lines.error());
            if (stop <= 1 || stop > pages) return std::move(lines).take_error();
            at.cut = lines.error();
            pages = stop - 1;
            grow = false;
            continue;
        }
        if (grow) {
            pages *= 2;
            continue;
        }
        at.pages = pages;
        at.lines = std::move(*lines);
        return at;
    }
}

std::size_t total_lines(const pdf::BandLines& lines) {
    std::size_t total = 0;
    for (const auto& band : lines) total += band.size();
    return total;
}

void BM_LinesAtTheGlyphBound(benchmark::State& state) {
    const LongLayout& layout = layouts().at(static_cast<std::size_t>(state.range(0)));
    std::string label = layout.name;
    for (auto _ : state) {
        // Another of the text layer's bounds may stop the layout first (the work of a
        // document, for the Yandex one): then the pages before the one it names.
        const Result<AtTheBound> read = read_to_the_bound(layout.of, pages_at_bound(layout), false, layout.name);
        if (!read) {
            state.SkipWithError(read.error().c_str());
            return;
        }
        if (!read->cut.empty()) label += ", cut before: " + read->cut;
        const double total = static_cast<double>(total_lines(read->lines));
        state.counters["pages"] = read->pages;
        state.counters["glyphs"] = static_cast<double>(testing::shown_glyphs(read->doc));
        state.counters["whole"] = static_cast<double>(read->lines.at(0).size());
        state.counters["debit"] = static_cast<double>(read->lines.at(1).size());
        state.counters["credit"] = static_cast<double>(read->lines.at(2).size());
        state.counters["lines"] = total;
        state.counters["lines_a_page"] = total / read->pages;
        // And as an import reads it: in the reading child, under its limits and bounds.
        const double before = cpu_seconds(RUSAGE_CHILDREN);
        const auto child = shell::read_pdf_in_child(pdf::PdfFile{layout.name, read->bytes}, kImportBands);
        state.counters["child_cpu_s"] = cpu_seconds(RUSAGE_CHILDREN) - before;
        state.counters["child_read"] = child ? 1 : 0;
        if (!child) label += " — in the child: " + child.error();
    }
    state.SetLabel(label);
}
BENCHMARK(BM_LinesAtTheGlyphBound)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

struct Sample {
    const char* name;
    testing::Layout layout;
    double size;
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = {
        {"tbank", testing::tbank_statement(), 8},
        {"alfa", testing::alfa_statement(), 8},
        {"dom-rf", testing::domrf_statement(), testing::kDomrfFontSize},
        {"dom-rf archive", testing::domrf_archive_statement(), testing::kArchiveFontSize},
        {"yandex", testing::yandex_statement(), 8},
        {"ozon", testing::ozon_statement(), testing::kOzonFontSize},
        {"rshb", testing::rshb_statement(), testing::kRshbFontSize},
        {"cifra", testing::cifra_statement(), testing::kCifraFontSize},
        {"sber", testing::sber_statement(), 8},
        {"freedom", testing::freedom_statement(), testing::kFreedomFontSize},
    };
    return all;
}

// The layout's pages drawn one after another until there are `pages` of them.
testing::Layout repeated(const testing::Layout& layout, int pages) {
    unsigned own = 0;
    for (const testing::Cell& cell : layout) own = std::max(own, cell.page + 1);
    testing::Layout out;
    for (int page = 0; page < pages; ++page) {
        const unsigned from = static_cast<unsigned>(page) % own;
        for (const testing::Cell& cell : layout)
            if (cell.page == from) out.push_back({static_cast<unsigned>(page), cell.x, cell.top, cell.text});
    }
    return out;
}

void BM_SampleLinesAtTheBound(benchmark::State& state) {
    const Sample& sample = samples().at(static_cast<std::size_t>(state.range(0)));
    std::string label = sample.name;
    for (auto _ : state) {
        const auto of = [&sample](int pages) {
            return testing::layout_pdf(repeated(sample.layout, pages), sample.size);
        };
        const Result<AtTheBound> read = read_to_the_bound(of, 8'000, true, sample.name);
        if (!read) {
            state.SkipWithError(read.error().c_str());
            return;
        }
        label += ", cut before: " + read->cut;
        const double total = static_cast<double>(total_lines(read->lines));
        state.counters["pages"] = read->pages;
        state.counters["lines"] = total;
        state.counters["lines_a_page"] = total / read->pages;
    }
    state.SetLabel(label);
}
BENCHMARK(BM_SampleLinesAtTheBound)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

void BM_TBankImportAtTheGlyphBound(benchmark::State& state) {
    const Result<std::string> bytes = testing::statement_pdf_bytes(
        testing::layout_pdf(testing::long_tbank_statement(testing::kTBankPagesAtGlyphBound)));
    if (!bytes) {
        state.SkipWithError(bytes.error().c_str());
        return;
    }
    for (auto _ : state) {
        testing::TempDir data;
        testing::TestLedger ledger(data.path());
        ledger.account("t-bank/karta", "Карта", "40817810000000012345");
        context::Context context = testing::test_context(data.path());
        context.read_pdf = shell::pdf_child_reader();
        state::AppState app_state{context.data.database, context.opener};
        const commands::App app{.context = context, .state = app_state, .emit = {}};
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = peak_kb();
        const double cpu = cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN);
        const auto started = std::chrono::steady_clock::now();
        const records::ImportReply reply =
            commands::import_pdf(app, records::ImportPdfArgs{.name = "выписка.pdf", .data = records::Bytes(bytes->begin(), bytes->end()), .file = std::nullopt, .profile = std::nullopt, .balances = std::nullopt, .accept_unchecked = std::nullopt});
        state.counters["wall_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.counters["cpu_s"] = cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN) - cpu;
        state.counters["parent_growth_mb"] = static_cast<double>(peak_kb() - before) / 1024.0;
        state.counters["pages"] = testing::kTBankPagesAtGlyphBound;
        state.counters["added"] = static_cast<double>(reply.added);
        if (!reply.ok) state.SkipWithError(reply.message.c_str());
    }
}
BENCHMARK(BM_TBankImportAtTheGlyphBound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
