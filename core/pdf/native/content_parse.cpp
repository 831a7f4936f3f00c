#include "pdf/native/content_parse.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "pdf/native/content_tokens.hpp"
#include "pdf/native/object.hpp"

namespace korvelin::pdf::native {

namespace {

// Deeper nesting is no content any writer makes; it is refused before it costs a deep
// destruction.
constexpr std::size_t kMaxNesting = 256;
// Decoded texts of one operation are kept in blocks of this size (a longer text in a
// block of its own), so that what was kept never moves while more is added.
constexpr std::size_t kKeepingBlock = std::size_t{16} << 10;

// The decoded strings and names of the operation being read. The reader decodes into
// one buffer of its own, which the next token overwrites.
struct Keeping {
    std::vector<std::string> blocks;
    std::size_t current = 0;  // blocks before it are full

    std::string_view keep(std::string_view text) {
        while (current < blocks.size() && blocks[current].capacity() - blocks[current].size() < text.size()) {
            // A block that already holds texts cannot grow without moving them.
            if (blocks[current].empty()) {
                blocks[current].reserve(text.size());
                break;
            }
            ++current;
        }
        if (current == blocks.size()) {
            blocks.emplace_back();
            blocks.back().reserve(std::max(kKeepingBlock, text.size()));
        }
        std::string& block = blocks[current];
        const std::size_t at = block.size();
        block.append(text);
        return std::string_view(block).substr(at, text.size());
    }

    void clear() {
        for (std::size_t i = 0; i <= current && i < blocks.size(); ++i) blocks[i].clear();
        current = 0;
    }
};

Operand number_operand(double value) {
    Operand o;
    o.kind = Operand::Kind::number;
    o.number = value;
    return o;
}

Operand text_operand(Operand::Kind kind, std::string_view bytes) {
    Operand o;
    o.kind = kind;
    o.bytes = bytes;
    return o;
}

std::optional<Operand> integer_operand(std::string_view s) {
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

// A text that lives in the content stays there; a decoded one is kept.
bool points_into(std::string_view text, std::string_view bytes) {
    return text.data() >= bytes.data() && text.data() + text.size() <= bytes.data() + bytes.size();
}

}  // namespace

bool parse_content(std::string_view bytes, Budget& budget, const std::function<void(const Operation&)>& handle) {
    ContentReader reader{bytes, 0, {}};
    Keeping keeping;

    Operation operation;
    std::vector<Operand> open;  // arrays and dictionaries being read, innermost last
    // Element lists of operations handled, kept for the next arrays: a TJ array comes
    // with nearly every line of text.
    std::vector<std::vector<Operand>> spare_items;
    auto add = [&](Operand operand) {
        if (open.empty()) {
            operation.operands.push_back(std::move(operand));
        } else {
            open.back().items.push_back(std::move(operand));
        }
    };
    auto text = [&](std::string_view value) { return points_into(value, bytes) ? value : keeping.keep(value); };

    for (;;) {
        const ContentToken token = next_token(reader);
        spend_operations(budget, 1);
        switch (token.kind) {
        case TokenKind::eof:
            return open.empty();
        case TokenKind::integer: {
            auto number = integer_operand(token.value);
            if (!number) return false;
            add(std::move(*number));
            break;
        }
        case TokenKind::real: {
            auto number = real_number(token.value);
            if (!number) return false;
            add(number_operand(*number));
            break;
        }
        case TokenKind::string:
            add(text_operand(Operand::Kind::string, text(token.value)));
            break;
        case TokenKind::name:
            add(text_operand(Operand::Kind::name, text(token.value)));
            break;
        case TokenKind::boolean:
            add(text_operand(Operand::Kind::boolean, token.value));
            break;
        case TokenKind::null:
            add(Operand{});
            break;
        case TokenKind::array_open:
        case TokenKind::dict_open: {
            if (open.size() >= kMaxNesting) return false;
            Operand container;
            container.kind = token.kind == TokenKind::array_open ? Operand::Kind::array : Operand::Kind::dict;
            if (!spare_items.empty()) {
                container.items = std::move(spare_items.back());
                spare_items.pop_back();
            }
            open.push_back(std::move(container));
            break;
        }
        case TokenKind::array_close:
        case TokenKind::dict_close: {
            const auto kind = token.kind == TokenKind::array_close ? Operand::Kind::array : Operand::Kind::dict;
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
        case TokenKind::word:
            if (!open.empty()) {
                // A bare word inside an array or dictionary is kept as an element nothing reads.
                add(text_operand(Operand::Kind::word, token.value));
                break;
            }
            operation.op = token.value;
            handle(operation);
            for (Operand& operand : operation.operands) {
                if (operand.items.capacity() == 0) continue;
                operand.items.clear();
                spare_items.push_back(std::move(operand.items));
            }
            operation.operands.clear();
            keeping.clear();
            if (operation.op == "ID") {
                // The image data up to EI: no tokens, but work all the same.
                const ContentToken image = inline_image_token(reader);
                if (image.kind != TokenKind::inline_image) return false;
                spend_operations(budget, image.value.size() / kDecodedBytesPerOperation);
            }
            break;
        default:  // a bad token or a brace
            return false;
        }
    }
}

}  // namespace korvelin::pdf::native
