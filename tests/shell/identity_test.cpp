// Every window the program opens is the program's own to the desktop: its X11 class is
// the identifier, both parts (the desktop entry's StartupWMClass), and it carries the
// compiled-in 32 × 32 icon in _NET_WM_ICON, which window switchers and docks show. Read
// from the X server, as they read it: GTK answers no icon for a window that has only the
// default one.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "page_driver.hpp"
#include "shell/main_window.hpp"
#include "shell/web_windows.hpp"
#include "shell/window_icon.hpp"
#include "support/temp_dir.hpp"

// Last: Xlib's macros (Status, None, Bool) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace korvelin {
namespace {

struct XIdentity {
    std::string name;   // WM_CLASS, its instance part
    std::string klass;  // WM_CLASS, its class part
    std::vector<std::uint32_t> icons;  // _NET_WM_ICON: width, height, then ARGB pixels, per icon
};

XIdentity x_identity(GtkWidget* window) {
    XIdentity identity;
    GdkWindow* own = gtk_widget_get_window(window);
    if (!own) return identity;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(own));
    const Window xid = GDK_WINDOW_XID(own);
    XClassHint hint{};
    if (XGetClassHint(display, xid, &hint)) {
        identity.name = hint.res_name ? hint.res_name : "";
        identity.klass = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, xid, icon, 0, LONG_MAX / 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // Xlib hands 32-bit items as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        if (format == 32)
            for (unsigned long i = 0; i < count; ++i) identity.icons.push_back(static_cast<std::uint32_t>(items[i]));
        XFree(data);
    }
    return identity;
}

// The compiled-in bitmap as _NET_WM_ICON holds one: its size, then ARGB pixels.
std::vector<std::uint32_t> expected_icon() {
    std::vector<std::uint32_t> icon = {shell::kWindowIconSize, shell::kWindowIconSize};
    const auto rgba = shell::window_icon_rgba();
    for (std::size_t at = 0; at < rgba.size(); at += 4)
        icon.push_back(std::uint32_t{rgba[at + 3]} << 24 | std::uint32_t{rgba[at]} << 16 |
                       std::uint32_t{rgba[at + 1]} << 8 | rgba[at + 2]);
    return icon;
}

TEST(ShellIdentity, EveryWindowCarriesTheIdentifierAndTheIcon) {
    testing::TempDir data;
    const auto started = shell::start({.data_dir = data.path(),
                                   .writer = files::real_writer(),
                                   .router = [](const std::string&, std::string, shell::Reply) { return false; },
                                   .on_ready = {},
                                   .on_close_request = {}});
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(shell::create_web_window({.label = "bank-test",
                                          .url = "about:blank",
                                          .title = "Банк",
                                          .width = 400,
                                          .height = 300,
                                          .data_dir = data.path() / "webview" / "test-bank",
                                          .trusted_certificate = {},
                                          .trusted_host = {},
                                          .writer = files::real_writer()}));
    EXPECT_STREQ(g_get_prgname(), kIdentifier);

    // The bitmap itself: a drawing, not an empty square, opaque in its middle.
    const auto rgba = shell::window_icon_rgba();
    const std::size_t middle = (16 * 32 + 16) * 4;
    EXPECT_EQ(rgba[middle + 3], 255);
    EXPECT_NE(std::vector<unsigned char>(rgba.begin(), rgba.begin() + 4),
              std::vector<unsigned char>(rgba.begin() + middle, rgba.begin() + middle + 4));

    const std::vector<std::uint32_t> icon = expected_icon();
    const std::pair<const char*, WebKitWebView*> windows[] = {{"main", shell::main_web_view()},
                                                              {"bank", shell::window_view("bank-test")}};
    for (const auto& [which, view] : windows) {
        ASSERT_NE(view, nullptr) << which;
        GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
        ASSERT_TRUE(testing::pump_until([&] { return gtk_widget_get_realized(window); })) << which;
        const XIdentity identity = x_identity(window);
        EXPECT_EQ(identity.name, kIdentifier) << which;
        EXPECT_EQ(identity.klass, kIdentifier) << which;
        EXPECT_EQ(identity.icons, icon) << which << ": " << identity.icons.size() << " numbers";
    }
    shell::stop();
}

}  // namespace
}  // namespace korvelin
