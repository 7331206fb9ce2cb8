// The input of longemur-check and its programs.
#include "check/lecture_programmes.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "commun/lecture_lot.hpp"
#include "commun/refus.hpp"
#include "experiment/lecture_journal.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Verif {

namespace {

// All of in, refused past max_octets_entree.
std::string tout_lire(std::istream& in, const std::string& nom) {
  std::string texte;
  char tampon[65536];
  // A short last block makes read fail yet leaves its bytes in tampon, hence the gcount test:
  // 70000 bytes come as 65536, then as a failed read of 4464 that is still appended; the next read
  // gives 0 and ends the loop.
  while (in.read(tampon, sizeof tampon) || in.gcount() > 0) {
    texte.append(tampon, static_cast<std::size_t>(in.gcount()));
    // Tested after each block, so texte exceeds the limit by one block at most; exactly 67108864
    // bytes are still accepted.
    if (texte.size() > max_octets_entree)
      throw Commun::Refus(
          Plateforme::formate("%s: more than %zu bytes of program text, the most read", nom.c_str(),
                              max_octets_entree));
  }
  // End of input sets eofbit and failbit but not badbit, so this catches read errors, after which
  // a truncated text would otherwise pass for the whole.
  if (in.bad()) throw Commun::Refus("cannot read " + nom);
  return texte;
}

}  // namespace

std::pair<std::string, std::string> lire_entree(const Demande& d, std::istream& in) {
  // A file really named "-" can be given as "./-".
  if (!d.fichier || *d.fichier == "-") return {tout_lire(in, "stdin"), "stdin"};
  if (std::filesystem::is_directory(*d.fichier))
    throw Commun::Refus(*d.fichier + ": cannot read the file: it is a directory");
  // The standard does not require a failed open to set errno; clearing it first keeps an older
  // error's reason out of the message.
  errno = 0;
  std::ifstream f(*d.fichier, std::ios::binary);
  if (!f)
    throw Commun::Refus(*d.fichier + ": cannot open the file" +
                        (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
  return {tout_lire(f, *d.fichier), *d.fichier};
}

std::vector<Programme> lire_programmes(const Demande& d, const std::string& texte,
                                       const std::string& nom,
                                       std::optional<Experience::parametres>* grille) {
  std::vector<Programme> r;
  try {
    if (d.depuis_lot) {
      // A log records its optimal programs on its run records; a text output
      // prints them in its reports.
      std::vector<Commun::ProgDuLot> lus;
      if (Experience::est_journal(texte)) {
        try {
          Experience::JournalLu j = Experience::lire_journal_texte(std::string_view(texte), nom);
          // Done before the programs are counted, so *grille is replaced even when the log turns
          // out to hold none and the call throws.
          if (grille && j.entete.configuration) *grille = std::move(j.entete.configuration->p);
          lus = std::move(j.progs);
        } catch (const Commun::ErreurLot& e) {
          throw Commun::Refus(e.what());
        }
      } else {
        lus = Commun::progs_du_lot(texte);
      }
      for (Commun::ProgDuLot& p : lus) {
        std::string o = nom + ":" + std::to_string(p.ligne);
        // A negative test number leaves this part out; 0 is shown.
        if (p.test >= 0) o += ", test " + std::to_string(p.test);
        o += p.simplifie ? ", its simplified version" : ", optimal program found";
        o += " (batch: " + Commun::verdict_lisible(p) + ")";
        // p.pgm is moved last, after verdict_lisible has read p.
        r.push_back({std::move(p.pgm), std::move(o)});
      }
      if (r.empty())
        throw Commun::Refus(nom + (Experience::est_journal(texte)
                                       ? ": no optimal program in this log"
                                       : ": no optimal program in this batch output"));
    } else {
      std::vector<Util::Position> debuts;
      std::vector<Typage::prog> progs = Util::lire_progs(texte, &debuts);
      // debuts[i] is where progs[i] starts, so both are read with the same index.
      for (std::size_t i = 0; i < progs.size(); ++i)
        r.push_back(
            {std::move(progs[i]), Plateforme::formate("%s:%lld", nom.c_str(), debuts[i].ligne)});
      if (r.empty()) throw Commun::Refus(nom + ": no program to check");
    }
  } catch (const Util::ErreurLecture& e) {
    // The try encloses both branches, so an ErreurLecture from the batch side is reported in the
    // same file:line:column form.
    throw Commun::Refus(Plateforme::formate("%s:%lld:%lld: expected %s, found %s", nom.c_str(),
                                            e.ou.ligne, e.ou.colonne, e.attendu.c_str(),
                                            e.trouve.c_str()));
  }
  return r;
}

}  // namespace Verif
