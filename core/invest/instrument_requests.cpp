/*
 * Requests instruments, bond parameters, coupons and bond events from the broker's API and turns
 * the JSON answers into store records. The get_ functions send the requests in order and pass each
 * answer to the read_ functions, which send nothing themselves. Those keep two cases apart: an
 * empty optional means that the answer holds no usable record, and an error means that a value was
 * present but unreadable. An empty record in a list is skipped, while an error ends the whole
 * fetch.
 */
#include "invest/instrument_requests.hpp"

#include <utility>

#include "base/unicode.hpp"
#include "invest/reading.hpp"
#include "store/invest_kinds.hpp"
#include "store/invest_words.hpp"

namespace korvelin::invest::api {

using store::invest_kinds::InstrumentKind;
using store::invest_kinds::instrument_kind;

namespace {

namespace words = store::invest_words;

constexpr std::string_view kInstrumentByMethod = "InstrumentsService/GetInstrumentBy";
constexpr std::string_view kBondByMethod = "InstrumentsService/BondBy";
constexpr std::string_view kCouponsMethod = "InstrumentsService/GetBondCoupons";
constexpr std::string_view kEventsMethod = "InstrumentsService/GetBondEvents";

// The whole schedule, past and future, in one request.
constexpr const char* kScheduleFrom = "2000-01-01T00:00:00Z";
constexpr const char* kScheduleTo = "2100-01-01T00:00:00Z";

// The counts a bond may have; past them a count reads as none.
constexpr std::int64_t kMostCouponsAYear = 365;
constexpr std::int64_t kLongestCouponPeriod = 36'600;  // days, a hundred years
// A coupon numbered outside 1 to 100000 is skipped, whereas an event numbered outside 0 to 100000
// is kept with the number 0.
constexpr std::int64_t kMostNumber = 100'000;           // of a coupon or an event

nlohmann::json by_uid(const std::string& uid) { return {{"idType", "INSTRUMENT_ID_TYPE_UID"}, {"id", uid}}; }

nlohmann::json schedule_body(const std::string& uid) {
    return {{"instrumentId", uid}, {"from", kScheduleFrom}, {"to", kScheduleTo}};
}

// The server's answer for a uid it does not know (gRPC NOT_FOUND, its own code 50002).
bool is_unknown_instrument(const Reply& reply) {
    // All three values have to match; a 404 with other codes is left to judge like any other
    // reply.
    return reply.status == 404 && read_int(field(reply.answer, "code")).optional() == 5 &&
           read_int(field(reply.answer, "description")).optional() == 50002;
}

// A level not listed here gives an empty text, unlike coupon_kind, which has a word for other
// types.
std::string risk_word(const nlohmann::json& level) {
    const std::string code = without_prefix(read_text(level), "RISK_LEVEL_");
    if (code == "LOW") return std::string(words::kRiskLow);
    if (code == "MODERATE") return std::string(words::kRiskModerate);
    if (code == "HIGH") return std::string(words::kRiskHigh);
    return {};
}

std::string coupon_kind(const nlohmann::json& type) {
    const std::string code = without_prefix(read_text(type), "COUPON_TYPE_");
    if (code == "FIX") return std::string(words::kCouponFixed);
    if (code == "CONSTANT") return std::string(words::kCouponConstant);
    if (code == "FLOATING") return std::string(words::kCouponFloating);
    if (code == "DISCOUNT") return std::string(words::kCouponDiscount);
    if (code == "MORTGAGE") return std::string(words::kCouponMortgage);
    if (code == "VARIABLE") return std::string(words::kCouponVariable);
    return std::string(words::kCouponOther);
}

// The code left after the prefix is itself the stored kind when it equals one of the two words.
// For another type the result is none, which makes read_bond_event skip the item.
std::optional<std::string> event_kind(const nlohmann::json& type) {
    const std::string code = without_prefix(read_text(type), "EVENT_TYPE_");
    if (code == words::kRedemption || code == words::kOffer) return code;
    return std::nullopt;
}

// Appends what each item of the answer's "events" reads as, skipping the rest.
template <class Record, class Reader>
Status read_events(const nlohmann::json& answer, const std::string& uid, Reader read, std::vector<Record>& out) {
    // Coupon answers also keep their list under "events", so read_coupon goes through here too. An
    // error stops at that item, with the earlier records already appended to `out`.
    for (const nlohmann::json& item : items(answer, "events")) {
        KRV_TRY(auto record, read(uid, item));
        if (record) out.push_back(std::move(*record));
    }
    return {};
}

// A value of the answer of `method`: absent is none, unreadable fails the answer.
template <class T>
Result<std::optional<T>> readable(Reading<T> read, std::string_view method) {
    if (read.unreadable()) return fail(unread(method));
    return read.optional();
}

}  // namespace

// Serves both the general answer and the bond's own, which have the same "instrument" layout;
// `method` only tells the error which request it came from.
Result<std::optional<store::InvestInstrument>> read_instrument(const nlohmann::json& answer, std::string_view method) {
    const nlohmann::json& item = field(answer, "instrument");
    store::InvestInstrument instrument;
    instrument.uid = read_text(field(item, "uid"));
    // An instrument without a uid has nothing to be stored under, so the answer counts as holding
    // none.
    if (instrument.uid.empty()) return std::optional<store::InvestInstrument>();
    instrument.figi = read_text(field(item, "figi"));
    instrument.ticker = read_text(field(item, "ticker"));
    instrument.class_code = read_text(field(item, "classCode"));
    instrument.name = read_text(field(item, "name"));
    instrument.kind = read_text(field(item, "instrumentType"));
    instrument.currency = unicode::to_upper(read_text(field(item, "currency")));
    KRV_TRY(instrument.nominal, readable(quotation_to_decimal(field(item, "nominal")), method));
    instrument.maturity = read_moscow_day(field(item, "maturityDate"));
    return std::optional<store::InvestInstrument>(std::move(instrument));
}

Result<std::optional<store::BondInfo>> read_bond(const nlohmann::json& answer) {
    const nlohmann::json& item = field(answer, "instrument");
    store::BondInfo bond;
    bond.uid = read_text(field(item, "uid"));
    if (bond.uid.empty()) return std::optional<store::BondInfo>();
    KRV_TRY(auto per_year, readable(read_int(field(item, "couponQuantityPerYear")), kBondByMethod));
    // A count that is absent or out of range becomes 0, so 400 coupons a year reads as 0; only an
    // unreadable one fails the bond.
    bond.coupons_per_year = within(per_year, 0, kMostCouponsAYear).value_or(0);
    bond.floating = read_flag(field(item, "floatingCouponFlag"));
    bond.amortization = read_flag(field(item, "amortizationFlag"));
    bond.perpetual = read_flag(field(item, "perpetualFlag"));
    bond.subordinated = read_flag(field(item, "subordinatedFlag"));
    bond.call_date = read_moscow_day(field(item, "callDate"));
    bond.risk = risk_word(field(item, "riskLevel"));
    bond.sector = read_text(field(item, "sector"));
    bond.rating = read_rating(field(item, "ratings"));
    bond.qualified = read_flag(field(item, "forQualInvestorFlag"));
    KRV_TRY(bond.nominal, readable(quotation_to_decimal(field(item, "nominal")), kBondByMethod));
    bond.maturity = read_moscow_day(field(item, "maturityDate"));
    return std::optional<store::BondInfo>(std::move(bond));
}

std::string read_rating(const nlohmann::json& ratings) {
    if (!ratings.is_array() || ratings.empty()) return {};
    const nlohmann::json* chosen = &ratings.front();
    // The first rating is the one to beat. With days none, 2 March and 2 March the third is
    // chosen: the second beats none and the third wins the tie.
    std::optional<Day> chosen_day = read_moscow_day(field(*chosen, "ratingDate"));
    for (std::size_t i = 1; i < ratings.size(); ++i) {
        std::optional<Day> day = read_moscow_day(field(ratings[i], "ratingDate"));
        // None is earlier than every day, and the later of equals wins.
        if (day >= chosen_day) {
            chosen = &ratings[i];
            chosen_day = day;
        }
    }
    const std::string text =
        read_text(field(*chosen, "agencyName")) + " " + read_text(field(*chosen, "ratingLevel"));
    // When the agency or the level is empty, the joining space would be left at one end; with both
    // empty the result is an empty text.
    return std::string(unicode::trim(text));
}

Result<std::optional<store::BondCoupon>> read_coupon(const std::string& uid, const nlohmann::json& item) {
    KRV_TRY(auto read_number, readable(read_int(field(item, "couponNumber")), kCouponsMethod));
    const auto number = within(read_number, 1, kMostNumber);
    const nlohmann::json& pay = field(item, "payOneBond");
    KRV_TRY(auto paid, readable(quotation_to_decimal(pay), kCouponsMethod));
    KRV_TRY(auto period, readable(read_int(field(item, "couponPeriod")), kCouponsMethod));
    auto day = read_moscow_day(field(item, "couponDate"));
    // Checked after the values above have been read, so an unreadable number, payment or period
    // fails the answer even for a coupon that would be skipped for lack of a day.
    if (!number || !day) return std::optional<store::BondCoupon>();
    // A missing payment is stored as zero, which the accrual in history.cpp takes as not fixed yet
    // and replaces with the last fixed one before it. A period stored as 0 is counted there as one
    // day.
    return std::optional<store::BondCoupon>(store::BondCoupon{.instrument = uid,
                                                              .number = *number,
                                                              .day = *day,
                                                              .pay = paid.value_or(Decimal()),
                                                              .currency = read_currency(pay).value_or("RUB"),
                                                              .kind = coupon_kind(field(item, "couponType")),
                                                              .period = within(period, 0, kLongestCouponPeriod).value_or(0)});
}

Result<std::optional<store::BondEvent>> read_bond_event(const std::string& uid, const nlohmann::json& item) {
    auto kind = event_kind(field(item, "eventType"));
    // Other kinds leave here before their values are read, so an unreadable number or payment in
    // one of them can't fail the answer.
    if (!kind) return std::optional<store::BondEvent>();
    KRV_TRY(auto number, readable(read_int(field(item, "eventNumber")), kEventsMethod));
    KRV_TRY(auto pay, readable(read_nonzero(field(item, "payOneBond")), kEventsMethod));
    KRV_TRY(auto value, readable(read_nonzero(field(item, "value")), kEventsMethod));
    auto day = read_moscow_day(field(item, "eventDate"));
    // The payment day stands in when the event has no day of its own; with neither, the event is
    // skipped, since the record needs a day.
    if (!day) day = read_moscow_day(field(item, "payDate"));
    if (!day) return std::optional<store::BondEvent>();
    return std::optional<store::BondEvent>(store::BondEvent{.instrument = uid,
                                                            .kind = std::move(*kind),
                                                            .number = within(number, 0, kMostNumber).value_or(0),
                                                            .day = *day,
                                                            .pay = pay,
                                                            .value = value,
                                                            .note = read_text(field(item, "note"))});
}

Result<std::optional<store::InvestInstrument>> get_instrument(ApiCall& api, const std::string& uid) {
    // Uses exchange, which hands back the reply with its status, so that an unknown uid can become
    // an empty result before judge turns the reply into an answer or an error.
    KRV_TRY(Reply reply, api.exchange(kInstrumentByMethod, by_uid(uid)));
    if (is_unknown_instrument(reply)) return std::optional<store::InvestInstrument>();
    KRV_TRY(nlohmann::json answer, judge(kInstrumentByMethod, std::move(reply)));
    KRV_TRY(auto instrument, read_instrument(answer, kInstrumentByMethod));
    // Anything but a bond is finished after one request; a bond needs a second one for its nominal
    // and maturity.
    if (!instrument || instrument_kind(instrument->kind) != InstrumentKind::bond) return instrument;

    KRV_TRY(nlohmann::json bond_answer, api.call(kBondByMethod, by_uid(uid)));
    // The bond's own answer knows its nominal and maturity better, none included.
    KRV_TRY(auto bond, read_instrument(bond_answer, kBondByMethod));
    // If the second answer holds no instrument, the nominal and maturity of the first one stay.
    if (bond) {
        instrument->nominal = bond->nominal;
        instrument->maturity = bond->maturity;
    }
    return instrument;
}

Result<std::optional<BondDetails>> get_bond_details(ApiCall& api, const std::string& uid) {
    KRV_TRY(nlohmann::json bond_answer, api.call(kBondByMethod, by_uid(uid)));
    KRV_TRY(auto info, read_bond(bond_answer));
    // Without the bond itself its schedule is not asked for, which saves the three requests below.
    if (!info) return std::optional<BondDetails>();

    BondDetails details{.info = std::move(*info), .coupons = {}, .events = {}};
    KRV_TRY(nlohmann::json coupons, api.call(kCouponsMethod, schedule_body(uid)));
    // The details are returned only once all requests have succeeded; a failure here or below
    // discards what was read before it.
    KRV_CHECK(read_events(coupons, uid, read_coupon, details.coupons));
    // The two types are asked for separately and appended to one list, the MTY events before the
    // CALL ones, so the list as a whole need not be in order of day.
    for (const char* type : {"EVENT_TYPE_MTY", "EVENT_TYPE_CALL"}) {
        nlohmann::json body = schedule_body(uid);
        body["type"] = type;
        KRV_TRY(nlohmann::json events, api.call(kEventsMethod, body));
        KRV_CHECK(read_events(events, uid, read_bond_event, details.events));
    }
    return std::optional<BondDetails>(std::move(details));
}

}  // namespace korvelin::invest::api
