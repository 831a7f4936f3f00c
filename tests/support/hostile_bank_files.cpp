/*
 * Builds each bad file in memory beside the exact refusal expected for it, so a change to a file's
 * name, line or limit must be made in its message too.
 */
#include "support/hostile_bank_files.hpp"

#include "support/bank_files.hpp"

namespace korvelin::testing {

std::vector<HostileBankFile> hostile_bank_files() {
    std::vector<HostileBankFile> files;
    // A million separators make 1,000,001 columns.
    files.push_back({"columns.csv", "a;b\n" + std::string(1'000'000, ';') + "\n", std::nullopt,
                     "columns.csv: в строке 2 больше 256 столбцов", true});
    files.push_back(
        {"line.csv", "a;b\n" + std::string(2u << 20, 'x') + "\n", std::nullopt, "line.csv: строка 2 длиннее 1 МиБ", true});
    // The explicit length of 8 keeps the NUL, which would otherwise end the literal; it sits at
    // offset 6, counted from 0.
    files.push_back({"nul.csv", std::string("a;b\n1;\0\n", 8), std::nullopt, "nul.csv: нулевой байт на позиции 6", true});
    std::string noise = "a;b\n";
    // 37 is odd, so the values run through all 128 bytes from 0x80 to 0xFF before repeating, 32
    // times over.
    for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>(0x80 + (i * 37) % 128));
    files.push_back({"noise.csv", std::move(noise), std::nullopt,
                     "noise.csv: кодировка не распознана: это не текст UTF-8, windows-1251, cp866 или KOI8-R", true});
    std::string rows;
    rows.reserve(2'100'000);
    // The inclusive bound gives 1,000,001 lines, one past the limit.
    for (int i = 0; i <= 1'000'000; ++i) rows.append("1\n");
    files.push_back({"rows.csv", std::move(rows), std::nullopt, "rows.csv: больше 1000000 строк", true});
    files.push_back({"dotted.csv",
                     "Дата операции;Дата платежа;Номер карты;Статус;Сумма операции;Валюта операции;Сумма платежа;"
                     "Валюта платежа;Кэшбэк;Категория;MCC;Описание;Бонусы\r\n01.03.2024;;;OK;;;1.234.5;RUB;;;;x;\r\n",
                     tbank_profile(), "dotted.csv: в строке 2: не сумма «1.234.5»", false});
    files.push_back({"totals.txt", exchange_file(false, "4799.51"), std::nullopt,
                     "totals.txt: не сходится: остаток по операциям 4799.50, в файле 4799.51", false});
    return files;
}

}  // namespace korvelin::testing
