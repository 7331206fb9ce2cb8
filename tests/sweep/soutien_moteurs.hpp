// What the tests of the sweep on real engines (a Slurm cluster, an ssh server)
// share: small studies, the sweep run through GNU parallel on this machine as
// the reference, and tables compared with cmp without their CPU time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace SoutienMoteurs {

inline const std::string bin = LONGEMUR_BIN_DIR;
inline const std::string sweep = bin + "/longemur-sweep";

// Four jobs of a few hundredths of a second each.
inline const std::string etude =
    "config: configuration\n"
    "batches: 2\n"
    "seed: 3\n"
    "generations: 10\n"
    "pgms: 60 80\n";

// The text table without its last column, cpu_s, which no two runs share:
// each row loses its last field and the blanks before it.
inline std::string sans_cpu(const std::string& table) {
  std::string s;
  std::istringstream in(table);
  for (std::string l; std::getline(in, l);) {
    if (!l.starts_with("#")) {
      const std::size_t fin = l.find_last_not_of(' ');
      const std::size_t blanc = fin == std::string::npos ? 0 : l.find_last_of(' ', fin);
      l = blanc == std::string::npos ? std::string()
                                     : l.substr(0, l.find_last_not_of(' ', blanc) + 1);
    }
    s += l + "\n";
  }
  return s;
}

// cmp of the two tables without cpu_s, written to files of dossier; its
// output when they differ.
inline testing::AssertionResult memes_tables(const std::filesystem::path& dossier,
                                             const std::string& attendue,
                                             const std::string& obtenue) {
  std::ofstream(dossier / "attendue.txt", std::ios::binary) << sans_cpu(attendue);
  std::ofstream(dossier / "obtenue.txt", std::ios::binary) << sans_cpu(obtenue);
  const Soutien::Issue c = Soutien::lance("/usr/bin/cmp", {"attendue.txt", "obtenue.txt"}, dossier);
  if (c.statut == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "cmp: " << c.sortie << c.erreur << "expected:\n"
                                     << attendue << "got:\n"
                                     << obtenue;
}

// The table of the study etude in dossier (configuration beside it), run
// through GNU parallel on this machine in DIR local.
inline std::string table_locale(const std::filesystem::path& dossier, const std::string& fichier) {
  const Soutien::Issue r = Soutien::lance(sweep, {"run", fichier, "--dir", "local"}, dossier);
  EXPECT_EQ(r.statut, 0) << r.erreur;
  return r.sortie;
}

}  // namespace SoutienMoteurs
