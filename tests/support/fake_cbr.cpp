/*
 * Imitates a central bank's site with a currency directory, a rate history per currency and an
 * HTML page of key rates. The builder functions make these documents as UTF-8 text, tests put them
 * into the shared state through the setters, and the handler picks one by path under the same
 * mutex. The two XML documents are turned into windows-1251 as they are sent, while the HTML page
 * goes out unchanged. A special answer set for a path takes precedence over its document.
 */
#include "support/fake_cbr.hpp"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "base/unicode.hpp"

namespace korvelin::testing {

// The last entry has no letter code, so a directory built from this list includes an item with an
// empty ISO_Char_Code.
std::vector<FakeCurrency> fake_currencies() {
    return {{"R01235", "USD", "Доллар США"},
            {"R01239", "EUR", "Евро"},
            {"R01335", "KZT", "Казахстанских тенге"},
            {"R01375", "CNY", "Китайский юань"},
            {"R01436", "", "Литовский лит"}};
}

// The result is UTF-8 although its declaration says windows-1251; the bytes match it once the
// handler has converted them. Names and codes go in unescaped, so they must already be valid XML
// text.
std::string cbr_directory_xml(const std::vector<FakeCurrency>& items) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                      "<Valuta name=\"Foreign Currency Market Lib\">\r\n";
    for (const FakeCurrency& item : items) {
        xml += "<Item ID=\"" + item.id + "\">\r\n<Name>" + item.name + "</Name>\r\n<EngName>Currency</EngName>\r\n" +
               "<Nominal>1</Nominal>\r\n<ParentCode>" + item.id + "    </ParentCode>\r\n" +
               "<ISO_Num_Code>0</ISO_Num_Code>\r\n<ISO_Char_Code>" + item.code + "</ISO_Char_Code>\r\n</Item>\r\n";
    }
    return xml + "</Valuta>\r\n";
}

// The date range is fixed text and doesn't follow the dates of the records. An empty list gives a
// well-formed document without records.
std::string cbr_dynamic_xml(const std::string& id, const std::vector<FakeRecord>& records) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<ValCurs ID=\"" + id +
                      "\" DateRange1=\"01.01.2024\" DateRange2=\"31.12.2024\" name=\"Foreign Currency Market "
                      "Dynamic\">\r\n";
    for (const FakeRecord& r : records) {
        xml += "<Record Date=\"" + r.date + "\" Id=\"" + id + "\"><Nominal>" + r.nominal + "</Nominal><Value>" +
               r.value + "</Value><VunitRate>" + r.value + "</VunitRate></Record>\r\n";
    }
    return xml + "</ValCurs>\r\n";
}

std::string key_rate_page(const std::vector<FakeMonth>& months) {
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Инфляция и ключевая "
                       "ставка Банка России</title></head><body>\n<table class=\"data\">\n<tr><th>Дата</th>"
                       "<th>Ключевая ставка, % годовых</th><th>Инфляция, % г/г</th><th>Цель по инфляции, %</th>"
                       "</tr>\n";
    for (const FakeMonth& m : months) {
        html += "<tr>\n            <td>" + m.month + "</td>\n            <td>" + m.key_rate +
                "</td>\n            <td>" + m.inflation + "</td>\n            <td>4,00</td>\n          </tr>\n";
    }
    return html + "</table>\n</body></html>\n";
}

std::string to_windows_1251(std::string_view utf8) {
    std::string out;
    for (char32_t c : unicode::decode(utf8)) {
        // U+0410 to U+044F is one unbroken run that maps to 0xC0 to 0xFF: U+0411 becomes 0xC1 and
        // U+044F becomes 0xFF. The letters U+0401 and U+0451 lie outside the run and need their
        // own codes. Other characters become '?', so each code point gives one byte.
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c >= 0x0410 && c <= 0x044F)
            out += static_cast<char>(0xC0 + (c - 0x0410));
        else if (c == 0x0401)
            out += static_cast<char>(0xA8);
        else if (c == 0x0451)
            out += static_cast<char>(0xB8);
        else
            out += '?';
    }
    return out;
}

