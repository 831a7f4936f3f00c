/*
 * Turns the bytes of an OFX file into statements and operations held as text, and carries them
 * between processes as table rows. ofx_table picks the encoding and decodes, then read_ofx sends
 * the text to read_sgml or read_xml; both report elements to Frames, which decides whether an
 * element is an aggregate or a leaf and tells OfxFields, where the enclosing aggregates decide
 * which field a value fills. With rows given, each operation leaves as a row when it closes, and
 * ofx_of_table rebuilds the OfxFile from those rows. Both ends must agree on the cells' order.
 */
#include "bankfiles/ofx.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "bankfiles/xml_stream.hpp"

namespace korvelin::bankfiles {

namespace {

// The view returned points into the caller's text and lives no longer than it. A text of blanks
// alone comes back empty.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Only a to z change and each byte stays one byte, so an offset found in the result holds in the
// original too; header_value relies on that. Bytes of Cyrillic text pass through unchanged,
// whatever the locale.
std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The elements OFX 1.x leaves unclosed that this reader uses or passes by: one printed with
// no value is an empty leaf, not an aggregate.
bool known_leaf(std::string_view name) {
    // Asked by read_sgml about an element with no value. When an empty MEMO is followed by FITID,
    // MEMO is taken at once as an empty leaf; were it missing here, it would be started as an
    // aggregate with FITID inside, and the closing tag of STMTTRN would be refused because MEMO
    // was still open. The array's size has to follow the list.
    static constexpr std::array<std::string_view, 40> kLeaves{
        "TRNTYPE", "DTPOSTED", "DTUSER",   "DTAVAIL", "TRNAMT",  "FITID",   "CORRECTFITID", "CORRECTACTION",
        "SRVRTID", "CHECKNUM", "REFNUM",   "SIC",     "PAYEEID", "NAME",    "EXTDNAME",     "MEMO",
        "CURRATE", "CURSYM",   "CURDEF",   "BANKID",  "BRANCHID", "ACCTID", "ACCTTYPE",     "ACCTKEY",
        "DTSTART", "DTEND",    "BALAMT",   "DTASOF",  "DTSERVER", "LANGUAGE", "ORG",        "FID",
        "CODE",    "SEVERITY", "MESSAGE",  "TRNUID",  "DTPROFUP", "DTACCTUP", "MKTGINFO",   "INTU.BID"};
    return std::find(kLeaves.begin(), kLeaves.end(), name) != kLeaves.end();
}

// The elements this reader acts on; every other one is `other`, known by its name alone.
enum class Tag : std::uint8_t {
    other, sonrs, fi, stmtrs, ccstmtrs, banktranlist, stmttrn, payee, currency, bankacctfrom, ccacctfrom, ledgerbal,
    dtserver, org, trntype, dtposted, trnamt, fitid, name, memo, cursym, curdef, acctid, bankid, dtstart, dtend, balamt,
    dtasof
};

// An element's tag from its name, found once where the element starts: by the name's
// length first, so that a name is compared with few others.
Tag tag_of(std::string_view n) {
    // Names arrive in upper case from both readers. A new tag belongs under the case for its own
    // length: put under another, it would compile and never match.
    switch (n.size()) {
        case 2: return n == "FI" ? Tag::fi : Tag::other;
        case 3: return n == "ORG" ? Tag::org : Tag::other;
        case 4: return n == "NAME" ? Tag::name : n == "MEMO" ? Tag::memo : Tag::other;
        case 5:
            return n == "FITID" ? Tag::fitid : n == "PAYEE" ? Tag::payee : n == "SONRS" ? Tag::sonrs
                 : n == "DTEND" ? Tag::dtend : Tag::other;
        case 6:
            return n == "TRNAMT" ? Tag::trnamt : n == "CURSYM" ? Tag::cursym : n == "STMTRS" ? Tag::stmtrs
                 : n == "CURDEF" ? Tag::curdef : n == "ACCTID" ? Tag::acctid : n == "BANKID" ? Tag::bankid
                 : n == "BALAMT" ? Tag::balamt : n == "DTASOF" ? Tag::dtasof : Tag::other;
        case 7:
            return n == "STMTTRN" ? Tag::stmttrn : n == "TRNTYPE" ? Tag::trntype : n == "DTSTART" ? Tag::dtstart : Tag::other;
        case 8:
            return n == "DTPOSTED" ? Tag::dtposted : n == "CURRENCY" ? Tag::currency : n == "CCSTMTRS" ? Tag::ccstmtrs
                 : n == "DTSERVER" ? Tag::dtserver : Tag::other;
        case 9: return n == "LEDGERBAL" ? Tag::ledgerbal : Tag::other;
        case 10: return n == "CCACCTFROM" ? Tag::ccacctfrom : Tag::other;
        case 12: return n == "BANKTRANLIST" ? Tag::banktranlist : n == "BANKACCTFROM" ? Tag::bankacctfrom : Tag::other;
        default: return Tag::other;
    }
}

// Cells are joined without escaping, so a cell must not hold kCellSeparator itself.
std::string row_of(std::initializer_list<std::string_view> cells) {
    std::string row;
    std::size_t size = cells.size();
    for (const std::string_view cell : cells) size += cell.size();
    // Counts one separator per cell, one more than is written, so the row is filled without
    // growing.
    row.reserve(size);
    bool first = true;
    for (const std::string_view cell : cells) {
        if (!first) row.push_back(kCellSeparator);
        row.append(cell);
        first = false;
    }
    return row;
}

// Nine cells with the letter, read back by index in ofx_of_table: a cell added or moved here must
// change there too, along with the count it checks.
std::string statement_row(const OfxStatement& s) {
    return row_of({"S", s.card ? "1" : "0", s.bank_id, s.account, s.currency, s.start, s.end, s.closing, s.closing_as_of});
}

// Eight cells with the letter, in the order of OfxOperation's members, which ofx_of_table fills by
// position.
std::string operation_row(const OfxOperation& o) {
    return row_of({"O", o.type, o.posted, o.amount, o.fitid, o.name, o.memo, o.currency});
}

// What the file's elements become: the fields of its statements, by the aggregate a leaf
// stands in. Given `rows`, each operation becomes its row of the child's answer as it
// closes, in one record kept from operation to operation, and each statement its row,
// kept in its place before its operations, once it closes.
struct OfxFields {
    // Held by reference, so the bounds must outlive the reading.
    const OfxBounds& bounds;
    std::vector<std::string>* rows = nullptr;
    OfxFile file = {};
    // The aggregates open now, outermost first. Leaves are not pushed, so the last entry is a
    // leaf's parent and the one before it the grandparent.
    std::vector<Tag> path = {};
    // Points into file.statements while a statement is open, null otherwise. Growing that vector
    // could leave it dangling; open() refuses a statement inside a statement, so none is added
    // while the pointer is in use.
    OfxStatement* statement = nullptr;
    // An index and not a pointer, since rows added for the operations may move the vector's
    // contents.
    std::size_t statement_row = 0;
    OfxOperation* operation = nullptr;
    OfxOperation kept = {};
    // Counted over the whole file, not for each statement.
    std::size_t operations = 0;
    // Bytes of the values stored so far; values passed over are not counted.
    std::size_t answer = 0;

