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
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pdf/native/extract.hpp"
#include "shell/pdf_child.hpp"
#include "shell/reading_mode.hpp"
#include "support/crafted_pdf.hpp"
#include "support/long_statement.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Only guards a hang: a reading child may take its processor limit (20 s) at a small share
// of a busy machine's processors before it answers.
constexpr auto kGuard = std::chrono::seconds(480);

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

// The reading children of `parent` now.
std::vector<pid_t> reading_children_of(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& [pid, command] : children_of(parent))
        if (command.find("--read-pdf") != std::string::npos) found.push_back(pid);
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

    // The answer to call `id`; the ids of the other answers met meanwhile go to `others`.
    json answer_to(int id, std::set<int>* others = nullptr) {
        for (;;) {
            std::optional<std::string> line = stand_.next_line(kGuard);
            if (!line) return json();
            json answer = json::parse(*line);
            if (!answer.contains("id")) continue;
            if (answer["id"] == id) return answer;
            if (others && answer["id"].is_number_integer()) others->insert(answer["id"].get<int>());
        }
    }

    // Sends `import_pdf` of the file and gives the call's id, its answer left to come.
    int send_import(const std::string& name, const std::string& bytes) {
        const int id = ++next_id_;
        EXPECT_TRUE(stand_.send(json{{"id", id}, {"cmd", "import_pdf"}, {"args", import_args(name, bytes)}}.dump()));
        return id;
    }

    // The first reading child of the stand seen; none when none came within the guard.
    std::optional<pid_t> reading_child() {
        const auto give_up = std::chrono::steady_clock::now() + kGuard;
        while (std::chrono::steady_clock::now() < give_up) {
            const std::vector<pid_t> children = reading_children_of(stand_.pid());
            if (!children.empty()) return children.front();
            std::this_thread::yield();
        }
        return std::nullopt;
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

// One test a crafted file, so that each stays well inside its limit on a busy machine.
class PdfChildCrafted : public PdfChildLimits, public ::testing::WithParamInterface<testing::CraftedFile> {};

// Memory runs out within seconds of the child's processor time; a busy machine only delays
// the refusal, since the parent's watch ends only a child that stops working.
TEST_P(PdfChildCrafted, IsRefusedAndTheStandGoesOn) {
    ASSERT_TRUE(stand_.started());
    const testing::CraftedFile& crafted = GetParam();
    const json reply = import(crafted.name, testing::crafted_pdf(crafted.kind));
    EXPECT_EQ(reply.value("ok", true), false) << reply;
    EXPECT_THAT(reply.value("message", ""), StartsWith(refusal(crafted.name, "файл требует больше 512 МиБ памяти")))
        << reply;
    EXPECT_TRUE(inbox().contains(crafted.name));
    expect_about_answers();
}

INSTANTIATE_TEST_SUITE_P(EachCraftedFile, PdfChildCrafted, ::testing::ValuesIn(testing::crafted_files()),
                         [](const ::testing::TestParamInfo<testing::CraftedFile>& file) {
                             return "file" + std::to_string(file.index);
                         });

TEST_F(PdfChildLimits, ATextFileIsNoPdfAndATruncatedOneIsDamaged) {
    ASSERT_TRUE(stand_.started());
    // A file's kind is its content's: a text named .pdf is a table that waits for its mapping.
    const json text = import("заметки.pdf", "Выписка будет позже.\n");
    EXPECT_EQ(text.value("message", ""), "оставлен во входящих: для файла нет разметки столбцов: заметки.pdf") << text;
    const json cut = import("обрыв.pdf", "%PDF-1.7\n1 0 obj\n<<");
    EXPECT_EQ(cut.value("message", ""), refusal("обрыв.pdf", "файл повреждён)")) << cut;
    EXPECT_EQ(inbox(), (std::set<std::string>{"заметки.pdf", "обрыв.pdf"}));
    expect_about_answers();
}

// The reading child ended by a signal of its own (a crash, here sent from outside): the
// import is refused, nothing else is touched.
TEST_F(PdfChildLimits, AReadingChildThatCrashesRefusesItsFileOnly) {
    ASSERT_TRUE(stand_.started());
    const std::string name = "медленный.pdf";
    const int id = send_import(name, testing::crafted_pdf(testing::Crafted::unreferenced_array));
    const std::optional<pid_t> reader = reading_child();
    ASSERT_TRUE(reader) << "no reading child of the stand was seen";
    ASSERT_EQ(::kill(*reader, SIGSEGV), 0);

    const json answer = answer_to(id);
    const json reply = answer.value("ok", json());
    EXPECT_THAT(reply.value("message", ""), StartsWith(refusal(name, "чтение файла прервано"))) << answer;
    EXPECT_TRUE(inbox().contains(name));
    expect_about_answers();
}

// Eight files imported at once: never more than two reading children run, the other
// reads wait off the command pool (of eight threads at least), and the stand answers
// meanwhile.
TEST_F(PdfChildLimits, EightImportsAtOnceRunTwoChildrenAndTheStandAnswersMeanwhile) {
    ASSERT_TRUE(stand_.started());
    // Small, so the stand takes the calls in at once, and slow to read.
    const std::string slow = testing::crafted_pdf(testing::Crafted::unreferenced_array);
    std::atomic<bool> watching{true};
    std::atomic<std::size_t> most{0};
    std::thread watcher([&] {
        while (watching) {
            const std::size_t now = reading_children_of(stand_.pid()).size();
            if (now > most) most = now;
            std::this_thread::yield();
        }
    });
    std::set<int> imports;
    for (int i = 0; i < 8; ++i) imports.insert(send_import(::fmt::format("медленный {}.pdf", i), slow));
    ASSERT_TRUE(reading_child()) << "no reading child of the stand was seen";

    std::set<int> answered;
    const json march = {{"start", "2024-03-01"}, {"end", "2024-03-31"}};
    // Answered while the imports still wait: not every import's answer comes before them
    // (a time bound would fail on a busy machine, which this order does not).
    for (const auto& [command, args] : {std::pair{"about", json::object()}, std::pair{"overview", march}}) {
        SCOPED_TRACE(command);
        const int id = ++next_id_;
        ASSERT_TRUE(stand_.send(json{{"id", id}, {"cmd", command}, {"args", args}}.dump()));
        const json answer = answer_to(id, &answered);
        EXPECT_TRUE(answer.contains("ok")) << answer;
    }
    EXPECT_LT(answered.size(), imports.size()) << "every import ended before the stand was asked";
    for (const int id : imports) {
        if (!answered.contains(id)) {
            EXPECT_TRUE(answer_to(id, &answered).contains("ok"));
        }
    }
    watching = false;
    watcher.join();
    EXPECT_GE(most.load(), 1u);
    EXPECT_LE(most.load(), 2u);
}

// An adoption that needs no read does not wait behind the reads of other files: with two
// slow files read in both reading children, a file refused unread and one whose statement
// was kept since its import are answered before either read ends.
TEST_F(PdfChildLimits, AnAdoptionThatNeedsNoReadAnswersWhileBothChildrenRead) {
    ASSERT_TRUE(stand_.started());
    const Result<std::string> statement =
        testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement()));
    ASSERT_TRUE(statement) << statement.error();
    ASSERT_EQ(import("выписка.pdf", *statement).value("message", ""), "договора нет в справочнике");

    const std::string slow = testing::crafted_pdf(testing::Crafted::unreferenced_array);
    std::set<int> imports;
    for (int i = 0; i < 2; ++i) imports.insert(send_import(::fmt::format("медленный {}.pdf", i), slow));
    const auto give_up = std::chrono::steady_clock::now() + kGuard;
    while (reading_children_of(stand_.pid()).size() < 2 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    ASSERT_EQ(reading_children_of(stand_.pid()).size(), 2u) << "the two reads did not start together";

    std::set<int> answered;
    const auto adopt = [&](const std::string& inbox) {
        const int id = ++next_id_;
        EXPECT_TRUE(stand_.send(
            json{{"id", id}, {"cmd", "adopt_pdf"}, {"args", {{"inbox", inbox}, {"folder", nullptr}, {"name", "Карта"}}}}
                .dump()));
        return answer_to(id, &answered).value("ok", json());
    };
    EXPECT_EQ(adopt("нет такого.pdf").value("message", ""), "файла нет во входящих");
    const json adopted = adopt("выписка.pdf");
    EXPECT_EQ(adopted.value("ok", false), true) << adopted;
    EXPECT_EQ(adopted.value("added", 0), 5) << adopted;
    for (const int id : imports) EXPECT_FALSE(answered.contains(id)) << "a slow read ended before the adoption";
}

