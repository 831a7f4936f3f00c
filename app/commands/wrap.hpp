#pragma once
// The one pattern of every command, so that a command is one row of the table:
//   row<"name", ArgumentsRecord, AnswerRecord, body>
// The wrapper reads the arguments record, calls the body with what it takes, and
// answers what it gives; a body giving a QueuedRun is answered when that run ends on the
// bank queue, one giving a ReadingRun at once or when its run ends on the reading
// queue. Included by the table only.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/app.hpp"
#include "records/json.hpp"
#include "records/written.hpp"
#include "shell/pools.hpp"
#include "view/anon.hpp"

namespace korvelin::commands::wrap {

// A command's name as a template argument: the row is the one place it is written.
template <std::size_t N>
struct Name {
    char text[N]{};
    constexpr Name(const char (&name)[N]) { std::copy_n(name, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// The arguments of a command that takes none: whatever object was sent is not read.
struct NoArgs {};

// The answer of a body that gives nothing (a Status): null.
struct Null;

// Arguments that hold a secret: no refusal repeats what was sent. A refusal of one
// argument names only what was expected; a call whose text does not parse, or nests too
// deep, is refused with no word of where.
template <class Args>
struct Secret {};

// How a row's arguments are read: by the records reader, not at all, or keeping the
// secret. `Record` is what the body takes.
template <class Args>
struct Reading {
    using Record = Args;
    static Result<Args> read(std::string_view command, const std::string& json) {
        return records::read_args<Args>(command, json);
    }
};

template <>
struct Reading<NoArgs> {
    using Record = NoArgs;
    static Result<NoArgs> read(std::string_view, const std::string&) { return NoArgs{}; }
};

template <class Args>
struct Reading<Secret<Args>> {
    using Record = Args;
    static Result<Args> read(std::string_view command, const std::string& json) {
        Result<Args> read = records::read_args<Args>(command, json);
        const std::string frame = "команда " + std::string(command) + ": ";
        const bool one_argument =
            read.ok() || read.error().starts_with(frame + "аргумент ") || read.error().starts_with(frame + "нет аргумента ");
        if (!one_argument) return fail(frame + "аргументы не разобраны");
        return read;
    }
};

// What a body takes, each at most once and in this order: the program, the program's
// display, its arguments record.
template <class Param, class Args>
decltype(auto) hand(const App& app, Args& args) {
    if constexpr (std::is_same_v<Param, App>) {
        return (app);
    } else if constexpr (std::is_same_v<Param, view::Display>) {
        return app.context.display;
    } else {
        static_assert(std::is_same_v<Param, Args>, "a body takes the App, the display and its arguments record");
        return std::move(args);
    }
}

template <class Out, class... Params, class Args>
Out call(Out (*body)(Params...), const App& app, Args& args) {
    return body(hand<std::remove_cvref_t<Params>>(app, args)...);
}

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

template <class T>
struct IsWritten : std::false_type {};
template <class T>
struct IsWritten<Result<records::Written<T>>> : std::true_type {};

// The body's outcome as the answer: its record as JSON text, null for a Status, or its
// message unchanged. The row's answer record must be what the body gives, or that
// record already written.
template <class Record, class Out>
Answer encode(Out outcome) {
    if constexpr (std::is_same_v<Record, Null>) {
        static_assert(std::is_same_v<Out, Status>, "a body answering null gives a Status");
        if (!outcome) return std::move(outcome).take_error();
        return std::string("null");
    } else if constexpr (IsWritten<Out>::value) {
        static_assert(std::is_same_v<Out, Result<records::Written<Record>>>, "the body writes the row's answer record");
        if (!outcome) return std::move(outcome).take_error();
        return *outcome->json;
    } else if constexpr (IsResult<Out>::value) {
        static_assert(std::is_same_v<Out, Result<Record>>, "the body gives the row's answer record");
        if (!outcome) return std::move(outcome).take_error();
        return records::to_json(*outcome);
    } else {
        static_assert(std::is_same_v<Out, Record>, "the body gives the row's answer record");
        return records::to_json(outcome);
    }
}

template <class Out>
struct IsQueued : std::false_type {};
template <class T>
struct IsQueued<Result<QueuedRun<T>>> : std::true_type {};

template <class Out>
struct IsReadingRun : std::false_type {};
template <class T>
struct IsReadingRun<ReadingRun<T>> : std::true_type {};

// Hands a run to its queue (the bank's, the reading one); its outcome is answered when it
// ends, and an exception out of it is answered as one out of a body.
template <class Record, class Run>
void hand_to_queue(void (*post)(std::function<void()>), Run run, const Respond& respond) {
    post([run = std::move(run), respond] {
        Answer answer = fail("");
        try {
            answer = encode<Record>(run());
        } catch (const std::exception& e) {
            answer = fail(internal_error(e));
        } catch (...) {
            answer = fail(internal_error());
        }
        respond(std::move(answer));
    });
}

template <Name name, class Args, class Record, auto body>
void run(const App& app, std::string json, const Respond& respond) {
    using Read = Reading<Args>;
    Result<typename Read::Record> args = Read::read(name.view(), json);
    // Read: the call's text, a file's bytes as numbers among it, is let go before the work.
    std::string().swap(json);
    if (!args) return respond(std::move(args).take_error());
    if constexpr (IsQueued<decltype(call(body, app, *args))>::value) {
        auto checked = call(body, app, *args);
        // The checks refused it: answered at once, nothing queued.
        if (!checked) return respond(std::move(checked).take_error());
        hand_to_queue<Record>(shell::post_bank_run, std::move(checked->run), respond);
    } else if constexpr (IsReadingRun<decltype(call(body, app, *args))>::value) {
        auto begun = call(body, app, *args);
        if (begun.answered) return respond(encode<Record>(std::move(*begun.answered)));
        hand_to_queue<Record>(shell::post_reading, std::move(begun.run), respond);
    } else {
        respond(encode<Record>(call(body, app, *args)));
    }
}

// One command: its name, the record its arguments are read into, the record it
// answers, and its body. The types stay readable, so that the interface's command
// signatures are generated from the same rows (tests/tools/wire_schema).
template <Name name_, class Args_, class Answer_, auto body, Runs runs = Runs::on_pool>
struct row {
    static constexpr std::string_view name = name_.view();
    using Args = typename Reading<Args_>::Record;  // what is read, a secret or not
    using Answer = Answer_;
    static constexpr Command command{name_.view(), &run<name_, Args_, Answer_, body>, runs};
};

}  // namespace korvelin::commands::wrap
