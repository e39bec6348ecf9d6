/*
 * Ties each picture's drawing function to its palette, optional check and output path in one
 * table, which two writers walk. art_write_all fills a source tree, derives the documentation
 * image from the panel file it has just saved, and ends with the desktop icons; art_write_previews
 * puts enlarged PNGs in one folder instead. Both stop at the first failure and hand back its path,
 * leaving files already written in place.
 */
#include "tools/art_pictures.h"

#include <filesystem>

#include "pcx/pcx.h"
#include "tools/art_demo.h"
#include "tools/art_dir.h"
#include "tools/art_font.h"
#include "tools/art_help.h"
#include "tools/art_icon.h"
#include "tools/art_output.h"
#include "tools/art_palette.h"
#include "tools/art_panel.h"

const ArtPicture ART_PICTURES[] = {
    {"viewer/art/panel.pcx", panel_draw, art_palette, panel_dial_holds_needle},
    {"viewer/art/help.pcx", help_draw, art_palette, nullptr},
    {"viewer/art/dir.pcx", dir_draw, art_palette, nullptr},
    {"viewer/art/font.pcx", font_sheet_draw, art_palette, nullptr},
    {"examples/demo.pcx", demo_draw, art_palette, nullptr},
    {"examples/small.pcx", small_draw, art_palette, nullptr},
};
// Computed from the table, so a new row reaches both writers without another edit.
const int ART_PICTURE_COUNT = int(sizeof ART_PICTURES / sizeof ART_PICTURES[0]);

constexpr int PREVIEW_SCALE = 3;

// docs/panel.png shows the panel file as written, read back through the
// same module the viewer reads it with.
static bool art_panel_png(const std::string& root)
{
    const std::string pcx_path = root + "/viewer/art/panel.pcx";
    PcxImage image{};
    if (pcx_load(pcx_path.c_str(), &image) != 0) return false;
    Canvas canvas;
    // The header's bounds are inclusive: xmin 0 and xmax 319 give a width of 320.
    canvas.width = image.header.xmax - image.header.xmin + 1;
    canvas.height = image.header.ymax - image.header.ymin + 1;
    // Pixels and palette are copied out before pcx_free, since the image's pixels must not be read
    // after it.
    canvas.pixels.assign(image.pixels, image.pixels + size_t(canvas.width) * size_t(canvas.height));
    const Palette palette = image.palette;
    pcx_free(&image);
    std::filesystem::create_directories(root + "/docs");
    return art_save_png(root + "/docs/panel.png", canvas, palette, PREVIEW_SCALE);
}

std::string art_icon_path(int size)
{
    const std::string side = std::to_string(size);
    return "share/icons/hicolor/" + side + "x" + side + "/apps/ktv.png";
}

// Every icon under root, or false with the path that failed.
static bool art_write_icons(const std::string& root, std::string& failed)
{
    for (const int size : APP_ICON_SIZES) {
        const std::filesystem::path path = std::filesystem::path(root) / art_icon_path(size);
        // With an error code passed in, a directory that cannot be made does not throw; the result
        // of the save decides.
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (!art_save_png(path.string(), app_icon_draw(size), art_palette(), 1, APP_ICON_CLEAR)) {
            failed = path.string();
            return false;
        }
    }
    return true;
}

bool art_write_all(const std::string& root, std::string& failed)
{
    for (int i = 0; i < ART_PICTURE_COUNT; ++i) {
        const std::filesystem::path path = std::filesystem::path(root) / ART_PICTURES[i].path;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        const Canvas canvas = ART_PICTURES[i].draw();
        // The check comes before the save, so a drawing that fails it never replaces the file on
        // disk. A null check counts as a pass.
        const bool sound = ART_PICTURES[i].check == nullptr || ART_PICTURES[i].check(canvas);
        if (!sound || !art_save_pcx(path.string(), canvas, ART_PICTURES[i].palette())) {
            failed = path.string();
            return false;
        }
    }
    if (!art_panel_png(root)) {
        failed = root + "/docs/panel.png";
        return false;
    }
    return art_write_icons(root, failed);
}

bool art_write_previews(const std::string& dir, std::string& failed)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    for (int i = 0; i < ART_PICTURE_COUNT; ++i) {
        // Only the stem is kept, so viewer/art/panel.pcx becomes panel.png; two table paths with
        // the same stem would overwrite each other here.
        const std::string name = std::filesystem::path(ART_PICTURES[i].path).stem().string();
        const std::string path = dir + "/" + name + ".png";
        // The table's check is not run here, so a panel that art_write_all refuses can still be
        // looked at.
        if (!art_save_png(path, ART_PICTURES[i].draw(), ART_PICTURES[i].palette(), PREVIEW_SCALE)) {
            failed = path;
            return false;
        }
    }
    for (const int size : APP_ICON_SIZES) {
        const std::string path = dir + "/icon-" + std::to_string(size) + ".png";
        if (!art_save_png(path, app_icon_draw(size), art_palette(), PREVIEW_SCALE, APP_ICON_CLEAR)) {
            failed = path;
            return false;
        }
    }
    return true;
}