struct FakeCbr::State {
    std::mutex mutex;
    std::string directory = cbr_directory_xml(fake_currencies());
    std::map<std::string, std::string> dynamic;
    // The qualified name is needed because the member hides the function of the same name inside
    // this struct.
    std::string key_rate_page = testing::key_rate_page({});
    std::map<std::string, FakeAnswer> answers;

    HttpReply answer(const HttpHit& hit) {
        std::lock_guard lock(mutex);
        // Matched by path without the query, so a special answer for the rate history applies to
        // whichever currency is asked. FakeAnswer::Document falls through to the normal answer,
        // which undoes an earlier special one.
        auto special = answers.find(hit.path);
        if (special != answers.end()) {
            switch (special->second) {
                case FakeAnswer::NotFound: return HttpReply(404, "<html>Not Found</html>", "text/html");
                case FakeAnswer::Redirect: return HttpReply::redirect(302, "/error/");
                case FakeAnswer::Empty: return HttpReply(200, "", "text/xml");
                case FakeAnswer::Document: break;
            }
        }
        if (hit.path == "/scripts/XML_valFull.asp")
            return HttpReply(200, to_windows_1251(directory), "text/xml; charset=windows-1251");
        if (hit.path == "/scripts/XML_dynamic.asp") {
            std::string id = query_value(hit.target, "VAL_NM_RQ");
            auto doc = dynamic.find(id);
            // An unknown id gets status 200 and a history without records, not a 404.
            std::string xml = doc != dynamic.end() ? doc->second : cbr_dynamic_xml(id, {});
            return HttpReply(200, to_windows_1251(xml), "text/xml; charset=windows-1251");
        }
        if (hit.path == "/hd_base/infl/") return HttpReply(200, key_rate_page, "text/html; charset=utf-8");
        return HttpReply(404, "<html>Not Found</html>", "text/html");
    }

    static std::string query_value(const std::string& target, const std::string& name) {
        std::size_t q = target.find('?');
        if (q == std::string::npos) return {};
        std::string_view query = std::string_view(target).substr(q + 1);
        while (!query.empty()) {
            std::string_view pair = query.substr(0, query.find('&'));
            // The extra 1 drops the '&'. The last pair has none after it, so the minimum keeps the
            // cut within the text: "a=1&b=2" loses 4 characters, then 3.
            query.remove_prefix(std::min(query.size(), pair.size() + 1));
            // The '=' must follow the name directly, so a longer name that starts the same way
            // doesn't match. The value is returned without percent-decoding.
            if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
                return std::string(pair.substr(name.size() + 1));
        }
        return {};
    }
};

FakeCbr::FakeCbr(std::optional<TlsFiles> tls) : state_(std::make_shared<State>()) {
    // The handler's own share keeps the state alive for as long as the server can call it.
    std::shared_ptr<State> state = state_;
    server_ = std::make_unique<LoopbackServer>([state](const HttpHit& hit) { return state->answer(hit); },
                                               std::move(tls));
}

FakeCbr::~FakeCbr() = default;

cbr::Site FakeCbr::site() const { return cbr::Site{server_->base_url(), ""}; }

// Expects UTF-8, as the builders give it; text already in windows-1251 would be converted a second
// time when served.
void FakeCbr::set_directory(const std::string& xml) {
    std::lock_guard lock(state_->mutex);
    state_->directory = xml;
}

void FakeCbr::set_dynamic(const std::string& id, const std::string& xml) {
    std::lock_guard lock(state_->mutex);
    state_->dynamic[id] = xml;
}

void FakeCbr::set_key_rate_page(const std::string& html) {
    std::lock_guard lock(state_->mutex);
    state_->key_rate_page = html;
}

void FakeCbr::set_answer(const std::string& path, FakeAnswer answer) {
    std::lock_guard lock(state_->mutex);
    state_->answers[path] = answer;
}

std::vector<HttpHit> FakeCbr::hits() const { return server_->hits(); }
std::vector<std::string> FakeCbr::targets() const { return server_->targets(); }
void FakeCbr::clear_hits() { server_->clear_hits(); }

}  // namespace korvelin::testing
