#include <gtest/gtest.h>

#include <string>

#include "records/command_args.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

// The failure text of reading `call` for `command`, or "ok".
template <class A>
std::string failure(std::string_view command, std::string_view call) {
    auto r = read_args<A>(command, call);
    return r.ok() ? "ok" : r.error();
}

struct Case {
    std::string call;
    std::string expected;
};

TEST(ArgsReader, OperationsQueryFailuresAreFramedWithKeyAndCommand) {
    const std::string frame = "invalid args `query` for command `operations`: ";
    const Case cases[] = {
        {R"({})", "command operations missing required key query"},
        {R"({"Query":{"start":"a","end":"b"}})", "command operations missing required key query"},
        {R"({"query":null})", "invalid type: null, expected struct OpsQuery"},
        {R"({"query":"2025"})", "invalid type: string \"2025\", expected struct OpsQuery"},
        {R"({"query":{"start":"2025-01-01","end":"2025-01-31","limit":-1}})",
         "invalid value: integer `-1`, expected usize"},
        {R"({"query":{"start":"2025-01-01","end":"2025-01-31","limit":2.5}})",
         "invalid type: floating point `2.5`, expected usize"},
        {R"({"query":{"start":"2025-01-01","end":"2025-01-31","limit":"300"}})",
         "invalid type: string \"300\", expected usize"},
        // Keys are visited in byte order: `end` sorts before `start`.
        {R"({"query":{"start":1,"end":2}})", "invalid type: integer `2`, expected a string"},
        {R"({"query":{"text":5,"account":true,"start":"a","end":"b"}})",
         "invalid type: boolean `true`, expected a string"},
        {R"({"query":{"start":null,"end":"b"}})", "invalid type: null, expected a string"},
        {R"({"query":{"start":"a"}})", "missing field `end`"},
        // Missing fields are named in declared order, after every key was read.
        {R"({"query":{"limit":3}})", "missing field `start`"},
        {R"({"query":{"limit":-3}})", "invalid value: integer `-3`, expected usize"},
        {R"({"query":["2025-01-01","2025-01-31"]})", "invalid length 2, expected struct OpsQuery with 9 elements"},
        {R"({"query":[]})", "invalid length 0, expected struct OpsQuery with 9 elements"},
        {R"({"query":["a","b",null,null,null,null,null,null,300,null]})",
         "invalid length 10, expected fewer elements in array"},
        {R"({"query":["a",5]})", "invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure<OperationsArgs>("operations", c.call), frame + c.expected) << c.call;
    }
}

TEST(ArgsReader, IntegerKindsAreStrict) {
    const Case year[] = {
        {R"({"year":2025.0})", "invalid type: floating point `2025.0`, expected i32"},
        {R"({"year":2e3})", "invalid type: floating point `2000.0`, expected i32"},
        {R"({"year":3000000000})", "invalid value: integer `3000000000`, expected i32"},
        {R"({"year":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
        {R"({"year":"2025"})", "invalid type: string \"2025\", expected i32"},
        {R"({"year":null})", "invalid type: null, expected i32"},
        {R"({"year":true})", "invalid type: boolean `true`, expected i32"},
        {R"({"year":[2025]})", "invalid type: sequence, expected i32"},
        {R"({"year":{}})", "invalid type: map, expected i32"},
    };
    for (const auto& c : year) {
        EXPECT_EQ(failure<TaxYearArgs>("tax_year", c.call), "invalid args `year` for command `tax_year`: " + c.expected)
            << c.call;
    }
    const Case id[] = {
        {R"({"id":5.0})", "invalid type: floating point `5.0`, expected i64"},
        {R"({"id":"5"})", "invalid type: string \"5\", expected i64"},
        {R"({"id":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
    };
    for (const auto& c : id) {
        EXPECT_EQ(failure<MarkSuggestArgs>("mark_suggest", c.call),
                  "invalid args `id` for command `mark_suggest`: " + c.expected)
            << c.call;
    }
    EXPECT_EQ(read_args<MarkSuggestArgs>("mark_suggest", R"({"id":-5})")->id, -5);
    EXPECT_EQ(read_args<MarkSuggestArgs>("mark_suggest", R"({"id":-9223372036854775808})")->id, INT64_MIN);
    EXPECT_EQ(read_args<TaxYearArgs>("tax_year", R"({"year":2147483647})")->year, 2147483647);
}

TEST(ArgsReader, ListsAndTheirElements) {
    const std::string frame = "invalid args `ids` for command `untracked_suggest`: ";
    EXPECT_EQ(failure<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":"x"})"),
              frame + "invalid type: string \"x\", expected a sequence");
    EXPECT_EQ(failure<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":[1,"2"]})"),
              frame + "invalid type: string \"2\", expected i64");
    EXPECT_EQ(failure<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":null})"),
              frame + "invalid type: null, expected a sequence");
    EXPECT_EQ(failure<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":"a\"b\\c\n"})"),
              frame + R"(invalid type: string "a\"b\\c\n", expected a sequence)");
    EXPECT_EQ(read_args<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":[3,-1,7]})")->ids,
              (std::vector<std::int64_t>{3, -1, 7}));
}