    // Runs when an aggregate's first child starts, so an element without children does not come
    // here: an empty STMTRS makes no statement. The tag is pushed last, so until then the path
    // ends with the parent, which is what the test for BANKTRANLIST looks at.
    Result<void> open(Tag tag) {
        if (tag == Tag::stmtrs || tag == Tag::ccstmtrs) {
            if (statement != nullptr) return fail("выписка вложена в выписку");
            if (file.statements.size() >= bounds.statements)
                return fail(fmt::format("в файле больше {} выписок", bounds.statements));
            statement = &file.statements.emplace_back();
            statement->card = tag == Tag::ccstmtrs;
            if (rows != nullptr) {
                // A closing balance can come after the operations, so the row is left empty here
                // and filled in close().
                statement_row = rows->size();
                rows->emplace_back();
            }
        } else if (tag == Tag::stmttrn && statement != nullptr && !path.empty() && path.back() == Tag::banktranlist) {
            if (operation != nullptr) return fail("операция вложена в операцию");
            if (++operations > bounds.operations) return fail(fmt::format("в файле больше {} операций", bounds.operations));
            // The record still holds the previous operation's values, or moved-from strings when
            // that operation went into a statement. set() takes a non-empty field for a repeat, so
            // all seven must be emptied first.
            for (std::string* field : {&kept.type, &kept.posted, &kept.amount, &kept.fitid, &kept.name, &kept.memo, &kept.currency})
                field->clear();
            operation = &kept;
        }
        path.push_back(tag);
        return {};
    }

