#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("veltikan 0.1.0");
    return 0;
  }
  std::puts("Вельтикан: composes a piece of music from a number and plays it.\n"
            "The piece and its sound come in the next steps of development.");
  return 0;
}
