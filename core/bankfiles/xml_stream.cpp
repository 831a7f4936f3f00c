/*
 * Turns expat's C callbacks into the three XmlEvents functions, and whatever goes wrong into one
 * Result. The constructor creates the parser and attaches the handlers; feed hands bytes to expat,
 * which calls the handlers from inside that call. They share an XmlStreamState, whose first
 * recorded error halts the parser and is returned by that feed and by later ones. Blocks go in
 * document order, with the final one marked as last.
 */
#include "bankfiles/xml_stream.hpp"

#include <expat.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace korvelin::bankfiles {

// Names and values alternate, hence the step of two, and the first match wins: asking for "id"
// finds "r:id" as well as "id", whichever comes first. The pointer returned is expat's memory and
// holds only during the start event, so a value needed later has to be copied.
const char* xml_attribute(XmlAttributes attributes, std::string_view name) {
    for (std::size_t i = 0; attributes[i] != nullptr; i += 2)
        if (xml_local_name(attributes[i]) == name) return attributes[i + 1];
    return nullptr;
}

struct XmlStreamState {
    XML_Parser parser = nullptr;
    XmlEvents events;
    std::size_t depth = 0;
    std::size_t most_depth = 0;
    std::optional<Error> stopped;

    ~XmlStreamState() {
        if (parser != nullptr) XML_ParserFree(parser);
    }

    // Keeps the first error when called again. XML_FALSE makes the stop final, yet expat may still
    // deliver an event afterwards, such as the end of an empty element whose start failed, so the
    // element and text handlers check `stopped` first.
    void stop(Error error) {
        if (!stopped) stopped = std::move(error);
        XML_StopParser(parser, XML_FALSE);
    }
    void pass(Result<void> r) {
        if (!r) stop(std::move(r).take_error());
    }
};

namespace {

XmlStreamState& state_of(void* data) { return *static_cast<XmlStreamState*>(data); }

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    XmlStreamState& s = state_of(data);
    if (s.stopped) return;
    // With a depth of 64 the 64th nested element passes, and the 65th is refused before its start
    // event goes out.
    if (++s.depth > s.most_depth) return s.stop(fail(fmt::format("вложенность XML глубже {}", s.most_depth)));
    if (s.events.start) s.pass(s.events.start(xml_local_name(name), attributes));
}

void XMLCALL on_end(void* data, const XML_Char* name) {
    XmlStreamState& s = state_of(data);
    if (s.stopped) return;
    --s.depth;
    if (s.events.end) s.pass(s.events.end(xml_local_name(name)));
}

// Expat may split one run of text over several calls, so the receiver has to join the pieces until
// the element ends. The text has no terminating zero; `length` alone bounds it.
void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    XmlStreamState& s = state_of(data);
    if (s.stopped || !s.events.text) return;
    s.pass(s.events.text(std::string_view(text, static_cast<std::size_t>(length))));
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    state_of(data).stop(fail("в XML объявлен DTD: такие файлы не читаются"));
}

void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                       const XML_Char*, const XML_Char*) {
    state_of(data).stop(fail("в XML объявлена сущность: такие файлы не читаются"));
}

int XMLCALL on_external(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    // Expat gives this handler the parser instead of the user data, so the state is reached
    // through it.
    state_of(XML_GetUserData(parser)).stop(fail("в XML внешняя ссылка: такие файлы не читаются"));
    return XML_STATUS_ERROR;
}

}  // namespace

XmlStream::XmlStream(XmlEvents events, const char* encoding, std::size_t depth)
    : state_(std::make_unique<XmlStreamState>()) {
    XmlStreamState& s = *state_;
    s.events = std::move(events);
    s.most_depth = depth;
    s.parser = XML_ParserCreate(encoding);
    // A constructor cannot return a Result, so a failed creation leaves the parser null for feed
    // to report.
    if (s.parser == nullptr) return;
    // Expat would ask the kernel for its hash salt at the first parse, a system call the
    // reading child's filter ends it for: the salt comes from where this parser's state
    // lies (the address space is laid out at random) and the clock instead.
    const auto salt = reinterpret_cast<std::uintptr_t>(&s) ^
                      static_cast<std::uintptr_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Expat takes a zero salt as none set, so the lowest bit is forced on. The salt has to be in
    // place before the first parse.
    XML_SetHashSalt(s.parser, static_cast<unsigned long>(salt) | 1UL);
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, on_start, on_end);
    XML_SetCharacterDataHandler(s.parser, on_text);
    XML_SetStartDoctypeDeclHandler(s.parser, on_doctype);
    XML_SetEntityDeclHandler(s.parser, on_entity);
    XML_SetExternalEntityRefHandler(s.parser, on_external);
    XML_SetParamEntityParsing(s.parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

// Expat holds the state's address, which lies on the heap and stays the same when the stream
// moves. A moved-from stream has no state and must not be fed. These members are defined here
// because unique_ptr needs the complete XmlStreamState to delete it.
XmlStream::XmlStream(XmlStream&&) noexcept = default;
XmlStream& XmlStream::operator=(XmlStream&&) noexcept = default;
XmlStream::~XmlStream() = default;

Result<void> XmlStream::feed(std::string_view block, bool last) {
    XmlStreamState& s = *state_;
    if (s.parser == nullptr) return fail("нет памяти для чтения XML");
    if (s.stopped) return *s.stopped;
    // Expat takes an int's worth at a time.
    do {
        const std::size_t part = std::min<std::size_t>(block.size(), INT_MAX / 2);
        // A block larger than one part is marked final only with its last part. The loop body runs
        // once even for an empty block, which lets an empty final block end the document.
        const bool final_part = last && part == block.size();
        const XML_Status status =
            XML_Parse(s.parser, block.data(), static_cast<int>(part), final_part ? XML_TRUE : XML_FALSE);
        // Checked before the status: after a stop expat reports just a generic abort, while
        // `stopped` holds the actual reason.
        if (s.stopped) return *s.stopped;
        if (status != XML_STATUS_OK) {
            const XML_Error code = XML_GetErrorCode(s.parser);
            if (code == XML_ERROR_NO_MEMORY) return fail("нет памяти для чтения XML");
            if (code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING)
                return fail("XML в неизвестной кодировке");
            if (code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) return fail("в XML объявлена сущность: такие файлы не читаются");
            return fail(fmt::format("XML повреждён в строке {}", XML_GetCurrentLineNumber(s.parser)));
        }
        block.remove_prefix(part);
    } while (!block.empty());
    return {};
}

Result<void> parse_xml(std::string_view document, XmlEvents events, const char* encoding) {
    XmlStream stream(std::move(events), encoding);
    // Marking the single block as last makes a document cut off in the middle an error.
    return stream.feed(document, true);
}

}  // namespace korvelin::bankfiles
