/*
 * Checks read_args, which turns a command's JSON call into a typed argument struct or an error
 * text naming the command. Most tests are tables of calls and expected messages, run through
 * helpers that reduce a result to one string. The rules under test are the order in which problems
 * are reported, strict number kinds, missing against null, and repeated or unknown keys. Byte
 * arrays get the closest look, with a table of near misses, an array of three million elements and
 * random texts whose expected result comes from a full nlohmann parse.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

#include "records/command_args.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

// The failure text of reading `call` for `command`, or "ok".
template <class A>
std::string failure(std::string_view command, std::string_view call) {
    // Success becomes the text ok, so a call that should fail but is read shows up as a plain
    // mismatch in EXPECT_EQ.
    auto r = read_args<A>(command, call);
    return r.ok() ? "ok" : r.error();
}

struct Case {
    std::string call;
    std::string expected;
};

TEST(ArgsReader, OperationsQueryFailuresAreFramedWithKeyAndCommand) {
    // A wrong type inside the query carries the argument's name but not the field's: start, end
    // and text give the same message.
    const std::string frame = "команда operations: аргумент query — ";
    // A missing argument is told without the argument's frame.
    for (const char* call : {R"({})", R"({"Query":{"start":"a","end":"b"}})"})
        EXPECT_EQ(failure<OperationsArgs>("operations", call), "команда operations: нет аргумента query") << call;
    // The array form needs exactly 9 elements, but a wrong type is reported first: ["a",5] is too
    // short as well and still gives the type error. In the same way the object with limit -3 lacks
    // start and yet reports the limit.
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
    // Three faults are told apart: not a number, not written as an integer, and out of range.
    // 2025.0 and 2e3 are whole in value but are refused for their form. 3000000000 would fit 64
    // bits, so the check has to use the field's own 32-bit range.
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
    // The id is signed and 64 bits wide; 9223372036854775808 is one past its largest value, though
    // it still fits an unsigned 64-bit number.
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
    // The message gives the element's fault but not its position. The quoted 2 is not turned into
    // a number.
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
    // Whatever is wrong with an element, be it range, sign, fraction, type or nesting, the message
    // is the same, unlike the lists of ids above. A value that is not a list gives the other
    // message; a string isn't taken as encoded bytes.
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
        // A repeated key keeps its last value, whichever form either came in.
        {R"({"name":"a.pdf","data":[1],"data":"x"})", "ожидался список"},
        {R"({"name":"a.pdf","data":[300],"data":{"x":1}})", "ожидался список"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure<ImportPdfArgs>("import_pdf", c.call), frame + c.expected) << c.call;
    }

    // Here data comes before name, and the bytes include both ends of the range; a zero must not
    // end the data early.
    auto read = read_args<ImportPdfArgs>("import_pdf", R"({"data":[37,80,68,70,0,255],"name":"выписка.pdf"})");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->name, "выписка.pdf");
    EXPECT_EQ(read->data, (Bytes{37, 80, 68, 70, 0, 255}));

    // The earlier value is dropped whole: a wrong form before the last one does no harm, and [1,2]
    // is not joined to the empty list that follows. An empty list still counts as given bytes.
    EXPECT_EQ(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a","data":"x","data":[9]})")->data, Bytes{9});
    EXPECT_EQ(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a","data":[1,2],"data":[]})")->data, Bytes{});
    // The bytes may be left out for the key their preview kept them by, never both or
    // neither; null is no bytes, and a byte key nested deeper is ordinary JSON, not the
    // argument.
    for (const char* call :
         {R"({"name":"a.pdf"})", R"({"name":"a.pdf","data":null})", R"({"x":{"data":[1]},"name":"a"})"})
        EXPECT_EQ(failure<ImportPdfArgs>("import_pdf", call), "команда import_pdf: нет аргумента data или file") << call;
    EXPECT_EQ(failure<ImportPdfArgs>("import_pdf", R"({"name":"a.pdf","data":[1],"file":"0f3a"})"),
              "команда import_pdf: аргументы data и file вместе — нужен один из них");
    // data sent as null does not clash with file; it is left without a value, unlike the empty
    // list above.
    auto keyed = read_args<ImportPdfArgs>("import_pdf", R"({"name":"a.csv","data":null,"file":"0f3a"})");
    ASSERT_TRUE(keyed.ok()) << keyed.error();
    EXPECT_EQ(keyed->file, "0f3a");
    EXPECT_FALSE(keyed->data);
}

TEST(ArgsReader, ByteArrayLargerThanAChunkKeepsEveryByte) {
    Bytes expected;
    std::string call = R"({"name":"big.pdf","data":[)";
    for (unsigned i = 0; i < 3'000'000; ++i) {
        // 7919 is odd, so each run of 256 elements holds all byte values once, with one to three
        // digits, and element borders fall at shifting places in a text of over ten million
        // characters. Where the unsigned product wraps at 32 bits, the remainder by 256 stays the
        // same.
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

// What reading an import's call gives: its name and bytes, or the failure's text.
std::string import_outcome(std::string_view call) {
    auto r = read_args<ImportPdfArgs>("import_pdf", call);
    if (!r) return r.error();
    std::string out = r->name;
    out += ':';
    // Absent bytes read as "a: нет" and an empty list as "a:" alone, so the two can't be confused.
    if (!r->data) return out + " нет";
    for (const std::uint8_t b : *r->data) out.append(1, ' ').append(std::to_string(b));
    return out;
}

// Byte arrays in every form JSON allows and a table of near misses, each read as the
// parser alone read them before arrays of plain bytes were read by hand.
TEST(ArgsReader, ByteArraysReadAsTheParserReadsThem) {
    const std::string element = "команда import_pdf: аргумент data — ожидалось число от 0 до 255";
    const std::string list = "команда import_pdf: аргумент data — ожидался список";
    // Positions count bytes from 1 and name the last character read when parsing gave up: the
    // second digit of 01 is byte 22 of its call. A text cut short gives one past its length, 24
    // for 23 characters. A misplaced key is read as a whole token, so the missing comma before
    // data is reported at the key's closing quote, 18.
    const auto not_json = [](int at) {
        std::string text = "команда import_pdf: аргументы — это не JSON (ошибка в позиции ";
        return text.append(std::to_string(at)).append(1, ')');
    };
    // The first row walks the steps where the digit count or the leading digits change, up to 255.
    // 1000 and 2550 begin with digits that form a byte, so reading must go on to the end of the
    // number. -0 and 1.0 equal bytes in value but aren't written as plain unsigned integers. The
    // last row checks that data2 and a data key inside x are not taken for the argument.
    const Case cases[] = {
        {R"({"name":"a","data":[0,9,10,99,100,199,200,249,250,255]})", "a: 0 9 10 99 100 199 200 249 250 255"},
        {"{\"name\":\"a\",\"data\":[ 1 ,\n2,\t3\r\n , 4]}", "a: 1 2 3 4"},
        {" \n{ \"data\" : [\r\n7\n] , \"name\" : \"a\" } \n", "a: 7"},
        {R"({"name":"a","data":[]})", "a:"},
        {R"({"name":"a","data":[ ]})", "a:"},
        // A repeated key keeps its last value, whichever form either came in.
        {R"({"name":"a","data":[1],"data":[2,3]})", "a: 2 3"},
        {R"({"name":"a","data":[1],"data":"x"})", list},
        {R"({"name":"a","data":"x","data":[4]})", "a: 4"},
        {R"({"name":"a","data":[1],"data":[256]})", element},
        {R"({"name":"a","data":[256],"data":[5]})", "a: 5"},
        // A key written with an escape is the same key.
        {R"({"name":"a","d\u0061ta":[6,7]})", "a: 6 7"},
        // Numbers that are no bytes, though near one.
        {R"({"name":"a","data":[256]})", element},
        {R"({"name":"a","data":[2550]})", element},
        {R"({"name":"a","data":[1000]})", element},
        {R"({"name":"a","data":[-1]})", element},
        {R"({"name":"a","data":[-0]})", element},
        {R"({"name":"a","data":[1.0]})", element},
        {R"({"name":"a","data":[1e2]})", element},
        {R"({"name":"a","data":[1E2]})", element},
        {R"({"name":"a","data":[99999999999999999999999]})", element},
        {R"({"name":"a","data":["1"]})", element},
        {R"({"name":"a","data":[true]})", element},
        {R"({"name":"a","data":[[1]]})", element},
        {R"({"name":"a","data":[1,[2,[3]]]})", element},
        {R"({"name":"a","data":[{"x":1}]})", element},
        // Text that is no JSON, refused where it breaks.
        {R"({"name":"a","data":[01]})", not_json(22)},
        {R"({"name":"a","data":[00]})", not_json(22)},
        {R"({"name":"a","data":[1,]})", not_json(23)},
        {R"({"name":"a","data":[,1]})", not_json(21)},
        {R"({"name":"a","data":[1 2]})", not_json(23)},
        {R"({"name":"a","data":[1,2)", not_json(24)},
        {R"({"name":"a","data":[1,2]} x)", not_json(27)},
        {R"({"name":"a","data":[1,2],})", not_json(26)},
        {R"({"name":"a" "data":[1,2]})", not_json(18)},
        {R"({"name":"a","data":[+1]})", not_json(21)},
        // The other arguments are read as ever beside the bytes.
        {R"({"data":[1,2]})", "команда import_pdf: нет аргумента name"},
        {R"({"name":5,"data":[1,2]})", "команда import_pdf: аргумент name — ожидался текст"},
        {R"({"name":"a","data":[1],"x":)" + std::string(600, '[') + std::string(600, ']') + "}",
         "команда import_pdf: аргумент x — вложенность глубже 512 уровней"},
        {R"({"name":"a","data":[1],"data2":[300],"x":{"data":[400]}})", "a: 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(import_outcome(c.call), c.expected) << c.call;
    // A long argument beside the bytes, before them or after: read as ever.
    const std::string name(3 << 19, 'n');
    // The name is 3 × 2^19 = 1,572,864 characters long and stands once on either side of the
    // bytes.
    EXPECT_EQ(import_outcome(R"({"name":")" + name + R"(","data":[1,2]})"), name + ": 1 2");
    EXPECT_EQ(import_outcome(R"({"data":[3],"name":")" + name + R"("})"), name + ": 3");
}

// Random byte arrays, spaced and now and then spoiled, read as a whole parse of the same
// text says they are.
TEST(ArgsReader, RandomByteArraysReadAsAWholeParseSaysTheyAre) {
    // A fixed seed repeats the same calls on each run of a build, so a failing round can be run
    // again.
    std::mt19937 random(20261217);
    const std::vector<std::string> spaces = {"", "", "", " ", "\n", "\t", "\r\n", "  "};
    // 01 and the empty string can break the JSON itself, while the others are valid JSON that is
    // no byte. An empty string as the lone element leaves [], a valid empty array.
    const std::vector<std::string> spoilt = {"256", "-1", "1.5", "01", "1e2", "\"7\"", "[1]", "", "300", "-0", "2550", "null"};
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int round = 0; round < 3000; ++round) {
        std::string call = "{\"name\":\"a\"," + pick(spaces) + "\"data\"" + pick(spaces) + ":" + pick(spaces) + "[";
        const std::size_t count = random() % 12;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) call += pick(spaces) + "," + pick(spaces);
            // About one element in 25 is spoiled, and further down one call in 40 loses its
            // closing bracket, so with at most 11 elements many arrays stay intact and both
            // outcomes are tested.
            call += random() % 25 == 0 ? pick(spoilt) : std::to_string(random() % 256);
        }
        call += pick(spaces) + (random() % 40 == 0 ? "" : "]") + pick(spaces) + "}";

        std::string expected;
        try {
            // The whole text is parsed before an element is looked at, so broken JSON wins over a
            // wrong byte in front of it: [300,01] is expected to be no JSON, not a number out of
            // range.
            const nlohmann::json whole = nlohmann::json::parse(call);
            const nlohmann::json& data = whole.at("data");
            std::string bytes = "a:";
            for (const nlohmann::json& b : data) {
                // -0 is parsed as a signed number and 1e2 as a float, so is_number_unsigned turns
                // both away. The first bad element replaces the text gathered so far.
                if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
                    bytes = "команда import_pdf: аргумент data — ожидалось число от 0 до 255";
                    break;
                }
                bytes.append(1, ' ').append(std::to_string(b.get<std::uint64_t>()));
            }
            expected = bytes;
        } catch (const nlohmann::json::parse_error& e) {
            expected = "команда import_pdf: аргументы — это не JSON (ошибка в позиции ";
            expected.append(std::to_string(e.byte)).append(1, ')');
        }
        ASSERT_EQ(import_outcome(call), expected) << call;
    }
}

TEST(ArgsReader, ArgumentsAreReadInDeclaredOrderAndFirstFailureWins) {
    // Neither `account` nor `amount`: only `account`, the first taken, is reported.
    EXPECT_EQ(failure<SetSnapshotArgs>("set_snapshot", R"({"dayIso":"2025-01-01","note":""})"),
              "команда set_snapshot: нет аргумента account");
    // The call's key is spelled dayIso; day_iso, the spelling of the field in SetSnapshotArgs, is
    // not accepted in its place.
    EXPECT_EQ(failure<DeleteSnapshotArgs>("delete_snapshot", R"({"account":"t/1","day_iso":"2025-01-01"})"),
              "команда delete_snapshot: нет аргумента dayIso");
    // A required text sent as null is a wrong type, not a missing key.
    EXPECT_EQ(failure<AccountArgs>("snapshots", R"({"account":null})"),
              "команда snapshots: аргумент account — ожидался текст");
    // Arguments are not visited in key order: `start` is taken before `end`.
    EXPECT_EQ(failure<PeriodArgs>("overview", R"({"start":1,"end":2})"),
              "команда overview: аргумент start — ожидался текст");

    // dayIso fills the field day_iso, and the amount stays text, so 10.50 keeps its last zero.
    auto snap = read_args<SetSnapshotArgs>("set_snapshot",
                                           R"({"account":"t-bank/1","dayIso":"2025-01-31","amount":"10.50","note":""})");
    ASSERT_TRUE(snap.ok()) << snap.error();
    EXPECT_EQ(snap->day_iso, "2025-01-31");
    EXPECT_EQ(snap->amount, "10.50");
}

TEST(ArgsReader, OptionalArgumentsMissingOrNullAreAbsent) {
    auto left_out = read_args<AdoptPdfArgs>("adopt_pdf", R"({"inbox":"a.pdf","name":"a.pdf"})");
    // null and a missing key mean the same for an optional argument, unlike a required one, where
    // null is a wrong type.
    auto null = read_args<AdoptPdfArgs>("adopt_pdf", R"({"inbox":"a.pdf","folder":null,"name":"a.pdf"})");
    ASSERT_TRUE(left_out.ok() && null.ok());
    EXPECT_EQ(left_out->folder, std::nullopt);
    EXPECT_EQ(null->folder, std::nullopt);
    EXPECT_EQ(read_args<AdoptPdfArgs>("adopt_pdf", R"({"inbox":"a","folder":"t-bank/1","name":"a"})")->folder,
              "t-bank/1");
    EXPECT_EQ(read_args<InvestTokenArgs>("invest_token", "{}")->token, std::nullopt);
    // Optional does not mean lenient: a number is refused and not taken as absent.
    EXPECT_EQ(failure<InvestTokenArgs>("invest_token", R"({"token":7})"),
              "команда invest_token: аргумент token — ожидался текст");
}

OpsQuery period(std::string start, std::string end) {
    // Fills the two required fields and leaves the others at their defaults, so comparing whole
    // queries also shows a field that was set by mistake.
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
    // group is null in the call and so is not set here; of the two limits the later, 600, counts.
    // The blanks around кофе are kept.
    OpsQuery expected = period("2025-01-01", "2025-01-31");
    expected.account = "t-bank/1";
    expected.text = " кофе ";
    expected.category = "Еда";
    expected.code = "food";
    expected.not_code = "fee";
    expected.limit = 600;
    EXPECT_EQ(full->query, expected);

    // In the array form position gives the meaning: the fourth element is text and the ninth the
    // limit. null leaves an optional field absent, while a limit of 0 is kept as a value.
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
    // The comma is byte 13, and the brace after it, where a key was due, is byte 14. The call
    // above ends after 8 bytes, so its 9 is one past the end.
    EXPECT_EQ(failure<TaxYearArgs>("tax_year", R"({"year":2025,})"),
              "команда tax_year: аргументы — это не JSON (ошибка в позиции 14)");
    // A call cut off inside the byte array fails as a whole; the bytes read so far are not handed
    // out.
    EXPECT_FALSE(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a","data":[1,2)").ok());
}

}  // namespace
}  // namespace korvelin::records
