// The program's entry: the batch of runs, with any escaping error turned into
// the fatal exit.
#include <cstdio>
#include <iostream>

#include "driver/main.hpp"
#include "platform/sortie.hpp"

int main() {
  Main::Contexte ctx;
  return Plateforme::execute([&] { Main::test53(ctx); }, std::cout, std::cerr);
}
