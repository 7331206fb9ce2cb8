// longemur-check: programs checked on the grid of a configuration, as the
// batch checks the optimal programs it finds.
#include <iostream>
#include <string>
#include <vector>

#include "check/commande_verif.hpp"
#include "platform/sortie.hpp"

int main(int argc, char** argv) {
  Plateforme::sorties_standard();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Verif::commande_verif(arguments, std::cin, std::cout, std::cerr);
}
