/*
 * Tests reading the central bank's currency directory and daily rates. The parsing tests feed
 * strings straight to the parsers; the fetching tests go through FakeCbr, which serves prepared
 * answers and records the requests it gets, so both the result and the address asked for can be
 * checked. Malformed content, text of another shape and a failed transfer are kept apart: the
 * first fails the parse, the second yields no records, the third gives an error naming the site.
 */
#include "cbr/fetch.hpp"

#include <gtest/gtest.h>

#include "base/unicode.hpp"
#include "support/fake_cbr.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using testing::FakeAnswer;
using testing::FakeCbr;

// Tags are joined without spaces because parse_dynamic accepts a record only in that shape.
// Arguments go in unescaped, which lets the tests pass broken dates and numbers.
std::string record(const std::string& date, const std::string& nominal, const std::string& value) {
    return "<Record Date=\"" + date + "\" Id=\"R01335\"><Nominal>" + nominal + "</Nominal><Value>" + value +
           "</Value></Record>";
}

TEST(RateRefreshParse, RateIsValueOverNominalWithoutTrailingZeros) {
    struct Case {
        const char* nominal;
        const char* value;
        const char* stored;
    };
    // The decimal comma is read as a point and the value is divided by the nominal: "61,6425" for
    // 100 units is 0.616425 for one, and "45,1230" for 10 is 4.5123. Only zeros after the point
    // are dropped, so "100,0000" becomes "100".
    for (Case c : {Case{.nominal = "100", .value = "61,6425", .stored = "0.616425"},
                   Case{.nominal = "1", .value = "100,0000", .stored = "100"},
                   Case{.nominal = "1", .value = "92,5058", .stored = "92.5058"},
                   Case{.nominal = "10", .value = "45,1230", .stored = "4.5123"},
                   Case{.nominal = "1", .value = "7", .stored = "7"}}) {
        auto rates = cbr::fetch::parse_dynamic("<ValCurs>" + record("14.06.2024", c.nominal, c.value) + "</ValCurs>");
        ASSERT_TRUE(rates) << rates.error();
        ASSERT_EQ(rates->size(), 1u) << c.value;
        EXPECT_EQ(rates->at(0).rate.to_string(), c.stored) << c.nominal << " " << c.value;
        EXPECT_EQ(rates->at(0).day, day::from_ymd(2024, 6, 14));
    }
}

// The parser does not sort: the 15th stays ahead of the 14th, so code that needs rates by day must
// order them itself. It also needs no enclosing element and accepts a line break between records.
TEST(RateRefreshParse, RecordsKeepDocumentOrder) {
    auto rates = cbr::fetch::parse_dynamic(record("15.06.2024", "1", "2") + "\r\n" + record("14.06.2024", "1", "1") +
                                           record("18.06.2024", "1", "3"));
    ASSERT_TRUE(rates) << rates.error();
    ASSERT_EQ(rates->size(), 3u);
    EXPECT_EQ(day::iso(rates->at(0).day), "2024-06-15");
    EXPECT_EQ(day::iso(rates->at(1).day), "2024-06-14");
    EXPECT_EQ(day::iso(rates->at(2).day), "2024-06-18");
}

TEST(RateRefreshParse, BadRecordFailsTheWholeDocument) {
    struct Case {
        std::string doc;
        std::string error_start;
    };
    // A valid record comes first in each document, so a parser that merely skipped the bad one
    // would return a rate and fail the test.
    std::string good = record("13.06.2024", "1", "89,1");
    // The last case fixes the order of checks: with both a zero nominal "00" and an unreadable
    // value, the value is what gets reported.
    for (const Case& c : {Case{good + record("31.02.2024", "1", "89,0"), "курс ЦБ: дата 31.02.2024: "},
                          Case{good + record("14.06.2024", "1", "1,2,3"), "курс ЦБ: значение: "},
                          Case{good + record("14.06.2024", "0", "89,0"), "курс ЦБ: нулевой номинал"},
                          Case{good + record("14.06.2024", "00", "1,2,3"), "курс ЦБ: значение: "}}) {
        auto rates = cbr::fetch::parse_dynamic(c.doc);
        ASSERT_FALSE(rates) << c.doc;
        EXPECT_TRUE(rates.error().starts_with(c.error_start)) << rates.error();
    }
}

