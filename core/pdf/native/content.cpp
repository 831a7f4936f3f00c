/*
 * Interprets a content stream and appends what it shows to context.runs, as boxes of text and
 * breaks in the order they are drawn. run_content parses the stream and passes each operation to
 * an Interpreter, whose apply changes the graphics state or the text matrices, shows a string
 * through show_text, or draws a form by calling run_content again one level deeper. The page
 * context is shared by all levels and holds the runs, the budget and the caches of fonts and
 * forms. Graphics state, saved states and text matrices belong to one level, and a form receives
 * only the current transformation.
 */
#include "pdf/native/content.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "base/unicode.hpp"
#include "pdf/native/content_parse.hpp"
#include "pdf/native/object.hpp"
#include "pdf/native/stream.hpp"

namespace korvelin::pdf::native {

namespace {

// Forms nest this deep below the page; a Do deeper than this is ignored.
constexpr int kMaxFormDepth = 7;
// Each saved state is kept until its Q: q weighs more than a token.
constexpr std::size_t kSaveStateWeight = 8;
// A code is at most this many bytes long in any font a writer makes; a string can
// therefore be checked against the glyph bound before it is decoded.
constexpr std::size_t kMaxCodeBytes = 4;

Matrix translation(double tx, double ty) { return Matrix{1, 0, 0, 1, tx, ty}; }

double length(double u, double v) { return std::sqrt(u * u + v * v); }

// The text must not be empty, since its first byte is read at once; show_text deals with empty
// text before calling this.
bool all_white_space(std::string_view text) {
    // Only these first bytes can begin a white-space character: most glyphs are told
    // apart without decoding them.
    const auto first = static_cast<unsigned char>(text.front());
    if (first < 0x80) {
        if (first != ' ' && (first < 0x09 || first > 0x0D)) return false;
    } else if (first != 0xC2 && first != 0xE1 && first != 0xE2 && first != 0xE3) {
        return false;
    }
    for (char32_t c : unicode::decode(text)) {
        if (!unicode::is_white_space(c)) return false;
    }
    return true;
}

// The operators the interpreter acts on; every other one is ignored.
enum class Op {
    save, restore, concat_matrix, begin_text, font, char_spacing, word_spacing, scaling, leading, rise, move,
    move_leading, text_matrix, next_line, show, next_line_show, spaced_show, show_positioned, draw, other,
};

Op operator_of(std::string_view op) {
    if (op.size() == 1) {
        switch (op[0]) {
        case 'q': return Op::save;
        case 'Q': return Op::restore;
        case '\'': return Op::next_line_show;
        case '"': return Op::spaced_show;
        default: return Op::other;
        }
    }
    if (op.size() != 2) return Op::other;
    if (op == "cm") return Op::concat_matrix;
    if (op == "Do") return Op::draw;
    if (op == "BT") return Op::begin_text;
    if (op[0] != 'T') return Op::other;
    switch (op[1]) {
    case 'f': return Op::font;
    case 'c': return Op::char_spacing;
    case 'w': return Op::word_spacing;
    case 'z': return Op::scaling;
    case 'L': return Op::leading;
    case 's': return Op::rise;
    case 'd': return Op::move;
    case 'D': return Op::move_leading;
    case 'm': return Op::text_matrix;
    case '*': return Op::next_line;
    case 'j': return Op::show;
    case 'J': return Op::show_positioned;
    default: return Op::other;
    }
}

// One content run: its own state, saved states and text matrices.
struct Interpreter {
    PageContext& context;
    // Refers to run_content's own parameter, so an interpreter must not outlive that call.
    const std::optional<QPDFObjectHandle>& resources;
    int depth;
    GraphicsState state;
    // Holds copies of state only: tm and tlm are not part of it, so q and Q leave the text
    // position alone.
    std::vector<GraphicsState> saved;
    // Moves on with each glyph shown, while tlm stays at the start of the line.
    Matrix tm;
    Matrix tlm;
    // The fonts by reference this content has named, by resource name: a Tf comes with
    // nearly every line, naming one of the same few fonts, each already in the page's
    // fonts and charged to it.
    std::vector<std::pair<std::string, std::shared_ptr<const font::Font>>> named_fonts;