// The reading child is a box: it has no environment of the program's (a proxy's
// credentials, the session bus that leads to the keyring) and its command line, which
// every local user can read, holds no path.
TEST_F(PdfChildLimits, TheReadingChildHasNoEnvironmentAndNoPathInItsCommandLine) {
    ASSERT_TRUE(stand_.started());
    const std::string name = "тайное имя.pdf";
    const int id = send_import(name, testing::crafted_pdf(testing::Crafted::unreferenced_array));
    const std::optional<pid_t> reader = reading_child();
    ASSERT_TRUE(reader) << "no reading child of the stand was seen";
    const fs::path proc = fs::path("/proc") / std::to_string(*reader);
    const std::string environment = file_of(proc / "environ");
    const std::string command = file_of(proc / "cmdline");
#if defined(__SANITIZE_THREAD__)
    // Only the sanitizer's own settings pass.
    for (std::size_t at = 0, end; at < environment.size(); at = end + 1) {
        end = std::min(environment.find('\0', at), environment.size());
        const std::string entry = environment.substr(at, end - at);
        const std::string variable = entry.substr(0, entry.find('='));
        EXPECT_TRUE(variable.ends_with("SAN_OPTIONS") || variable.ends_with("SAN_SYMBOLIZER_PATH")) << entry;
    }
#else
    EXPECT_EQ(environment, "");
#endif
    EXPECT_THAT(command, HasSubstr("--read-pdf"));
    EXPECT_THAT(command, Not(HasSubstr("тайное")));
    EXPECT_THAT(command, Not(HasSubstr(data_.path().string())));
    EXPECT_THAT(answer_to(id).value("ok", json()).value("message", ""), StartsWith(refusal(name, "")));
}

