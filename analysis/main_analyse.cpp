// longemur-analyse: a batch replayed from its log and measured exactly.
#include <iostream>
#include <string>
#include <vector>

#include "analysis/commande_analyse.hpp"
#include "platform/sortie.hpp"

int main(int argc, char** argv) {
  Plateforme::sorties_standard();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Analyse::commande_analyse(arguments, std::cout, std::cerr);
}