    Result<void> close(Tag tag) {
        path.pop_back();
        if ((tag == Tag::stmtrs || tag == Tag::ccstmtrs) && statement != nullptr) {
            // The qualifier is needed: inside the struct the plain name is the row index, which
            // hides the function.
            if (rows != nullptr) (*rows)[statement_row] = bankfiles::statement_row(*statement);
            statement = nullptr;
        }
        if (tag == Tag::stmttrn && operation != nullptr) {
            // An operation that goes into a row leaves nothing in the statement, so a large file
            // is not held twice.
            if (rows != nullptr) rows->push_back(operation_row(kept));
            else statement->operations.push_back(std::move(kept));
            operation = nullptr;
        }
        return {};
    }

    // A field counts as filled once it holds text: an empty value followed by a real one is
    // accepted, while a second value after a non-empty one is refused, even if it is the same.
    Result<void> set(std::string& field, std::string_view name, std::string_view value) {
        if (!field.empty()) return fail(fmt::format("поле {} повторяется", name));
        answer += value.size();
        if (answer > bounds.answer_bytes) return fail("в файле больше текста, чем можно прочесть");
        field.assign(value);
        return {};
    }

    // The checks come before the tag is looked at, so a control character or an overlong value is
    // refused even in an element this reader does not use. After them the parent decides: NAME
    // fills the operation inside STMTTRN or PAYEE and is passed over elsewhere.
    Result<void> leaf(Tag tag, std::string_view name, std::string_view value) {
        // Control characters refused and characters counted in one pass over the value.
        std::size_t chars = 0;
        for (const char c : value) {
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
                return fail(fmt::format("в поле {} управляющий знак", name));
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "Ж" is
            // the two bytes D0 96 and counts as one.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
        }
        if (chars > bounds.value_characters)
            return fail(fmt::format("значение поля {} длиннее {} знаков", name, bounds.value_characters));
        if (tag == Tag::other) return {};
        const Tag parent = path.empty() ? Tag::other : path.back();
        const Tag grand = path.size() < 2 ? Tag::other : path[path.size() - 2];
        if (parent == Tag::sonrs && tag == Tag::dtserver) return set(file.server_time, name, value);
        if (parent == Tag::fi && grand == Tag::sonrs && tag == Tag::org) return set(file.organisation, name, value);
        // While an operation is open, each leaf that gets this far ends in this block, so an
        // ACCTID inside the operation cannot reach the statement's own account.
        if (operation != nullptr) {
            if (parent == Tag::stmttrn) {
                switch (tag) {
                    case Tag::trntype: return set(operation->type, name, value);
                    case Tag::dtposted: return set(operation->posted, name, value);
                    case Tag::trnamt: return set(operation->amount, name, value);
                    case Tag::fitid: return set(operation->fitid, name, value);
                    case Tag::name: return set(operation->name, name, value);
                    case Tag::memo: return set(operation->memo, name, value);
                    default: return {};
                }
            }
            // A fallback: when NAME was read first, PAYEE's is skipped here instead of being
            // refused by set() as a repeat.
            if (parent == Tag::payee && tag == Tag::name && operation->name.empty()) return set(operation->name, name, value);
            if (parent == Tag::currency && tag == Tag::cursym) return set(operation->currency, name, value);
            return {};
        }
        if (statement == nullptr) return {};
        if ((parent == Tag::stmtrs || parent == Tag::ccstmtrs) && tag == Tag::curdef) return set(statement->currency, name, value);
        if (parent == Tag::bankacctfrom || parent == Tag::ccacctfrom) {
            if (tag == Tag::acctid) return set(statement->account, name, value);
            if (tag == Tag::bankid) return set(statement->bank_id, name, value);
        }
        if (parent == Tag::banktranlist) {
            if (tag == Tag::dtstart) return set(statement->start, name, value);
            if (tag == Tag::dtend) return set(statement->end, name, value);
        }
        if (parent == Tag::ledgerbal) {
            if (tag == Tag::balamt) return set(statement->closing, name, value);
            if (tag == Tag::dtasof) return set(statement->closing_as_of, name, value);
        }
        return {};
    }
};

// Elements as both forms give them: an element is a leaf when it holds text and no
// element, an aggregate when an element starts inside it.
struct Frames {
    OfxFields& fields;
    std::size_t depth;
    struct Frame {
        std::string name;
        Tag tag = Tag::other;
        bool opened = false;
        std::string text = {};
    };
    // The open elements are the first `open` frames; the frames past them keep their room
    // for the next elements, so that a file of many operations takes no new text for each.
    std::vector<Frame> stack = {};
    std::size_t open = 0;

