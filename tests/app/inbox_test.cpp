// Statement files through the inbox: `import_pdf` writes each file there under a free
// name and imports it; a file of an unknown contract waits there until `adopt_pdf`
// files its contract under an account.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "base/writer.hpp"
#include "commands/import.hpp"
#include "parsers/format.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/file_mode.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kContract = "40817810000000012345";

// The bytes of a builder PDF as import_pdf takes them.
json pdf_data(const testing::Layout& layout) {
    Result<std::string> pdf = testing::statement_pdf_bytes(testing::layout_pdf(layout));
    if (!pdf) throw std::runtime_error(pdf.error());
    return json(std::vector<std::uint8_t>(pdf->begin(), pdf->end()));
}

class Inbox : public ::testing::Test {
protected:
    Inbox() : pdf_(pdf_data(testing::tbank_statement())) {}

    json import(const std::string& name, const json& data) {
        Result<std::string> answer = testing::call_command(app_, "import_pdf", json{{"name", name}, {"data", data}}.dump());
        if (!answer) throw std::runtime_error(answer.error());
        text_ = *answer;
        return json::parse(*answer);
    }

    json adopt(const std::string& inbox, const json& folder, const std::string& name) {
        Result<std::string> answer =
            testing::call_command(app_, "adopt_pdf", json{{"inbox", inbox}, {"folder", folder}, {"name", name}}.dump());
        if (!answer) throw std::runtime_error(answer.error());
        return json::parse(*answer);
    }

    std::set<std::string> inbox_files() {
        std::set<std::string> names;
        if (!fs::exists(context_.data.inbox)) return names;
        for (const auto& entry : fs::directory_iterator(context_.data.inbox)) names.insert(entry.path().filename());
        return names;
    }

    std::int64_t count(const std::string& sql) {
        auto db = store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        return testing::query_int(*db, sql);
    }

    // An account with no contract, "t-bank/old", archived.
    void add_archived_account() {
        auto db = store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        testing::exec_sql(*db, "INSERT INTO account(folder, bank, name, kind, archived) "
                               "VALUES ('t-bank/old', 't-bank', 'Старая', 'счёт', 1)");
    }

    std::string text(const std::string& sql) {
        auto db = store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        return testing::query_text(*db, sql);
    }

    // Where the one stored statement keeps its original, relative to the statements
    // folder as replies name it.
    std::string filed_target() {
        return fs::path(text("SELECT file_path FROM statement")).lexically_relative("statement").string();
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
    json pdf_;
    std::string text_;
};

TEST_F(Inbox, NamesThatAreNoFileNameAreRefusedAndNothingIsWritten) {
    const std::vector<std::string> names = {"../a.pdf", std::string("a\0.pdf", 6), "", "a/", ".."};
    for (const std::string& name : names) {
        const json reply = import(name, pdf_);
        EXPECT_EQ(reply["ok"], false) << name;
        EXPECT_EQ(reply["message"], "нужен файл выписки: PDF, CSV, XLSX, OFX или 1С (.txt)") << name;
        EXPECT_EQ(reply["file"], name);
        EXPECT_EQ(reply["inbox"], nullptr);
    }
    EXPECT_TRUE(inbox_files().empty());
}

TEST_F(Inbox, AnUnknownContractWaitsUnderAFreeNameUntilAdopted) {
    const json first = import("папка/x.PDF", pdf_);
    EXPECT_EQ(first["ok"], false) << first;
    EXPECT_EQ(first["message"], "договора нет в справочнике");
    EXPECT_EQ(first["file"], "папка/x.PDF");
    EXPECT_EQ(first["inbox"], "x.PDF");
    EXPECT_EQ(first["unknown"],
              (json{{"bank", "t-bank"}, {"bank_name", first["unknown"]["bank_name"]}, {"tail", "2345"},
                    {"kind", first["unknown"]["kind"]}, {"currency", "RUB"}, {"period_from", "2024-03-01"},
                    {"period_to", first["unknown"]["period_to"]}}));
    // Keys in the order of the reply record, nothing left out.
    EXPECT_TRUE(text_.starts_with(R"({"file":"папка/x.PDF","ok":false,"message":"договора нет в справочнике",)"
                                  R"("account":null,"added":0,"replaced":0,"level":null,"skipped":0,"pending":0,)"
                                  R"("folder":null,"known":false,"snapshot":null,)"
                                  R"("inbox":"x.PDF","unknown":{"bank":"t-bank","bank_name":)"))
        << text_;

    const json second = import("x.PDF", pdf_);
    EXPECT_EQ(second["inbox"], "x (2).pdf") << second;
    EXPECT_EQ(inbox_files(), (std::set<std::string>{"x.PDF", "x (2).pdf"}));

    const json adopted = adopt("x.PDF", nullptr, "Карта «Мир»");
    EXPECT_EQ(adopted["ok"], true) << adopted;
    EXPECT_EQ(adopted["file"], "x.PDF");
    EXPECT_EQ(adopted["added"], 5);
    EXPECT_EQ(adopted["inbox"], nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM contract WHERE number = '" + std::string(kContract) +
                    "' AND account = 't-bank/karta-mir'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation WHERE account = 't-bank/karta-mir'"), 5);
    // The waiting copy of the same bytes goes too: they are stored and filed.
    EXPECT_TRUE(inbox_files().empty());

