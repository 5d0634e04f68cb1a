// qnimport: migrates a practice's text export into a destination base.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("qnimport %s\n", QNIMPORT_VERSION);
    return 0;
  }
  std::fprintf(stderr, "usage: qnimport --version\n");
  return 2;
}
