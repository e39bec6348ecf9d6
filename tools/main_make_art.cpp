// make_art: draws the viewer's built-in pictures and the demo sheets from
// code and writes them into a source tree.
//
//   make_art ROOT              writes ROOT/viewer/art/*.pcx, ROOT/examples/*.pcx
//                              and ROOT/docs/panel.png
//   make_art --preview DIR     writes a 3x PNG of every picture into DIR
#include <cstdio>
#include <string>

#include "tools/art_pictures.h"

int main(int argc, char** argv)
{
    std::string failed;
    bool ok = false;
    if (argc == 3 && std::string(argv[1]) == "--preview") {
        ok = art_write_previews(argv[2], failed);
    } else if (argc == 2) {
        ok = art_write_all(argv[1], failed);
    } else {
        std::fprintf(stderr, "usage: make_art ROOT | make_art --preview DIR\n");
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "make_art: cannot write %s\n", failed.c_str());
        return 1;
    }
    return 0;
}