    for (const char* gone : {"x.PDF", "x (2).pdf"}) {
        const json stale = adopt(gone, nullptr, "Карта");
        EXPECT_EQ(stale["ok"], false);
        EXPECT_EQ(stale["message"], "файла нет во входящих");
        EXPECT_EQ(stale["file"], gone);
    }

    // The contract is in the registry now: the same bytes again are known in that
    // account, where they are stored and filed already.
    const json twice = import("x (2).pdf", pdf_);
    EXPECT_EQ(twice["ok"], true) << twice;
    EXPECT_EQ(twice["known"], true);
    EXPECT_EQ(twice["account"], "Карта «Мир»");
    EXPECT_EQ(twice["message"], "уже в базе → " + filed_target());
    EXPECT_EQ(twice["inbox"], nullptr);
    EXPECT_TRUE(inbox_files().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);
}

TEST_F(Inbox, AdoptionUnderAnExistingAccount) {
    add_archived_account();
    const json waiting = import("выписка.pdf", pdf_);
    ASSERT_EQ(waiting["inbox"], "выписка.pdf") << waiting;
    const json missing = adopt("выписка.pdf", "t-bank/none", "");
    EXPECT_EQ(missing["message"], "t-bank/none нет в справочнике");
    EXPECT_EQ(missing["inbox"], "выписка.pdf");
    const json adopted = adopt("выписка.pdf", "t-bank/old", "");
    EXPECT_EQ(adopted["ok"], true) << adopted;
    EXPECT_EQ(count("SELECT archived FROM account WHERE folder = 't-bank/old'"), 0);
    EXPECT_TRUE(inbox_files().empty());
}

TEST_F(Inbox, AdoptionOpensOnlyPlainFilesOfTheInbox) {
    fs::create_directories(context_.data.inbox);
    const fs::path outside = data_.path() / "secret.pdf";
    testing::write_file(outside, "x");
    fs::create_symlink(outside, context_.data.inbox / "link.pdf");
    for (const std::string name : {"../secret.pdf", "link.pdf", "", "..", "нет.pdf", "/"}) {
        const json reply = adopt(name, nullptr, "Карта");
        EXPECT_EQ(reply["message"], "файла нет во входящих") << name;
        EXPECT_EQ(reply["file"], name);
    }
}

