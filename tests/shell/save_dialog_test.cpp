// The system's save dialog over the real main window on a virtual display: asked from a
// worker, shown on the main thread with its title, the offered name and the question
// before a file is replaced; the place the user picks comes back, a closed dialog gives
// none, and a place the call names is never taken.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "page_driver.hpp"
#include "shell/main_window.hpp"
#include "shell/save_dialog.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

// The file chooser the dialog showed, once it shows one.
GtkFileChooserDialog* shown_chooser() {
    GtkFileChooserDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_FILE_CHOOSER_DIALOG(w->data);
    g_list_free(windows);
    return found;
}

class SaveDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The chooser keeps its settings; here in memory, not through a session's dconf.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        shell::StartOptions options{.data_dir = data_.path(),
                                    .writer = files::real_writer(),
                                    .router = [](const std::string&, std::string, shell::Reply) { return false; },
                                    .on_ready = {},
                                    .on_close_request = {}};
        Status started = shell::start(std::move(options));
        ASSERT_TRUE(started) << started.error();
    }
    void TearDown() override { shell::stop(); }

    // Asks from a worker, as a command does, and answers on the main thread with `answer`.
    shell::ChosenPlace ask(const std::function<void(GtkFileChooserDialog*)>& answer) {
        std::future<shell::ChosenPlace> asked = std::async(std::launch::async, [] {
            return shell::save_dialog().choose({.title = "Сохранить выгрузку", .name = "korvelin-03.06.2024.journal"},
                                               std::string("/etc/korvelin.journal"));
        });
        GtkFileChooserDialog* chooser = nullptr;
        EXPECT_TRUE(testing::pump_until([&] { return (chooser = shown_chooser()) != nullptr; }));
        if (!chooser) return fail("no dialog");
        answer(chooser);
        EXPECT_TRUE(testing::pump_until(
            [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return asked.get();
    }

    testing::TempDir data_;
    testing::TempDir out_;
};

TEST_F(SaveDialog, ThePlaceChosenComesBackAndAClosedDialogGivesNone) {
    const shell::ChosenPlace chosen = ask([&](GtkFileChooserDialog* chooser) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Сохранить выгрузку");
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(chooser)));
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        gchar* name = gtk_file_chooser_get_current_name(files);
        EXPECT_STREQ(name, "korvelin-03.06.2024.journal");
        g_free(name);
        EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(files));
        EXPECT_EQ(gtk_file_chooser_get_action(files), GTK_FILE_CHOOSER_ACTION_SAVE);
        gtk_file_chooser_set_current_folder(files, out_.path().c_str());
        // The folder is taken in the background: answered once the dialog is there.
        EXPECT_TRUE(testing::pump_until([&] {
            gchar* folder = gtk_file_chooser_get_current_folder(files);
            const bool there = folder && out_.path() == folder;
            g_free(folder);
            return there;
        }));
        gtk_file_chooser_set_current_name(files, "books.journal");
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    });
    ASSERT_TRUE(chosen) << chosen.error();
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ(**chosen, out_ / "books.journal");

    const shell::ChosenPlace closed =
        ask([](GtkFileChooserDialog* chooser) { gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL); });
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_FALSE(closed->has_value());
}

}  // namespace
}  // namespace korvelin
