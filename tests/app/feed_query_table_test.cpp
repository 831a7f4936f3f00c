// The feed's queries answered as the program answered them before the feed over all dates
// was kept with the book: a table of queries over the small seeded world (every filter,
// searches by word, spelling, keyboard layout and amount, page sizes that cut a day, the
// anonymised display, and periods that hold the whole book or only part of it), each
// answer recorded as its size and digest by the stand built before that change
// (`make-world small`, today 2025-05-01). The same rows in the same order, with the same
// totals and day sums, or the digest differs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/app.hpp"
#include "recorded_answers.hpp"
#include "state/app_state.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::Recorded;

// One query of the table: its text, the display and the recorded answer.
struct Query {
    // The JSON object of the filters, as text; recorded() parses it, so it has to be valid JSON.
    // Every row gives start and end, and the other keys narrow or cut the answer only where they
    // appear. Leaving limit out still cuts the page: the whole span answers with 321931 then,
    // against 1758579 with a limit of 5000.
    const char* query;
    // The display as the text "0" or "1", handed on unchanged. Each "1" row repeats the query of a
    // "0" row, so the pair shows what the display changes: the page of 7 grows from 4601 to 4701,
    // while the search for "Валютный USD" has the same size and digest in both.
    const char* anon;
    // Length of the whole answer, a quick hint when a digest differs. An unknown group, an unknown
    // account and the year 2023 all give 170 with one digest, so a name that matches nothing is
    // answered like an empty period and is not echoed back. A limit of 0 over the full span gives
    // 198 instead, so a page without rows is still told apart from a query that finds nothing.
    std::size_t size;
    // Digest of the same answer in lowercase hex. Rows that share a digest also pin queries that
    // must mean the same: "перевод", "perevod" and "gthtdjl" agree, as do "3557,94" and "-3 557.94
    // ₽", and the code "people" with the category "Переводы людям". A text of blanks agrees with
    // the row from 2000-01-01 that has no text, so blanks filter nothing and a period wider than
    // the book adds nothing to the answer.
    const char* sha256;
};

