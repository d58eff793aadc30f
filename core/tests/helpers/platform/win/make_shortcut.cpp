// make_shortcut LINK TARGET: saves a shortcut through the system's shell-link object. It made the
// shortcut fixtures of the tests and of the simulated PC (run under Wine).
#include <cstdio>

#include "shortcut_maker.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_shortcut LINK TARGET\n", stderr);
        return 2;
    }
    return kes::testing::make_shortcut(argv[1], argv[2]) ? 0 : 1;
}
