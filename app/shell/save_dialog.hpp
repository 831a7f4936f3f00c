#pragma once
// Where the user puts a file of theirs: the system's save dialog in the program. The
// program without windows (the test stand) takes the place the call names instead, and
// none when it names none, as a dialog the user closed.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace korvelin::shell {

// What the dialog shows: its title and the file name it offers in the user's documents.
struct SaveAsk {
    std::string title;
    std::string name;
};

using ChosenPlace = Result<std::optional<std::filesystem::path>>;

struct SaveDialog {
    // The place chosen, or none when the dialog was closed. `named` is the place the call
    // names, which only a program without a dialog takes.
    std::function<ChosenPlace(const SaveAsk& ask, const std::optional<std::string>& named)> choose =
        [](const SaveAsk&, const std::optional<std::string>& named) -> ChosenPlace {
        if (!named) return std::optional<std::filesystem::path>();
        return std::optional<std::filesystem::path>(*named);
    };
};

// The system's save dialog (GtkFileChooserNative) over the main window, on the main
// thread, asking before a file is replaced; a worker waits for the user's answer. The
// place a call names is never taken: the page does not choose where files go.
SaveDialog save_dialog();

}  // namespace korvelin::shell