// Turns the table into the form expect_as_recorded takes. The reference points to a static, so it
// stays valid after the call and later calls build nothing.
const std::vector<Recorded>& recorded() {
    // Built on the first call and not at program start: json::parse throws on a malformed query,
    // and here the exception surfaces inside the test that asked for the table, where at namespace
    // scope it would end the program before any test ran.
    static const std::vector<Recorded> answers = [] {
        // The fields are filled by position. Query and display are both plain strings, so swapping
        // them would still compile; keep the order of the struct. Size and digest belong together
        // and come from one answer, so a row whose query or display changes needs both taken anew.
        // The rows of the "0" display come first, then those of "1".
        const std::vector<Query> queries = {
            {R"({"start": "2024-01-01", "end": "2025-04-30", "limit": 300})", "0", 193074, "c0f0bc8aa1ed13a097b3dbc8983ed2f9d84c7381cf4e33a2e2af2f3c29560d5e"},
            {R"({"start": "2000-01-01", "end": "2025-05-01"})", "0", 321931, "ed7bdcbe341d51dfce15541d2273bde3545c9db60051e263fd98187a96bdabbc"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "limit": 0})", "0", 198, "6b39fc9c4fa6aaecb06fabe9b632a6da8a6b37fbe707c68a8fb3ffb302389a34"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "limit": 1})", "0", 852, "7184d645c46629d1dd211c2def6e4204ce768d2d7b04d3831f1eb455637192ea"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "limit": 7})", "0", 4601, "7374f558c14c2e848af62816c5dc81a5de9216ac51b13c567f369ebab0075ece"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "limit": 5000})", "0", 1758579, "6c967e7056c579d8b70e654f58b3b53392223ebeb27f0116847847ce89a5ebe1"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "поступление"})", "0", 119989, "9a19c06a696dc99983e3c07701ac48f1a009929d3c2a5bf885f8f1e6a474629d"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "трата", "limit": 100})", "0", 64007, "8532f6a09e1309a969a3d7ee0d055c3c187a53f8ddd88c4c2048585ed52daf6a"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "вне итогов"})", "0", 170, "5695ab58593744c5b40a210d8f47b38b15ee42a0b311cc260d63ad4e757d71ba"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "без пары"})", "0", 32584, "4725a2c570e683e618b40602200f987f37b123fdfb442f1494f1efc635a9d5e5"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "перевод"})", "0", 13258, "b10bee28fbb60e5956720f324e994397c2855e4c3afd740911c000f442163717"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "конвертация"})", "0", 34059, "accb054e15f341cc452c1a1e04bf087839aefb23942e21df6cbe1eb674eda65f"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "внутри"})", "0", 170, "5695ab58593744c5b40a210d8f47b38b15ee42a0b311cc260d63ad4e757d71ba"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "нет такой"})", "0", 170, "5695ab58593744c5b40a210d8f47b38b15ee42a0b311cc260d63ad4e757d71ba"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "account": "t-bank/schet-1", "limit": 100})", "0", 68920, "7d8102ac6229a7b2efd91064fbca683e036e6af8e1ccd47449f17a5f4f404ede"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "account": "t-bank/schet-7"})", "0", 43914, "f14742e4949dc2364ba70a01c70811361c968201fc6c474ca89fc999dbfcd595"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "account": "alfa/schet-8"})", "0", 11061, "1cf8f905823bc8ace9936dfdb66260997d85182b84663613531c317350758679"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "account": "нет/такого"})", "0", 170, "5695ab58593744c5b40a210d8f47b38b15ee42a0b311cc260d63ad4e757d71ba"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "category": "Супермаркеты"})", "0", 294172, "fe3a942d18d4f2ad9ffb8982628d0e22c5cfb5e2b4c2a637ee4b19bbf0ceb8b7"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "category": "Переводы людям"})", "0", 99280, "b273bd82badaee7df3d826cd64bdeb2b3952dcd76731d00f5654d59f0051f166"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "category": ""})", "0", 79297, "d653b2e77f42644c1985307e6ea733899d9f4978d54ebf417d2b66e68ef91da5"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "code": "salary"})", "0", 25729, "339874965634ad944eae8fc12c18ca2d8215a52baff4264900af15a0d21ab1ea"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "not_code": "salary", "limit": 50})", "0", 32103, "98b201ba78436de47d1d63d2a4ac85ac4a81b8445896f1bdd3a37d52594c71c2"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "code": "people"})", "0", 99280, "b273bd82badaee7df3d826cd64bdeb2b3952dcd76731d00f5654d59f0051f166"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "перевод"})", "0", 159227, "8fcfbf902b66b06ea2e952f04b3ddaf2383cec47b908865321d0b542eef9afef"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "ПЕРЕВОД", "limit": 20})", "0", 14965, "759c433e3791524239a76ea52b4e8e8c3d7975617d765d17e25a7c8f60bea34f"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "perevod"})", "0", 159227, "8fcfbf902b66b06ea2e952f04b3ddaf2383cec47b908865321d0b542eef9afef"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "gthtdjl"})", "0", 159227, "8fcfbf902b66b06ea2e952f04b3ddaf2383cec47b908865321d0b542eef9afef"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "shop02"})", "0", 328889, "e41120fbd798bde8546ef6536374bb951acb8e6ac0d3ced96733a755ef51430a"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "магазин 1"})", "0", 332170, "ea310c6fc4ad06a3fea6188aa1628e40bcc6db81af80f15a10840af856d35936"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "Счёт alfa"})", "0", 13258, "b10bee28fbb60e5956720f324e994397c2855e4c3afd740911c000f442163717"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "счет alfa 2"})", "0", 13258, "b10bee28fbb60e5956720f324e994397c2855e4c3afd740911c000f442163717"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "3557"})", "0", 1601, "47f927af5b6a038f3662bab3ba495519454166005c3643ebed2d6b23a58ad953"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "3557,94"})", "0", 910, "f59f50a83beef5e3bd5d3af18cdf0c411fa710e07b5602fb913a5ea048db6073"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "-3 557.94 ₽"})", "0", 910, "f59f50a83beef5e3bd5d3af18cdf0c411fa710e07b5602fb913a5ea048db6073"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "amazon"})", "0", 31070, "2bc67acbe0714e80f9b0a51bfe684388ea3a1beebc177874b3bb77ee5b255fa4"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "ёлка"})", "0", 170, "5695ab58593744c5b40a210d8f47b38b15ee42a0b311cc260d63ad4e757d71ba"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "   "})", "0", 321931, "ed7bdcbe341d51dfce15541d2273bde3545c9db60051e263fd98187a96bdabbc"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "Валютный USD"})", "0", 13259, "e59fbc62ec835f5ae174ceaa4eb4505789a5bf8b082b5212ed54e9c64f48c02c"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "зарплата"})", "0", 25729, "339874965634ad944eae8fc12c18ca2d8215a52baff4264900af15a0d21ab1ea"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "10"})", "0", 155419, "790cf603f9a561475bb3a66acff262011c856ccb3ff003bbb0646dd1e2c6fcc8"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "0,5"})", "0", 170, "5695ab58593744c5b40a210d8f47b38b15ee42a0b311cc260d63ad4e757d71ba"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "возврат"})", "0", 43198, "b8171d9d1b52057dcaeaec8d60295048b70a206746707d53b0a643d7eb90576f"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "отмена"})", "0", 39425, "597d89ac5566ab302b1a49eecf2ab9110b6b5112c465cc6ed860ebc7a34950f6"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "трата", "text": "shop", "limit": 20})", "0", 13035, "804d632a575041cf46a9c33b79ba973f6d506a457215c241ebd8af12a518d95c"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "account": "t-bank/schet-1", "text": "перевод"})", "0", 46006, "31e909c858b6cee559ec6a693ed01e9879f6220bc27c84dece61e1d99b97af87"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "category": "Супермаркеты", "not_code": "other", "text": "moscow"})", "0", 282370, "f1a0d5e35f263c90744922e4c9161330a67efcbb2f6b6cdc7b10060a6167ddf9"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "account": "alfa/schet-2", "group": "перевод"})", "0", 13326, "0174de3ed033d2704fd43f23d929df30b50127ee6cf009c54fd533c40229fffe"},
            {R"({"start": "2024-06-01", "end": "2024-06-30", "text": "перевод"})", "0", 11212, "427bf1b65f3dcea9b9640b403b95d13acf0119a21c8bc9b5ea52547a95f389d9"},
            {R"({"start": "2024-06-01", "end": "2024-06-30"})", "0", 103210, "a84e856147fa5938bf29582b42c67e45670d05174df77fd186795cfd34712c2c"},
            {R"({"start": "2024-01-02", "end": "2025-04-30", "limit": 50})", "0", 32104, "83fdd526e14ddd8a979a2be1ed043030d9df7a36be2db431ebd0add22c50c856"},
            {R"({"start": "2023-01-01", "end": "2023-12-31"})", "0", 170, "5695ab58593744c5b40a210d8f47b38b15ee42a0b311cc260d63ad4e757d71ba"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "limit": 300})", "1", 197600, "c81449375c3ca74359476503d22bd308892647eda7152606f61298c558591fff"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "limit": 7})", "1", 4701, "ccbf901f00ccc10f3237d5d29cfa406131573879d7990598533f3bdaa19336ec"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "без пары"})", "1", 31672, "3c2a6cf42d3f954ff72fcdf38577abf09e98f1ad42877ddf2de02a1c0e21b159"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "перевод"})", "1", 13088, "2fd42a02782974007a64cb40443bf01c89c323606d4257dbeae1ebfb61776a04"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "account": "t-bank/schet-1", "limit": 100})", "1", 70199, "ff12031ec20aee71df4401bfdf2e01bd7ab34f5623756c2e1f7b32fe3b1e48ab"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "перевод"})", "1", 154081, "8ac2b7359c31b87f7698aa85b963cfdae61c208d546c2f43d07972016c26a6e6"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "Счёт alfa"})", "1", 13088, "2fd42a02782974007a64cb40443bf01c89c323606d4257dbeae1ebfb61776a04"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "text": "Валютный USD"})", "1", 13259, "e59fbc62ec835f5ae174ceaa4eb4505789a5bf8b082b5212ed54e9c64f48c02c"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "group": "трата", "text": "shop", "limit": 20})", "1", 13529, "4de15c35d7cfa0828ff939173eca04ac942386c6f498b06a5563378f2191e318"},
            {R"({"start": "2024-01-01", "end": "2025-04-30", "category": "Супермаркеты", "not_code": "other", "text": "moscow"})", "1", 292069, "96b61d13133c301967663f6e5bae8ebf73949c077289204413382c308a551c87"},
        };
        std::vector<Recorded> out;
        // The operations command takes its filters one level down, under "query", so the parsed
        // object is wrapped: {"start": ..., "end": ..., "limit": 7} becomes {"query": {"start":
        // ..., "end": ..., "limit": 7}}. The display is no part of these arguments and travels
        // beside them in its own field.
        for (const Query& q : queries)
            out.push_back({"operations", json{{"query", json::parse(q.query)}}, q.anon, q.size, q.sha256});
        return out;
    }();
    return answers;
}

