#include "records/call_args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "base/memory.hpp"
#include "records/json_span.hpp"
#include "records/read_args.hpp"
#include "records/wanted.hpp"

namespace korvelin::records {
namespace {

// A byte array's bytes go into one buffer reserved at once for the most elements the
// call's text can hold (a digit and a comma each). Pages never written take no memory,
// so a 20 MB file costs its 20 MB: no doubling copies, no chunks to join.
class ByteCollector {
public:
    explicit ByteCollector(std::size_t text_size) : bound_(text_size / 2 + 1) {}

    void push(std::uint8_t b) {
        if (bytes_.capacity() == 0) bytes_.reserve(bound_);
        bytes_.push_back(b);
    }

    Bytes take() { return std::exchange(bytes_, Bytes()); }

    void clear() { Bytes().swap(bytes_); }

private:
    std::size_t bound_;
    Bytes bytes_;
};

// What a byte array's element that is no byte is refused with.
constexpr std::string_view kNotAByte = "ожидалось число от 0 до 255";

// What is read inside a value where nothing is: an object or array kept empty.
const Wanted kNothing{};
// What is read of a call where no record says: all of it.
const Wanted kWhole = [] {
    Wanted all;
    all.whole = true;
    return all;
}();

// Builds the call's tree of what `wanted` reads, but byte arrays, which go to a
// ByteCollector; everything else is read past and dropped as it is met, never built.
class CallSax {
public:
    // `lifted`, when given, holds the bytes of the byte arrays the text carries as
    // placeholders ("[]"), in the text's order. `wanted` null keeps every key.
    CallSax(CallArgs& out, const std::vector<std::string_view>& byte_keys, std::size_t text_size, const Wanted* wanted,
            std::vector<Bytes>* lifted = nullptr)
        : out_(out), byte_keys_(byte_keys), wanted_(wanted), collector_(text_size), lifted_(lifted) {}

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool v) { return scalar(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return scalar(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) {
        if (bytes_depth_ == 1 && !byte_failure_ && v <= 255) {  // the common case of a file's bytes
            collector_.push(static_cast<std::uint8_t>(v));
            return true;
        }
        return scalar(Json(v));
    }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return scalar(Json(v)); }
    bool string(Json::string_t& v) { return scalar(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return scalar(Json()); }  // not produced by JSON text

    bool start_object(std::size_t) {
        if (!deeper()) return false;
        return open(Json::object());
    }
    bool start_array(std::size_t) {
        if (!deeper()) return false;
        if (bytes_depth_ == 0 && skip_depth_ == 0 && stack_.size() == 1 && stack_[0]->is_object() &&
            is_byte_key(key_)) {
            bytes_depth_ = 1;
            bytes_key_ = key_;
            byte_failure_.reset();
            return true;
        }
        return open(Json::array());
    }
    bool end_object() {
        --depth_;
        return close();
    }
    bool end_array() {
        --depth_;
        return close();
    }

    bool key(Json::string_t& k) {
        if (depth_ == 1) top_key_ = k;
        if (bytes_depth_ > 0 || skip_depth_ > 0) return true;
        if (stack_.size() == 1) {
            // The last occurrence of a key wins, whichever form it came in.
            auto it = out_.bytes.find(k);
            if (it != out_.bytes.end()) out_.bytes.erase(it);
            stack_[0]->erase(k);
        }
        key_ = std::move(k);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        // Where it broke, not the library's English or an excerpt of the text (it may
        // hold a secret).
        error_ = ::fmt::format("это не JSON (ошибка в позиции {})", position);
        return false;
    }

    Json& root() { return root_; }
    // Byte arrays closed at the top level, placeholders or not.
    std::size_t byte_arrays() const { return lifted_taken_; }
    const std::string& error() const { return error_; }
    std::optional<TooDeep>& too_deep() { return too_deep_; }

private:
    // One level more; false, ending the parse, past the limit. The argument object is
    // the first level, so an argument's value has kMaxNesting levels of its own.
    bool deeper() {
        if (++depth_ <= kMaxNesting + 1) return true;
        too_deep_ = TooDeep{top_key_, ::fmt::format("вложенность глубже {} уровней", kMaxNesting)};
        return false;
    }

    bool is_byte_key(const std::string& k) const {
        return std::find(byte_keys_.begin(), byte_keys_.end(), k) != byte_keys_.end();
    }

    Json* place(Json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        Json& slot = top[key_];
        slot = std::move(value);
        return &slot;
    }

    // What is read of the value met next; null when nothing is, and it is read past.
    const Wanted* next_wanted(bool object) const {
        if (stack_.empty()) {
            // Only an object carries arguments.
            if (!object) return &kNothing;
            return wanted_ == nullptr ? &kWhole : wanted_;
        }
        const Wanted* around = wanted_stack_.back();
        return stack_.back()->is_array() ? around->each() : around->under(key_);
    }

    bool scalar(Json&& value) {
        if (bytes_depth_ > 0) {
            if (bytes_depth_ == 1) byte_element(value);
            return true;
        }
        if (skip_depth_ > 0 || next_wanted(false) == nullptr) return true;
        place(std::move(value));
        return true;
    }

    bool open(Json&& container) {
        if (bytes_depth_ > 0) {
            if (bytes_depth_ == 1 && !byte_failure_) fail_bytes(std::string(kNotAByte));
            ++bytes_depth_;
            return true;
        }
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return true;
        }
        const Wanted* wanted = next_wanted(container.is_object());
        if (wanted == nullptr) {
            skip_depth_ = 1;
            return true;
        }
        stack_.push_back(place(std::move(container)));
        wanted_stack_.push_back(wanted);
        return true;
    }

    bool close() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        if (bytes_depth_ > 0) {
            if (--bytes_depth_ == 0) {
                ByteArg& arg = out_.bytes[bytes_key_];
                arg.failure = std::move(byte_failure_);
                arg.bytes = arg.failure ? Bytes() : collector_.take();
                collector_.clear();
                // Where the arrays were lifted, every one in the text is a placeholder.
                if (lifted_ && lifted_taken_ < lifted_->size()) arg.bytes = std::move((*lifted_)[lifted_taken_]);
                ++lifted_taken_;
            }
            return true;
        }
        stack_.pop_back();
        wanted_stack_.pop_back();
        return true;
    }