// A record of another shape is passed over, not reported: a space or line break between the tags,
// a decimal point in place of the comma, a date in ISO order. The result is a success with an
// empty list, the same as for an empty document, so this result alone cannot tell "no rates" from
// a changed format.
TEST(RateRefreshParse, AnythingBetweenTheElementsMeansNoRecord) {
    for (const char* doc : {"<Record Date=\"14.06.2024\" Id=\"R01235\"> <Nominal>1</Nominal><Value>89,0</Value>",
                            "<Record Date=\"14.06.2024\"><Nominal>1</Nominal>\n<Value>89,0</Value>",
                            "<Record Date=\"14.06.2024\"><Nominal>1</Nominal><Value>89.0</Value>",
                            "<Record Date=\"2024-06-14\"><Nominal>1</Nominal><Value>89,0</Value>", "", "not xml"}) {
        auto rates = cbr::fetch::parse_dynamic(doc);
        ASSERT_TRUE(rates) << doc;
        EXPECT_TRUE(rates->empty()) << doc;
    }
}

TEST(RateRefreshParse, DecimalReadsPlainThenScientific) {
    struct Case {
        const char* text;
        const char* value;  // nullptr: an error
    };
    // Exponents work in either letter case, 1.2E2 being 120, but "1e" without digits is an error.
    // The comma is refused here even though the bank's own values use it.
    for (Case c : {Case{"92.5058", "92.5058"}, Case{"-0.54", "-0.54"}, Case{"16.00", "16.00"}, Case{"1.2E2", "120"},
                   Case{"1.5e-3", "0.0015"}, Case{"abc", nullptr}, Case{"1e", nullptr}, Case{"", nullptr},
                   Case{"1,5", nullptr}}) {
        auto value = cbr::fetch::parse_decimal(c.text);
        if (!c.value) {
            EXPECT_FALSE(value) << c.text;
            continue;
        }
        ASSERT_TRUE(value) << c.text << ": " << value.error();
        EXPECT_EQ(*value, *Decimal::parse(c.value)) << c.text;
    }
}

// An item is dropped when another attribute precedes ID or when its code is in small letters. An
// identifier may end in a letter, and a repeated code is kept: USD appears twice, in document
// order, so picking one is left to the caller.
TEST(RateRefreshParse, DirectoryItemsNeedIdFirstAndALetterCode) {
    std::string doc = testing::cbr_directory_xml(testing::fake_currencies()) +
                      "<Item name=\"x\" ID=\"R09999\"><ISO_Char_Code>XXX</ISO_Char_Code></Item>"
                      "<Item ID=\"R01235A\"><ISO_Char_Code>USD</ISO_Char_Code></Item>"
                      "<Item ID=\"R01111\"><ISO_Char_Code>usd</ISO_Char_Code></Item>";
    auto ids = cbr::fetch::parse_directory(doc);
    std::vector<std::string> seen;
    for (const auto& item : ids) seen.push_back(item.code + "=" + item.id);
    EXPECT_EQ(seen, (std::vector<std::string>{"USD=R01235", "EUR=R01239", "KZT=R01335", "CNY=R01375",
                                              "USD=R01235A"}));
}

TEST(RateRefreshFetch, DirectoryIsReadFromWindows1251) {
    FakeCbr fake;
    auto ids = cbr::fetch::currency_ids(fake.site());
    ASSERT_TRUE(ids) << ids.error();
    ASSERT_EQ(ids->size(), 4u);
    EXPECT_EQ(ids->at(0).code, "USD");
    EXPECT_EQ(ids->at(0).id, "R01235");
    // One request is enough for the whole directory.
    ASSERT_EQ(fake.hits().size(), 1u);
    EXPECT_EQ(fake.hits()[0].target, "/scripts/XML_valFull.asp");
    EXPECT_TRUE(fake.hits()[0].user_agent.starts_with("curl/"));
}

