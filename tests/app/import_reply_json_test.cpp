// Import replies as the interface reads them, through `import_pdf`: every one of the
// ten keys is written every time, a refusal included.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "records/import_reply.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

// Replies are compared as exact text, so a renamed key, a changed key order or a null left out
// fails the test, which a comparison of parsed JSON would partly miss.
class ImportReplyJson : public ::testing::Test {
protected:
    // Returns the reply unparsed. A refused import is still an answer, with "ok" false; only a
    // failed command call throws.
    std::string import(const std::string& name, const json& data) {
        Result<std::string> answer =
            testing::call_command(app_, "import_pdf", json{{"name", name}, {"data", data}}.dump());
        if (!answer) throw std::runtime_error(answer.error());
        return *answer;
    }

    // The bytes go through uint8_t so that JSON gets an array of numbers from 0 to 255; a
    // std::string would become a JSON string, and the PDF's bytes need not be valid UTF-8.
    static json statement_bytes() {
        Result<std::string> pdf = testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement()));
        if (!pdf) throw std::runtime_error(pdf.error());
        return json(std::vector<std::uint8_t>(pdf->begin(), pdf->end()));
    }

    // Declaration order matters: the context takes its paths from the folder, the state from the
    // context, and the app from both. Destruction runs backwards, so the folder outlives its
    // users.
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(ImportReplyJson, RefusalWritesAllFourteenKeys) {
    // The j delimiter is needed because the message ends in (.txt) followed by a quote, which
    // would close a plain raw string early.
    EXPECT_EQ(import("../a.csv", json::array({1, 2, 3})),
              R"j({"file":"../a.csv","ok":false,"message":"нужен файл выписки: PDF, CSV, XLSX, OFX или 1С (.txt)","account":null,)j"
              R"("added":0,"replaced":0,"level":null,"skipped":0,"pending":0,"folder":null,)"
              R"("known":false,"snapshot":null,"inbox":null,"unknown":null})");
}

// The file parsed, yet "ok" is false and "account" null: "inbox" carries the name it waits under,
// and "unknown" describes the contract, its tail being the number's last four digits.
TEST_F(ImportReplyJson, WaitingForANewContractHasInboxAndUnknown) {
    // The sample statement: contract …2345, 1 to 5 March 2024.
    EXPECT_EQ(import("выписка.pdf", statement_bytes()),
              R"({"file":"выписка.pdf","ok":false,"message":"договора нет в справочнике","account":null,"added":0,)"
              R"("replaced":0,"level":null,"skipped":0,"pending":0,"folder":null,"known":false,"snapshot":null,"inbox":"выписка.pdf","unknown":{"bank":"t-bank",)"
              R"("bank_name":"Т-Банк","tail":"2345","kind":"счёт физлица","currency":"RUB","period_from":"2024-03-01",)"
              R"("period_to":"2024-03-05"}})");
}

TEST(ImportReplyJsonList, BankFetchWritesOneReplyPerDownloadInOrder) {
    records::ImportReply stored;
    stored.file = "Справка за март";
    stored.ok = true;
    stored.message = "→ t-bank/main";
    stored.account = "t-bank/main";
    stored.added = 12;
    stored.replaced = 3;
    stored.snapshot = "2024-03-31";
    // Only the file and message are set, so the false, zeros and nulls expected below come from
    // the record's defaults.
    records::ImportReply failed;
    failed.file = "Справка за апрель";
    failed.message = "не загружено";
    EXPECT_EQ(records::to_json(std::vector<records::ImportReply>{stored, failed}),
              R"([{"file":"Справка за март","ok":true,"message":"→ t-bank/main","account":"t-bank/main","added":12,)"
              R"("replaced":3,"level":null,"skipped":0,"pending":0,"folder":null,"known":false,"snapshot":"2024-03-31",)"
              R"("inbox":null,"unknown":null},)"
              R"({"file":"Справка за апрель","ok":false,"message":"не загружено","account":null,"added":0,"replaced":0,)"
              R"("level":null,"skipped":0,"pending":0,"folder":null,"known":false,"snapshot":null,"inbox":null,"unknown":null}])");
    // No downloads give an empty array, not null.
    EXPECT_EQ(records::to_json(std::vector<records::ImportReply>{}), "[]");
}

}  // namespace
}  // namespace korvelin