    // A missing operand, or one that is not a number, counts as 0.
    static double number_at(const std::vector<Operand>& operands, std::size_t i) {
        return i < operands.size() && operands[i].kind == Operand::Kind::number ? operands[i].number : 0.0;
    }

    void move_line(double tx, double ty) {
        // The move starts from the line's beginning, not from where the last glyph ended, and is
        // measured in the line matrix's units: with a scale of 2 and f at 700, a ty of -12 gives
        // 700 - 24 = 676.
        tlm = concat(translation(tx, ty), tlm);
        tm = tlm;
    }

    void show_last(const std::vector<Operand>& operands) {
        // The string is the last operand of each operator that comes here, also of the double
        // quote operator, where two numbers stand before it.
        if (!operands.empty() && operands.back().kind == Operand::Kind::string) {
            show_text(context, state, tm, operands.back().bytes);
        }
    }

    void set_font(const std::vector<Operand>& operands) {
        // Cleared first, so that a Tf whose font cannot be found or loaded leaves no font, and
        // show_text then shows nothing rather than using the previous one.
        state.font = nullptr;
        state.font_size = number_at(operands, 1);
        if (operands.empty() || operands[0].kind != Operand::Kind::name || !resources) return;
        const std::string_view name = operands[0].bytes;
        // The cheapest lookup comes first: names this content has used, then the page's fonts by
        // object key, then the kept fonts, and only then a new build. Names are remembered per
        // interpreter because a form with its own resources may give the same name to another
        // font.
        for (const auto& [named, font] : named_fonts) {
            if (named == name) {
                state.font = font;
                return;
            }
        }
        auto fonts = resource_dict(*resources, "/Font", context.budget);
        if (!fonts) return;
        auto found = entry(*fonts, std::string(operands[0].bytes), context.budget);
        if (!found) return;
        const bool by_reference = found->isIndirect();
        const std::uint64_t key = by_reference ? object_key(*found) : 0;
        if (by_reference) {
            if (auto cached = context.fonts.find(key); cached != context.fonts.end()) {
                state.font = cached->second;
                named_fonts.emplace_back(name, state.font);
                return;
            }
            if (auto known = context.kept.fonts.find(key); known != context.kept.fonts.end()) {
                // A kept font is charged the same amount as is charged below after a build, though
                // nothing is built here. Once it is in context.fonts, further uses cost no build
                // work.
                spend_operations(context.budget, kFontBuildWeight + known->second->build_work);
                context.fonts[key] = known->second;
                state.font = known->second;
                named_fonts.emplace_back(name, state.font);
                return;
            }
        }
        if (!found->isDictionary()) return;
        auto font = std::make_shared<const font::Font>(font::load_font(*found, context.budget));
        spend_operations(context.budget, kFontBuildWeight + font->build_work);
        // A font written directly in the resources has no object key to be found by, so it is
        // loaded and charged again at each Tf.
        if (by_reference) {
            context.fonts[key] = font;
            named_fonts.emplace_back(name, font);
            // The build work of all kept fonts together stays within kPageOperations. With 990,000
            // kept, a font of 10,000 still fits and one of 10,001 does not; this page uses it all
            // the same through context.fonts. Subtracting instead of adding avoids overflow.
            if (font->build_work <= kPageOperations - std::min(kPageOperations, context.kept.work)) {
                context.kept.work += font->build_work;
                context.kept.fonts[key] = font;
            }
        }
        state.font = std::move(font);
    }

    void show_positioned(const std::vector<Operand>& operands) {
        if (operands.empty() || operands[0].kind != Operand::Kind::array) return;
        for (const Operand& item : operands[0].items) {
            if (item.kind == Operand::Kind::string) {
                show_text(context, state, tm, item.bytes);
            } else if (item.kind == Operand::Kind::number) {
                // Numbers are thousandths of the font size, and a negative one moves to the right:
                // -300 at size 10 and scaling 1 gives t = 3.
                const double t = -item.number / 1000 * state.font_size * state.horizontal_scaling;
                tm = concat(translation(t, 0), tm);
                // The test is on the raw number, so it does not depend on the font size: -251
                // makes a break, -250 does not.
                if (item.number < -250) context.runs.emplace_back(assemble::Break{});
            }
        }
    }

