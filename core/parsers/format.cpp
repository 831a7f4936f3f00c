#include "parsers/format.hpp"

#include <array>

#include "base/unicode.hpp"
#include "parsers/alfa.hpp"
#include "parsers/cifra.hpp"
#include "parsers/domrf.hpp"
#include "parsers/freedom.hpp"
#include "parsers/ozon.hpp"
#include "parsers/rshb.hpp"
#include "parsers/sber.hpp"
#include "parsers/tbank.hpp"
#include "parsers/yandex.hpp"

namespace korvelin::parsers {
namespace {

constexpr std::array<StatementFormat, 9> kFormats{{
    {freedom::detect, freedom::parse},
    {tbank::detect, tbank::parse},
    {cifra::detect, cifra::parse},
    {alfa::detect, alfa::parse},
    {domrf::detect, domrf::parse},
    {yandex::detect, yandex::parse},
    {rshb::detect, rshb::parse},
    {ozon::detect, ozon::parse},
    {sber::detect, sber::parse},
}};

}  // namespace

std::span<const StatementFormat> format_table() { return kFormats; }

std::optional<Result<Statement>> detect_and_parse(Lines lines) {
    for (const StatementFormat& format : kFormats) {
        if (format.detect(lines)) return format.parse(lines);
    }
    return std::nullopt;
}

std::string unknown_format_message(const std::filesystem::path& path) {
    // A path ending in ".." names no file.
    const std::string name = path.filename() == ".." ? std::string() : path.filename().native();
    return "неизвестный формат выписки: " + unicode::sanitize_utf8(name);
}

std::string bank_display_name(std::string_view bank) {
    if (bank == "t-bank") return "Т-Банк";
    if (bank == "alfa") return "Альфа-Банк";
    if (bank == "dom-rf") return "ДОМ.РФ";
    if (bank == "yandex") return "Яндекс Банк";
    if (bank == "ozon") return "Озон Банк";
    if (bank == "rshb") return "РСХБ";
    if (bank == "cifra") return "Цифра банк";
    if (bank == "sber") return "Сбербанк";
    if (bank == "freedom") return "Freedom";
    if (bank == "t-invest") return "Т-Инвестиции";
    return std::string(bank);
}

}  // namespace korvelin::parsers