TEST_F(Inbox, AFileThatDoesNotParseStaysWithItsReason) {
    const json reply = import("a.pdf", json(std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reply["ok"], false);
    EXPECT_TRUE(reply["message"].get<std::string>().starts_with("оставлен во входящих: ")) << reply;
    EXPECT_EQ(reply["inbox"], "a.pdf");
    EXPECT_EQ(reply["unknown"], nullptr);
    EXPECT_EQ(inbox_files(), (std::set<std::string>{"a.pdf"}));
}

// The next reading command must see what an import stored: every import that reached
// the database empties the cached book, a refusal before it keeps the book.
TEST_F(Inbox, AnImportThatReachedTheDatabaseEmptiesTheCachedBook) {
    count("SELECT COUNT(*) FROM account");  // the database exists, so a book can be built
    const auto cached_after = [this](const auto& call) {
        EXPECT_TRUE(state_.preload_book());
        EXPECT_TRUE(state_.cached());
        const json reply = call();
        return std::pair{state_.cached(), reply};
    };
    const auto [kept_name, not_pdf] = cached_after([&] { return import("../a.pdf", pdf_); });
    EXPECT_TRUE(kept_name) << not_pdf;
    const auto [kept_missing, missing] = cached_after([&] { return adopt("нет.pdf", nullptr, "Карта"); });
    EXPECT_TRUE(kept_missing) << missing;
    const auto [kept_waiting, waiting] = cached_after([&] { return import("выписка.pdf", pdf_); });
    EXPECT_FALSE(kept_waiting) << waiting;
    ASSERT_EQ(waiting["inbox"], "выписка.pdf") << waiting;
    const auto [kept_adopted, adopted] = cached_after([&] { return adopt("выписка.pdf", nullptr, "Карта"); });
    EXPECT_FALSE(kept_adopted) << adopted;
    EXPECT_EQ(adopted["ok"], true) << adopted;
}

// A statement waiting in the inbox and its filed original are the user's alone, and
// so is every folder made for them; a folder that was there keeps its mode.
TEST_F(Inbox, WaitingAndFiledStatementsAreTheUsersAlone) {
    const testing::ScopedUmask mask(022);
    fs::permissions(data_.path(), fs::perms(0755));
    fs::create_directories(context_.data.statements);
    fs::permissions(context_.data.statements, fs::perms(0755));

    const json waiting = import("выписка.pdf", pdf_);
    ASSERT_EQ(waiting["inbox"], "выписка.pdf") << waiting;
    EXPECT_EQ(testing::mode_of(context_.data.inbox), 0700);
    EXPECT_EQ(testing::mode_of(context_.data.inbox / "выписка.pdf"), 0600);
    EXPECT_EQ(testing::mode_of(context_.data.database.parent_path()), 0700);
    EXPECT_EQ(testing::mode_of(context_.data.database), 0600);

    const json adopted = adopt("выписка.pdf", nullptr, "Карта");
    ASSERT_EQ(adopted["ok"], true) << adopted;
    std::string filed;
    {
        auto db = store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key());
        ASSERT_TRUE(db) << db.error();
        filed = testing::query_text(*db, "SELECT file_path FROM statement");
    }
    const fs::path original = data_.path() / filed;
    ASSERT_TRUE(fs::is_regular_file(original)) << filed;
    EXPECT_EQ(testing::mode_of(original), 0600);
    for (fs::path folder = original.parent_path(); folder != context_.data.statements; folder = folder.parent_path())
        EXPECT_EQ(testing::mode_of(folder), 0700) << folder;
    EXPECT_EQ(testing::mode_of(context_.data.statements), 0755);
    EXPECT_EQ(testing::mode_of(data_.path()), 0755);
}

// A file past a statement's size is refused by its size and never copied into the inbox.
TEST_F(Inbox, AFilePastAStatementsSizeIsRefusedAndNotSaved) {
    std::vector<std::uint8_t> bytes((std::size_t{50} << 20) + 1, 0);
    const std::string_view header = "%PDF-1.4\n";
    std::copy(header.begin(), header.end(), bytes.begin());
    const auto reply = commands::import::save_to_inbox(context_, state_, "большой.pdf", "большой.pdf", bytes);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.message, "PDF не открывается: большой.pdf: файл больше 50 МиБ");
    EXPECT_EQ(reply.inbox, std::nullopt);
    EXPECT_TRUE(inbox_files().empty());
}

// Files of one name saved at once never overwrite each other.
TEST_F(Inbox, FilesOfOneNameAtOnceGetNamesOfTheirOwn) {
    const std::vector<std::uint8_t> bytes = pdf_.get<std::vector<std::uint8_t>>();
    std::vector<std::string> names(4);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < names.size(); ++i) {
            threads.emplace_back([&, i] {
                const auto reply = commands::import::save_to_inbox(context_, state_, "x.pdf", "x.pdf", bytes);
                names[i] = reply.inbox.value_or("");
            });
        }
    }
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"x.pdf", "x (2).pdf", "x (3).pdf", "x (4).pdf"}));
    EXPECT_EQ(inbox_files().size(), 4u);
}

