// The text output a resume continues (--resume LOG --output FILE), read and
// accounted for line by line by the log: every byte of the runs the log holds
// whole must be what those runs printed, as rebuilt from their records
// (texte_course), and the summary the log's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/lecture_journal.hpp"
#include "experiment/reprise_commun.hpp"
#include "experiment/texte_lot.hpp"

namespace Experience {

// What the text output holds, as far as the log accounts for it.
struct TexteLu {
  std::vector<std::uint64_t> debuts;  // the offset of run r's header, for each header found
  int entieres = 0;  // runs 0 to entieres - 1 are whole: each followed by the next run's
                     // header, the last one by the summary
  std::uint64_t taille = 0;
  IdentiteFichier id;
};

// Compares a text output, given piece by piece, with the text the runs of j
// printed under p (read with details and programs, the runs whole and, when
// j holds its summary, the summary). What follows the header of the first
// run j does not hold is not read. nom names the text and nom_journal the log
// in messages.
class LectureTexte {
 public:
  LectureTexte(const JournalLu& j, const parametres& p, std::string nom, std::string nom_journal);
  // The next n bytes. Throws ErreurReprise at the first byte the log does not
  // account for, naming the line of the text it is on and the line expected.
  void lit(const char* octets, std::size_t n);
  // The end of the text.
  TexteLu fin();

 private:
  void bloc_suivant();
  [[noreturn]] void refuse() const;

  const JournalLu& j_;
  const parametres& p_;
  std::string nom_, nom_journal_;
  TexteLu t_;
  int bloc_ = 0;         // the run whose text is expected; nb_courses_lot: the summary
  std::string attendu_;  // what block bloc_ must hold
  std::size_t pos_ = 0;  // bytes of it matched so far
  bool libre_ = false;   // past what the log accounts for: not read
  std::string ligne_;    // the start of the text's current line, for a refusal
  std::size_t numero_ = 1;
};

// Reads the regular file at chemin with LectureTexte. Throws ErreurReprise.
TexteLu lit_texte(const std::string& chemin, const std::string& nom, const JournalLu& j,
                  const parametres& p, const std::string& nom_journal);

}  // namespace Experience
