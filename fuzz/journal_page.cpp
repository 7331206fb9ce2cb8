// Fuzz target from a log to the batch's page, as longemur-report LOG --html
// makes it: the log read (an input is a log, or an edit of one record of a
// real log: see Fuzz::journal_modifie), its effort, then the whole page
// written in memory. Only the reader's ErreurLot and the page's refusal of a
// grid or maps too large for it may end an input; a crash, a sanitizer report
// or any other exception is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "experiment/lecture_journal.hpp"
#include "fuzz/support/outils.hpp"
#include "report/effort.hpp"
#include "report/page_lot.hpp"

namespace {

using Fuzz::exige;

const std::string nom = "lot.jsonl";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string texte =
      Fuzz::journal_modifie(std::string_view(reinterpret_cast<const char*>(donnees), taille));
  Experience::JournalLu j;
  const auto erreur = Fuzz::erreur_attendue<Commun::ErreurLot>(
      [&] { j = Experience::lire_journal_texte(texte, nom); });
  if (erreur) {
    exige(erreur->rfind(nom, 0) == 0, "an error that does not name the input: " + *erreur);
    return 0;
  }
  // A log without its configuration needs --config: the report asks for it.
  if (!j.entete.configuration) return 0;
  const Experience::parametres& p = j.entete.configuration->p;
  const Rapport::Effort e = Rapport::calcule_effort(j.lot, p.nb_pgms, 0.99);
  Rapport::ContenuPage c;
  c.source = nom;
  c.configuration = j.entete.chemin_configuration;
  c.graine = j.entete.graine;
  c.p = &p;
  c.lot = &j.lot;
  c.e = &e;
  c.progs = std::move(j.progs);
  c.sans_figure = "no figure in the fuzz target.";
  std::ostringstream page;
  const auto refus =
      Fuzz::erreur_attendue<std::invalid_argument>([&] { Rapport::ecrit_page(c, page); });
  if (!refus) exige(page.str().find("</html>") != std::string::npos, "a page cut short");
  return 0;
}
