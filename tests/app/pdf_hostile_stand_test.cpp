// Hostile PDFs for a statement of any bank, sent to the stand as the interface sends
// them, with a PDF profile saved: each refused naming the file, within the reading
// child's deadline, the stand's memory grown by little and the stand answering after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bankfiles/profile.hpp"
#include "records/write.hpp"
#include "support/crafted_pdf.hpp"
#include "support/profiled_statement.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/stand_answers.hpp"
#include "support/statement_pdf.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

constexpr auto kGuard = std::chrono::seconds(180);
constexpr long kMegabyte = 1000;  // in VmHWM's kilobytes, near enough

json bytes_json(const std::string& bytes) { return json(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }

std::string statement_bytes(const testing::ProfiledStatement& statement) {
    Result<std::string> bytes = testing::statement_pdf_bytes(statement.pdf);
    if (!bytes) throw std::runtime_error(bytes.error());
    return *bytes;
}

// A hostile file, the profiles saved before it is sent, the profile it is sent under (when
// one is named), the import's whole refusal and the preview's.
struct HostilePdf {
    std::string what;  // the test's name
    std::string name;
    std::function<std::string()> bytes;
    std::function<std::vector<bankfiles::Profile>()> profiles;
    std::optional<std::string> profile;
    std::string refusal;
    // The preview's problem where the file itself is at fault.
    std::optional<std::string> preview_problem;
};

void PrintTo(const HostilePdf& file, std::ostream* out) { *out << file.name; }

// The head-and-totals statement read through 33 edges 17.5 points apart: every word of
// it straddles an edge, no line cuts into the header's cells.
bankfiles::Profile edges_cutting_every_word() {
    bankfiles::Profile p = testing::profiled_statement({}).profile;
    p.name = "Края";
    p.bands.emplace();
    for (std::size_t i = 0; i <= bankfiles::kMaxBands; ++i) p.bands->push_back(20 + 17.5 * static_cast<double>(i));
    p.header.assign(bankfiles::kMaxBands, "Дата");
    p.header_lines = 1;
    return p;
}

std::vector<HostilePdf> hostile_pdfs() {
    const auto probe = [] { return std::vector{testing::three_column_profile({30, 100, 300, 560}, {"Date", "Text", "Sum"})}; };
    return {
        {"TenToTheSixTinyWords", "слова.pdf", [] { return testing::many_words_pdf(1'000'000); }, probe, std::nullopt,
         "оставлен во входящих: не разобран (PDF не открывается: слова.pdf: страница 1: слишком много операций на "
         "одной странице (больше 1000000))",
         "PDF не открывается: слова.pdf: страница 1: слишком много операций на одной странице (больше 1000000)"},
        {"EdgesCuttingEveryWord", "края.pdf", [] { return statement_bytes(testing::profiled_statement({})); },
         [] { return std::vector{edges_cutting_every_word()}; }, "Края",
         "оставлен во входящих: края.pdf: в файле нет заголовка разметки «Края»", std::nullopt},
        {"ContinuationOfTenToTheFiveLines", "продолжение.pdf", [] { return testing::long_continuation_pdf(100'000); }, probe, std::nullopt,
         "оставлен во входящих: не разобран (PDF не открывается: продолжение.pdf: страница 1: слишком много строк "
         "(больше 10000))",
         "PDF не открывается: продолжение.pdf: страница 1: слишком много строк (больше 10000)"},
    };
}

// A stand on a fresh data folder.
class PdfStand : public ::testing::Test {
protected:
    PdfStand()
        : stand_(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}), {"--data", data_.path().string()}) {}

    json call(const std::string& cmd, const json& args) { return testing::stand_call(stand_, ++next_id_, cmd, args, kGuard); }
    json save(const bankfiles::Profile& profile) {
        return call("file_profile_save", {{"profile", json::parse(records::to_json(profile))}});
    }

    testing::TempDir data_;
    testing::RunningProgram stand_;
    int next_id_ = 0;
};

class HostilePdfOnTheStand : public PdfStand, public ::testing::WithParamInterface<HostilePdf> {};

// The refusal is the bound's own, never the deadline's: each is refused by what it holds,
// however busy the machine.
TEST_P(HostilePdfOnTheStand, IsRefusedNamingItAndTheStandAnswersWithLittleMoreMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory is no measure of the stand's";
#endif
    const HostilePdf& file = GetParam();
    ASSERT_TRUE(stand_.started());
    for (const bankfiles::Profile& profile : file.profiles()) ASSERT_TRUE(save(profile).contains("ok")) << profile.name;
    const std::string bytes = file.bytes();
    ASSERT_LT(bytes.size(), std::size_t{4} << 20);
    ASSERT_TRUE(call("about", json::object()).contains("ok"));
    const long before = stand_.peak_memory_kb();
    ASSERT_GT(before, 0);

    json args = {{"name", file.name}, {"data", bytes_json(bytes)}};
    if (file.profile) args["profile"] = *file.profile;
    const json reply = call("import_pdf", args);
    EXPECT_EQ(reply["ok"]["ok"], false) << reply;
    EXPECT_EQ(reply["ok"]["message"], file.refusal) << reply;
    EXPECT_TRUE(std::filesystem::exists(data_.path() / "statement" / "inbox" / file.name));
    if (file.preview_problem) {
        const json preview = call("file_preview", {{"name", file.name}, {"data", args["data"]}});
        EXPECT_EQ(preview["ok"]["problems"], json::array({*file.preview_problem})) << preview;
        EXPECT_EQ(preview["ok"]["statement"], json()) << preview;
    }
    EXPECT_TRUE(call("about", json::object()).contains("ok")) << stand_.standard_error();
    const long grown = stand_.peak_memory_kb() - before;
    EXPECT_LE(grown, 150 * kMegabyte);
    std::cout << file.name << ": the stand's peak grew by " << grown << " kB\n";
}

INSTANTIATE_TEST_SUITE_P(EachHostilePdf, HostilePdfOnTheStand, ::testing::ValuesIn(hostile_pdfs()),
                         [](const ::testing::TestParamInfo<HostilePdf>& file) {
                             return file.param.what;
                         });

// A profile of 10,000 edges is refused whole: it is never saved, and a preview under it
// tells the edges' bound as its problem beside the file's pages and words.
TEST_F(PdfStand, AProfileOfTenThousandEdgesIsRefusedAndTheStandAnswersWithLittleMoreMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory is no measure of the stand's";
#endif
    ASSERT_TRUE(stand_.started());
    const testing::ProfiledStatement statement = testing::profiled_statement({});
    bankfiles::Profile many = statement.profile;
    many.bands.emplace();
    for (std::size_t i = 0; i <= 10'000; ++i) many.bands->push_back(static_cast<double>(i) / 20);
    many.header.assign(10'000, "Дата");
    ASSERT_TRUE(call("about", json::object()).contains("ok"));
    const long before = stand_.peak_memory_kb();

    const std::string bound = "края столбцов: от 3 до 33 чисел";
    EXPECT_EQ(save(many).value("err", ""), bound);
    EXPECT_EQ(call("file_profiles", json::object())["ok"], json::array());
    const json preview = call("file_preview", {{"name", "края.pdf"},
                                               {"data", bytes_json(statement_bytes(statement))},
                                               {"profile", json::parse(records::to_json(many))}});
    EXPECT_EQ(preview["ok"]["problems"], json::array({bound})) << preview.dump().substr(0, 300);
    EXPECT_EQ(preview["ok"]["statement"], json()) << preview.dump().substr(0, 300);
    EXPECT_EQ(preview["ok"]["pages"].size(), statement.pages);

    EXPECT_TRUE(call("about", json::object()).contains("ok")) << stand_.standard_error();
    EXPECT_LE(stand_.peak_memory_kb() - before, 150 * kMegabyte);
}

}  // namespace
}  // namespace korvelin
