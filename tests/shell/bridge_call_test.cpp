// The bridge reads a call from the page's message without a window: a message made in a
// JavaScript context of its own is read as the window's would be, its arguments bounded
// by their length as the page counts it before a byte of them is copied. With the window
// tests, so that a checking build leaves out what JavaScriptCore keeps for good.
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "shell/bridge_call.hpp"

namespace korvelin::shell {
namespace {

// Every message is made in one JavaScript context, kept for the test program's life:
// letting it go tears down a JavaScriptCore machine in this process, whose shared
// pointers the checking build's type checks cannot follow into the library.
JSCContext* script_context() {
    static JSCContext* const context = jsc_context_new();
    return context;
}

class BridgeCallRead : public ::testing::Test {
protected:
    Result<BridgeCall> read(const std::string& script, double most) {
        JSCValue* message = jsc_context_evaluate(script_context(), script.c_str(), static_cast<gssize>(script.size()));
        Result<BridgeCall> call = read_call(message, most);
        g_object_unref(message);
        return call;
    }
};

TEST_F(BridgeCallRead, ArgumentsPastTheBoundAreRefusedAndWithinItRead) {
    struct Case {
        std::string script;
        std::string outcome;  // the arguments read, or the refusal
    };
    const std::vector<Case> cases = {
        {"({cmd: 'import_pdf', args: 'x'.repeat(10)})", "xxxxxxxxxx"},
        {"({cmd: 'import_pdf', args: 'x'.repeat(11)})", "файл не открывается: файл больше 50 МиБ"},
        {"({cmd: 'file_preview', args: 'x'.repeat(11)})", "файл не открывается: файл больше 50 МиБ"},
        {"({cmd: 'about', args: 'x'.repeat(11)})", "неверный вызов команды"},
        // The page's length counts UTF-16 units, not the bytes copied out.
        {"({cmd: 'import_pdf', args: 'Ж'.repeat(10)})", "ЖЖЖЖЖЖЖЖЖЖ"},
        {"({cmd: 'import_pdf', args: 'Ж'.repeat(11)})", "файл не открывается: файл больше 50 МиБ"},
        {"({cmd: 'import_pdf', args: 42})", "неверный вызов команды"},
        {"({cmd: 'import_pdf'})", "неверный вызов команды"},
        {"({cmd: 'x'.repeat(257), args: '{}'})", "неверный вызов команды"},
        {"({cmd: 7, args: '{}'})", "неверный вызов команды"},
        {"'import_pdf'", "неверный вызов команды"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Result<BridgeCall> call = read(c.script, 10);
        EXPECT_EQ(call ? call->args : call.error(), c.outcome);
    }
}

TEST_F(BridgeCallRead, TheCommandIsReadAsSent) {
    const Result<BridgeCall> call = read("({cmd: 'x'.repeat(256), args: '{}'})", kMaxArgumentsLength);
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->command, std::string(256, 'x'));
    EXPECT_EQ(call->args, "{}");
}

// A statement file at its bound, sent as the page sends it (a JSON array of its bytes,
// up to four characters each, and its name), is within the default bound.
TEST(BridgeCallBound, AFileAtTheStatementBoundFitsTheArguments) {
    const double array = 1 + 4.0 * static_cast<double>(pdf::kMaxStatementBytes);
    const double name = 2.0 * 255 + 64;
    EXPECT_LE(array + name, kMaxArgumentsLength);
}

}  // namespace
}  // namespace korvelin::shell
