/*
 * Holds the SQL that builds and upgrades the database as compile-time text, and hands it out by
 * step number. Nothing is executed here: the caller runs the base text first, then each step above
 * the version the file has stored, in increasing order. That order matters because the steps build
 * on the base tables and on one another, as step 1 does when it adds columns to account. The base
 * text may run any number of times, while most steps create or alter without a guard and would
 * fail on a second run. The views returned point at string literals, so they stay valid for the
 * whole run.
 */
#include "store/schema_text.hpp"

#include <array>

namespace korvelin::store::schema {
namespace {

// CREATE TABLE IF NOT EXISTS skips a table that is already there, so a column added to this text
// would never reach an existing database. It belongs in a new step, as account.archived does in
// step 1; a column present both here and in a step would make that step's ADD COLUMN fail on a new
// file. An index added here under a new name does reach older files at their next writing open,
// but a changed definition under an old name does not. This text runs before the steps, so its
// indexes may name only columns that it creates itself.
constexpr std::string_view kBase = R"sql(
CREATE TABLE IF NOT EXISTS account (
    folder TEXT PRIMARY KEY,  -- <банк>/<счёт>, как папка выписок
    bank   TEXT NOT NULL,
    name   TEXT NOT NULL,     -- название счёта модели
    kind   TEXT NOT NULL      -- класс по номеру: «счёт физлица», «вклад физлица»
);
CREATE TABLE IF NOT EXISTS statement (
    id          INTEGER PRIMARY KEY,
    account     TEXT NOT NULL REFERENCES account(folder),
    contract    TEXT NOT NULL,  -- номер счёта банка (договор внутри счёта модели)
    currency    TEXT NOT NULL,
    period_from TEXT NOT NULL,
    covered_to  TEXT NOT NULL,  -- последний день с данными
    created     TEXT,           -- дата формирования
    opening     INTEGER,        -- остатки в копейках, если банк их даёт
    closing     INTEGER,
    file_sha256 TEXT NOT NULL UNIQUE,
    file_path   TEXT,           -- оригинал относительно папки данных
    imported_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS operation (
    id           INTEGER PRIMARY KEY,
    statement_id INTEGER NOT NULL REFERENCES statement(id),
    account      TEXT NOT NULL,
    contract     TEXT NOT NULL,
    currency     TEXT NOT NULL,
    book_date    TEXT NOT NULL,     -- день проводки: по нему выписки покрывают период
    date         TEXT NOT NULL,     -- дата операции (для карты — дата транзакции)
    time         TEXT,
    amount       INTEGER NOT NULL,  -- со знаком, в копейках валюты счёта
    op_amount    INTEGER,
    op_currency  TEXT,
    card         TEXT,              -- последние цифры карты
    kind         TEXT,
    doc_id       TEXT,
    description  TEXT NOT NULL,     -- как в выписке
    fp           TEXT NOT NULL      -- отпечаток строки: сравнение дней при перекрытии
);
CREATE TABLE IF NOT EXISTS snapshot (
    account TEXT NOT NULL REFERENCES account(folder),
    day     TEXT NOT NULL,     -- остаток на конец дня
    amount  INTEGER NOT NULL,  -- в копейках валюты счёта
    note    TEXT,
    PRIMARY KEY (account, day)
);
CREATE INDEX IF NOT EXISTS operation_contract_day ON operation(contract, book_date);
CREATE INDEX IF NOT EXISTS operation_account_day ON operation(account, book_date);
-- an account's history read by a range of operation days
CREATE INDEX IF NOT EXISTS operation_account_date ON operation(account, date);
-- an account's or a contract's statements, read without a pass over every statement;
-- their spans from the index alone, without a visit to the rows spread over the table
CREATE INDEX IF NOT EXISTS statement_account ON statement(account, period_from, covered_to, opening);
CREATE INDEX IF NOT EXISTS statement_contract ON statement(contract, period_from, covered_to, opening, closing);
-- each contract's latest statement (the bank plan's), at the end of its entries
CREATE INDEX IF NOT EXISTS statement_latest ON statement(contract, covered_to);
)sql";

// Registry in the database.
constexpr std::string_view kStep1 = R"sql(
ALTER TABLE account ADD COLUMN archived INTEGER NOT NULL DEFAULT 0;  -- скрыт в окне, но считается
ALTER TABLE account ADD COLUMN position INTEGER NOT NULL DEFAULT 0;  -- порядок в окне
CREATE TABLE contract (
    number  TEXT PRIMARY KEY,  -- лицевой счёт или IBAN, как в шапке выписки
    account TEXT NOT NULL REFERENCES account(folder)
);
CREATE TABLE party (
    id       INTEGER PRIMARY KEY,
    label    TEXT NOT NULL UNIQUE,        -- «Жена», «Работодатель»; у владельца — «Личный»
    owner    INTEGER NOT NULL DEFAULT 0,  -- 1 — сам владелец (ровно один)
    incoming TEXT                         -- refund: входящие от стороны уменьшают траты
);
CREATE UNIQUE INDEX party_owner ON party(owner) WHERE owner = 1;
CREATE TABLE alias (
    id       INTEGER PRIMARY KEY,
    pattern  TEXT NOT NULL,  -- текст или re:<регулярное выражение>
    party    INTEGER REFERENCES party(id) ON DELETE CASCADE,
    contract TEXT REFERENCES contract(number) ON DELETE CASCADE,
    CHECK ((party IS NULL) <> (contract IS NULL))
);
CREATE TABLE card (
    tail   TEXT PRIMARY KEY,  -- последние 4 цифры или default
    holder TEXT NOT NULL      -- метка держателя: владелец или сторона
);
DROP TABLE IF EXISTS reg_account;
DROP TABLE IF EXISTS reg_owner;
DROP TABLE IF EXISTS reg_party;
DROP TABLE IF EXISTS reg_card;
)sql";

