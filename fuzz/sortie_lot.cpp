// Fuzz target of the reader of a batch's output (longemur-report's input).
// Every input must either be read into runs that agree with one another and
// with the summary, whose effort table and figure data can be made, or raise
// ErreurLot naming the input; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "commun/lecture_lot.hpp"
#include "fuzz/support/outils.hpp"
#include "report/effort.hpp"

namespace {

using Fuzz::exige;

// Only a label handed to the readers, which take their text from memory or a stream; their
// messages must begin with it.
const std::string nom = "lot.txt";

void exige_message(const std::string& m) {
  exige(m.rfind(nom + ":", 0) == 0, "an error that does not name the input: " + m);
  exige(m.find("read before stopping: ") != std::string::npos,
        "an error that does not say what was read: " + m);
  // The cast matters where char is signed: a byte such as 0xC3 would be negative and fail the
  // first test, though only 0x00 to 0x1F and 0x7F are refused.
  for (const char c : m)
    exige(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
          "an error message holding a control byte: " + m);
  exige(m.find("expected ") != std::string::npos || m.find(" was expected") != std::string::npos,
        "an error without what was expected: " + m);
}

// Counts a last line without a newline, but no empty line after a final one: "a\nb" gives 2, "a\n"
// gives 1 and an empty text 0.
std::size_t nb_lignes(std::string_view texte) {
  std::size_t n = 0;
  for (std::size_t debut = 0; debut < texte.size(); ++n) {
    const std::size_t fin = texte.find('\n', debut);
    if (fin == std::string_view::npos) return n + 1;
    debut = fin + 1;
  }
  return n;
}

void exige_coherent(const Commun::LotLu& lot, std::string_view texte) {
  exige(!lot.courses.empty(), "a batch of no run accepted");
  exige(lot.nb_lignes == nb_lignes(texte), "a line count that is not the input's");
  std::size_t entete = 0;
  for (std::size_t k = 0; k < lot.courses.size(); ++k) {
    const Commun::CourseLue& e = lot.courses[k];
    exige(e.numero == static_cast<int>(k), "runs out of order");
    exige(e.ligne_entete > entete && e.ligne_entete <= lot.nb_lignes, "a header line out of place");
    entete = e.ligne_entete;
    for (std::size_t g = 0; g < e.generations.size(); ++g)
      exige(e.generations[g].generation == static_cast<int>(g), "generations out of order");
    if (e.succes) {
      // The success is a generation index, tested for sign before the cast to an unsigned type.
      // With five generations, 4 passes and 5 fails.
      exige(*e.succes >= 0 && static_cast<std::size_t>(*e.succes) < e.generations.size(),
            "a success in a generation without its statistics line");
      exige(e.nb_rapports >= 1, "a success without a report");
    } else {
      exige(e.nb_rapports == 0, "a report in a run without success");
    }
    exige(e.nb_rapports_non_optimaux >= 0 && e.nb_rapports_non_optimaux <= e.nb_rapports,
          "more failed reports than reports");
  }
}

// Makes the effort, its printed table and its figure data from one accepted batch. The success
// count is recomputed from the runs, so that the effort is not checked against itself.
void exige_effort(const Commun::LotLu& lot, int nb_pgms, double z) {
  const Rapport::Effort e = Rapport::calcule_effort(lot, nb_pgms, z);
  exige(e.nb_courses == static_cast<int>(lot.courses.size()), "an effort over another batch");
  int succes = 0;
  for (const auto& course : lot.courses) succes += course.succes ? 1 : 0;
  exige(e.nb_succes == succes, "an effort with another success count");
  for (std::size_t i = 0; i < e.lignes.size(); ++i) {
    const Rapport::LigneEffort& l = e.lignes[i];
    exige(l.succes >= 0 && l.succes <= e.nb_courses, "successes outside 0..runs");
    // Successes are cumulative over the lines, so a line may repeat the count before it but never
    // fall below it.
    exige(i == 0 || l.succes >= e.lignes[i - 1].succes, "successes that decrease");
    exige(l.r.has_value() == (l.succes > 0), "R(z) given without success or missing with one");
  }
  // The minimum is an index into the lines, and the line it points to must hold an effort. A batch
  // may have no minimum at all.
  if (e.minimum)
    exige(*e.minimum < e.lignes.size() && e.lignes[*e.minimum].effort, "a bad minimum");
  std::ostringstream table;
  Rapport::imprime_effort(table, e, lot, nom);
  exige(!table.str().empty(), "an empty effort table");
  const std::string json = Rapport::donnees_trace(e, lot, 100, "t");
  exige(!json.empty() && json.front() == '{', "figure data that is not a JSON object");
}

}  // namespace

namespace {

// Declared ahead because the entry point calls it before its definition.
void verifie(std::string_view texte);

}  // namespace

// The grown input goes through the same checks as the plain one, and may be either accepted or
// rejected.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  verifie(texte);
  // Past the line bound: the input with its last line grown by 70000 copies of
  // its last byte; for one input in two.
  if (taille > 0 && (donnees[0] & 1) != 0)
    verifie(std::string(texte) + std::string(70000, texte.back()));
  return 0;
}

namespace {

// Reads the text through both overloads, requires the same outcome, then checks the batch and its
// effort. Rejected input stops after its message is checked, since lot then holds no batch to
// examine.
void verifie(std::string_view texte) {
  Commun::LotLu lot;
  const auto erreur =
      Fuzz::erreur_attendue<Commun::ErreurLot>([&] { lot = Commun::lire_lot(texte, nom); });
  // The stream overload reads the same text the same way.
  std::istringstream flux{std::string(texte)};
  Commun::LotLu par_flux;
  const auto erreur_flux =
      Fuzz::erreur_attendue<Commun::ErreurLot>([&] { par_flux = Commun::lire_lot(flux, nom); });
  // Compares the optional messages whole: both readers must accept, or both must fail with
  // identical text, line numbers included.
  exige(erreur == erreur_flux, "the text and stream readers disagree");
  if (erreur) {
    exige_message(*erreur);
    return;
  }
  exige_coherent(lot, texte);
  exige(par_flux.courses.size() == lot.courses.size() && par_flux.nb_lignes == lot.nb_lignes,
        "the text and stream readers read different batches");
  // One ordinary setting, then two extremes: the largest int population with a tiny z, and a
  // population of one.
  exige_effort(lot, 100, 0.99);
  exige_effort(lot, std::numeric_limits<int>::max(), 1e-12);
  exige_effort(lot, 1, 0.5);
}

}  // namespace
