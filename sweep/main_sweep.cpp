// longemur-sweep: parameter studies over the experiment, run through GNU
// parallel or a Slurm job array.
#include <iostream>
#include <string>
#include <vector>

#include "platform/sortie.hpp"
#include "sweep/commande.hpp"

int main(int argc, char** argv) {
  // A failed write keeps its reason however much was written before it.
  Plateforme::sorties_standard();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Every program it starts is where the build found or put it, or installed
  // beside it; the figure script is compiled in.
  const Balayage::Environnement env = Balayage::environnement_installe(
      LONGEMUR_SWEEP_LONGEMUR, LONGEMUR_SWEEP_SELF, LONGEMUR_SWEEP_PARALLEL);
  try {
    return Balayage::commande_balayage(arguments, std::cout, std::cerr, env);
  } catch (...) {
    // A fault, not a refusal (those the command says itself).
    return Plateforme::fin_fatale(std::cout, std::cerr);
  }
}