    void byte_element(const Json& value) {
        if (byte_failure_) return;
        if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 255) {
            collector_.push(static_cast<std::uint8_t>(value.get<std::uint64_t>()));
            return;
        }
        fail_bytes(std::string(kNotAByte));
    }

    void fail_bytes(std::string reason) {
        byte_failure_ = std::move(reason);
        collector_.clear();
    }

    CallArgs& out_;
    const std::vector<std::string_view>& byte_keys_;
    const Wanted* wanted_;
    Json root_;
    std::vector<Json*> stack_;
    std::vector<const Wanted*> wanted_stack_;  // what is read inside each of stack_
    std::size_t skip_depth_ = 0;               // arrays and objects open inside one read past
    std::string key_;
    std::string error_;

    std::size_t depth_ = 0;  // arrays and objects open around the parser's position
    std::string top_key_;    // the last key of the argument object
    std::optional<TooDeep> too_deep_;

    int bytes_depth_ = 0;  // nesting inside a byte array; 0 when outside
    std::string bytes_key_;
    std::optional<std::string> byte_failure_;
    ByteCollector collector_;
    std::vector<Bytes>* lifted_;
    std::size_t lifted_taken_ = 0;
};

using json_span::kNone;
using json_span::skip_space;
using json_span::string_end;

// The array opening at `i` when it is nothing but integers 0..255 as JSON writes them
// (no sign, no leading zero, no fraction or exponent): its bytes into `out`, and where
// it ends; kNone for anything else, which is left to the parser to judge.
std::size_t plain_byte_array(std::string_view s, std::size_t i, Bytes& out) {
    const std::size_t n = s.size();
    i = skip_space(s, i + 1);
    if (i < n && s[i] == ']') return i + 1;
    // A digit and a comma each at the least: room reserved once, its pages untouched
    // until written, and those asked for on huge pages.
    out.reserve((n - i) / 2 + 1);
    memory::advise_huge_pages(out.data(), out.capacity());
    for (;;) {
        if (i >= n) return kNone;
        unsigned digit = static_cast<unsigned char>(s[i]) - unsigned{'0'};
        if (digit > 9) return kNone;
        unsigned value = digit;
        ++i;
        if (value != 0) {
            for (int more = 0; more < 2 && i < n; ++more, ++i) {
                digit = static_cast<unsigned char>(s[i]) - unsigned{'0'};
                if (digit > 9) break;
                value = value * 10 + digit;
            }
        }
        if (value > 255) return kNone;
        out.push_back(static_cast<std::uint8_t>(value));
        if (i < n && s[i] == ',') {
            ++i;
            if (i < n && json_span::is_space(s[i])) i = skip_space(s, i);
            continue;
        }
        i = skip_space(s, i);
        if (i < n && s[i] == ',') {
            i = skip_space(s, i + 1);
            continue;
        }
        if (i < n && s[i] == ']') return i + 1;
        return kNone;
    }
}

// A call's text with its top-level byte arrays lifted out: each replaced by "[]" and
// its bytes kept in order.
// What is kept of the text beside the arrays is copied: past this much, the text is
// read as it stands instead, so a call costs no second copy of a long argument.
constexpr std::size_t kMostLiftedText = std::size_t{1} << 20;

struct Lifted {
    std::string text;
    std::vector<Bytes> arrays;
};