// Asks the whole table of one world, one state and one app, so that later queries meet whatever
// earlier ones left in the state. The recorded values hold only for this world and this day
// together; changing either one calls for a new table.
TEST(FeedQueryTable, AnswersAsBeforeTheWholeSpanWasKept) {
    // Declared first and so destroyed last, after the app and the state that work on the files
    // under its path.
    testing::TempDir data;
    // Has to run before the state first loads the book, since the world written here is what that
    // load reads.
    testing::build_world(data.path(), testing::kSmallWorld);
    // The day is fixed so that the answers cannot shift with the clock of the machine. It is also
    // the end of the widest period in the table, 2000-01-01 to 2025-05-01.
    const context::Context ctx = testing::test_context(data.path(), day::from_ymd(2025, 5, 1));
    // Kept as a local of the test, and not made inside the helper, because its load counter is
    // read after the queries have run.
    state::AppState state{ctx.data.database, ctx.opener};
    commands::App app{.context = ctx, .state = state, .emit = {}};
    // A digest tells only that an answer differs, not where; to find the row or sum that moved,
    // compare the answer itself with one from a build that still agrees.
    testing::expect_as_recorded(app, recorded());
    // Exactly one load for the whole table. Zero would mean the answers never went through the
    // book of this state; two or more, that some query, a period holding part of the book or the
    // change of display from "0" to "1" made it load again. Matching digests alone would not show
    // that, since a reloaded book can give the same answers.
    EXPECT_EQ(state.book_loads(), 1);
}

}  // namespace
}  // namespace korvelin
