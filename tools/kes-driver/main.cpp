#include <cstdio>

int main() {
    std::fputs("usage: kes-driver COMMAND [ARGS…]\n", stderr);
    return 2;
}