// Walks the top level of the object and lifts every byte key's array. None where there
// is nothing to lift or the walk meets anything unusual (a key with an escape, an
// array of anything but plain bytes, text that is no object): the parser alone then
// reads the text as it stands. What the walk delimits is checked by parsing the lifted
// text, which keeps everything but the arrays.
std::optional<Lifted> lift_byte_arrays(std::string_view text, const std::vector<std::string_view>& byte_keys) {
    if (byte_keys.empty()) return std::nullopt;
    std::size_t i = skip_space(text, 0);
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    i = skip_space(text, i + 1);
    Lifted lifted;
    std::size_t copied = 0;  // the text before this is in `lifted.text`
    while (true) {
        if (i >= text.size() || text[i] != '"') return std::nullopt;
        const std::size_t key_end = string_end(text, i);
        if (key_end == kNone) return std::nullopt;
        const std::string_view key = text.substr(i + 1, key_end - i - 2);
        if (key.find('\\') != std::string_view::npos) return std::nullopt;
        i = skip_space(text, key_end);
        if (i >= text.size() || text[i] != ':') return std::nullopt;
        i = skip_space(text, i + 1);
        std::size_t end = kNone;
        if (i < text.size() && text[i] == '[' &&
            std::find(byte_keys.begin(), byte_keys.end(), key) != byte_keys.end()) {
            Bytes bytes;
            end = plain_byte_array(text, i, bytes);
            if (end == kNone) return std::nullopt;
            if (lifted.text.size() + (i - copied) > kMostLiftedText) return std::nullopt;
            lifted.text.append(text.substr(copied, i - copied)).append("[]");
            copied = end;
            lifted.arrays.push_back(std::move(bytes));
        } else {
            end = json_span::value_span(text, i).end;
            if (end == kNone) return std::nullopt;
        }
        i = skip_space(text, end);
        if (i < text.size() && text[i] == ',') {
            i = skip_space(text, i + 1);
            continue;
        }
        if (i < text.size() && text[i] == '}') break;
        return std::nullopt;
    }
    if (lifted.arrays.empty() || lifted.text.size() + (text.size() - copied) > kMostLiftedText) return std::nullopt;
    lifted.text.append(text.substr(copied));
    return lifted;
}

// The parse itself; `lifted` as for CallSax. With lifted arrays, a text whose byte arrays
// are not exactly its placeholders fails (its caller reads the text as sent instead).
Result<CallArgs> parse_text(std::string_view text, const std::vector<std::string_view>& byte_keys,
                            const Wanted* wanted, std::vector<Bytes>* lifted) {
    CallArgs out;
    try {
        CallSax sax(out, byte_keys, text.size(), wanted, lifted);
        const bool ok = Json::sax_parse(text.data(), text.data() + text.size(), &sax);
        if (sax.too_deep()) {
            // What was built so far is dropped; no argument of the call is read.
            out = CallArgs{};
            out.too_deep = std::move(sax.too_deep());
            return out;
        }
        if (!ok) return fail(sax.error().empty() ? std::string("это не JSON") : sax.error());
        if (lifted && sax.byte_arrays() != lifted->size()) return fail("это не JSON");
        if (sax.root().is_object()) {
            out.values = std::move(sax.root());
        } else {
            // Only an object carries arguments; whatever else was sent has no keys.
            out.values = Json::object();
            out.bytes.clear();
        }
    } catch (const std::exception&) {
        return fail("это не JSON");
    }
    return out;
}

}  // namespace

Result<CallArgs> parse_call_args(std::string_view text, const std::vector<std::string_view>& byte_keys,
                                 const Wanted* wanted) {
    // A file's bytes come as an array of millions of numbers: read by hand they cost a
    // small part of what the parser spends on each. Whatever the lifted text does not
    // read whole from is read again from the text as sent, so that every refusal (and
    // the place it names) is the parser's own.
    if (std::optional<Lifted> lifted = lift_byte_arrays(text, byte_keys)) {
        Result<CallArgs> parsed = parse_text(lifted->text, byte_keys, wanted, &lifted->arrays);
        if (parsed && !parsed->too_deep) return parsed;
    }
    return parse_text(text, byte_keys, wanted, nullptr);
}

}  // namespace korvelin::records

namespace korvelin::records::read_detail {

Error wrap_arg_failure(std::string_view command, std::string_view key, std::string_view reason) {
    return fail(::fmt::format("команда {}: аргумент {} — {}", command, key, reason));
}

Error missing_arg(std::string_view command, std::string_view key) {
    return fail(::fmt::format("команда {}: нет аргумента {}", command, key));
}

Error framed(std::string_view command, std::string_view text) {
    return fail(::fmt::format("команда {}: {}", command, text));
}

Error call_failure(std::string_view command, std::string_view reason) {
    return fail(::fmt::format("команда {}: аргументы — {}", command, reason));
}

}  // namespace korvelin::records::read_detail