// A name longer than a file system takes keeps its extension and loses whole characters
// of its stem, as much as the name and its number need; a second file of the name gets
// its own, numbered, within the bound too.
TEST_F(Inbox, ANameTooLongForTheDiskIsShortenedByWholeCharacters) {
    const auto repeated = [](std::string_view piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        std::string name;
        std::string first;
        std::string second;
    };
    const std::vector<Case> cases = {
        {repeated("ж", 150) + ".pdf", repeated("ж", 125) + ".pdf", repeated("ж", 123) + " (2).pdf"},
        {repeated("a", 251) + ".PDF", repeated("a", 251) + ".PDF", repeated("a", 247) + " (2).pdf"},
    };
    for (const Case& c : cases) {
        const json first = import(c.name, pdf_);
        EXPECT_EQ(first["message"], "договора нет в справочнике") << first;
        EXPECT_EQ(first["file"], c.name);
        EXPECT_EQ(first["inbox"], c.first);
        const json second = import(c.name, pdf_);
        EXPECT_EQ(second["inbox"], c.second) << second;
        EXPECT_LE(c.first.size(), 255u);
        EXPECT_LE(c.second.size(), 255u);
        EXPECT_TRUE(inbox_files().contains(c.first));
        EXPECT_TRUE(inbox_files().contains(c.second));
    }
}

// Another program's file put at the inbox copy's name between its write and the import's
// hold on it: the import files the bytes it wrote and leaves that file where it is.
TEST_F(Inbox, AFilePutAtTheCopysNameAfterItsWriteIsLeftAsItIs) {
    {
        auto db = store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key());
        ASSERT_TRUE(db) << db.error();
        testing::exec_sql(*db, "INSERT INTO account(folder, bank, name, kind) VALUES ('t-bank/karta', 't-bank', "
                               "'Карта', 'счёт'); INSERT INTO contract(number, account) VALUES ('" +
                                   std::string(kContract) + "', 't-bank/karta');");
    }
    // As large as the statement, so that only its identity tells it from the copy.
    const std::string theirs(pdf_.size(), 'x');
    const fs::path inbox = context_.data.inbox;
    const files::Writer real = files::real_writer();
    app_.context.writer.write = [real, inbox, theirs](const fs::path& path, std::span<const std::byte> bytes,
                                                      const files::WriteOptions& options) -> Result<files::WriteResult> {
        Result<files::WriteResult> written = real.write(path, bytes, options);
        if (written && *written == files::WriteResult::written && path.parent_path() == inbox) {
            const fs::path aside = inbox.parent_path() / "theirs";
            testing::write_file(aside, theirs);
            fs::rename(aside, path);
        }
        return written;
    };
    const json reply = import("x.pdf", pdf_);
    EXPECT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["added"], 5) << reply;
    EXPECT_EQ(inbox_files(), std::set<std::string>{"x.pdf"});
    EXPECT_EQ(testing::file_bytes(inbox / "x.pdf"), theirs);
}

