// longemur-report: the computational-effort table of a batch's output, and
// its figure.
#include <iostream>
#include <string>
#include <vector>

#include "platform/sortie.hpp"
#include "report/effort.hpp"

int main(int argc, char** argv) {
  Plateforme::sorties_standard();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Main::trace_config config;
  int statut = 0;
  const int fatal = Plateforme::execute(
      [&] { statut = Main::commande_rapport(arguments, std::cin, std::cout, std::cerr, config); },
      std::cout, std::cerr);
  return fatal != 0 ? fatal : statut;
}
