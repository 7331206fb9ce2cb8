// longemur-report: the computational-effort table of a batch's output, and
// its figure.
#include <iostream>
#include <string>
#include <vector>

#include "platform/sortie.hpp"
#include "report/effort.hpp"

int main(int argc, char** argv) {
  Plateforme::sorties_standard();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Rapport::TraceConfig config;
  try {
    return Rapport::commande_rapport(arguments, std::cin, std::cout, std::cerr, config);
  } catch (...) {
    // A fault, not a refusal (those the command says itself).
    return Plateforme::fin_fatale(std::cout, std::cerr);
  }
}