// The statement an import parsed waits with its inbox file, for those very bytes only,
// until the file is adopted or the program ends.
class InboxParsedOnce : public Inbox {
protected:
    // The bytes of another account's statement: three rows, 10 to 12 March.
    json other_account_pdf() {
        return pdf_data(testing::tbank_statement_of(
            testing::march(10), testing::march(12), testing::march(13),
            testing::one_row_a_day(testing::march(10), testing::march(12), "Чай", -9'000), "40817810000000099999"));
    }
    std::uint64_t parses_since(std::uint64_t before) { return parsers::files_parsed() - before; }
};

TEST_F(InboxParsedOnce, AnImportOfAnUnknownContractThenItsAdoptionParseTheFileOnce) {
    const std::uint64_t before = parsers::files_parsed();
    const json waiting = import("выписка.pdf", pdf_);
    ASSERT_EQ(waiting["message"], "договора нет в справочнике") << waiting;
    const json adopted = adopt("выписка.pdf", nullptr, "Карта");
    EXPECT_EQ(adopted["ok"], true) << adopted;
    EXPECT_EQ(adopted["added"], 5);
    EXPECT_EQ(parses_since(before), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation WHERE account = 't-bank/karta'"), 5);
    EXPECT_EQ(app_.kept_statements->size(), 0u);
    EXPECT_TRUE(inbox_files().empty());
}

// A refused adoption leaves the file waiting, and its statement with it.
TEST_F(InboxParsedOnce, AnAdoptionRefusedKeepsTheStatementForTheNext) {
    add_archived_account();
    const std::uint64_t before = parsers::files_parsed();
    ASSERT_EQ(import("выписка.pdf", pdf_)["inbox"], "выписка.pdf");
    EXPECT_EQ(adopt("выписка.pdf", "t-bank/none", "")["message"], "t-bank/none нет в справочнике");
    const json adopted = adopt("выписка.pdf", "t-bank/old", "");
    EXPECT_EQ(adopted["ok"], true) << adopted;
    EXPECT_EQ(parses_since(before), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation WHERE account = 't-bank/old'"), 5);
}

// Other bytes under the waiting file's name are parsed afresh: what is adopted is always
// what the file holds now.
TEST_F(InboxParsedOnce, AFileChangedSinceItsImportIsAdoptedFromItsNewBytes) {
    ASSERT_EQ(import("выписка.pdf", pdf_)["inbox"], "выписка.pdf");
    const std::vector<std::uint8_t> other = other_account_pdf().get<std::vector<std::uint8_t>>();
    testing::write_file(context_.data.inbox / "выписка.pdf", std::string(other.begin(), other.end()));
    const std::uint64_t before = parsers::files_parsed();
    const json adopted = adopt("выписка.pdf", nullptr, "Другая");
    EXPECT_EQ(adopted["ok"], true) << adopted;
    EXPECT_EQ(adopted["added"], 3);
    EXPECT_EQ(parses_since(before), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM contract WHERE number = '40817810000000099999'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM contract WHERE number = '" + std::string(kContract) + "'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 3);
    EXPECT_EQ(app_.kept_statements->size(), 0u);
}

// Nothing of what was kept outlives the program: a new one parses the waiting file.
TEST_F(InboxParsedOnce, AProgramStartedAgainAdoptsFromTheFile) {
    ASSERT_EQ(import("выписка.pdf", pdf_)["inbox"], "выписка.pdf");
    state::AppState again{context_.data.database, context_.opener};
    commands::App restarted{.context = context_, .state = again, .emit = {}};  // nothing kept
    const std::uint64_t before = parsers::files_parsed();
    const json adopted = json::parse(testing::call_command(restarted, "adopt_pdf",
                                                           json{{"inbox", "выписка.pdf"}, {"folder", nullptr},
                                                                {"name", "Карта"}}
                                                               .dump())
                                         .value());
    EXPECT_EQ(adopted["ok"], true) << adopted;
    EXPECT_EQ(adopted["added"], 5);
    EXPECT_EQ(parses_since(before), 1u);
}

// Copies of the same bytes waiting under other names are filed with the adopted one:
// nothing is kept for them.
TEST_F(InboxParsedOnce, CopiesOfTheAdoptedBytesAreKeptNoLonger) {
    ASSERT_EQ(import("a.pdf", pdf_)["inbox"], "a.pdf");
    ASSERT_EQ(import("b.pdf", pdf_)["inbox"], "b.pdf");
    ASSERT_EQ(import("c.pdf", other_account_pdf())["inbox"], "c.pdf");
    EXPECT_EQ(app_.kept_statements->size(), 3u);
    EXPECT_EQ(adopt("a.pdf", nullptr, "Карта")["ok"], true);
    EXPECT_EQ(app_.kept_statements->size(), 1u);
    EXPECT_EQ(inbox_files(), (std::set<std::string>{"c.pdf"}));
}

// No statement file is left in the inbox for good: not by an import killed between its
// commit and its move, not by a second file of a contract that was just adopted, and
// not by an adoption whose import was refused.
class InboxStranded : public Inbox {
protected:
    // `name` in the inbox, adopted under a new account "Карта".
    json import_adopted(const std::string& name, const json& data) {
        const json waiting = import(name, data);
        if (waiting["inbox"] != name) throw std::runtime_error(waiting.dump());
        return adopt(name, nullptr, "Карта");
    }
};

TEST_F(InboxStranded, AStoredStatementWhoseOriginalStayedInTheInboxIsFiledFromTheNextCopy) {
    ASSERT_EQ(import_adopted("выписка.pdf", pdf_)["ok"], true);
    const std::string target = filed_target();
    const fs::path filed = context_.data.statements / target;
    const std::string bytes = testing::file_bytes(filed);
    // Killed after the commit, before the move: the row names a file that is not
    // there, the original waits in the inbox, and a copy of it besides.
    fs::rename(filed, context_.data.inbox / "выписка.pdf");
    fs::copy_file(context_.data.inbox / "выписка.pdf", context_.data.inbox / "копия.pdf");
    const json other = import("другая.pdf", pdf_data(testing::tbank_statement_of(
                                                 testing::march(10), testing::march(12), testing::march(13),
                                                 testing::one_row_a_day(testing::march(10), testing::march(12), "Чай", -9'000),
                                                 "40817810000000099999")));
    ASSERT_EQ(other["inbox"], "другая.pdf") << other;

    const json again = import("выписка.pdf", pdf_);
    EXPECT_EQ(again["ok"], true) << again;
    EXPECT_EQ(again["known"], true);
    EXPECT_EQ(again["added"], 0);
    EXPECT_EQ(again["message"], "уже в базе → " + target);
    EXPECT_EQ(again["inbox"], nullptr);
    EXPECT_EQ(testing::file_bytes(filed), bytes);
    // Only the other statement still waits; the account's folder holds one original.
    EXPECT_EQ(inbox_files(), (std::set<std::string>{"другая.pdf"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(filed.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 5);
}

// The account gains a second contract, so a new original of the first would now get
// a longer name: the same bytes again are still the one filed original.
TEST_F(InboxStranded, AKnownFileIsNeverFiledTwice) {
    ASSERT_EQ(import_adopted("a.pdf", pdf_)["ok"], true);
    const std::string target = filed_target();
    const std::string folder = text("SELECT folder FROM account");
    const json second = import("b.pdf", pdf_data(testing::tbank_statement_of(
                                              testing::march(1), testing::march(5), testing::march(6),
                                              testing::one_row_a_day(testing::march(1), testing::march(3), "Чай", -9'000),
                                              "40817810000000099999")));
    ASSERT_EQ(adopt("b.pdf", folder, "")["ok"], true);

    const json again = import("a.pdf", pdf_);
    EXPECT_EQ(again["ok"], true) << again;
    EXPECT_EQ(again["message"], "уже в базе → " + target);
    EXPECT_TRUE(inbox_files().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(context_.data.statements / folder), fs::directory_iterator()), 2);
}

// Three statements of one contract the registry does not know yet.
std::vector<json> three_statements() {
    using testing::march;
    return {pdf_data(testing::tbank_statement_of(march(1), march(10), march(11),
                                                 testing::one_row_a_day(march(1), march(10), "Кофе", -15'000))),
            pdf_data(testing::tbank_statement_of(march(11), march(20), march(21),
                                                 testing::one_row_a_day(march(11), march(20), "Чай", -9'000))),
            pdf_data(testing::tbank_statement_of(march(21), march(31), testing::march(31),
                                                 testing::one_row_a_day(march(21), march(30), "Сок", -12'000)))};
}

TEST_F(InboxStranded, FilesOfOneNewContractAdoptedInTurnAllGoToItsAccount) {
    const std::vector<json> statements = three_statements();
    const std::vector<std::string> names = {"март-1.pdf", "март-2.pdf", "март-3.pdf"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const json waiting = import(names[i], statements[i]);
        ASSERT_EQ(waiting["message"], "договора нет в справочнике") << waiting;
    }
    for (const std::string& name : names) {
        const json adopted = adopt(name, nullptr, "Карта");
        EXPECT_EQ(adopted["ok"], true) << adopted;
        EXPECT_EQ(adopted["file"], name);
        EXPECT_EQ(adopted["account"], "Карта");
        EXPECT_EQ(adopted["added"], 10);
        EXPECT_EQ(adopted["inbox"], nullptr);
    }
    EXPECT_TRUE(inbox_files().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM contract"), 1);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT account) FROM statement"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 30);
}

// Adoptions at once: the registry is read under the write lock, so the later ones see
// the contract the first filed.
TEST_F(InboxStranded, FilesOfOneNewContractAdoptedAtOnceAllGoToOneAccount) {
    const std::vector<json> statements = three_statements();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        names.push_back(import("x.pdf", statements[i])["inbox"].get<std::string>());
    }
    std::vector<records::ImportReply> replies(names.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < names.size(); ++i) {
            threads.emplace_back([&, i] { replies[i] = commands::import::adopt(context_, state_, names[i], std::nullopt, "Карта"); });
        }
    }
    for (const records::ImportReply& reply : replies) EXPECT_TRUE(reply.ok) << reply.file << ": " << reply.message;
    EXPECT_TRUE(inbox_files().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 3);
}

TEST_F(InboxStranded, AnAdoptionWhoseImportIsRefusedFilesNoContract) {
    testing::Layout off_totals = testing::tbank_statement();
    testing::replace_cell(off_totals, "1 640,50 ₽", "1 640,00 ₽");
    const json data = pdf_data(off_totals);
    add_archived_account();
    const json waiting = import("выписка.pdf", data);
    ASSERT_EQ(waiting["message"], "договора нет в справочнике") << waiting;

    // A new account, and an existing archived one that the contract would bring back.
    for (const json& folder : {json(nullptr), json("t-bank/old")}) {
        SCOPED_TRACE(folder.dump());
        const json refused = adopt("выписка.pdf", folder, "Карта");
        EXPECT_EQ(refused["ok"], false);
        EXPECT_EQ(refused["file"], "выписка.pdf");
        EXPECT_EQ(refused["message"], "оставлен во входящих: не сходится с итогами — расход 1640.50, в подвале 1640.00");
        EXPECT_EQ(refused["inbox"], "выписка.pdf");
        EXPECT_EQ(refused["unknown"], nullptr);
        EXPECT_EQ(count("SELECT COUNT(*) FROM contract"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM account"), 1);
        EXPECT_EQ(count("SELECT archived FROM account WHERE folder = 't-bank/old'"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 0);
        EXPECT_EQ(inbox_files(), (std::set<std::string>{"выписка.pdf"}));
    }
    // Still waiting for a contract, as before the adoptions.
    EXPECT_EQ(import("выписка.pdf", data)["message"], "договора нет в справочнике");
}

// Imports killed before their commit, and imports of the same bytes at once: every
// import that stores the statement clears the inbox of its bytes.
class InboxAfterKill : public InboxStranded {
protected:
    InboxAfterKill() {
        const std::vector<json> statements = three_statements();
        // The contract is known through the first statement; the second is imported below.
        if (import_adopted("март-1.pdf", statements[0])["ok"] != true) throw std::runtime_error(text_);
        bytes_ = statements[1].get<std::vector<std::uint8_t>>();
    }

    // The write lock, held by a process of its own until the end of the scope: an import
    // gets no further than waiting for it. (A process forked while this one held a
    // connection would inherit SQLite's record of its locks.)
    struct WriteLock {
        pid_t pid = -1;
        // Written to let go (processes forked meanwhile hold this end too, so closing
        // it is no sign).
        int release = -1;

        explicit WriteLock(const std::filesystem::path& database) {
            int locked[2];
            int let_go[2];
            if (::pipe(locked) != 0 || ::pipe(let_go) != 0) throw std::runtime_error("pipe");
            pid = ::fork();
            if (pid < 0) throw std::runtime_error("fork");
            if (pid == 0) {
                ::close(locked[0]);
                ::close(let_go[1]);
                auto db = store::schema::open_rw(database, files::real_writer(), testing::write_key());
                if (!db || !db->execute("BEGIN IMMEDIATE")) ::_exit(1);
                const bool told = ::write(locked[1], "L", 1) == 1;
                char byte = 0;
                const bool released = ::read(let_go[0], &byte, 1) == 1;
                ::_exit(told && released && db->execute("COMMIT") ? 0 : 1);
            }
            ::close(locked[1]);
            ::close(let_go[0]);
            release = let_go[1];
            char byte = 0;
            const bool held = ::read(locked[0], &byte, 1) == 1;
            ::close(locked[0]);
            if (!held) throw std::runtime_error("the write lock was not taken");
        }
        ~WriteLock() {
            const bool told = ::write(release, "U", 1) == 1;
            EXPECT_TRUE(told);
            ::close(release);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    };

    struct Child {
        pid_t pid = -1;
        int reply = -1;  // the read end of the pipe its reply comes through
    };

    // `import_pdf` of the bytes in a child process, which writes "new", "known" or the
    // refusal to its pipe.
    Child import_in_child(const std::string& name) {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("pipe");
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork");
        if (pid == 0) {
            ::close(ends[0]);
            const auto reply = commands::import::save_to_inbox(context_, state_, name, name, bytes_);
            const std::string said = reply.ok ? (reply.known ? "known" : "new") : reply.message;
            const bool written = ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
            ::_exit(written ? 0 : 1);
        }
        ::close(ends[1]);
        return {pid, ends[0]};
    }

    static std::string reply_of(const Child& child) {
        std::string said;
        char block[256];
        for (ssize_t n; (n = ::read(child.reply, block, sizeof block)) > 0;) said.append(block, static_cast<std::size_t>(n));
        ::close(child.reply);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        return said;
    }

    // Waits until the inbox holds `count` whole copies of the bytes.
    void wait_for_copies(std::size_t count) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            std::size_t whole = 0;
            for (const std::string& name : inbox_files()) {
                std::error_code ec;
                whole += fs::file_size(context_.data.inbox / name, ec) == bytes_.size() ? 1 : 0;
            }
            if (whole >= count) return;
            if (std::chrono::steady_clock::now() > give_up) throw std::runtime_error("no copies in the inbox");
            std::this_thread::yield();
        }
    }

    std::vector<std::uint8_t> bytes_;
};

TEST_F(InboxAfterKill, AnImportKilledBeforeItsCommitIsClearedByTheNextOfTheSameBytes) {
    {
        WriteLock lock(context_.data.database);
        const Child child = import_in_child("июнь.pdf");
        wait_for_copies(1);
        ::kill(child.pid, SIGKILL);
        EXPECT_EQ(reply_of(child), "");
    }
    ASSERT_EQ(inbox_files(), (std::set<std::string>{"июнь.pdf"}));
    ASSERT_EQ(count("SELECT COUNT(*) FROM statement"), 1);

    const json again = import("июнь.pdf", json(bytes_));
    EXPECT_EQ(again["ok"], true) << again;
    EXPECT_EQ(again["known"], false);
    EXPECT_EQ(again["added"], 10);
    EXPECT_TRUE(inbox_files().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 20);
}

// Both files are whole in the inbox before either import may write; whichever commits
// first also removes the other's copy, and the other then finds its bytes stored.
TEST_F(InboxAfterKill, TwoProcessesImportingTheSameBytesAtOnceStoreThemOnce) {
    std::vector<std::string> replies;
    {
        std::vector<Child> children;
        {
            WriteLock lock(context_.data.database);
            for (int i = 0; i < 2; ++i) children.push_back(import_in_child("июнь.pdf"));
            wait_for_copies(2);
        }
        for (const Child& child : children) replies.push_back(reply_of(child));
    }
    std::ranges::sort(replies);
    EXPECT_EQ(replies, (std::vector<std::string>{"known", "new"}));
    EXPECT_TRUE(inbox_files().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM statement"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 20);
}

class RegistryEditCommand : public Inbox {};

TEST_F(RegistryEditCommand, GuardsComeBeforeTheDatabase) {
    Result<std::string> contract = testing::call_command(
        app_, "registry_edit",
        R"({"edit":{"op":"add_contract","bank":"t-bank","number":"1","folder":null,"name":"x"}})");
    ASSERT_FALSE(contract);
    EXPECT_EQ(contract.error(), "договор добавляется только из выписки");
    EXPECT_FALSE(fs::exists(context_.data.database));
    {
        app_.context.display = view::Display::anonymised;
        for (const std::string edit : {R"({"op":"mark","label":"a","pattern":"b"})",
                                       R"({"op":"mark_untracked","label":"a","bank":"","pattern":"b"})"}) {
            Result<std::string> refused = testing::call_command(app_, "registry_edit", R"({"edit":)" + edit + "}");
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error(), "в обезличенном показе правила замаскированы — метка не записывается");
        }
    }
    EXPECT_FALSE(fs::exists(context_.data.database));
}

TEST_F(RegistryEditCommand, AnswersTheInverseAndUndoesWithIt) {
    Result<std::string> set = testing::call_command(app_, "registry_edit",
                                                    R"({"edit":{"op":"set_card","tail":"1234","holder":"Личный"}})");
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(*set, "null");
    Result<std::string> deleted =
        testing::call_command(app_, "registry_edit", R"({"edit":{"op":"delete_card","tail":"1234"}})");
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(json::parse(*deleted), (json{{"op", "set_card"}, {"tail", "1234"}, {"holder", "Личный"}}));
    Result<std::string> undone = testing::call_command(app_, "registry_edit", R"({"edit":)" + *deleted + "}");
    ASSERT_TRUE(undone) << undone.error();
    EXPECT_EQ(count("SELECT COUNT(*) FROM card WHERE tail = '1234' AND holder = 'Личный'"), 1);
}

}  // namespace
}  // namespace korvelin
