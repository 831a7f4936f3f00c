#pragma once
// Every XML this program reads from outside (a spreadsheet's parts, an OFX 2 statement)
// goes through this one parser, fed a block at a time. Expat reads it with no DTD, no
// entity declaration and no external reference: each is refused where it starts, so an
// entity bomb or a reference to a file is never expanded or followed. Element names come
// without their namespace prefix, and nesting is bounded.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::bankfiles {

// An element's attributes as expat gives them: name, value, name, value, …, null.
using XmlAttributes = const char**;

// A name without its namespace prefix: found in one pass, as it is asked for every
// element and attribute of a sheet of millions of cells.
inline std::string_view xml_local_name(const char* name) {
    const char* local = name;
    const char* at = name;
    for (; *at != '\0'; ++at)
        if (*at == ':') local = at + 1;
    return std::string_view(local, static_cast<std::size_t>(at - local));
}

// The value of the attribute named `name` (its prefix ignored), or null.
const char* xml_attribute(XmlAttributes attributes, std::string_view name);

// What the parser passes on; a failure any of them returns stops the parsing with it.
struct XmlEvents {
    std::function<Result<void>(std::string_view name, XmlAttributes attributes)> start = {};
    std::function<Result<void>(std::string_view name)> end = {};
    std::function<Result<void>(std::string_view text)> text = {};
};

struct XmlStreamState;

class XmlStream {
public:
    // `encoding` overrides what the document declares (text decoded before it is fed);
    // null reads the document's own declaration (UTF-8, UTF-16 and Latin-1 only).
    explicit XmlStream(XmlEvents events, const char* encoding = nullptr, std::size_t depth = 64);
    XmlStream(XmlStream&&) noexcept;
    XmlStream& operator=(XmlStream&&) noexcept;
    ~XmlStream();

    // Parses the next block; `last` with the final one (which may be empty).
    Result<void> feed(std::string_view block, bool last);

private:
    std::unique_ptr<XmlStreamState> state_;
};

// Parses a whole document.
Result<void> parse_xml(std::string_view document, XmlEvents events, const char* encoding = nullptr);

}  // namespace korvelin::bankfiles
