// icon-bitmap: a build-time tool. Reads the 32 × 32 PNG made from the icon's drawing and
// writes the C++ source of the bitmap the program compiles in as its default window
// icon (shell::window_icon_rgba).
//
//   icon-bitmap ICON-32.png OUTPUT.cpp
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kSize = 32;

int refuse(const std::string& why) {
    std::fprintf(stderr, "icon-bitmap: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return refuse("usage: icon-bitmap ICON-32.png OUTPUT.cpp");
    GError* error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file(argv[1], &error);
    if (!icon) {
        const std::string why = error ? error->message : "not read";
        g_clear_error(&error);
        return refuse(std::string(argv[1]) + ": " + why);
    }
    const bool rgba = gdk_pixbuf_get_width(icon) == kSize && gdk_pixbuf_get_height(icon) == kSize &&
                      gdk_pixbuf_get_has_alpha(icon) && gdk_pixbuf_get_n_channels(icon) == 4 &&
                      gdk_pixbuf_get_bits_per_sample(icon) == 8;
    if (!rgba) {
        g_object_unref(icon);
        return refuse(std::string(argv[1]) + ": not a 32 × 32 RGBA image");
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(icon);
    const int stride = gdk_pixbuf_get_rowstride(icon);

    std::string out =
        "// Generated at build time by desktop/icon_bitmap.cpp from desktop/korvelin.svg: do not edit.\n"
        "#include \"shell/window_icon.hpp\"\n\n"
        "namespace korvelin::shell {\n"
        "namespace {\n\n"
        "constexpr unsigned char kBitmap[kWindowIconBytes] = {\n";
    char byte[8];
    for (int y = 0; y < kSize; ++y) {
        out += "   ";
        for (int x = 0; x < kSize * 4; ++x) {
            std::snprintf(byte, sizeof byte, " %u,", static_cast<unsigned>(pixels[y * stride + x]));
            out += byte;
            if (x % 32 == 31 && x + 1 < kSize * 4) out += "\n   ";
        }
        out += "\n";
    }
    out +=
        "};\n\n"
        "}  // namespace\n\n"
        "std::span<const unsigned char, kWindowIconBytes> window_icon_rgba() { return kBitmap; }\n\n"
        "}  // namespace korvelin::shell\n";
    g_object_unref(icon);

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) return refuse(std::string(argv[2]) + ": not written");
    return 0;
}
