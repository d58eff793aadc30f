#include "program.h"
#include "wiring.h"

int main(int argc, char** argv) {
    return kes::ui::program::main(argc, argv, kes::ui::wiring::install_bridges);
}