    // Needs an open element; the callers check that `open` is not 0 first.
    Frame& top() { return stack[open - 1]; }

    // Reports the enclosing aggregate once, at its first child. Outer ones were reported when
    // their own first child started, so OfxFields sees them outermost first. Text gathered before
    // that child is dropped.
    Result<void> open_parent() {
        if (open == 0 || top().opened) return {};
        top().opened = true;
        return fields.open(top().tag);
    }

    Result<void> start(std::string_view name) {
        // With a depth of 64, the 65th nested element is refused before the stack grows.
        if (open >= depth) return fail(fmt::format("вложенность элементов глубже {}", depth));
        Result<void> parent = open_parent();
        if (!parent) return parent;
        if (open == stack.size()) stack.emplace_back();
        // A reused frame still holds an earlier element's state, so its name, tag, flag and text
        // are all set anew.
        Frame& frame = stack[open++];
        frame.name.assign(name);
        frame.tag = tag_of(name);
        frame.opened = false;
        frame.text.clear();
        return {};
    }

    Result<void> text(std::string_view t) {
        if (open == 0 || top().opened) return {};
        std::string& into = top().text;
        // Keeps the text from growing without limit before its characters are counted. A UTF-8
        // character takes at most four bytes, so 4096 characters give a limit of 16388 bytes.
        // Blanks around the value count here, while the exact count in OfxFields::leaf comes after
        // trimming.
        if (into.size() + t.size() > 4 * fields.bounds.value_characters + 4)
            return fail(fmt::format("значение поля {} длиннее {} знаков", top().name, fields.bounds.value_characters));
        into.append(t);
        return {};
    }

    // A leaf whose value is already known (SGML's unclosed leaf).
    Result<void> leaf(std::string_view name, std::string_view value) {
        Result<void> parent = open_parent();
        if (!parent) return parent;
        return fields.leaf(tag_of(name), name, value);
    }

    // The reference outlives the decrement because frames past `open` stay in the stack.
    Result<void> end_top() {
        const Frame& frame = top();
        --open;
        if (frame.opened) return fields.close(frame.tag);
        return fields.leaf(frame.tag, frame.name, trimmed(frame.text));
    }

    // Closes `name`: elements above it in an SGML file may be empty leaves left unclosed,
    // never aggregates.
    Result<void> end(std::string_view name) {
        // Searched from the innermost element outwards; `found` counts the frames up to and
        // including the match, so 0 means there is none.
        std::size_t found = open;
        while (found > 0 && stack[found - 1].name != name) --found;
        if (found == 0) return fail(fmt::format("закрыт элемент {}, который не открыт", name));
        // With STMTTRN and an unknown FOO open, the closing tag of STMTTRN gives a `found` one
        // less than `open`: FOO is first ended as an empty leaf, then STMTTRN. Had a child started
        // inside FOO, the file would be refused.
        while (open > found) {
            if (top().opened) return fail(fmt::format("элемент {} не закрыт", top().name));
            Result<void> done = end_top();
            if (!done) return done;
        }
        return end_top();
    }

