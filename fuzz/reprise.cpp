// Fuzz target of what a resume reads before it continues a batch: the log,
// read as the resume reads it (every record kept, a stopped batch accepted),
// then the text output accounted for line by line by the log's records, the
// kept runs' text rebuilt with their optimal programs walked again, and the
// last kept run made again from its seed. An input is an edit of the real log
// (see Fuzz::journal_modifie) with its own text output, or, after a first byte
// 'T', that log with an edit of its text output (the same line convention).
// It must end in the reader's ErreurLot naming the log, in ErreurReprise
// naming the log or the output, or in a point to resume from that holds
// together; a crash, a sanitizer report or any other exception is a finding.
#include "experiment/reprise.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "experiment/lecture_journal.hpp"
#include "experiment/lot.hpp"
#include "experiment/reprise_controle.hpp"
#include "experiment/reprise_texte.hpp"
#include "fuzz/support/outils.hpp"
#include "world/eval.hpp"

namespace {

using Fuzz::exige;

const std::string nom_journal = "lot.jsonl";
const std::string nom_sortie = "the output lot.out";

Experience::OptionsJournal lecture_reprise() {
  Experience::OptionsJournal o;
  o.statistiques = true;
  o.details = true;
  o.programmes = true;
  o.inacheve = true;
  return o;
}

// The real log as a resume reads it, and the text output its batch printed.
struct Base {
  Experience::JournalLu journal;
  std::string texte;
};

const Base& base() {
  static const Base b = [] {
    Base r;
    r.journal =
        Experience::lire_journal_texte(Fuzz::journal_de_base(), nom_journal, lecture_reprise());
    const Experience::parametres& p = r.journal.entete.configuration->p;
    for (int k = 0; k < static_cast<int>(r.journal.courses.size()); ++k)
      r.texte += Experience::texte_course(p, r.journal, k, nom_journal);
    std::ostringstream resume;
    Experience::resume_lot(r.journal.resume->resultats, resume);
    r.texte += resume.str();
    exige(r.texte.find(Experience::octet_libre) == std::string::npos, "a base text with gaps");
    Experience::LectureTexte l(r.journal, p, nom_sortie, nom_journal);
    l.lit(r.texte.data(), r.texte.size());
    exige(l.fin().entieres == static_cast<int>(r.journal.courses.size()),
          "the base text not accounted for whole by its log");
    return r;
  }();
  return b;
}

// What the resume does with the log j and the text at chemin, short of
// writing: ErreurReprise where it refuses.
void controle(const Experience::JournalLu& j, const std::string& chemin, std::size_t taille) {
  const Experience::EnteteJournal& e = j.entete;
  const Experience::parametres& p = base().journal.entete.configuration->p;
  // The configuration read again is the real log's: a header that says
  // otherwise is refused, as against the file itself.
  if (!e.configuration || e.lot != "test53" || !e.graine) return;
  if (!Experience::difference_configurations(*base().journal.entete.configuration, "now",
                                             *e.configuration, nom_journal)
           .empty())
    return;
  const Experience::TexteLu t = Experience::lit_texte(chemin, nom_sortie, j, p, nom_journal);
  exige(t.taille == taille, "a text of another size read");
  exige(std::is_sorted(t.debuts.begin(), t.debuts.end()) &&
            std::adjacent_find(t.debuts.begin(), t.debuts.end()) == t.debuts.end(),
        "run headers out of order");
  exige(t.debuts.empty() || t.debuts.back() <= t.taille, "a header past the text's end");
  exige(t.entieres >= 0 && static_cast<std::size_t>(t.entieres) <= t.debuts.size() &&
            static_cast<std::size_t>(t.entieres) <= j.courses.size(),
        "more whole runs than the text and the log hold");
  const int k = t.entieres;
  if (k == 0) return;
  std::string texte;
  for (int r = 0; r < k; ++r) texte = Experience::texte_course(p, j, r, nom_journal);
  Experience::rejoue_course(
      p, e.schema == "crossover" ? Experience::Schema::Croisement : Experience::Schema::Mutation,
      Eval::scoreur_rapide, Experience::BornesCourse{}, j, k - 1, texte, nom_journal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static Fuzz::FichierMemoire sortie;
  const std::string_view entree(reinterpret_cast<const char*>(donnees), taille);
  const bool texte_edite = !entree.empty() && entree.front() == 'T';
  const std::string log = texte_edite ? Fuzz::journal_de_base() : Fuzz::journal_modifie(entree);
  const std::string texte =
      texte_edite ? Fuzz::texte_modifie(base().texte, entree.substr(1)) : base().texte;
  sortie.remplace({reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()});
  Experience::JournalLu j;
  if (const auto erreur = Fuzz::erreur_attendue<Commun::ErreurLot>(
          [&] { j = Experience::lire_journal_texte(log, nom_journal, lecture_reprise()); })) {
    exige(erreur->rfind(nom_journal + ":", 0) == 0,
          "an error that does not name the log: " + *erreur);
    return 0;
  }
  if (const auto erreur = Fuzz::erreur_attendue<Experience::ErreurReprise>(
          [&] { controle(j, sortie.chemin(), texte.size()); })) {
    exige(erreur->rfind(nom_journal, 0) == 0 || erreur->rfind(nom_sortie, 0) == 0,
          "a refusal that names neither the log nor the output: " + *erreur);
    exige(erreur->size() < 4000, "a refusal that quotes too much");
    return 0;
  }
  return 0;
}