TEST(RateRefreshFetch, DirectoryFailures) {
    struct Case {
        FakeAnswer answer;
        const char* error;
    };
    // An empty directory is an error at this level, although parse_directory itself just returns a
    // list. A redirect is not followed: it ends in the same format error.
    for (Case c : {Case{FakeAnswer::NotFound, "www.cbr.ru недоступен: curl: (22) The requested URL returned error: 404"},
                   Case{FakeAnswer::Empty, "www.cbr.ru: справочник валют пуст или в другом формате"},
                   Case{FakeAnswer::Redirect, "www.cbr.ru: справочник валют пуст или в другом формате"}}) {
        FakeCbr fake;
        fake.set_answer("/scripts/XML_valFull.asp", c.answer);
        auto ids = cbr::fetch::currency_ids(fake.site());
        ASSERT_FALSE(ids);
        EXPECT_EQ(ids.error(), c.error);
        // A single recorded target shows that a failure is not retried.
        EXPECT_EQ(fake.targets(), std::vector<std::string>{"/scripts/XML_valFull.asp"});
    }
}

// A page that never ends, or runs past any page of the bank's, is refused, not held: the
// directory before the padding is not taken either.
TEST(RateRefreshFetch, APagePastTheBoundIsRefused) {
    FakeCbr fake;
    // 32u << 20 is 33,554,432 bytes, or 32 MiB, so the padding alone is one byte over the bound
    // whatever the size of the directory before it.
    fake.set_directory(testing::cbr_directory_xml(testing::fake_currencies()) + std::string((32u << 20) + 1, ' '));
    auto ids = cbr::fetch::currency_ids(fake.site());
    ASSERT_FALSE(ids) << ids->size();
    EXPECT_EQ(ids.error(), "www.cbr.ru недоступен: ответ больше 32 МиБ");
}

TEST(RateRefreshFetch, DynamicAddressHasSlashedDaysAndAnEscapedIdentifier) {
    FakeCbr fake;
    fake.set_dynamic("R01235", testing::cbr_dynamic_xml("R01235", {{"14.06.2024", "1", "89,0000"}}));
    auto rates = cbr::fetch::fetch_dynamic(fake.site(), "R01235", day::from_ymd(2024, 3, 3), day::from_ymd(2024, 6, 21));
    ASSERT_TRUE(rates) << rates.error();
    ASSERT_EQ(rates->size(), 1u);
    EXPECT_EQ(rates->at(0).rate.to_string(), "89");

    // Unescaped, the & would start another parameter and the # would cut the address short. They
    // become %26 and %23, while = becomes %3D and the space %20. The slashes in the days stay as
    // they are, and days and months are padded to two digits: 9 January is 09/01/2024.
    auto odd = cbr::fetch::fetch_dynamic(fake.site(), "R01&x=1 #", day::from_ymd(2024, 1, 9), day::from_ymd(2024, 1, 10));
    ASSERT_TRUE(odd) << odd.error();
    EXPECT_EQ(fake.targets(),
              (std::vector<std::string>{
                  "/scripts/XML_dynamic.asp?date_req1=03/03/2024&date_req2=21/06/2024&VAL_NM_RQ=R01235",
                  "/scripts/XML_dynamic.asp?date_req1=09/01/2024&date_req2=10/01/2024&VAL_NM_RQ=R01%26x%3D1%20%23"}));
}

TEST(RateRefreshFetch, DirectoryOverTlsWithTheTestCa) {
    // Declared before the server so that it is destroyed after it, keeping the certificate files
    // in place while the server runs.
    testing::TempDir dir;
    auto cert = testing::make_test_certificate(dir.path(), "cbr");
    FakeCbr fake(cert);
    cbr::Site site = fake.site();
    EXPECT_TRUE(site.base.starts_with("https://"));

    // curl's code 60 means that the server's certificate could not be verified, so an unknown
    // issuer must stop the request.
    auto untrusted = cbr::fetch::currency_ids(site);
    ASSERT_FALSE(untrusted);
    EXPECT_TRUE(untrusted.error().starts_with("www.cbr.ru недоступен: curl: (60) ")) << untrusted.error();

    // Naming the extra CA file is the only change between the two calls, so the success that
    // follows is due to it.
    site.extra_ca_file = cert.cert.string();
    auto ids = cbr::fetch::currency_ids(site);
    ASSERT_TRUE(ids) << ids.error();
    EXPECT_EQ(ids->size(), 4u);
}

}  // namespace
}  // namespace korvelin
