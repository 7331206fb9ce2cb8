// longemur-report: the computational-effort table of a batch's output, and
// its figure.
#include <iostream>
#include <string>
#include <vector>

#include "platform/sortie.hpp"
#include "report/effort.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  Main::trace_config config;
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  config.script = Main::cherche_script_trace(ec ? std::filesystem::path(argv[0]) : executable);
  int statut = 0;
  const int fatal = Plateforme::execute(
      [&] { statut = Main::commande_rapport(arguments, std::cin, std::cout, std::cerr, config); },
      std::cout, std::cerr);
  return fatal != 0 ? fatal : statut;
}
