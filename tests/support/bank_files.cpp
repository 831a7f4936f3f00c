/*
 * Writes small bank exports of different shapes and, for the CSV ones, the profile that tells how
 * to read each. A file and its profile are a pair: the column numbers, header row, delimiter, date
 * format and decimal mark in the JSON have to match the text built beside it, so neither can be
 * changed alone. Every profile goes through profile_from_json(). Text is composed in UTF-8 and,
 * where a file needs another encoding, passed through encoded() as the last step.
 */
#include "support/bank_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "records/read.hpp"

namespace korvelin::testing {

bankfiles::Profile profile_from_json(std::string_view text) {
    const records::Json json = records::Json::parse(text);
    bankfiles::Profile profile;
    // A failed read is reported but does not stop the test, and the profile is returned as far as
    // it was filled.
    const Status read = records::read_value(json, profile, records::Source::Argument);
    EXPECT_TRUE(read) << read.error();
    return profile;
}

std::string vtb_csv(std::string_view income) {
    // The spending total covers the executed rows only: 1 000,00 + 234,56 = 1 234,56, without the
    // 50,00 still in progress. The income row of 82 604,01 is the figure the parameter agrees or
    // disagrees with. One description is quoted because it holds the delimiter itself.
    const std::string text = csv_text(
        {{"Выписка по счёту", std::string(kVtbAccount)},
         {"Период", "01.02.2024 - 29.02.2024"},
         {"Баланс на конец периода", "91 369,45"},
         {"Поступления", income},
         {"Списания", "1 234,56"},
         {},
         {"Дата операции", "Дата обработки", "Сумма", "Валюта", "Описание", "Статус"},
         {"01.02.2024 10:15:00", "01.02.2024", "82 604,01", "RUB", "Зарплата за январь", "Исполнено"},
         {"05.02.2024 12:00:00", "06.02.2024", "-1 000,00", "RUB", "Магазин", "Исполнено"},
         {"10.02.2024 09:00:00", "10.02.2024", "-234,56", "RUB", "\"Кафе «Ромашка»; зал\"", "Исполнено"},
         {"28.02.2024 18:00:00", "", "-50,00", "RUB", "Такси", "В обработке"}},
        ';');
    return encoded(text, FixtureEncoding::windows1251);
}

// Rows count from zero and the blank line counts too, which puts the header at row 6. The totals
// are pairs of row and column, so [2, 1] is the closing balance; both ends of the period are read
// from the one cell [1, 1]. Braces are doubled because the text goes through fmt::format.
bankfiles::Profile vtb_profile() {
    return profile_from_json(fmt::format(R"({{
        "name": "ВТБ счёт", "bank": "ВТБ", "format": "csv",
        "header": ["Дата операции", "Дата обработки", "Сумма", "Валюта", "Описание", "Статус"],
        "encoding": "windows-1251", "delimiter": ";", "header_row": 6,
        "columns": {{"date": 0, "book_date": 1, "amount": 2, "currency": 3, "description": [4], "status": 5}},
        "date_format": "ДД.ММ.ГГГГ", "decimal_mark": ",", "amount_sign": "as_is",
        "outgoing": [], "skip": ["Отменено"], "pending": ["В обработке"], "account_number": "{}", "currency": null,
        "totals": {{"closing": [2, 1], "income": [3, 1], "spending": [4, 1], "period_from": [1, 1], "period_to": [1, 1]}}
    }})",
                                         kVtbAccount));
}

