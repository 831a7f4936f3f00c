#pragma once
// OFX statements made by the tests, as UTF-8 text (support/bank_file_bytes.hpp turns it into
// the encoding a test wants): 1.x SGML with its leaf elements left unclosed and a header of
// KEY:VALUE lines, or 2.x XML.
#include <optional>
#include <string>
#include <vector>

namespace korvelin::testing {

struct OfxOperationSpec {
    std::string posted;  // "20240105" or with a time and zone
    std::string amount;  // "-1500.00"
    std::string fitid;
    std::string name;
    std::string memo;
};

struct OfxSpec {
    int version = 1;
    bool card = false;
    // The 1.x header's CHARSET, or the 2.x declaration's encoding.
    std::string charset = "1251";
    std::string organisation = "Северный банк";
    std::string server_time = "20240201120000[+3:MSK]";
    std::string account = "40817810500000012345";
    std::string currency = "RUB";
    std::string start = "20240101";
    std::string end = "20240131";
    std::optional<std::string> closing = {};
    std::string closing_as_of = "20240131";
    std::vector<OfxOperationSpec> operations = {};
};

std::string ofx_text(const OfxSpec& spec);

}  // namespace korvelin::testing