    Result<void> finish() {
        if (open > 0) return fail(fmt::format("элемент {} не закрыт до конца файла", top().name));
        return {};
    }
};

// Decodes in one pass and does not read its output again, so "&amp;lt;" gives "&lt;" and not a
// bracket. An entity outside these five, or a bare ampersand, stays as printed.
std::string sgml_value(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&') {
            static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
                {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
            bool replaced = false;
            for (const auto& [entity, c] : kEntities) {
                if (raw.substr(i, entity.size()) == entity) {
                    out += c;
                    // The loop's own step passes the entity's last character.
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += raw[i];
    }
    return out;
}

// A tag's value is the text up to the next opening bracket. With a value the element is a leaf;
// without one it is a leaf if known_leaf says so, else an aggregate that waits for its closing
// tag. For TRNAMT followed by -12.50, a line break and the FITID tag, the value is "-12.50" and
// `at` moves to FITID's bracket. The header before the OFX element is skipped.
Result<void> read_sgml(std::string_view text, Frames& frames) {
    std::size_t at = text.find("<OFX>");
    if (at == std::string_view::npos) return fail("в файле нет элемента OFX");
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('>', open);
        if (close == std::string_view::npos) return fail("тег не закрыт до конца файла");
        const std::string_view tag = trimmed(text.substr(open + 1, close - open - 1));
        at = close + 1;
        if (tag.empty() || tag[0] == '!' || tag[0] == '?') continue;
        if (tag[0] == '/') {
            Result<void> ended = frames.end(upper_ascii(trimmed(tag.substr(1))));
            if (!ended) return ended;
            continue;
        }
        const std::string name = upper_ascii(tag);
        // The last value may run to the end of the text with no tag after it, so "not found"
        // becomes the text's size.
        const std::size_t next = std::min(text.find('<', at), text.size());
        const std::string_view value = trimmed(text.substr(at, next - at));
        if (value.empty() && !known_leaf(name)) {
            Result<void> started = frames.start(name);
            if (!started) return started;
            continue;
        }
        Result<void> leaf = frames.leaf(name, sgml_value(value));
        if (!leaf) return leaf;
        at = next;
        // A leaf closed as XML would close it.
        const std::string closing = "</" + name + ">";
        // The leaf was not put on the stack, so its closing tag has to be passed here: Frames::end
        // would refuse it as not open. `at` is at most the text's size, which substr accepts.
        if (upper_ascii(text.substr(at, closing.size())) == closing) at += closing.size();
    }
    return frames.finish();
}

Result<void> read_xml(std::string_view text, Frames& frames) {
    // Each name upper-cased in one kept buffer, when it is not already.
    std::string upper;
    // The view returned points at the parser's name or at `upper`, which a later call may
    // overwrite; Frames copies or compares it at once.
    const auto upper_name = [&upper](std::string_view name) -> std::string_view {
        if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return name;
        upper.assign(name);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return upper;
    };
    Result<void> parsed = parse_xml(text, XmlEvents{
        .start = [&](std::string_view name, XmlAttributes) { return frames.start(upper_name(name)); },
        .end = [&](std::string_view name) { return frames.end(upper_name(name)); },
        .text = [&](std::string_view t) { return frames.text(t); }}, "UTF-8");
    if (!parsed) return parsed;
    return frames.finish();
}

// The value of `key` in the header's KEY:VALUE lines or the XML declaration's attribute,
// within the first few kilobytes (the header is ASCII in every encoding we read).
std::string header_value(std::string_view head, std::string_view key) {
    // The key is sought in the upper-cased copy but the value is cut from the original, so it
    // keeps its case. Only the first match is tried, and it must start a line. For
    // "ENCODING:UTF-8" at offset 0 the value starts at 9 and is "UTF-8".
    const std::string upper = upper_ascii(head);
    std::size_t at = upper.find(std::string(key) + ":");
    if (at != std::string::npos && (at == 0 || head[at - 1] == '\n' || head[at - 1] == '\r')) {
        const std::size_t from = at + key.size() + 1;
        const std::size_t line_end = std::min(head.find_first_of("\r\n", from), head.size());
        return std::string(trimmed(head.substr(from, line_end - from)));
    }
    return {};
}

std::optional<std::string> declared_name(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 4096);
    const std::string lower = lower_ascii(head);
    const std::size_t xml = lower.find("<?xml");
    // An XML declaration settles the answer: when it names no encoding the result is none, and the
    // header's keys are not looked at.
    if (xml != std::string::npos) {
        const std::size_t decl_end = lower.find("?>", xml);
        const std::size_t key = lower.find("encoding", xml);
        if (key != std::string::npos && key < decl_end) {
            const std::size_t quote = lower.find_first_of("\"'", key);
            if (quote != std::string::npos && quote < decl_end) {
                const std::size_t close = lower.find(lower[quote], quote + 1);
                if (close != std::string::npos && close < decl_end) return lower.substr(quote + 1, close - quote - 1);
            }
        }
        return std::nullopt;
    }
    // Asked first, so a CHARSET of 1251 wins whatever ENCODING says; one outside these three
    // leaves the answer to ENCODING.
    const std::string charset = header_value(head, "CHARSET");
    if (charset == "1251") return std::string("windows-1251");
    if (charset == "866") return std::string("cp866");
    if (charset == "1252") return std::string("windows-1252");
    const std::string encoding = upper_ascii(header_value(head, "ENCODING"));
    if (encoding == "UTF-8" || encoding == "UTF8") return std::string("utf-8");
    return std::nullopt;
}

}  // namespace

bool is_ofx_file(std::string_view bytes) {
    std::string_view head = bytes.substr(0, 4096);
    // The mark goes first, since trimmed() does not take it for a blank and would stop at it.
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    head = trimmed(head);
    const std::string upper = upper_ascii(head);
    // An XML declaration alone could open any XML file, so the OFX instruction must be there too.
    return upper.starts_with("OFXHEADER:") || (upper.starts_with("<?XML") && upper.find("<?OFX") != std::string::npos) ||
           upper.starts_with("<OFX>");
}

std::optional<std::string> ofx_declared_encoding(std::string_view bytes) { return declared_name(bytes); }

namespace {

// The file's fields; given `rows`, its operations and statements go there as the child's
// rows (the first row left for the file's own) instead of into the statements.
Result<OfxFile> read_ofx(std::string_view text, const OfxBounds& bounds, std::vector<std::string>* rows) {
    OfxFields fields{bounds, rows};
    Frames frames{fields, bounds.depth};
    const std::string head = lower_ascii(text.substr(0, 4096));
    const std::size_t xml = head.find("<?xml");
    const std::size_t element = head.find("<ofx>");
    // Whichever comes first within 4096 bytes decides: an XML declaration found after the OFX
    // element does not make the file 2.x.
    fields.file.version = xml != std::string::npos && (element == std::string::npos || xml < element) ? 2 : 1;
    Result<void> read = fields.file.version == 2 ? read_xml(text, frames) : read_sgml(text, frames);
    if (!read) return std::move(read).take_error();
    if (fields.file.statements.empty()) return fail("в файле OFX нет выписки по счёту или карте");
    return std::move(fields.file);
}

}  // namespace

Result<OfxFile> read_ofx_text(std::string_view text, const OfxBounds& bounds) { return read_ofx(text, bounds, nullptr); }

namespace {

// The encoding an OFX file is read in, and its text when choosing it already decoded it
// (a view of the bytes or of `decoded`).
struct OfxReading {
    Encoding encoding;
    std::optional<std::string_view> text = {};
};

// The text is left unset when the encoding comes from a mark or from detection, and the caller
// then decodes. When set, it may view `bytes` or `decoded`, so both must outlive it.
std::optional<OfxReading> ofx_reading(std::string_view bytes, std::string& decoded) {
    if (const std::optional<ByteOrderMark> mark = byte_order_mark(bytes)) return OfxReading{mark->encoding};
    // Detection reads the whole file: it is asked only where its answer counts.
    std::optional<std::optional<Encoding>> detection;
    // The outer optional tells whether detection has run and the inner one what it found, so a
    // detection that found nothing is not run again.
    const auto detected = [&]() -> const std::optional<Encoding>& {
        if (!detection) detection = detect(bytes);
        return *detection;
    };
    if (const std::optional<std::string> name = ofx_declared_encoding(bytes)) {
        if (const std::optional<Encoding> named = encoding_named(*name)) {
            if (Result<std::string_view> text = decoded_view(bytes, *named, decoded)) {
                // A single-byte table the header names is taken when it reads the text no worse
                // than detection's: a header that says 866 over windows-1251 text is not.
                const bool single = named != Encoding::utf8 && named != Encoding::utf16;
                // A tie goes to the header. When the named table scores lower, or the bytes do not
                // decode under it, the detected encoding is used below.
                if (!single || !detected() || *detected() == Encoding::utf8 || *detected() == Encoding::utf16 ||
                    reading_score(bytes, *named) >= reading_score(bytes, *detected()))
                    return OfxReading{*named, *text};
            }
        }
    }
    if (!detected()) return std::nullopt;
    return OfxReading{*detected()};
}

}  // namespace

std::optional<Encoding> ofx_encoding(std::string_view bytes) {
    std::string decoded;
    const std::optional<OfxReading> reading = ofx_reading(bytes, decoded);
    if (!reading) return std::nullopt;
    return reading->encoding;
}

// "F", version, server time, organisation; "S", card, bank id, account, currency, start, end,
// closing, its day; "O", type, posted, amount, fitid, name, memo, currency.
Result<Table> ofx_table(std::string_view bytes) {
    std::string decoded;
    std::optional<OfxReading> reading = ofx_reading(bytes, decoded);
    if (!reading) return fail(std::string(kUnknownEncoding));
    if (!reading->text) {
        KRV_TRY(reading->text, decoded_view(bytes, reading->encoding, decoded));
    }
    Table table;
    table.kind = FileKind::ofx;
    table.encoding = reading->encoding;
    // Holds the place of the "F" row, which is written last because its values are known once the
    // whole text is read. It must be added before reading, or the statements' rows would start at
    // 0.
    table.rows.emplace_back();
    KRV_TRY(const OfxFile file, read_ofx(*reading->text, OfxBounds{}, &table.rows));
    table.rows.front() = row_of({"F", file.version == 2 ? "2" : "1", file.server_time, file.organisation});
    return table;
}

Result<OfxFile> ofx_of_table(const Table& table, std::vector<std::string>* let_go) {
    OfxFile file;
    // The cells are views into the current row, so each value is copied into the file before
    // `let_go` empties that row.
    std::vector<std::string_view> c;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        cells_of(table.rows[i], c);
        const auto bad = [] { return fail("ответ чтения OFX не разобран"); };
        if (c.empty()) return bad();
        // The first row can be no other kind: "S" needs a later position and "O" needs a statement
        // before it.
        if (c[0] == "F" && c.size() == 4 && i == 0) {
            file.version = c[1] == "2" ? 2 : 1;
            file.server_time = c[2];
            file.organisation = c[3];
        } else if (c[0] == "S" && c.size() == 9 && i > 0) {
            OfxStatement& s = file.statements.emplace_back();
            s.card = c[1] == "1";
            s.bank_id = c[2];
            s.account = c[3];
            s.currency = c[4];
            s.start = c[5];
            s.end = c[6];
            s.closing = c[7];
            s.closing_as_of = c[8];
            // Its operations' rows follow it.
            std::size_t operations = 0;
            while (i + 1 + operations < table.rows.size() && table.rows[i + 1 + operations].starts_with('O')) ++operations;
            // The count looks at first letters and serves to reserve room; each of those rows is
            // still checked in full at its own turn.
            s.operations.reserve(operations);
        } else if (c[0] == "O" && c.size() == 8 && !file.statements.empty()) {
            // An operation names no account: it belongs to the last statement read, so the rows'
            // order carries the link.
            file.statements.back().operations.push_back(OfxOperation{std::string(c[1]), std::string(c[2]), std::string(c[3]),
                                                                     std::string(c[4]), std::string(c[5]), std::string(c[6]),
                                                                     std::string(c[7])});
        } else {
            return bad();
        }
        // `let_go` must have at least as many rows as the table. Swapping with an empty string
        // gives the memory up, which clear() need not do.
        if (let_go) std::string().swap((*let_go)[i]);
    }
    // read_ofx refuses a file without statements, so rows without one are not an answer it gave.
    if (file.statements.empty()) return fail("ответ чтения OFX не разобран");
    return file;
}

}  // namespace korvelin::bankfiles