    // Data that cannot be decoded is interpreted as stored.
    std::shared_ptr<const std::string> form_data(QPDFObjectHandle form) {
        const std::uint64_t key = object_key(form);
        // A form drawn many times is decoded and charged once; each further draw costs its draw
        // weight and the operations of its content.
        if (auto cached = context.forms.find(key); cached != context.forms.end()) return cached->second;
        std::optional<std::string> decoded = decode_spending(form, context.budget);
        if (!decoded) {
            decoded = stored_data(form);
            // Stored data takes the place of the decoded data, so its size is charged here by the
            // same measure.
            spend_decoded_bytes(context.budget, decoded->size());
        }
        auto data = std::make_shared<const std::string>(std::move(*decoded));
        context.forms[key] = data;
        return data;
    }

    void draw_form(const std::vector<Operand>& operands) {
        // A Do at depth 7 still runs its form at depth 8, where a further Do is ignored. This is
        // what ends a form that draws itself.
        if (depth > kMaxFormDepth || operands.empty() || operands[0].kind != Operand::Kind::name || !resources) return;
        auto xobjects = resource_dict(*resources, "/XObject", context.budget);
        if (!xobjects) return;
        auto found = entry(*xobjects, std::string(operands[0].bytes), context.budget);
        if (!found || !found->isStream()) return;
        QPDFObjectHandle form = *found;
        QPDFObjectHandle dict = form.getDict();
        auto subtype = entry(dict, "/Subtype", context.budget);
        if (!subtype || !subtype->isName() || subtype->getName() != "/Form") return;

        Matrix matrix;
        if (auto m = entry(dict, "/Matrix", context.budget); m && m->isArray()) {
            std::vector<double> numbers;
            const int n = m->getArrayNItems();
            for (int i = 0; i < n; ++i) {
                // Entries that are not numbers are left out, so an array of six with one bad entry
                // yields five numbers, and operand_matrix falls back to the default matrix.
                if (auto v = number_value(m->getArrayItem(i), context.budget)) numbers.push_back(*v);
            }
            matrix = operand_matrix(numbers);
        }
        // Charged for every draw, even of a cached or empty form. Depth alone would not bound
        // forms that each draw several others; this weight allows at most 1,000,000 / 256 = 3906
        // draws on a page.
        spend_operations(context.budget, kFormDrawWeight);
        std::shared_ptr<const std::string> data = form_data(form);
        std::optional<QPDFObjectHandle> own = resource_dict(dict, "/Resources", context.budget);
        // A form without resources of its own looks names up in those of the content that draws
        // it. Its matrix is applied before the current transformation. The local shared pointer
        // keeps the data alive while it is being interpreted.
        run_content(context, *data, own ? own : resources, concat(matrix, state.ctm), depth + 1);
    }

