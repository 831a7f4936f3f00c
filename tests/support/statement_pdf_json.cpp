#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string_view>

#include "support/statement_pdf.hpp"

namespace korvelin::testing {
namespace {

using nlohmann::json;

Status only_keys(const json& obj, std::initializer_list<std::string_view> allowed, const std::string& where) {
    if (!obj.is_object()) return fail(where + "ожидается объект");
    for (const auto& [key, value] : obj.items()) {
        bool known = false;
        for (auto name : allowed) known = known || key == name;
        if (!known) return fail(::fmt::format("{}неизвестный ключ «{}»", where, key));
    }
    return {};
}

Result<double> number_at(const json& obj, const char* key, const std::string& where) {
    if (!obj.contains(key)) return fail(::fmt::format("{}нет ключа «{}»", where, key));
    const auto& v = obj.at(key);
    if (!v.is_number()) return fail(::fmt::format("{}«{}»: ожидается число", where, key));
    return v.get<double>();
}

Status read_bool(const json& obj, const char* key, bool& out) {
    if (!obj.contains(key)) return {};
    const auto& v = obj.at(key);
    if (!v.is_boolean()) return fail(::fmt::format("«{}»: ожидается true или false", key));
    out = v.get<bool>();
    return {};
}

Result<PlacedText> read_text(const json& obj, const std::string& where) {
    KRV_CHECK(only_keys(obj, {"x", "top", "text", "size", "space_gap"}, where));
    PlacedText placed;
    KRV_TRY(placed.x, number_at(obj, "x", where));
    KRV_TRY(placed.top, number_at(obj, "top", where));
    if (!obj.contains("text") || !obj.at("text").is_string())
        return fail(where + "«text»: ожидается строка");
    placed.text = obj.at("text").get<std::string>();
    if (obj.contains("size")) {
        KRV_TRY(placed.size, number_at(obj, "size", where));
    }
    if (obj.contains("space_gap")) {
        KRV_TRY(placed.space_gap, number_at(obj, "space_gap", where));
    }
    return placed;
}

Result<StatementPdf> read_document(const json& root) {
    KRV_CHECK(only_keys(root, {"font", "compress", "in_form", "flipped", "pages"}, ""));
    StatementPdf doc;
    if (root.contains("font")) {
        const auto& font = root.at("font");
        if (font == "type0")
            doc.font = PdfFontKind::type0;
        else if (font == "truetype")
            doc.font = PdfFontKind::truetype;
        else
            return fail(::fmt::format("«font»: ожидается \"type0\" или \"truetype\", а не {}", font.dump()));
    }
    KRV_CHECK(read_bool(root, "compress", doc.compress));
    KRV_CHECK(read_bool(root, "in_form", doc.in_form));
    KRV_CHECK(read_bool(root, "flipped", doc.flipped));
    if (!root.contains("pages") || !root.at("pages").is_array()) return fail("«pages»: ожидается массив страниц");
    for (const auto& page_json : root.at("pages")) {
        const auto page_where = ::fmt::format("страница {}: ", doc.pages.size() + 1);
        KRV_CHECK(only_keys(page_json, {"texts"}, page_where));
        PdfPage& page = doc.pages.emplace_back();
        if (!page_json.contains("texts")) continue;  // an empty page
        if (!page_json.at("texts").is_array()) return fail(page_where + "«texts»: ожидается массив");
        for (const auto& text_json : page_json.at("texts")) {
            const auto where = ::fmt::format("страница {}, текст {}: ", doc.pages.size(), page.texts.size() + 1);
            KRV_TRY(auto placed, read_text(text_json, where));
            page.texts.push_back(std::move(placed));
        }
    }
    return doc;
}

}  // namespace

Result<StatementPdf> statement_pdf_from_json(std::string_view json_text) {
    json root;
    try {
        root = json::parse(json_text);
    } catch (const json::exception& e) {
        return fail(std::string("описание PDF не читается как JSON: ") + e.what());
    }
    return read_document(root).context("описание PDF: ");
}

}  // namespace korvelin::testing