// The reading child is a program of its own, started from the sealed memory file its
// parent wrote, never from a file on disk: it runs from a memory file that can no more be
// written, grown, shrunk or unsealed, holds only its three standard descriptors, and loads
// none of the window's, the database's or the keyring's libraries. Once boxed, its filter
// is on (mode 2) with no new privileges.
TEST_F(PdfChildLimits, TheReadingChildRunsFromASealedMemoryFileWithNoneOfTheProgramsLibraries) {
    ASSERT_TRUE(stand_.started());
    const int id = send_import("медленный.pdf", testing::crafted_pdf(testing::Crafted::unreferenced_array));
    const std::optional<pid_t> reader = reading_child();
    ASSERT_TRUE(reader) << "no reading child of the stand was seen";
    const fs::path proc = fs::path("/proc") / std::to_string(*reader);
    // Its libraries are loaded once it reads.
    const auto give_up = std::chrono::steady_clock::now() + kGuard;
    std::string maps;
    while ((maps = file_of(proc / "maps")).find("libqpdf") == std::string::npos &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    ASSERT_THAT(maps, HasSubstr("libqpdf"));
    for (const char* library : {"libgtk-3", "libwebkit2gtk-4.1", "libsoup-3.0", "libsqlite3", "libsecret-1", "libicuuc",
                                "libsodium"})
        EXPECT_THAT(maps, Not(HasSubstr(library)));

    std::error_code ec;
    EXPECT_THAT(fs::read_symlink(proc / "exe", ec).string(), StartsWith("/memfd:korvelin-read-pdf"));
    const int program = ::open((proc / "exe").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(program, 0);
    const int seals = ::fcntl(program, F_GET_SEALS);
    ::close(program);
    for (const int seal : {F_SEAL_WRITE, F_SEAL_GROW, F_SEAL_SHRINK, F_SEAL_SEAL}) EXPECT_EQ(seals & seal, seal) << seal;

#if !defined(__SANITIZE_THREAD__)
    // Boxed once it holds its input and its limits.
    std::string status;
    while ((status = file_of(proc / "status")).find("Seccomp:\t2") == std::string::npos &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    EXPECT_THAT(status, HasSubstr("Seccomp:\t2"));
    EXPECT_THAT(status, HasSubstr("NoNewPrivs:\t1"));
#endif
    // Counted once boxed: while the loader maps the libraries it holds each one's file open.
    std::set<std::string> descriptors;
    for (const fs::directory_entry& entry : fs::directory_iterator(proc / "fd", ec))
        descriptors.insert(entry.path().filename().string());
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
    EXPECT_THAT(answer_to(id).value("ok", json()).value("message", ""), StartsWith(refusal("медленный.pdf", "")));
}

// A reading child does not outlive its parent: its death signal ends it as the parent
// dies, or, when the parent died before the child asked for that signal, its first look at
// its parent ends it; never does its read end in a way of its own (the file runs it out of
// memory within seconds of processor). This test takes the orphan as its new parent to see
// how it ended, however long a busy machine takes to tell.
TEST_F(PdfChildLimits, AReadingChildEndsWithItsKilledParent) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_TRUE(stand_.started());
    send_import("медленный.pdf", testing::crafted_pdf(testing::Crafted::unreferenced_array));
    const std::optional<pid_t> reader = reading_child();
    ASSERT_TRUE(reader) << "no reading child of the stand was seen";
    stand_.kill_now();
    int status = 0;
    pid_t reaped = 0;
    const auto give_up = std::chrono::steady_clock::now() + kGuard;
    // Ours to reap once the stand is gone and it is handed over.
    while ((reaped = ::waitpid(*reader, &status, WNOHANG)) != *reader && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    ASSERT_EQ(reaped, *reader) << "the reading child outlived the guard";
    const bool by_its_death_signal = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const bool as_an_orphan = WIFEXITED(status) && WEXITSTATUS(status) == shell::kReadingOrphaned;
    EXPECT_TRUE(by_its_death_signal || as_an_orphan) << status;
}

// The program's file carries the reading child as it is built for the program; the test
// child, which answers a test entry, is carried by the stand and the tools only.
TEST(PdfChild, TheProgramCarriesTheChildWithoutTheTestEntry) {
    const std::string program = file_of(KORVELIN_PROGRAM);
    const std::string child = file_of(KORVELIN_READING_CHILD);
    const std::string test_child = file_of(KORVELIN_READING_CHILD_TEST);
    ASSERT_FALSE(child.empty());
    ASSERT_FALSE(test_child.empty());
    ASSERT_NE(child, test_child);
    const auto carries = [&program](const std::string& bytes) {
        return std::search(program.begin(), program.end(),
                           std::boyer_moore_horspool_searcher(bytes.begin(), bytes.end())) != program.end();
    };
    EXPECT_TRUE(carries(child));
    EXPECT_FALSE(carries(test_child));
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

// The tests of the child's box and limits through extract-lines, which reads as the
// program does.
class PdfChildBox : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "sanitizer builds read without the box and cannot run under a small data limit";
#endif
    }

    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_.path() / name;
        testing::write_file(path, bytes);
        return path;
    }

    testing::TempDir dir_;
};

// Once the child holds its input and its limits it may not open a file: the attempt
// ends it, and its file is refused as a read cut off.
TEST_F(PdfChildBox, AChildThatOpensAFileOnceBoxedIsEndedAndItsFileRefused) {
    const Result<std::string> statement = testing::statement_pdf_bytes(testing::long_statement(2));
    ASSERT_TRUE(statement) << statement.error();
    const fs::path path = file("выписка.pdf", *statement);
    const testing::Finished read = testing::run_program(KORVELIN_EXTRACT_LINES, {}, {}, {"--open-after-box", path.string()});
    EXPECT_EQ(read.exit_code, 1);
    EXPECT_EQ(read.standard_error, "PDF не открывается: " + path.string() + ": чтение файла прервано\n");
}

// The processor limit is the reader's argument: a read that takes longer is refused in
// those words. The test child's read never ends (it spins once boxed), so the limit ends
// it on a machine of any speed, and a busy machine only delays it: the parent's watch ends
// only a child that stops working, or one running ten minutes.
TEST_F(PdfChildBox, AFileReadLongerThanTheProcessorLimitIsRefused) {
    const Result<std::string> statement = testing::statement_pdf_bytes(testing::long_statement(2));
    ASSERT_TRUE(statement) << statement.error();
    const fs::path path = file("выписка.pdf", *statement);
    const testing::Finished read = testing::run_program(
        KORVELIN_EXTRACT_LINES, {}, {}, {"--processor-seconds", "1", "--spin-after-box", path.string()});
    EXPECT_EQ(read.exit_code, 1);
    EXPECT_EQ(read.standard_error, "PDF не открывается: " + path.string() + ": файл читается дольше 1 с\n");
}

// The parent's watch counts the child's work, not its waiting: a child that uses no
// processor time for the stall time (here one stopped while it spins) is ended, and so is
// one past the deadline in all (here one spinning under a processor limit far beyond it).
// Neither verdict depends on the machine's speed: a stopped child never works again, and a
// spinning one never ends by itself.
TEST_F(PdfChildBox, AChildThatStopsWorkingOrRunsPastTheDeadlineIsEndedByItsParent) {
    const Result<std::string> statement = testing::statement_pdf_bytes(testing::long_statement(2));
    ASSERT_TRUE(statement) << statement.error();
    const pdf::PdfFile pdf{"выписка.pdf", *statement};
    struct Case {
        const char* name;
        shell::ChildLimits limits;
        bool stop;
        const char* refusal;
    };
    // A processor limit far beyond either bound.
    const auto limits = [](int stall, int deadline) {
        shell::ChildLimits limits;
        limits.processor_seconds = 600;
        limits.stall = std::chrono::seconds(stall);
        limits.deadline = std::chrono::seconds(deadline);
        return limits;
    };
    const Case cases[] = {
        {"stopped", limits(2, 600), true, "чтение файла остановилось: 2 с без работы"},
        {"past the deadline", limits(600, 2), false, "файл читается дольше 2 с"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<Result<pdf::BandLines>> done;
        std::thread reader([&] {
            done.set_value(shell::read_pdf_in_child(pdf, {std::nullopt}, c.limits, shell::ChildEntry::spin_after_box));
        });
        if (c.stop) {
            const auto give_up = std::chrono::steady_clock::now() + kGuard;
            std::vector<pid_t> children;
            while ((children = reading_children_of(::getpid())).empty() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(children.size(), 1u);
            for (pid_t child : children) ::kill(child, SIGSTOP);
        }
        const Result<pdf::BandLines> read = done.get_future().get();
        reader.join();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), std::string("PDF не открывается: выписка.pdf: ") + c.refusal);
        EXPECT_TRUE(reading_children_of(::getpid()).empty());
    }
}

// Memory that runs out under a limit from outside, already below the child's own, is no
// sign of a hostile file and is not worded as one: a limit of the data (`ulimit -d`) or
// of the address space (`ulimit -v`), as a shell or a container sets them.
TEST_F(PdfChildBox, MemoryShortUnderAnOutsideLimitIsNotBlamedOnTheFile) {
    const fs::path path = file("массив.pdf", testing::crafted_pdf(testing::Crafted::unreferenced_array));
    for (const char* limit : {"--data=268435456", "--as=402653184"}) {
        SCOPED_TRACE(limit);
        const testing::Finished read = testing::run_program("/usr/bin/prlimit", testing::environment_without({}), {},
                                                            {limit, KORVELIN_EXTRACT_LINES, path.string()});
        EXPECT_EQ(read.exit_code, 1);
        EXPECT_EQ(read.standard_error,
                  "PDF не открывается: " + path.string() + ": не хватает памяти для чтения файла\n");
    }
}

// A form whose content is a hex string with a fault at its second byte and its ">" 16 MiB
// later, drawn 2,500 times a page: a reader that looks for the string's end before its
// fault spends seconds a page, one that stops at the fault reads the file at once.
TEST_F(PdfChildBox, AFormOfABadHexStringDrawnOftenReadsAtOnce) {
    const fs::path path = file("форма.pdf", testing::hex_form_pdf(3, 2'500, std::size_t{16} << 20));
    ASSERT_LT(fs::file_size(path), 20'000u);
    const testing::Finished read =
        testing::run_program(KORVELIN_EXTRACT_LINES, {}, {}, {"--processor-seconds", "5", path.string()});
    EXPECT_EQ(read.exit_code, 0) << read.standard_error;
    EXPECT_EQ(read.standard_output, "");
}

// A parent killed while its reading child starts: the child ends, at once, whether it
// had asked for its death signal (its first act) or not yet (its parent's pid is then no
// longer its parent's). This test takes the orphans as their new parent, to see them end.
TEST_F(PdfChildBox, AReadingChildEndsWhenItsParentIsKilledWhileItStarts) {
    const fs::path path = file("массив.pdf", testing::crafted_pdf(testing::Crafted::unreferenced_array));
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int seen = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        testing::RunningProgram parent(KORVELIN_EXTRACT_LINES, {}, {path.string()});
        ASSERT_TRUE(parent.started());
        std::vector<pid_t> children;
        const auto give_up = std::chrono::steady_clock::now() + kGuard;
        while ((children = reading_children_of(parent.pid())).empty() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        ASSERT_EQ(children.size(), 1u);
        parent.kill_now();
        const auto killed = std::chrono::steady_clock::now();
        int status = 0;
        while (::waitpid(children.front(), &status, WNOHANG) == 0 && std::chrono::steady_clock::now() - killed < kGuard)
            std::this_thread::yield();
        const auto took = std::chrono::steady_clock::now() - killed;
        ++seen;
        // How it ended says why, on a machine of any speed: a child left reading would end
        // with the file's own refusal, not killed or as an orphan.
        const bool killed_with_parent = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        const bool left_as_orphan = WIFEXITED(status) && WEXITSTATUS(status) == shell::kReadingOrphaned;
        EXPECT_TRUE(killed_with_parent || left_as_orphan)
            << status << " after " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(seen, 20);
}

// Where the system forbids running memory files (vm.memfd_noexec=2, here in a process
// namespace of its own), the reading child cannot start: the file is refused naming the
// setting, never read without the box.
TEST_F(PdfChildBox, WhereMemoryFilesMayNotRunTheFileIsRefusedNamingTheSetting) {
    const Result<std::string> statement = testing::statement_pdf_bytes(testing::long_statement(1));
    ASSERT_TRUE(statement) << statement.error();
    const fs::path path = file("выписка.pdf", *statement);
    const testing::Finished read = testing::run_program(
        "/usr/bin/unshare", testing::environment_without({}), {},
        {"--pid", "--fork", "/bin/sh", "-c", "echo 2 > /proc/sys/vm/memfd_noexec 2>/dev/null || exit 77; exec \"$0\" \"$1\"",
         KORVELIN_EXTRACT_LINES, path.string()});
    if (read.exit_code == 77 || read.standard_error.starts_with("unshare"))
        GTEST_SKIP() << "no process namespace with vm.memfd_noexec=2 here: " << read.standard_error;
    EXPECT_EQ(read.exit_code, 1);
    EXPECT_EQ(read.standard_error, "PDF не открывается: " + path.string() +
                                       ": настройка системы vm.memfd_noexec=2 запрещает запускать чтение файла из памяти\n");
}

}  // namespace
}  // namespace korvelin
