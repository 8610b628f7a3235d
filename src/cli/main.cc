// The `quorvyn` command-line program.
#include <cstdio>

int main(int argc, char** argv) {
  std::fputs(
      "quorvyn: QuorvynDB command-line program\n"
      "\n"
      "usage: quorvyn <command> [options]\n",
      stdout);
  return 0;
}
