// Fuzz target of the reader of a batch's log (longemur-report's other input).
// Every input must either be read into runs that agree with one another, with
// their seeds and with the summary, or raise ErreurLot naming the input and
// the line; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/outils.hpp"
#include "report/effort.hpp"
#include "experiment/lecture_journal.hpp"

namespace {

using Fuzz::exige;

const std::string nom = "lot.jsonl";

void exige_message(const std::string& m) {
  exige(m.rfind(nom + ":", 0) == 0, "an error that does not name the input: " + m);
  exige(m.find("read before stopping: ") != std::string::npos,
        "an error that does not say what was read: " + m);
  exige(m.find("expected ") != std::string::npos || m.find(" was expected") != std::string::npos,
        "an error without what was expected: " + m);
  exige(m.size() < 2000, "an error message that quotes too much");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  Main::journal_lu j;
  const auto erreur =
      Fuzz::erreur_attendue<Main::ErreurLot>([&] { j = Main::lire_journal(texte, nom); });
  if (erreur) {
    exige_message(*erreur);
    return 0;
  }
  exige(j.graines.size() == j.lot.essais.size(), "a seed count that is not the run count");
  std::size_t progs = 0;
  for (std::size_t k = 0; k < j.lot.essais.size(); ++k) {
    const Main::essai_lu& e = j.lot.essais[k];
    exige(e.numero == static_cast<int>(k), "runs out of order");
    for (std::size_t g = 0; g < e.generations.size(); ++g)
      exige(e.generations[g].generation == static_cast<int>(g), "generations out of order");
    if (e.succes)
      exige(static_cast<std::size_t>(*e.succes) + 1 == e.generations.size() && e.nb_rapports > 0,
            "a success that is not the last generation, or without its programs");
    progs += static_cast<std::size_t>(e.nb_rapports) * 2;
  }
  exige(progs == j.progs.size(), "programs that are not two per report");
  if (j.configuration) {
    exige(Main::difference_configurations(*j.configuration, "a", *j.configuration, "b").empty(),
          "a configuration that differs from itself");
    if (!j.lot.essais.empty() && j.configuration->p.nb_pgms > 0)
      Main::calcule_effort(j.lot, j.configuration->p.nb_pgms, 0.99);
  }
  return 0;
}
