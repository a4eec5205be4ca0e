// Build tool: writes the program's icon as the PNG files of a desktop icon
// theme, <folder>/<n>x<n>/apps/kestrum.png for each size the icon carries.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "packaging/linux/png_encoder.h"
#include "res/kestrum_resources.h"
#include "res/resource.h"

namespace {

// Makes the missing parent folders first, since opening a stream creates none; folders that
// already exist are no error, and an old file is replaced.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors on bytes still buffered, which the destructor would swallow;
    // a failed open or write also leaves the stream false.
    return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <icon theme folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    int written = 0;
    for (const IconResource& icon : KestrumIcons()) {
        if (icon.id != IDR_MAINFRAME) continue;
        for (const IconImage& image : icon.images) {
            const std::vector<std::uint8_t> png = EncodePngRgba(image.size, image.size, image.pixels);
            const std::string side = std::to_string(image.size);
            // A 48-pixel image goes to <folder>/48x48/apps/kestrum.png.
            const std::filesystem::path path = folder / (side + "x" + side) / "apps" / "kestrum.png";
            // Empty bytes mean the encoder refused the image, so no empty file is left behind. The
            // first failure ends the run; files already written stay.
            if (png.empty() || !WriteFile(path, png)) {
                std::fprintf(stderr, "write_icons: cannot write %s\n", path.c_str());
                return 1;
            }
            ++written;
        }
    }
    // Also reached when the icon is there but carries no images.
    if (written == 0) {
        std::fprintf(stderr, "write_icons: the program has no main icon\n");
        return 1;
    }
    return 0;
}