// Exchange rates.
constexpr std::string_view kStep2 = R"sql(
CREATE TABLE cbr_rate (
    currency TEXT NOT NULL,  -- ISO: USD, KZT
    day      TEXT NOT NULL,  -- YYYY-MM-DD, день действия курса
    rate     TEXT NOT NULL,  -- рублей за 1 единицу (Value / Nominal ЦБ)
    PRIMARY KEY (currency, day)
);
)sql";

// Categories; the built-in set is seeded in the same transaction.
constexpr std::string_view kStep3 = R"sql(
CREATE TABLE category (
    id       INTEGER PRIMARY KEY,
    code     TEXT UNIQUE,  -- системная: salary, interest, cashback, other_income, refund, fee, cash, other
    name     TEXT NOT NULL UNIQUE,
    kind     TEXT NOT NULL CHECK (kind IN ('income', 'spending', 'refund', 'outside')),
    position INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE category_rule (
    id       INTEGER PRIMARY KEY,
    category INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    pattern  TEXT NOT NULL  -- текст, re:<шаблон> или mcc:<код>; позже добавленное важнее
);
CREATE TABLE op_category (
    account  TEXT NOT NULL,
    fp       TEXT NOT NULL,  -- отпечаток строки выписки (operation.fp)
    category INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    PRIMARY KEY (account, fp)
);
ALTER TABLE party ADD COLUMN category INTEGER REFERENCES category(id) ON DELETE SET NULL;
)sql";

// Cards; the category supplement is seeded in the same transaction.
constexpr std::string_view kStep4 = R"sql(
DELETE FROM card WHERE tail = 'default';
)sql";

