// A crafted PDF of a few kilobytes can make the PDF reader take gigabytes and minutes.
// Through the stand, as the interface imports a file: each such file is refused with a
// Russian sentence that says why, waits in the inbox as any refused file does, and the
// stand goes on answering. The stand itself runs under 2 GiB of data and 120 s of
// processor time, so a reader without limits of its own fails here quickly instead of
// taking the machine's memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pdf/native/extract.hpp"
#include "support/crafted_pdf.hpp"
#include "support/long_statement.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr auto kGuard = std::chrono::seconds(120);

// The whole file, or what could be read of it: a process may end while it is read.
std::string file_of(const fs::path& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// The processes whose parent is `parent`, with their command lines.
std::vector<std::pair<pid_t, std::string>> children_of(pid_t parent) {
    std::vector<std::pair<pid_t, std::string>> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = file_of(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        // After the name: " S PPID ...".
        const pid_t ppid = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
        if (ppid != parent) continue;
        std::string command = file_of(entry.path() / "cmdline");
        for (char& c : command)
            if (c == '\0') c = ' ';
        found.emplace_back(static_cast<pid_t>(std::atol(name.c_str())), command);
    }
    return found;
}

class PdfChildLimits : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's own memory leaves the stand no room under its data limit";
#endif
    }

    PdfChildLimits()
        : stand_("/usr/bin/prlimit", testing::environment_without({"KORVELIN_DATA"}),
                 {"--data=2147483648", "--cpu=120", KORVELIN_STAND, "--data", data_.path().string()}) {}

    // Sends the call and gives its answer, events passed over.
    json call(const std::string& cmd, const json& args) {
        const int id = ++next_id_;
        if (!stand_.send(json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump())) return json();
        return answer_to(id);
    }

    json answer_to(int id) {
        for (;;) {
            std::optional<std::string> line = stand_.next_line(kGuard);
            if (!line) return json();
            json answer = json::parse(*line);
            if (answer.contains("id") && answer["id"] == id) return answer;
        }
    }

    static json import_args(const std::string& name, const std::string& bytes) {
        json data = json::array();
        for (unsigned char c : bytes) data.push_back(c);
        return json{{"name", name}, {"data", std::move(data)}};
    }

    // The reply of `import_pdf`.
    json import(const std::string& name, const std::string& bytes) {
        const json answer = call("import_pdf", import_args(name, bytes));
        EXPECT_TRUE(answer.contains("ok")) << answer;
        return answer.value("ok", json());
    }

    void expect_about_answers() {
        const json about = call("about", json::object());
        EXPECT_TRUE(about.contains("ok")) << about << stand_.standard_error();
    }

    std::set<std::string> inbox() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(data_.path() / "statement" / "inbox", ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The refusal of `name` for `why`, as an import states it.
    static std::string refusal(const std::string& name, const std::string& why) {
        return "оставлен во входящих: не разобран (PDF не открывается: " + name + ": " + why;
    }

    testing::TempDir data_;
    testing::RunningProgram stand_;
    int next_id_ = 0;
};

TEST_F(PdfChildLimits, EachCraftedFileIsRefusedAndTheStandGoesOn) {
    ASSERT_TRUE(stand_.started());
    for (const testing::CraftedFile& crafted : testing::crafted_files()) {
        SCOPED_TRACE(crafted.name);
        const auto started = std::chrono::steady_clock::now();
        const json reply = import(crafted.name, testing::crafted_pdf(crafted.kind));
        const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
        EXPECT_EQ(reply.value("ok", true), false) << reply;
        const std::string message = reply.value("message", "");
        // Memory runs out within seconds of processor time; only a machine too busy to
        // give the child those seconds within a minute may see the wall-clock refusal.
        const bool too_busy = took >= std::chrono::seconds(60) && message.find("дольше 60 с") != std::string::npos;
        const std::string why = too_busy ? "файл читается дольше 60 с" : "файл требует больше 512 МиБ памяти";
        EXPECT_THAT(message, StartsWith(refusal(crafted.name, why))) << reply << " after " << took.count() << " s";
        EXPECT_TRUE(inbox().contains(crafted.name));
        expect_about_answers();
    }
}

TEST_F(PdfChildLimits, ATextFileIsNoPdfAndATruncatedOneIsDamaged) {
    ASSERT_TRUE(stand_.started());
    const json text = import("заметки.pdf", "Выписка будет позже.\n");
    EXPECT_THAT(text.value("message", ""), StartsWith(refusal("заметки.pdf", "файл не является PDF — "))) << text;
    const json cut = import("обрыв.pdf", "%PDF-1.7\n1 0 obj\n<<");
    EXPECT_THAT(cut.value("message", ""), StartsWith(refusal("обрыв.pdf", "файл повреждён — "))) << cut;
    EXPECT_EQ(inbox(), (std::set<std::string>{"заметки.pdf", "обрыв.pdf"}));
    expect_about_answers();
}

// The reading child ended by a signal of its own (a crash, here sent from outside): the
// import is refused, nothing else is touched.
TEST_F(PdfChildLimits, AReadingChildThatCrashesRefusesItsFileOnly) {
    ASSERT_TRUE(stand_.started());
    const std::string name = "медленный.pdf";
    const int id = ++next_id_;
    ASSERT_TRUE(stand_.send(
        json{{"id", id}, {"cmd", "import_pdf"}, {"args", import_args(name, testing::crafted_pdf(testing::Crafted::unreferenced_array))}}
            .dump()));
    std::optional<pid_t> reader;
    const auto give_up = std::chrono::steady_clock::now() + kGuard;
    while (!reader && std::chrono::steady_clock::now() < give_up) {
        for (const auto& [pid, command] : children_of(stand_.pid())) {
            if (command.find("--read-pdf") != std::string::npos) reader = pid;
        }
        if (!reader) std::this_thread::yield();
    }
    ASSERT_TRUE(reader) << "no reading child of the stand was seen";
    ASSERT_EQ(::kill(*reader, SIGSEGV), 0);

    const json answer = answer_to(id);
    const json reply = answer.value("ok", json());
    EXPECT_THAT(reply.value("message", ""), StartsWith(refusal(name, "чтение файла прервано"))) << answer;
    EXPECT_TRUE(inbox().contains(name));
    expect_about_answers();
}

// What comes back through the child's pipe is what the text layer read, page, place
// and text of every line.
TEST(PdfChild, LinesReadInTheChildAreTheLinesReadInProcess) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "длинная.pdf";
    ASSERT_TRUE(testing::write_statement_pdf(testing::long_statement(40), file));
    const auto lines = pdf::native::extract_lines(file.string());
    ASSERT_TRUE(lines) << lines.error();
    ASSERT_GT(lines->size(), 1000u);
    std::string expected;
    for (const pdf::TextLine& line : *lines) expected += ::fmt::format("{}\t{:.6f}\t{:.6f}\t{}\n", line.page, line.y, line.x, line.text);

    const testing::Finished read = testing::run_program(KORVELIN_EXTRACT_LINES, {}, {}, {file.string()});
    EXPECT_EQ(read.exit_code, 0) << read.standard_error;
    EXPECT_EQ(read.standard_output, expected);
}

}  // namespace
}  // namespace korvelin
