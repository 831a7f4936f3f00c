// A statement file is bounded by its size before a byte of it is read, and the reading
// child's answer by what an honest statement can give: through the stand, as the
// interface imports and adopts files, a file past either is refused in Russian, stays
// where it was, and the stand's memory grows by little.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/crafted_pdf.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/stand_answers.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;

constexpr auto kGuard = std::chrono::seconds(180);
constexpr long kMegabyte = 1000;  // in VmHWM's kilobytes, near enough

class StatementBounds : public ::testing::Test {
protected:
    StatementBounds()
        : stand_(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}), {"--data", data_.path().string()}) {}

    json call(const std::string& cmd, const json& args) {
        const json answer = testing::stand_call(stand_, ++next_id_, cmd, args, kGuard);
        return answer.is_object() ? answer.value("ok", json()) : json();
    }

    fs::path inbox() const { return data_.path() / "statement" / "inbox"; }

    testing::TempDir data_;
    testing::RunningProgram stand_;
    int next_id_ = 0;
};

// 3,060,000 lines of one glyph from a file of a few kilobytes: twice what the densest honest
// statement the text layer reads gives over all three bands.
TEST_F(StatementBounds, AFileOfManyOneGlyphLinesIsRefusedByTheLineBound) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory is no measure of the stand's";
#endif
    ASSERT_TRUE(stand_.started());
    ASSERT_FALSE(call("about", json::object()).is_null());
    const long before = stand_.peak_memory_kb();
    const std::string bytes = testing::many_lines_pdf(340, 9'000);
    ASSERT_LT(bytes.size(), 100'000u);
    json data = json::array();
    for (unsigned char c : bytes) data.push_back(c);
    const json reply = call("import_pdf", json{{"name", "строки.pdf"}, {"data", std::move(data)}});
    EXPECT_EQ(reply.value("ok", true), false) << reply;
    EXPECT_THAT(reply.value("message", ""),
                HasSubstr("PDF не открывается: строки.pdf: в файле больше строк, чем бывает в выписке"))
        << reply;
    EXPECT_TRUE(fs::exists(inbox() / "строки.pdf"));
    EXPECT_LE(stand_.peak_memory_kb() - before, 150 * kMegabyte);
    EXPECT_FALSE(call("about", json::object()).is_null());
}

// A sparse file of 60 MiB in the inbox: refused by its size, unread, and left there.
TEST_F(StatementBounds, AnInboxFilePastTheSizeIsRefusedUnreadAtAdoption) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory is no measure of the stand's";
#endif
    ASSERT_TRUE(stand_.started());
    ASSERT_FALSE(call("about", json::object()).is_null());
    fs::create_directories(inbox());
    const fs::path big = inbox() / "big.pdf";
    { std::ofstream(big, std::ios::binary) << "%PDF-1.4\n"; }
    fs::resize_file(big, std::uintmax_t{60} << 20);
    const long before = stand_.peak_memory_kb();
    const json reply = call("adopt_pdf", json{{"inbox", "big.pdf"}, {"folder", nullptr}, {"name", "Карта"}});
    EXPECT_EQ(reply.value("ok", true), false) << reply;
    EXPECT_EQ(reply.value("message", ""), "PDF не открывается: big.pdf: файл больше 50 МиБ") << reply;
    EXPECT_EQ(fs::file_size(big), std::uintmax_t{60} << 20);
    EXPECT_LE(stand_.peak_memory_kb() - before, 10 * kMegabyte);
}

}  // namespace
}  // namespace korvelin