// Budget.
constexpr std::string_view kStep5 = R"sql(
CREATE TABLE budget_account (
    account TEXT NOT NULL REFERENCES account(folder),
    since   TEXT NOT NULL,  -- YYYY-MM-DD: с этого дня действует
    role    TEXT NOT NULL,  -- income, savings, expense, none
    mode    TEXT,           -- для expense: limit, fixed, on_demand
    amount  INTEGER,        -- копейки: лимит или сумма (expense), буфер (income)
    payouts TEXT NOT NULL DEFAULT 'all',  -- когда пополнять: all — каждая выплата, N — раз в месяц к N числу
    PRIMARY KEY (account, since)
);
CREATE TABLE budget_item (
    name    TEXT NOT NULL,     -- «Ипотека», «Валюта»
    since   TEXT NOT NULL,
    amount  INTEGER NOT NULL,  -- копейки; 0 — статья снята с этого дня
    payout  TEXT NOT NULL,     -- all — каждая выплата, N — раз в месяц к N числу
    account TEXT REFERENCES account(folder),  -- куда уходят деньги статьи
    PRIMARY KEY (name, since)
);
)sql";

// Income sources and the owner party.
constexpr std::string_view kStep6 = R"sql(
ALTER TABLE party ADD COLUMN distribute INTEGER NOT NULL DEFAULT 0;  -- поступления распределяются
ALTER TABLE party ADD COLUMN pay_days TEXT;  -- обычные дни выплат: «5,20»
UPDATE party SET distribute = 1, pay_days = '5,20'
    WHERE category = (SELECT id FROM category WHERE code = 'salary');
INSERT INTO party(label, owner) SELECT 'Личный', 1 WHERE NOT EXISTS (SELECT 1 FROM party WHERE owner = 1);
)sql";

// System categories "people" and "own": adopt a same-named category, else insert.
constexpr std::string_view kStep7 = R"sql(
UPDATE category SET code = 'people'
    WHERE code IS NULL AND name = 'Переводы людям' AND kind = 'spending'
      AND NOT EXISTS (SELECT 1 FROM category WHERE code = 'people');
INSERT INTO category(code, name, kind, position)
    SELECT 'people', 'Переводы людям', 'spending', (SELECT COALESCE(MAX(position), 0) + 1 FROM category)
    WHERE NOT EXISTS (SELECT 1 FROM category WHERE code = 'people');
UPDATE category SET code = 'own'
    WHERE code IS NULL AND name = 'Свой перевод' AND kind = 'outside'
      AND NOT EXISTS (SELECT 1 FROM category WHERE code = 'own');
INSERT INTO category(code, name, kind, position)
    SELECT 'own', 'Свой перевод', 'outside', (SELECT COALESCE(MAX(position), 0) + 1 FROM category)
    WHERE NOT EXISTS (SELECT 1 FROM category WHERE code = 'own');
)sql";

// Broker data.
constexpr std::string_view kStep8 = R"sql(
CREATE TABLE invest_account (
    id     TEXT PRIMARY KEY,  -- идентификатор счёта у брокера (номер — агенту не отдаётся)
    name   TEXT NOT NULL,
    kind   TEXT NOT NULL,     -- брокерский, ИИС, инвесткопилка
    opened TEXT,
    closed TEXT,
    folder TEXT REFERENCES account(folder) ON DELETE SET NULL  -- счёт модели
);
CREATE TABLE invest_instrument (
    uid        TEXT PRIMARY KEY,
    figi       TEXT,
    ticker     TEXT,
    class_code TEXT,
    name       TEXT NOT NULL,
    kind       TEXT NOT NULL,  -- bond, share, etf, currency…
    currency   TEXT,
    nominal    TEXT,           -- номинал облигации
    maturity   TEXT            -- дата погашения
);
CREATE TABLE invest_operation (
    id          TEXT PRIMARY KEY,
    account     TEXT NOT NULL REFERENCES invest_account(id),
    parent      TEXT,
    time        TEXT NOT NULL,  -- RFC 3339, UTC
    day         TEXT NOT NULL,  -- день по Москве
    kind        TEXT NOT NULL,  -- INPUT, OUTPUT, BUY, SELL, COUPON, DIVIDEND, BOND_TAX, BROKER_FEE…
    state       TEXT NOT NULL,  -- EXECUTED, CANCELED, PROGRESS
    instrument  TEXT,
    payment     TEXT NOT NULL,  -- движение денег со знаком
    currency    TEXT NOT NULL,
    price       TEXT,
    commission  TEXT,
    quantity    INTEGER NOT NULL DEFAULT 0,
    name        TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT ''
);
CREATE INDEX invest_operation_day ON invest_operation(account, day);
CREATE TABLE invest_position (
    account    TEXT NOT NULL REFERENCES invest_account(id),
    day        TEXT NOT NULL,
    instrument TEXT NOT NULL,
    kind       TEXT NOT NULL,
    quantity   TEXT NOT NULL,
    average    TEXT,  -- средняя цена покупки
    price      TEXT,  -- текущая цена
    nkd        TEXT,  -- НКД на одну облигацию
    currency   TEXT NOT NULL,
    yield      TEXT,  -- доходность позиции по оценке брокера
    PRIMARY KEY (account, day, instrument)
);
CREATE TABLE invest_value (
    account  TEXT NOT NULL REFERENCES invest_account(id),
    day      TEXT NOT NULL,
    total    TEXT NOT NULL,  -- стоимость портфеля: бумаги + деньги
    currency TEXT NOT NULL,
    synced   TEXT NOT NULL,  -- когда получено, RFC 3339
    PRIMARY KEY (account, day)
);
)sql";