std::string tbank_csv(FixtureEncoding encoding, int first_day) {
    // Each day's rows depend on the day alone, so that two files over the same days agree.
    std::string text = csv_text({{"Дата операции", "Дата платежа", "Номер карты", "Статус", "Сумма операции",
                                  "Валюта операции", "Сумма платежа", "Валюта платежа", "Кэшбэк", "Категория", "MCC",
                                  "Описание", "Бонусы"}},
                                ';');
    // Four days in a row meet each case once, so every file has five data rows. Files starting on
    // days 1 and 3 share days 3 and 4, with the same lines in both. The last day is first_day + 3,
    // which has to stay within March.
    for (int n = first_day; n < first_day + 4; ++n) {
        const std::string day = fmt::format("{:02}.03.2024", n);
        switch (n % 4) {
            case 0:
                text += fmt::format("{0} 10:00:00;{0};*1234;OK;-1000,00;RUB;-1000,00;RUB;;Супермаркеты;5411;Пятёрочка;0,00\r\n", day);
                break;
            case 1:
                // The operation is in dollars and the payment in roubles; the profile takes
                // op_amount and amount from these two separate columns.
                text += fmt::format("{0} 11:30:00;{0};*1234;OK;-25,00;USD;-2500,00;RUB;;Отели;7011;Hotel Booking;0,00\r\n", day);
                // A refused payment on the same day, which the profile's skip list names by its
                // status.
                text += fmt::format("{0} 11:31:00;{0};*1234;FAILED;-9999,00;RUB;-9999,00;RUB;;Разное;5999;Отказ;0,00\r\n", day);
                break;
            case 2:
                // A top-up has neither a card nor an MCC, so both cells are empty.
                text += fmt::format("{0} 09:05:00;{0};;OK;3000,00;RUB;3000,00;RUB;;Пополнения;;Пополнение. Перевод;0,00\r\n", day);
                break;
            default:
                text += fmt::format("{0} 20:00:00;{0};*1234;OK;-1000,00;RUB;-1000,00;RUB;;Супермаркеты;5411;Пятёрочка;0,00\r\n", day);
                break;
        }
    }
    return encoded(text, encoding);
}

bankfiles::Profile tbank_profile(std::string name, std::string_view account) {
    bankfiles::Profile profile = profile_from_json(fmt::format(R"({{
        "name": "", "bank": "Т-Банк", "format": "csv",
        "header": ["Дата операции", "Дата платежа", "Номер карты", "Статус", "Сумма операции", "Валюта операции",
                   "Сумма платежа", "Валюта платежа", "Кэшбэк", "Категория", "MCC", "Описание", "Бонусы"],
        "encoding": "utf-8", "delimiter": ";", "header_row": 0,
        "columns": {{"date": 0, "book_date": 1, "card": 2, "status": 3, "op_amount": 4, "op_currency": 5,
                    "amount": 6, "currency": 7, "mcc": 10, "description": [11]}},
        "date_format": "ДД.ММ.ГГГГ", "decimal_mark": ",", "amount_sign": "as_is",
        "outgoing": [], "skip": ["FAILED"], "pending": [], "account_number": "{}", "currency": null, "totals": {{}}
    }})",
                                                               account));
    // The name is set after parsing, so it may hold quotes or backslashes. The account goes into
    // the JSON text itself and must not.
    profile.name = std::move(name);
    return profile;
}

// Amounts carry no sign: the type column tells the direction, and the profile lists «Списание» as
// outgoing. The quoted description holds a comma, the delimiter of this file.
std::string alfa_csv() {
    const std::string account(kAlfaAccount);
    return csv_text({{"Дата операции", "Номер счета", "Тип", "Сумма", "Валюта", "Описание"},
                     {"2024-04-01", account, "Пополнение", "5000.00", "RUR", "Перевод от Иванова И.И."},
                     {"2024-04-02", account, "Списание", "1234.50", "RUR", "\"Оплата, кафе\""},
                     {"2024-04-02", account, "Списание", "65.50", "RUR", "Метро"}},
                    ',');
}

// No account number is fixed here, as the file names the account in column 1 of each row. The text
// does not go through fmt::format, so its braces are single.
bankfiles::Profile alfa_profile() {
    return profile_from_json(R"({
        "name": "Альфа новая", "bank": "Альфа-Банк", "format": "csv",
        "header": ["Дата операции", "Номер счета", "Тип", "Сумма", "Валюта", "Описание"],
        "encoding": "utf-8", "delimiter": ",", "header_row": 0,
        "columns": {"date": 0, "account": 1, "direction": 2, "amount": 3, "currency": 4, "description": [5]},
        "date_format": "ГГГГ-ММ-ДД", "decimal_mark": ".", "amount_sign": "as_is",
        "outgoing": ["Списание"], "skip": [], "pending": [], "account_number": null, "currency": null, "totals": {}
    })");
}

