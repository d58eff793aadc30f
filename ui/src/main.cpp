#include "shell/program.h"

int main(int argc, char** argv) {
    return kes::ui::program::main(argc, argv);
}