// Bonds.
constexpr std::string_view kStep9 = R"sql(
CREATE TABLE invest_bond (
    uid              TEXT PRIMARY KEY REFERENCES invest_instrument(uid),
    coupons_per_year INTEGER NOT NULL DEFAULT 0,
    floating         INTEGER NOT NULL DEFAULT 0,
    amortization     INTEGER NOT NULL DEFAULT 0,
    perpetual        INTEGER NOT NULL DEFAULT 0,
    subordinated     INTEGER NOT NULL DEFAULT 0,
    call_date        TEXT,  -- оферта
    risk             TEXT NOT NULL DEFAULT '',
    sector           TEXT NOT NULL DEFAULT '',
    rating           TEXT NOT NULL DEFAULT '',
    qualified        INTEGER NOT NULL DEFAULT 0,
    nominal          TEXT,  -- текущий номинал
    maturity         TEXT
);
CREATE TABLE invest_coupon (
    instrument TEXT NOT NULL,
    number     INTEGER NOT NULL,
    day        TEXT NOT NULL,
    pay        TEXT NOT NULL,  -- на одну облигацию; плавающий до фиксации — 0
    currency   TEXT NOT NULL,
    kind       TEXT NOT NULL,
    period     INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (instrument, number)
);
CREATE TABLE invest_event (
    instrument TEXT NOT NULL,
    kind       TEXT NOT NULL,  -- MTY — погашение и амортизация, CALL — оферта
    number     INTEGER NOT NULL,
    day        TEXT NOT NULL,
    pay        TEXT,           -- на одну облигацию
    value      TEXT,           -- процент номинала
    note       TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (instrument, kind, number, day)
);
)sql";

// Macro figures.
constexpr std::string_view kStep10 = R"sql(
CREATE TABLE cbr_macro (
    month     TEXT PRIMARY KEY,  -- YYYY-MM
    key_rate  TEXT NOT NULL,     -- ключевая ставка, % годовых
    inflation TEXT NOT NULL      -- инфляция год к году, %
);
)sql";

// System categories "coupons", "dividends", "securities": insert unless the code or
// the name exists, then adopt a same-named category of the kind.
constexpr std::string_view kStep11 = R"sql(
INSERT INTO category(code, name, kind, position)
    SELECT 'coupons', 'Купоны', 'income', (SELECT COALESCE(MAX(position), 0) + 1 FROM category)
    WHERE NOT EXISTS (SELECT 1 FROM category WHERE code = 'coupons')
      AND NOT EXISTS (SELECT 1 FROM category WHERE name = 'Купоны');
UPDATE category SET code = 'coupons' WHERE name = 'Купоны' AND code IS NULL AND kind = 'income';
INSERT INTO category(code, name, kind, position)
    SELECT 'dividends', 'Дивиденды', 'income', (SELECT COALESCE(MAX(position), 0) + 1 FROM category)
    WHERE NOT EXISTS (SELECT 1 FROM category WHERE code = 'dividends')
      AND NOT EXISTS (SELECT 1 FROM category WHERE name = 'Дивиденды');
