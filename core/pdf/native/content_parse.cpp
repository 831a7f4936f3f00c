#include "pdf/native/content_parse.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <charconv>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "pdf/native/object.hpp"

namespace korvelin::pdf::native {

namespace {

// Deeper nesting is no content any writer makes; it is refused before it costs a deep
// destruction.
constexpr std::size_t kMaxNesting = 256;

Operand number_operand(double value) {
    Operand o;
    o.kind = Operand::Kind::number;
    o.number = value;
    return o;
}

Operand text_operand(Operand::Kind kind, std::string bytes) {
    Operand o;
    o.kind = kind;
    o.bytes = std::move(bytes);
    return o;
}

std::optional<Operand> integer_operand(const std::string& text) {
    std::string_view s = text;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc() && end == s.data() + s.size()) return number_operand(static_cast<double>(value));
    // Past 64 bits: the nearest number still says more than nothing.
    if (auto real = real_number(s)) return number_operand(*real);
    return std::nullopt;
}

bool valid_dict(const Operand& dict) {
    if (dict.items.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < dict.items.size(); i += 2) {
        if (dict.items[i].kind != Operand::Kind::name) return false;
    }
    return true;
}

}  // namespace

bool parse_content(std::string_view bytes, Budget& budget, const std::function<void(const Operation&)>& handle) {
    // The buffer only points at the bytes; qpdf reads them, never writes.
    Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), bytes.size());
    auto input = std::make_shared<BufferInputSource>("content", &buffer);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();

    Operation operation;
    std::vector<Operand> open;  // arrays and dictionaries being read, innermost last
    auto add = [&](Operand operand) {
        if (open.empty()) {
            operation.operands.push_back(std::move(operand));
        } else {
            open.back().items.push_back(std::move(operand));
        }
    };

    for (;;) {
        QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
        spend_operations(budget, 1);
        switch (token.getType()) {
        case QPDFTokenizer::tt_eof:
            return open.empty();
        case QPDFTokenizer::tt_integer: {
            auto number = integer_operand(token.getValue());
            if (!number) return false;
            add(std::move(*number));
            break;
        }
        case QPDFTokenizer::tt_real: {
            auto number = real_number(token.getValue());
            if (!number) return false;
            add(number_operand(*number));
            break;
        }
        case QPDFTokenizer::tt_string:
            add(text_operand(Operand::Kind::string, token.getValue()));
            break;
        case QPDFTokenizer::tt_name:
            add(text_operand(Operand::Kind::name, token.getValue()));
            break;
        case QPDFTokenizer::tt_bool:
            add(text_operand(Operand::Kind::boolean, token.getValue()));
            break;
        case QPDFTokenizer::tt_null:
            add(Operand{});
            break;
        case QPDFTokenizer::tt_array_open:
        case QPDFTokenizer::tt_dict_open: {
            if (open.size() >= kMaxNesting) return false;
            Operand container;
            container.kind = token.getType() == QPDFTokenizer::tt_array_open ? Operand::Kind::array
                                                                              : Operand::Kind::dict;
            open.push_back(std::move(container));
            break;
        }
        case QPDFTokenizer::tt_array_close:
        case QPDFTokenizer::tt_dict_close: {
            const auto kind = token.getType() == QPDFTokenizer::tt_array_close ? Operand::Kind::array
                                                                                : Operand::Kind::dict;
            if (open.empty() || open.back().kind != kind) return false;
            Operand done = std::move(open.back());
            open.pop_back();
            if (kind == Operand::Kind::dict) {
                if (!valid_dict(done)) return false;
                done.items.clear();
            }
            add(std::move(done));
            break;
        }
        case QPDFTokenizer::tt_word:
            if (!open.empty()) {
                // A bare word inside an array or dictionary is kept as an element nothing reads.
                add(text_operand(Operand::Kind::word, token.getValue()));
                break;
            }
            operation.op = token.getValue();
            handle(operation);
            operation.operands.clear();
            if (operation.op == "ID") {
                // The one white-space character after ID, then the image data up to EI.
                char skipped = 0;
                input->read(&skipped, 1);
                tokenizer.expectInlineImage(input);
                QPDFTokenizer::Token image = tokenizer.readToken(input, "content", true);
                if (image.getType() != QPDFTokenizer::tt_inline_image) return false;
                spend_operations(budget, image.getValue().size() / kDecodedBytesPerOperation);
            }
            break;
        default:  // a bad token or a brace
            return false;
        }
    }
}

std::vector<double> operand_numbers(const std::vector<Operand>& operands) {
    std::vector<double> numbers;
    for (const Operand& o : operands) {
        if (o.kind == Operand::Kind::number) numbers.push_back(o.number);
    }
    return numbers;
}

}  // namespace korvelin::pdf::native
