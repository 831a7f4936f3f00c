// The parsers read every statement the tests make exactly as they always have: every
// field of the statement and of each operation (or the error), summed up as one digest
// per PDF. A reshaping of the parsers that moves one byte of one description shows
// here; after a deliberate change, the failure prints the new table.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "base/day.hpp"
#include "parsers/format.hpp"
#include "pdf/golden_pdfs.hpp"
#include "pdf/native/extract.hpp"

namespace korvelin::parsers {
namespace {

using day::iso;

// Common path for all optional fields: show is called only when there is a value, so it never has
// to deal with a missing one. Every absent field still fills its column, which keeps the later
// columns in place.
template <class T, class Show>
std::string optional_text(const std::optional<T>& value, Show show) {
    // The dash is made a std::string so that both branches have one type; the results of show used
    // here are strings too.
    return value ? show(*value) : std::string("-");
}

// The quotes keep three cases apart that would otherwise blur: a missing text is a bare -, an
// empty one is «», and a text that is itself a dash is «-». A parser that begins to return an
// empty text instead of none therefore changes the digest.
std::string text_of(const std::optional<std::string>& value) {
    return optional_text(value, [](const std::string& s) { return "«" + s + "»"; });
}

// Goes through the overload above, which has to be declared first for this call to find it. A text
// gives the same record whichever of the two types holds it, so moving a field from one type to
// the other leaves its digest alone.
std::string text_of(const OptionalText& value) { return text_of(value.as_optional()); }

// Amounts go without quotes: a lone - means no amount, while a negative one has digits after its
// sign.
std::string text_of(const std::optional<Decimal>& value) {
    return optional_text(value, [](const Decimal& d) { return d.to_string(); });
}

// The kind is recorded by its text and not by its number, so reordering the enumerators leaves the
// digests alone, while rewording a kind changes them.
std::string text_of(const std::optional<statement::OpKind>& value) {
    // The conversion to std::string makes the additions join strings, since a literal cannot be
    // added to every type of text.
    return optional_text(value, [](statement::OpKind kind) { return "«" + std::string(statement::op_kind_text(kind)) + "»"; });
}
// Takes the day by value and writes it through iso, as the required dates in read_back are
// written, so a date looks the same in an optional column and in a required one.
std::string text_of(const std::optional<Day>& value) { return optional_text(value, [](Day d) { return iso(d); }); }

// Turns one parsed PDF into text for hashing: a first line for the statement's own fields, then
// one line per operation. A new field of the statement or of an operation is pinned only once it
// is added here, and adding it changes the digest of every PDF that parses.
std::string read_back(const testing::NamedPdf& pdf) {
    // The reader passed in works in this process, so a difference comes from the text layer or the
    // parsers and not from a child. The fixed file name keeps pdf.name out of the record: equal
    // rows in the table mean equal texts, as for sample, long-1, long-4, the seeds and
    // hand-written, which all share one digest.
    auto st = parse_pdf_bytes(pdf.bytes, "golden.pdf", pdf::native::read_in_process);
    // A refusal is pinned by its message, so rewording an error changes the digest of each PDF
    // that ends in it.
    if (!st) return "error\t" + st.error() + "\n";
    // Columns are told apart by position alone, so opening and closing must keep their places:
    // swapping them would change the record although no value had changed. The bank, contract and
    // currency are written bare because they are plain strings that cannot be absent. The balance
    // is a pair of a day and an amount, joined by a blank into one column.
    std::string out = st->bank + '\t' + st->contract + '\t' + st->currency + '\t' + text_of(st->account_title) + '\t' +
                      text_of(st->opening) + '\t' + text_of(st->closing) + '\t' + text_of(st->footer_expense) + '\t' +
                      text_of(st->footer_income) + '\t' +
                      optional_text(st->footer_count, [](std::uint64_t n) { return std::to_string(n); }) + '\t' +
                      iso(st->period_from) + '\t' + iso(st->period_to) + '\t' + text_of(st->created) + '\t' +
                      optional_text(st->balance,
                                    [](const auto& b) { return iso(b.first) + ' ' + b.second.to_string(); }) +
                      '\n';
    // Operations are taken in the order the parser returned them, without sorting, so a parser
    // that keeps every operation but changes their order is noticed.
    for (const statement::ParsedOperation& op : st->operations) {
        // Ten columns, with nine tabs between them. Only the date, the amount and the description
        // are required; the others fall back to a dash. An operation without op_amount,
        // op_currency and card has three dashes in a row between its amount and its kind. The
        // description stands in quotes, so a blank gained or lost at either end can be seen in a
        // failure's text.
        out += iso(op.date) + '\t' + text_of(op.book_date) + '\t' + text_of(op.time) + '\t' + op.amount.to_string() +
               '\t' + text_of(op.op_amount) + '\t' + text_of(op.op_currency) + '\t' + text_of(op.card) + '\t' +
               text_of(op.kind) + '\t' + text_of(op.doc_id) + "\t«" + op.description + "»\n";
    }
    // A statement without operations gives the first line alone, which is still a different text
    // from an error.
    return out;
}

// Taken from the parsers as they read these PDFs before their two string joiners
// became one.
const std::map<std::string, std::string> kDigests = {
    {"alfa", "366956fb427f42a06c3eb5d9432944c6dc7541e542d3028ffd1b8f6161077a12"},
    {"alfa/form", "366956fb427f42a06c3eb5d9432944c6dc7541e542d3028ffd1b8f6161077a12"},
    {"alfa/flipped", "366956fb427f42a06c3eb5d9432944c6dc7541e542d3028ffd1b8f6161077a12"},
    {"alfa/truetype", "366956fb427f42a06c3eb5d9432944c6dc7541e542d3028ffd1b8f6161077a12"},
    {"cifra", "791c8e7df2bf430650effda23a46bf63b81fc068b8fbd448a159dff226ab1816"},
    {"cifra/form", "791c8e7df2bf430650effda23a46bf63b81fc068b8fbd448a159dff226ab1816"},
    {"cifra/flipped", "791c8e7df2bf430650effda23a46bf63b81fc068b8fbd448a159dff226ab1816"},
    {"cifra/truetype", "791c8e7df2bf430650effda23a46bf63b81fc068b8fbd448a159dff226ab1816"},
    {"domrf", "eacdedc6f58c207601d035fa0dd1e74238f76aba41adee115f414d309d00296c"},
    {"domrf/form", "eacdedc6f58c207601d035fa0dd1e74238f76aba41adee115f414d309d00296c"},
    {"domrf/flipped", "eacdedc6f58c207601d035fa0dd1e74238f76aba41adee115f414d309d00296c"},
    {"domrf/truetype", "eacdedc6f58c207601d035fa0dd1e74238f76aba41adee115f414d309d00296c"},
    {"domrf-archive", "d37dde0e74157f33d128d14f03769a2090a61e375e590da6d6df9c99d9fe3f6e"},
    {"domrf-archive/form", "d37dde0e74157f33d128d14f03769a2090a61e375e590da6d6df9c99d9fe3f6e"},
    {"domrf-archive/flipped", "d37dde0e74157f33d128d14f03769a2090a61e375e590da6d6df9c99d9fe3f6e"},
    {"domrf-archive/truetype", "d37dde0e74157f33d128d14f03769a2090a61e375e590da6d6df9c99d9fe3f6e"},
    {"freedom", "8fc9f00ffad45f13a421098052273a4214fadde279b20c9ab060972f4f072ec0"},
    {"freedom/form", "8fc9f00ffad45f13a421098052273a4214fadde279b20c9ab060972f4f072ec0"},
    {"freedom/flipped", "8fc9f00ffad45f13a421098052273a4214fadde279b20c9ab060972f4f072ec0"},
    {"freedom/truetype", "8fc9f00ffad45f13a421098052273a4214fadde279b20c9ab060972f4f072ec0"},
    {"ozon", "19bde9f750e923a448cf35cacdc162a2fbb8e85ea4c6af096b635258c834fea3"},
    {"ozon/form", "19bde9f750e923a448cf35cacdc162a2fbb8e85ea4c6af096b635258c834fea3"},
    {"ozon/flipped", "19bde9f750e923a448cf35cacdc162a2fbb8e85ea4c6af096b635258c834fea3"},
    {"ozon/truetype", "19bde9f750e923a448cf35cacdc162a2fbb8e85ea4c6af096b635258c834fea3"},
    {"rshb", "caa6a09a937573541a3adf6c499172a42c1ea2f96fdd8211c45790ab34f1435a"},
    {"rshb/form", "caa6a09a937573541a3adf6c499172a42c1ea2f96fdd8211c45790ab34f1435a"},
    {"rshb/flipped", "caa6a09a937573541a3adf6c499172a42c1ea2f96fdd8211c45790ab34f1435a"},
    {"rshb/truetype", "caa6a09a937573541a3adf6c499172a42c1ea2f96fdd8211c45790ab34f1435a"},
    {"sber", "abcfd5d0c8a3909f0505c10ec3c86cdb2a8878398a586ab05310ab6ac94ed67a"},
    {"sber/form", "abcfd5d0c8a3909f0505c10ec3c86cdb2a8878398a586ab05310ab6ac94ed67a"},
    {"sber/flipped", "abcfd5d0c8a3909f0505c10ec3c86cdb2a8878398a586ab05310ab6ac94ed67a"},
    {"sber/truetype", "abcfd5d0c8a3909f0505c10ec3c86cdb2a8878398a586ab05310ab6ac94ed67a"},
    {"tbank", "f767b28e00a512604f4b174c31d960e7a0138901c011688ad83597fd3b33f5f1"},
    {"tbank/form", "f767b28e00a512604f4b174c31d960e7a0138901c011688ad83597fd3b33f5f1"},
    {"tbank/flipped", "f767b28e00a512604f4b174c31d960e7a0138901c011688ad83597fd3b33f5f1"},
    {"tbank/truetype", "f767b28e00a512604f4b174c31d960e7a0138901c011688ad83597fd3b33f5f1"},
    {"tbank-empty", "a0eed4849d077520a14ee8f8e31ea74d76b1ad40087ad53c32caf8bc2c6a9473"},
    {"tbank-empty/form", "a0eed4849d077520a14ee8f8e31ea74d76b1ad40087ad53c32caf8bc2c6a9473"},
    {"tbank-empty/flipped", "a0eed4849d077520a14ee8f8e31ea74d76b1ad40087ad53c32caf8bc2c6a9473"},
    {"tbank-empty/truetype", "a0eed4849d077520a14ee8f8e31ea74d76b1ad40087ad53c32caf8bc2c6a9473"},
    {"tbank-long", "ab77804508500d24a10c91e65a49d248991e5f3567dcf9114857de226b000171"},
    {"tbank-long/form", "ab77804508500d24a10c91e65a49d248991e5f3567dcf9114857de226b000171"},
    {"tbank-long/flipped", "ab77804508500d24a10c91e65a49d248991e5f3567dcf9114857de226b000171"},
    {"tbank-long/truetype", "ab77804508500d24a10c91e65a49d248991e5f3567dcf9114857de226b000171"},
    {"yandex", "73c0cbb76dc5d3ae927942e2e5fafcd443310639dccfcdf34fc427c28a1b82ce"},
    {"yandex/form", "73c0cbb76dc5d3ae927942e2e5fafcd443310639dccfcdf34fc427c28a1b82ce"},
    {"yandex/flipped", "73c0cbb76dc5d3ae927942e2e5fafcd443310639dccfcdf34fc427c28a1b82ce"},
    {"yandex/truetype", "73c0cbb76dc5d3ae927942e2e5fafcd443310639dccfcdf34fc427c28a1b82ce"},
    {"yandex-long", "c421d18dd694858fc306d80b1e590751b8d2059f1cac05dfdc3a95a8c38c4221"},
    {"yandex-long/form", "c421d18dd694858fc306d80b1e590751b8d2059f1cac05dfdc3a95a8c38c4221"},
    {"yandex-long/flipped", "c421d18dd694858fc306d80b1e590751b8d2059f1cac05dfdc3a95a8c38c4221"},
    {"yandex-long/truetype", "c421d18dd694858fc306d80b1e590751b8d2059f1cac05dfdc3a95a8c38c4221"},
    {"sample", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"sample/form", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"sample/flipped", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"sample/truetype", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"long-1", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"long-1/form", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"long-1/flipped", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"long-1/truetype", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"long-4", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"long-4/form", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"long-4/flipped", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"long-4/truetype", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"seed/truetype_flipped", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"seed/type0_compressed", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"seed/type0_form", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
    {"hand-written", "3cdd1c2fb9356ff67d1859e9d1edc2151e56515ad3cab46465973b42e64ccf1a"},
};

// Runs the same PDFs as the text layer's golden test but hashes the parsed statement. If both fail
// for a PDF, start with the lines, since the parsers work from them; if only this one fails, the
// lines are as before and the change lies in the parsing or in the record made by read_back.
TEST(ParsersGolden, EveryTestStatementParsesAsBefore) {
    testing::expect_golden_digests(kDigests, read_back);
}

}  // namespace
}  // namespace korvelin::parsers