TEST(ArgsReader, ByteArraysDecodeStraightToBytes) {
    const std::string frame = "invalid args `data` for command `import_pdf`: ";
    const Case cases[] = {
        {R"({"name":"a.pdf","data":[1,256]})", "invalid value: integer `256`, expected u8"},
        {R"({"name":"a.pdf","data":[-1]})", "invalid value: integer `-1`, expected u8"},
        {R"({"name":"a.pdf","data":[1.5]})", "invalid type: floating point `1.5`, expected u8"},
        {R"({"name":"a.pdf","data":[1,"2"]})", "invalid type: string \"2\", expected u8"},
        {R"({"name":"a.pdf","data":[null]})", "invalid type: null, expected u8"},
        {R"({"name":"a.pdf","data":[[1],300]})", "invalid type: sequence, expected u8"},
        {R"({"name":"a.pdf","data":[{"a":[1]}]})", "invalid type: map, expected u8"},
        // The first wrong element is the one named.
        {R"({"name":"a.pdf","data":[0,999,-4]})", "invalid value: integer `999`, expected u8"},
        {R"({"name":"a.pdf","data":"JVBERi0="})", "invalid type: string \"JVBERi0=\", expected a sequence"},
        {R"({"name":"a.pdf","data":null})", "invalid type: null, expected a sequence"},
        {R"({"name":"a.pdf"})", "command import_pdf missing required key data"},
        // A repeated key keeps its last value, whichever form either came in.
        {R"({"name":"a.pdf","data":[1],"data":"x"})", "invalid type: string \"x\", expected a sequence"},
        {R"({"name":"a.pdf","data":[300],"data":{"x":1}})", "invalid type: map, expected a sequence"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure<ImportPdfArgs>("import_pdf", c.call), frame + c.expected) << c.call;
    }

    auto read = read_args<ImportPdfArgs>("import_pdf", R"({"data":[37,80,68,70,0,255],"name":"выписка.pdf"})");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->name, "выписка.pdf");
    EXPECT_EQ(read->data, (Bytes{37, 80, 68, 70, 0, 255}));

    EXPECT_EQ(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a","data":"x","data":[9]})")->data, Bytes{9});
    EXPECT_EQ(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a","data":[1,2],"data":[]})")->data, Bytes{});
    // A byte key nested deeper is ordinary JSON, not the argument.
    EXPECT_EQ(failure<ImportPdfArgs>("import_pdf", R"({"x":{"data":[1]},"name":"a"})"),
              frame + "command import_pdf missing required key data");
}

TEST(ArgsReader, ByteArrayLargerThanAChunkKeepsEveryByte) {
    Bytes expected;
    std::string call = R"({"name":"big.pdf","data":[)";
    for (unsigned i = 0; i < 3'000'000; ++i) {
        const auto b = static_cast<std::uint8_t>((i * 7919u) % 256u);
        expected.push_back(b);
        if (i > 0) call += ',';
        call += std::to_string(b);
    }
    call += "]}";
    auto read = read_args<ImportPdfArgs>("import_pdf", call);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->data, expected);
}

TEST(ArgsReader, ArgumentsAreReadInDeclaredOrderAndFirstFailureWins) {
    // Neither `account` nor `amount`: only `account`, the first taken, is reported.
    EXPECT_EQ(failure<SetSnapshotArgs>("set_snapshot", R"({"dayIso":"2025-01-01","note":""})"),
              "invalid args `account` for command `set_snapshot`: command set_snapshot missing required key account");
    EXPECT_EQ(failure<DeleteSnapshotArgs>("delete_snapshot", R"({"account":"t/1","day_iso":"2025-01-01"})"),
              "invalid args `dayIso` for command `delete_snapshot`: command delete_snapshot missing required key dayIso");
    // A required text sent as null is a wrong type, not a missing key.
    EXPECT_EQ(failure<AccountArgs>("snapshots", R"({"account":null})"),
              "invalid args `account` for command `snapshots`: invalid type: null, expected a string");
    // Arguments are not visited in key order: `start` is taken before `end`.
    EXPECT_EQ(failure<PeriodArgs>("overview", R"({"start":1,"end":2})"),
              "invalid args `start` for command `overview`: invalid type: integer `1`, expected a string");

    auto snap = read_args<SetSnapshotArgs>("set_snapshot",
                                           R"({"account":"t-bank/1","dayIso":"2025-01-31","amount":"10.50","note":""})");
    ASSERT_TRUE(snap.ok()) << snap.error();
    EXPECT_EQ(snap->day_iso, "2025-01-31");
    EXPECT_EQ(snap->amount, "10.50");
}

