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
    const std::string frame = "команда operations: аргумент query — ";
    // A missing argument is told without the argument's frame.
    for (const char* call : {R"({})", R"({"Query":{"start":"a","end":"b"}})"})
        EXPECT_EQ(failure<OperationsArgs>("operations", call), "команда operations: нет аргумента query") << call;
    const Case cases[] = {
        {R"({"query":null})", "ожидался объект"},
        {R"({"query":"2025"})", "ожидался объект"},
        {R"({"query":{"start":"2025-01-01","end":"2025-01-31","limit":-1}})",
         "ожидалось число от 0 до 18446744073709551615"},
        {R"({"query":{"start":"2025-01-01","end":"2025-01-31","limit":2.5}})",
         "ожидалось целое число"},
        {R"({"query":{"start":"2025-01-01","end":"2025-01-31","limit":"300"}})",
         "ожидалось число"},
        // Keys are visited in byte order: `end` sorts before `start`.
        {R"({"query":{"start":1,"end":2}})", "ожидался текст"},
        {R"({"query":{"text":5,"account":true,"start":"a","end":"b"}})",
         "ожидался текст"},
        {R"({"query":{"start":null,"end":"b"}})", "ожидался текст"},
        {R"({"query":{"start":"a"}})", "нет поля end"},
        // Missing fields are named in declared order, after every key was read.
        {R"({"query":{"limit":3}})", "нет поля start"},
        {R"({"query":{"limit":-3}})", "ожидалось число от 0 до 18446744073709551615"},
        {R"({"query":["2025-01-01","2025-01-31"]})", "элементов в списке: 2, ожидалось 9"},
        {R"({"query":[]})", "элементов в списке: 0, ожидалось 9"},
        {R"({"query":["a","b",null,null,null,null,null,null,300,null]})", "элементов в списке: 10, ожидалось 9"},
        {R"({"query":["a",5]})", "ожидался текст"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure<OperationsArgs>("operations", c.call), frame + c.expected) << c.call;
    }
}

TEST(ArgsReader, IntegerKindsAreStrict) {
    const Case year[] = {
        {R"({"year":2025.0})", "ожидалось целое число"},
        {R"({"year":2e3})", "ожидалось целое число"},
        {R"({"year":3000000000})", "ожидалось число от -2147483648 до 2147483647"},
        {R"({"year":-2147483649})", "ожидалось число от -2147483648 до 2147483647"},
        {R"({"year":"2025"})", "ожидалось число"},
        {R"({"year":null})", "ожидалось число"},
        {R"({"year":true})", "ожидалось число"},
        {R"({"year":[2025]})", "ожидалось число"},
        {R"({"year":{}})", "ожидалось число"},
    };
    for (const auto& c : year) {
        EXPECT_EQ(failure<TaxYearArgs>("tax_year", c.call), "команда tax_year: аргумент year — " + c.expected)
            << c.call;
    }
    const Case id[] = {
        {R"({"id":5.0})", "ожидалось целое число"},
        {R"({"id":"5"})", "ожидалось число"},
        {R"({"id":9223372036854775808})", "ожидалось число от -9223372036854775808 до 9223372036854775807"},
    };
    for (const auto& c : id) {
        EXPECT_EQ(failure<MarkSuggestArgs>("mark_suggest", c.call),
                  "команда mark_suggest: аргумент id — " + c.expected)
            << c.call;
    }
    EXPECT_EQ(read_args<MarkSuggestArgs>("mark_suggest", R"({"id":-5})")->id, -5);
    EXPECT_EQ(read_args<MarkSuggestArgs>("mark_suggest", R"({"id":-9223372036854775808})")->id, INT64_MIN);
    EXPECT_EQ(read_args<TaxYearArgs>("tax_year", R"({"year":2147483647})")->year, 2147483647);
}

TEST(ArgsReader, ListsAndTheirElements) {
    const std::string frame = "команда untracked_suggest: аргумент ids — ";
    EXPECT_EQ(failure<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":"x"})"),
              frame + "ожидался список");
    EXPECT_EQ(failure<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":[1,"2"]})"),
              frame + "ожидалось число");
    EXPECT_EQ(failure<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":null})"),
              frame + "ожидался список");
    EXPECT_EQ(failure<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":"a\"b\\c\n"})"),
              frame + "ожидался список");
    EXPECT_EQ(read_args<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":[3,-1,7]})")->ids,
              (std::vector<std::int64_t>{3, -1, 7}));
}

TEST(ArgsReader, ByteArraysDecodeStraightToBytes) {
    const std::string frame = "команда import_pdf: аргумент data — ";
    const Case cases[] = {
        {R"({"name":"a.pdf","data":[1,256]})", "ожидалось число от 0 до 255"},
        {R"({"name":"a.pdf","data":[-1]})", "ожидалось число от 0 до 255"},
        {R"({"name":"a.pdf","data":[1.5]})", "ожидалось число от 0 до 255"},
        {R"({"name":"a.pdf","data":[1,"2"]})", "ожидалось число от 0 до 255"},
        {R"({"name":"a.pdf","data":[null]})", "ожидалось число от 0 до 255"},
        {R"({"name":"a.pdf","data":[[1],300]})", "ожидалось число от 0 до 255"},
        {R"({"name":"a.pdf","data":[{"a":[1]}]})", "ожидалось число от 0 до 255"},
        // The first wrong element is the one named.
        {R"({"name":"a.pdf","data":[0,999,-4]})", "ожидалось число от 0 до 255"},
        {R"({"name":"a.pdf","data":"JVBERi0="})", "ожидался список"},
        {R"({"name":"a.pdf","data":null})", "ожидался список"},
        // A repeated key keeps its last value, whichever form either came in.
        {R"({"name":"a.pdf","data":[1],"data":"x"})", "ожидался список"},
        {R"({"name":"a.pdf","data":[300],"data":{"x":1}})", "ожидался список"},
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
    for (const char* call : {R"({"name":"a.pdf"})", R"({"x":{"data":[1]},"name":"a"})"})
        EXPECT_EQ(failure<ImportPdfArgs>("import_pdf", call), "команда import_pdf: нет аргумента data") << call;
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
              "команда set_snapshot: нет аргумента account");
    EXPECT_EQ(failure<DeleteSnapshotArgs>("delete_snapshot", R"({"account":"t/1","day_iso":"2025-01-01"})"),
              "команда delete_snapshot: нет аргумента dayIso");
    // A required text sent as null is a wrong type, not a missing key.
    EXPECT_EQ(failure<AccountArgs>("snapshots", R"({"account":null})"),
              "команда snapshots: аргумент account — ожидался текст");
    // Arguments are not visited in key order: `start` is taken before `end`.
    EXPECT_EQ(failure<PeriodArgs>("overview", R"({"start":1,"end":2})"),
              "команда overview: аргумент start — ожидался текст");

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
              "команда invest_token: аргумент token — ожидался текст");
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
              "команда tax_year: нет аргумента year");
    // Where the text broke, never the parser's English or an excerpt of the text.
    EXPECT_EQ(failure<TaxYearArgs>("tax_year", R"({"year":)"),
              "команда tax_year: аргументы — это не JSON (ошибка в позиции 9)");
    EXPECT_EQ(failure<TaxYearArgs>("tax_year", R"({"year":2025,})"),
              "команда tax_year: аргументы — это не JSON (ошибка в позиции 14)");
    EXPECT_FALSE(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a","data":[1,2)").ok());
}

}  // namespace
}  // namespace korvelin::records