std::string chain_csv(int break_at) {
    // Rows run from the newest to the oldest, and each balance is the one below it plus the row's
    // own amount: 2 500,00 - 500,00 = 2 000,00, then - 300,00 = 1 700,00. break_at counts data
    // rows from the top. 3 spoils the oldest balance, and so its link to the row above; 2 spoils
    // the middle one, and so both links. Any other value leaves the chain whole.
    const std::string third = break_at == 3 ? "2 500,01" : "2 500,00";
    const std::string second = break_at == 2 ? "2 000,10" : "2 000,00";
    const std::string text = csv_text({{"Дата", "Сумма", "Остаток", "Описание"},
                                       {"03.05.2024", "-300,00", "1 700,00", "Аптека"},
                                       {"02.05.2024", "-500,00", second, "Кино"},
                                       {"01.05.2024", "1 500,00", third, "Возврат"}},
                                      ';');
    return encoded(text, FixtureEncoding::windows1251);
}

bankfiles::Profile chain_profile() {
    return profile_from_json(fmt::format(R"({{
        "name": "Газпромбанк карта", "bank": "Газпромбанк", "format": "csv",
        "header": ["Дата", "Сумма", "Остаток", "Описание"],
        "encoding": "windows-1251", "delimiter": ";", "header_row": 0,
        "columns": {{"date": 0, "amount": 1, "balance": 2, "description": [3]}},
        "date_format": "ДД.ММ.ГГГГ", "decimal_mark": ",", "amount_sign": "as_is",
        "outgoing": [], "skip": [], "pending": [], "account_number": "{}", "currency": null, "totals": {{}}
    }})",
                                         kChainAccount));
}

namespace {

// Kopecks as «-1 234,56» with no thousands mark: «-1234,56».
std::string comma_money(std::int64_t kopecks) {
    // The sign is printed apart from the digits, since -50 / 100 is 0 and would lose it: -50 gives
    // «-0,50».
    const std::int64_t whole = kopecks < 0 ? -kopecks : kopecks;
    return fmt::format("{}{},{:02}", kopecks < 0 ? "-" : "", whole / 100, whole % 100);
}

}  // namespace

std::string long_csv(int rows, Day first) {
    std::string text = "Дата;Сумма;Остаток;Описание\r\n";
    // A guess at the bytes per row to save reallocations; it does not limit the text. rows must
    // not be negative, as the cast would make it huge.
    text.reserve(static_cast<std::size_t>(rows) * 56);
    std::int64_t balance = 100'000'000;
    for (int i = 0; i < rows; ++i) {
        const bool income = i % 3 == 0;
        // Every third row is an income of 1 500,00; the others spend from 1,00 to 958,63 by row
        // number. Row 0 brings the balance from 1 000 000,00 to 1 001 500,00, and row 1 takes 2,37
        // off it.
        const std::int64_t kopecks = income ? 150'000 : -(100 + (i % 700) * 137);
        balance += kopecks;
        // There are 300 rows to a day, oldest first, and the row number in the description keeps
        // rows of equal amount apart.
        text += fmt::format("{};{};{};{} {}\r\n", day::dotted(day::add_days(first, i / 300)), comma_money(kopecks),
                            comma_money(balance), income ? "Пополнение" : "Покупка", i);
    }
    return text;
}