UPDATE category SET code = 'dividends' WHERE name = 'Дивиденды' AND code IS NULL AND kind = 'income';
INSERT INTO category(code, name, kind, position)
    SELECT 'securities', 'Покупка и продажа бумаг', 'outside', (SELECT COALESCE(MAX(position), 0) + 1 FROM category)
    WHERE NOT EXISTS (SELECT 1 FROM category WHERE code = 'securities')
      AND NOT EXISTS (SELECT 1 FROM category WHERE name = 'Покупка и продажа бумаг');
UPDATE category SET code = 'securities'
    WHERE name = 'Покупка и продажа бумаг' AND code IS NULL AND kind = 'outside';
)sql";

// Broker history. Broker operations are read again in full: the quantity is now the
// executed one (it used to be the ordered one).
constexpr std::string_view kStep12 = R"sql(
DELETE FROM invest_operation;
CREATE TABLE invest_candle (
    instrument TEXT NOT NULL,
    day        TEXT NOT NULL,
    close      TEXT NOT NULL,  -- облигации — в процентах номинала
    PRIMARY KEY (instrument, day)
);
CREATE TABLE invest_history (
    account    TEXT NOT NULL REFERENCES invest_account(id),
    day        TEXT NOT NULL,
    cash       TEXT NOT NULL,  -- рубли на счёте по операциям
    securities TEXT NOT NULL,  -- бумаги по закрытию дня (облигации с НКД)
    PRIMARY KEY (account, day)
);
)sql";

// Agent proposals.
constexpr std::string_view kStep13 = R"sql(
CREATE TABLE proposal (
    id       INTEGER PRIMARY KEY,
    created  TEXT NOT NULL,  -- день записи, YYYY-MM-DD
    category INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    pattern  TEXT,           -- правило категории; иначе — операция (account, fp)
    account  TEXT,
    fp       TEXT,
    note     TEXT NOT NULL DEFAULT '',  -- почему, словами агента
    status   TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'applied', 'rejected')),
    CHECK ((pattern IS NULL) <> (account IS NULL AND fp IS NULL))
);
)sql";

// Own accounts whose statements are not kept.
constexpr std::string_view kStep14 = R"sql(
ALTER TABLE party ADD COLUMN untracked INTEGER NOT NULL DEFAULT 0;  -- 1 — свой счёт, выписки которого не ведутся
ALTER TABLE party ADD COLUMN bank TEXT;  -- банк этого счёта — для окна, необязательно
)sql";

// Statements of any bank: how far each was checked, the column mappings of CSV files,
// and the bank's name an account of such a file carries.
constexpr std::string_view kStep15 = R"sql(
ALTER TABLE statement ADD COLUMN level TEXT NOT NULL DEFAULT 'printed'
    CHECK (level IN ('printed', 'balance', 'joined', 'typed', 'none'));  -- до какой ступени сверена
ALTER TABLE statement ADD COLUMN note TEXT;     -- почему сохранена несверенной
ALTER TABLE statement ADD COLUMN profile TEXT;  -- разметка, по которой прочитан файл
ALTER TABLE account ADD COLUMN bank_name TEXT;  -- имя банка из файла, для банка вне списка
CREATE TABLE file_profile (
    name      TEXT PRIMARY KEY,  -- название разметки
    signature TEXT NOT NULL,     -- отпечаток строки заголовка
    body      TEXT NOT NULL      -- разметка целиком, JSON
);
CREATE INDEX file_profile_signature ON file_profile(signature);
)sql";

// Bank files' fingerprints take amounts at two places: the rows are rewritten in the
// same transaction (fingerprint_migration.hpp).
constexpr std::string_view kStep16 = R"sql(
SELECT 1;
)sql";

