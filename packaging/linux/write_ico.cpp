// Build tool: writes the program's icon as res/kestrum.ico for the Windows
// build's resource script, or checks that the kept file is still what the
// icon's images draw.
//   kestrum_write_ico <file.ico>           write the file
//   kestrum_write_ico --check <file.ico>   exit 1 when the file differs
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "packaging/linux/ico_encoder.h"
#include "res/kestrum_resources.h"
#include "res/resource.h"

namespace {

// The sizes Windows picks from for captions, the taskbar, Explorer's views.
constexpr std::array<int, 4> kSizes = {16, 32, 48, 256};

std::vector<std::uint8_t> DrawIco() {
    std::vector<IcoImage> chosen;
    for (const IconResource& icon : KestrumIcons()) {
        if (icon.id != IDR_MAINFRAME) continue;
        for (int size : kSizes) {
            for (const IconImage& image : icon.images) {
                if (image.size == size) chosen.push_back({image.size, image.pixels});
            }
        }
    }
    if (chosen.size() != kSizes.size()) {
        std::fprintf(stderr, "write_ico: the main icon lacks one of the sizes 16, 32, 48 and 256\n");
        return {};
    }
    return EncodeIco(chosen);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <file.ico>\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    const std::vector<std::uint8_t> ico = DrawIco();
    if (ico.empty()) return 1;

    if (check) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.eof() && !file) {
            std::fprintf(stderr, "write_ico: cannot read %s\n", path);
            return 1;
        }
        if (kept != ico) {
            std::fprintf(stderr,
                         "write_ico: %s is not what the icon's images draw (%zu bytes kept, %zu drawn); "
                         "renew it with scripts/update-reference.sh --icon and commit it\n",
                         path, kept.size(), ico.size());
            return 1;
        }
        return 0;
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "write_ico: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