bankfiles::Profile long_profile() {
    return profile_from_json(fmt::format(R"({{
        "name": "Длинная карта", "bank": "Банк Длинный", "format": "csv",
        "header": ["Дата", "Сумма", "Остаток", "Описание"],
        "encoding": "utf-8", "delimiter": ";", "header_row": 0,
        "columns": {{"date": 0, "amount": 1, "balance": 2, "description": [3]}},
        "date_format": "ДД.ММ.ГГГГ", "decimal_mark": ",", "amount_sign": "as_is",
        "outgoing": [], "skip": [], "pending": [], "account_number": "{}", "currency": null, "totals": {{}}
    }})",
                                         kLongAccount));
}

// The closing balance is the caller's: 4799.50 agrees with the first account's section (1000.00 +
// 5000.00 - 1200.50), and any other value contradicts it.
std::string exchange_file(bool two_accounts, std::string_view closing, bool dos) {
    const std::string first(kExchangeAccount);
    const std::string second(kExchangeSecondAccount);
    // The encoding named in the header is chosen by the same flag as the bytes at the end, so the
    // two agree. The header lists the first account even when the file holds two.
    std::string text = fmt::format(
        "1CClientBankExchange\r\nВерсияФормата=1.03\r\nКодировка={}\r\nОтправитель=Бухгалтерия\r\nПолучатель=\r\n"
        "ДатаСоздания=05.06.2024\r\nВремяСоздания=10:00:00\r\nДатаНачала=01.06.2024\r\nДатаКонца=04.06.2024\r\n"
        "РасчСчет={}\r\n",
        dos ? "DOS" : "Windows", first);
    text += fmt::format(
        "СекцияРасчСчет\r\nДатаНачала=01.06.2024\r\nДатаКонца=04.06.2024\r\nРасчСчет={}\r\nНачальныйОстаток=1000.00\r\n"
        "ВсегоПоступило=5000.00\r\nВсегоСписано=1200.50\r\nКонечныйОстаток={}\r\nКонецРасчСчет\r\n",
        first, closing);
    if (two_accounts)
        text += fmt::format(
            "СекцияРасчСчет\r\nДатаНачала=01.06.2024\r\nДатаКонца=04.06.2024\r\nРасчСчет={}\r\nНачальныйОстаток=0.00\r\n"
            "ВсегоПоступило=300.00\r\nВсегоСписано=0.00\r\nКонечныйОстаток=300.00\r\nКонецРасчСчет\r\n",
            second);
    // The account's side gives the direction: it receives document 15 and pays document 16. The
    // day of receipt, 03.06, differs from the document's own, 02.06. The purposes have a space at
    // the end of one and two at the start of the other, so trimming shows.
    text += fmt::format(
        "СекцияДокумент=Платежное поручение\r\nНомер=15\r\nДата=02.06.2024\r\nСумма=5000.00\r\n"
        "ПлательщикСчет=40702810999999999999\r\nПлательщик=ООО Ромашка\r\nПолучательСчет={}\r\nДатаПоступило=03.06.2024\r\n"
        "НазначениеПлатежа=Оплата по счёту 7 \r\nКонецДокумента\r\n"
        "СекцияДокумент=Платежное поручение\r\nНомер=16\r\nДата=04.06.2024\r\nСумма=1200.50\r\nПлательщикСчет={}\r\n"
        "ДатаСписано=04.06.2024\r\nПолучательСчет=40702810888888888888\r\nНазначениеПлатежа=  Аренда за июнь\r\n"
        "КонецДокумента\r\n",
        first, first);
    // This document is the whole of the second account's income of 300.00, and its date falls
    // before that of document 16 above it.
    if (two_accounts)
        text += fmt::format(
            "СекцияДокумент=Платежное поручение\r\nНомер=17\r\nДата=03.06.2024\r\nСумма=300.00\r\n"
            "ПлательщикСчет=40702810777777777777\r\nПолучательСчет={}\r\nДатаПоступило=03.06.2024\r\n"
            "НазначениеПлатежа=Возврат\r\nКонецДокумента\r\n",
            second);
    text += "КонецФайла\r\n";
    return encoded(text, dos ? FixtureEncoding::cp866 : FixtureEncoding::windows1251);
}

}  // namespace korvelin::testing