    void apply(const Operation& operation) {
        const auto& operands = operation.operands;
        switch (operator_of(operation.op)) {
        case Op::save:
            // Charged before the copy is made, so a long row of q is refused before its saved
            // states take more memory.
            spend_operations(context.budget, kSaveStateWeight);
            saved.push_back(state);
            break;
        case Op::restore:
            // A Q without a matching q changes nothing.
            if (!saved.empty()) {
                state = std::move(saved.back());
                saved.pop_back();
            }
            break;
        case Op::concat_matrix:
            // The new matrix goes on the left, so it acts on coordinates first: a scale of 2
            // inside a shift of 10 takes x to 2x + 10, not 2(x + 10).
            state.ctm = concat(operand_matrix(operands), state.ctm);
            break;
        case Op::begin_text:
            tm = tlm = Matrix{};
            break;
        case Op::font:
            set_font(operands);
            break;
        case Op::char_spacing:
            state.char_spacing = number_at(operands, 0);
            break;
        case Op::word_spacing:
            state.word_spacing = number_at(operands, 0);
            break;
        case Op::scaling:
            state.horizontal_scaling = number_at(operands, 0) / 100;
            break;
        case Op::leading:
            state.leading = number_at(operands, 0);
            break;
        case Op::rise:
            state.rise = number_at(operands, 0);
            break;
        case Op::move:
            move_line(number_at(operands, 0), number_at(operands, 1));
            break;
        case Op::move_leading:
            // The leading is the downward distance: a move of 0 -14 sets it to 14, and each later
            // T* moves down by 14 again.
            state.leading = -number_at(operands, 1);
            move_line(number_at(operands, 0), number_at(operands, 1));
            break;
        case Op::text_matrix:
            tlm = tm = operand_matrix(operands);
            break;
        case Op::next_line:
            move_line(0, -state.leading);
            break;
        case Op::show:
            show_last(operands);
            break;
        case Op::next_line_show:
            move_line(0, -state.leading);
            show_last(operands);
            break;
        case Op::spaced_show:
            // Word spacing is the first operand and character spacing the second. Both must be set
            // before the string is shown, as its advances use them, and they stay in force
            // afterwards.
            state.word_spacing = number_at(operands, 0);
            state.char_spacing = number_at(operands, 1);
            move_line(0, -state.leading);
            show_last(operands);
            break;
        case Op::show_positioned:
            show_positioned(operands);
            break;
        case Op::draw:
            draw_form(operands);
            break;
        case Op::other:
            break;
        }
    }
};

}  // namespace

// The result applies m first and then n, so the order of the arguments matters. The fields are
// filled in the order a, b, c, d, e, f.
Matrix concat(const Matrix& m, const Matrix& n) {
    return Matrix{
        m.a * n.a + m.b * n.c,        m.a * n.b + m.b * n.d,        m.c * n.a + m.d * n.c,
        m.c * n.b + m.d * n.d,        m.e * n.a + m.f * n.c + n.e,  m.e * n.b + m.f * n.d + n.f,
    };
}

// Any count other than six gives the default matrix, not a partly filled one.
Matrix operand_matrix(const std::vector<double>& numbers) {
    if (numbers.size() != 6) return Matrix{};
    return Matrix{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

Matrix operand_matrix(const std::vector<Operand>& operands) {
    // Read in place: cm and Tm come with every few glyphs.
    double n[6];
    std::size_t count = 0;
    for (const Operand& o : operands) {
        if (o.kind != Operand::Kind::number) continue;
        // A seventh number is refused here, before it could be written past the end of n.
        if (count == 6) return Matrix{};
        n[count++] = o.number;
    }
    if (count != 6) return Matrix{};
    return Matrix{n[0], n[1], n[2], n[3], n[4], n[5]};
}

void run_content(PageContext& context, std::string_view content, std::optional<QPDFObjectHandle> resources,
                 const Matrix& ctm, int depth) {
    Interpreter interpreter{context, resources, depth, GraphicsState{}, {}, Matrix{}, Matrix{}, {}};
    interpreter.state.ctm = ctm;
    // Kept as an index because appending may reallocate the vector. If parsing fails, everything
    // from here on is dropped, including the runs of forms drawn by this content; a failed form
    // drops only its own.
    const std::size_t first_run = context.runs.size();
    const bool parsed = parse_content(content, context.budget, [&](const Operation& operation) {
        // BudgetExceeded does not derive from std::exception, so neither handler below catches it
        // and a passed bound is not mistaken for damage. After a caught exception nothing is
        // rolled back: runs and state changes made before it remain.
        try {
            interpreter.apply(operation);
        } catch (const std::bad_alloc&) {
            throw;  // not damage: the page cannot be read whole
        } catch (const std::exception&) {
            // A damaged object under one operation spoils that operation alone.
        }
    });
    // Content that cannot be read gives nothing, not the part before the fault.
    if (!parsed) context.runs.erase(context.runs.begin() + static_cast<std::ptrdiff_t>(first_run), context.runs.end());
}

void show_text(PageContext& context, const GraphicsState& state, Matrix& tm, std::string_view bytes) {
    if (!state.font) return;
    const font::Font& font = *state.font;
    // A string of n bytes holds at least n / (longest code) glyphs: a string that must pass
    // the bound is refused before it is decoded. A code takes at least one byte, even one
    // whose code space range is empty.
    const std::size_t longest =
        font.code_lengths.empty() ? 1 : std::clamp<std::size_t>(font.code_lengths.back(), 1, kMaxCodeBytes);
    const std::size_t glyphs_left = kPageGlyphs - std::min(kPageGlyphs, context.budget.page_glyphs);
    // This call always throws, because the count is more than the page has left; the glyphs are
    // therefore not charged a second time below.
    if (bytes.size() / longest > glyphs_left) spend_glyphs(context.budget, bytes.size() / longest);
    // The whole string is charged before its first run is added, so the runs cannot grow past the
    // glyph bounds.
    spend_glyphs(context.budget, font::glyph_count(font, bytes));

    const Matrix& ctm = state.ctm;
    // Heights use s, while h carries the horizontal scaling as well and is used for widths.
    const double s = state.font_size;
    const double h = state.font_size * state.horizontal_scaling;
    std::string scratch;
    // The glyph's scales change only with the text matrix's a to d, which an advance
    // leaves as they are: they are worked out again only when those differ.
    double xs = 0;
    double ys = 0;
    Matrix scaled_for;
    bool scaled = false;
    for (std::size_t p = 0; p < bytes.size();) {
        const font::GlyphView glyph = font::glyph_at(font, bytes, p, scratch);
        // The loop ends only because each code takes at least one byte.
        p += glyph.code_length;
        const double w = glyph.width / 1000;
        // A code without text becomes a break, yet its width still advances the text matrix below.
        if (glyph.text.empty()) {
            context.runs.emplace_back(assemble::Break{});
        } else {
            // The glyph's origin is the point (0, rise), taken through the text matrix and then
            // through the transformation to the page.
            const double xt = state.rise * tm.c + tm.e;
            const double yt = state.rise * tm.d + tm.f;
            const double x = ctm.a * xt + ctm.c * yt + ctm.e;
            const double y = ctm.b * xt + ctm.d * yt + ctm.f;
            if (!scaled || tm.a != scaled_for.a || tm.b != scaled_for.b || tm.c != scaled_for.c ||
                tm.d != scaled_for.d) {
                // The length of the vector (h, 0) after both matrices, without its direction. At
                // size 10 with a page scale of 2 this is 20, so a glyph of width 500 is 0.5 * 20 =
                // 10 wide on the page.
                xs = length(ctm.a * h * tm.a + ctm.c * h * tm.b, ctm.b * h * tm.a + ctm.d * h * tm.b);
                ys = length(ctm.a * s * tm.c + ctm.c * s * tm.d, ctm.b * s * tm.c + ctm.d * s * tm.d);
                scaled_for = tm;
                scaled = true;
            }
            if (all_white_space(glyph.text)) {
                context.runs.emplace_back(assemble::Break{});
            } else {
                // With ys at 20, an ascent of 800 puts the top at y + 16 and a descent of -200 the
                // bottom at y - 4. The right edge leaves out character and word spacing, which
                // thus appear as a gap before the next box.
                context.runs.emplace_back(assemble::Text{std::string(glyph.text), x, x + w * xs,
                                                         y + font.descent / 1000 * ys, y + font.ascent / 1000 * ys});
            }
        }
        // Word spacing applies to the single byte 32 alone, as PDF defines it; a two-byte code of
        // value 32 gets none.
        const bool space = glyph.code == 32 && glyph.code_length == 1;
        // Spacing is scaled along with the width: w 0.5, size 10, character spacing 1 and scaling
        // 0.5 give (5 + 1) * 0.5 = 3.
        const double tx = (w * s + state.char_spacing + (space ? state.word_spacing : 0)) * state.horizontal_scaling;
        // Changes only e and f, so the cached scales stay valid. tm is the caller's matrix, so the
        // next string goes on where this one ended.
        tm = concat(translation(tx, 0), tm);
    }
}

}  // namespace korvelin::pdf::native