TEST(ArgsReader, OptionalArgumentsMissingOrNullAreAbsent) {
    auto left_out = read_args<AdoptPdfArgs>("adopt_pdf", R"({"inbox":"a.pdf","name":"a.pdf"})");
    auto null = read_args<AdoptPdfArgs>("adopt_pdf", R"({"inbox":"a.pdf","folder":null,"name":"a.pdf"})");
    ASSERT_TRUE(left_out.ok() && null.ok());
    EXPECT_EQ(left_out->folder, std::nullopt);
    EXPECT_EQ(null->folder, std::nullopt);
    EXPECT_EQ(read_args<AdoptPdfArgs>("adopt_pdf", R"({"inbox":"a","folder":"t-bank/1","name":"a"})")->folder,
              "t-bank/1");
    EXPECT_EQ(read_args<InvestTokenArgs>("invest_token", "{}")->token, std::nullopt);
    EXPECT_EQ(failure<InvestTokenArgs>("invest_token", R"({"token":7})"),
              "invalid args `token` for command `invest_token`: invalid type: integer `7`, expected a string");
}

OpsQuery period(std::string start, std::string end) {
    OpsQuery q;
    q.start = std::move(start);
    q.end = std::move(end);
    return q;
}

TEST(ArgsReader, OpsQueryReadsObjectAndArrayForms) {
    auto minimal = read_args<OperationsArgs>("operations", R"({"query":{"start":"2025-01-01","end":"2025-01-31"}})");
    ASSERT_TRUE(minimal.ok()) << minimal.error();
    EXPECT_EQ(minimal->query, period("2025-01-01", "2025-01-31"));

    // Unknown keys are ignored at every level; a repeated key keeps its last value;
    // null optional values are absent.
    auto full = read_args<OperationsArgs>(
        "operations",
        R"({"junk":[1,{"a":null}],"query":{"start":"2025-01-01","end":"2025-01-31","account":"t-bank/1",)"
        R"("text":" кофе ","group":null,"category":"Еда","code":"food","not_code":"fee","limit":1,"limit":600,)"
        R"("comment":{"any":[true]}}})");
    ASSERT_TRUE(full.ok()) << full.error();
    OpsQuery expected = period("2025-01-01", "2025-01-31");
    expected.account = "t-bank/1";
    expected.text = " кофе ";
    expected.category = "Еда";
    expected.code = "food";
    expected.not_code = "fee";
    expected.limit = 600;
    EXPECT_EQ(full->query, expected);

    auto array = read_args<OperationsArgs>("operations",
                                           R"({"query":["2025-01-01","2025-01-31",null,"кофе",null,null,null,null,0]})");
    ASSERT_TRUE(array.ok()) << array.error();
    expected = period("2025-01-01", "2025-01-31");
    expected.text = "кофе";
    expected.limit = 0;
    EXPECT_EQ(array->query, expected);

    auto max = read_args<OperationsArgs>("operations",
                                         R"({"query":{"start":"a","end":"b","limit":18446744073709551615}})");
    ASSERT_TRUE(max.ok()) << max.error();
    EXPECT_EQ(max->query.limit, UINT64_MAX);
}

TEST(ArgsReader, CallTextThatIsNotAnObject) {
    // Whatever is not an object carries no keys.
    EXPECT_EQ(failure<TaxYearArgs>("tax_year", "[2025]"),
              "invalid args `year` for command `tax_year`: command tax_year missing required key year");
    const std::string broken = failure<TaxYearArgs>("tax_year", R"({"year":)");
    EXPECT_TRUE(broken.starts_with("invalid args for command `tax_year`: ")) << broken;
    EXPECT_EQ(broken.find("json.exception"), std::string::npos) << broken;
    EXPECT_FALSE(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a","data":[1,2)").ok());
}

}  // namespace
}  // namespace korvelin::records