// The last statement of a bank file deleted, kept until it is returned or another is
// deleted: its row, the rows the deletion removed (its own and those of the days it
// rebuilt), and the levels of the statements that lost their base with it.
constexpr std::string_view kStep17 = R"sql(
CREATE TABLE IF NOT EXISTS statement_bin (
    id            INTEGER PRIMARY KEY,  -- the statement's own id, given back with it
    account       TEXT NOT NULL,
    contract      TEXT NOT NULL,
    currency      TEXT NOT NULL,
    period_from   TEXT NOT NULL,
    covered_to    TEXT NOT NULL,
    created       TEXT,
    opening       INTEGER,
    closing       INTEGER,
    file_sha256   TEXT NOT NULL,
    file_path     TEXT,
    imported_at   TEXT NOT NULL,
    level         TEXT NOT NULL,
    note          TEXT,
    profile       TEXT,
    inbox         TEXT NOT NULL,     -- имя оригинала во входящих
    written_after INTEGER NOT NULL,  -- строки счёта выше этого id записаны пересборкой дней
    state         TEXT NOT NULL      -- выписки и строки счёта сразу после удаления
);
CREATE TABLE IF NOT EXISTS operation_bin (
    id           INTEGER PRIMARY KEY,
    statement_id INTEGER NOT NULL,
    account      TEXT NOT NULL,
    contract     TEXT NOT NULL,
    currency     TEXT NOT NULL,
    book_date    TEXT NOT NULL,
    date         TEXT NOT NULL,
    time         TEXT,
    amount       INTEGER NOT NULL,
    op_amount    INTEGER,
    op_currency  TEXT,
    card         TEXT,
    kind         TEXT,
    doc_id       TEXT,
    description  TEXT NOT NULL,
    fp           TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS statement_bin_level (
    statement INTEGER PRIMARY KEY,  -- выписка, сверенная по удалённой
    level     TEXT NOT NULL,
    opening   INTEGER,
    note      TEXT
);
)sql";

// The place in the list is the step's number less one, so the order is part of the file format.
// Step 6 looks up the salary category in the table step 3 creates, step 12 empties the table step
// 8 creates, and step 13 refers to category. A new step goes at the end, together with a higher
// kSchemaVersion: too many entries do not compile, but too few do, and leave empty texts at the
// end. An edit to a step already applied reaches only databases still below its number, so a later
// correction needs a step of its own. Step 16 has to keep its place though its text changes
// nothing.
constexpr std::array<std::string_view, kSchemaVersion> kSteps = {
    kStep1,  kStep2,  kStep3,  kStep4,  kStep5,  kStep6,  kStep7,  kStep8,  kStep9,
    kStep10, kStep11, kStep12, kStep13, kStep14, kStep15, kStep16, kStep17,
};

}  // namespace

// The text holds many commands, so it has to go through Connection::exec; Connection::prepare
// takes a single command and refuses a text with a second one. The same holds for most of the step
// texts. The order inside matters little to the tables, since SQLite checks a REFERENCES target
// when rows are written and not when the table is created, but each index must come after its
// table.
std::string_view base_text() { return kBase; }

// Gives only the SQL part of a step. Steps 3 and 4 also have categories seeded, and step 16 has
// fingerprints rewritten, in the same transaction as the text, so running the texts alone does not
// bring a database to the same state. The text does not set user_version either: whoever runs it
// has to record the new number, or the step would be taken as pending again.
std::string_view step_text(std::uint64_t n) {
    // The zero test has to come before the subtraction below: n is unsigned, so 0 - 1 would wrap
    // to the largest value and index far outside the array. With kSchemaVersion at 17, both 0 and
    // 18 give an empty view rather than an error. SQLite runs an empty text successfully and does
    // nothing, so a caller that steps past the range gets no failure from this call or from exec,
    // and must keep to 1..kSchemaVersion itself.
    if (n == 0 || n > kSchemaVersion) return {};
    // A stored version v is therefore also the index of the next step to run. A database at
    // version 14 needs steps 15, 16 and 17, which are entries 14, 15 and 16; one at version 0
    // starts with entry 0, which is kStep1.
    return kSteps[n - 1];
}

}  // namespace korvelin::store::schema
