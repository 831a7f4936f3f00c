#pragma once
// A loopback stand-in for the central bank's site: the currency directory and the
// daily rates in windows-1251 XML, and the key-rate page. Records every request.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbr/site.hpp"
#include "support/loopback_server.hpp"

namespace korvelin::testing {

struct FakeCurrency {
    std::string id;    // "R01235"
    std::string code;  // "USD"; empty writes an empty ISO_Char_Code element
    std::string name;  // "Доллар США"
};

struct FakeRecord {
    std::string date;     // "14.06.2024"
    std::string nominal;  // "1"
    std::string value;    // "89,0000"
};

struct FakeMonth {
    std::string month;      // "05.2024"
    std::string key_rate;   // "16,00"
    std::string inflation;  // "8,30"
};

// USD R01235, EUR R01239, KZT R01335 (nominal 100), CNY R01375 and an item without a
// letter code, as the bank writes them.
std::vector<FakeCurrency> fake_currencies();
std::string cbr_directory_xml(const std::vector<FakeCurrency>& items);
std::string cbr_dynamic_xml(const std::string& id, const std::vector<FakeRecord>& records);
std::string key_rate_page(const std::vector<FakeMonth>& months);
// Cyrillic and ASCII to windows-1251; anything else becomes '?'.
std::string to_windows_1251(std::string_view utf8);

enum class FakeAnswer { Document, NotFound, Redirect, Empty };

class FakeCbr {
public:
    // Serves fake_currencies() and an empty rates document for every identifier.
    explicit FakeCbr(std::optional<TlsFiles> tls = std::nullopt);
    ~FakeCbr();

    cbr::Site site() const;

    // Documents are given in UTF-8; the XML ones are served in windows-1251.
    void set_directory(const std::string& xml);
    void set_dynamic(const std::string& id, const std::string& xml);
    void set_key_rate_page(const std::string& html);
    // How a path ("/scripts/XML_valFull.asp", "/scripts/XML_dynamic.asp",
    // "/hd_base/infl/") answers from now on.
    void set_answer(const std::string& path, FakeAnswer answer);

    std::vector<HttpHit> hits() const;
    std::vector<std::string> targets() const;
    void clear_hits();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<LoopbackServer> server_;
};

}  // namespace korvelin::testing
