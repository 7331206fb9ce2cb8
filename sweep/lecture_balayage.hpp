// Parameter studies (longemur-sweep): a sweep file names a base configuration
// (or several grids), the values of header fields and a number of batches per
// setting. What a sweep file says, and its reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/erreur.hpp"

namespace Balayage {

// The most jobs one sweep makes, batches per setting and values per field.
inline constexpr int max_taches = 10'000;
inline constexpr int max_lots = 1'000;
inline constexpr int max_valeurs = 1'000;

// One header field and the values it takes: one value sets it for every
// setting, several make it a varied field of the sweep.
struct ChampBalaye {
  std::string cle;           // a --set key ("pgms")
  std::vector<int> valeurs;  // in the order written
  int ligne = 0;             // its line in the sweep file
};

// One configuration file of the sweep, with the name its settings show.
struct GrilleBalayee {
  std::string chemin;            // as written in the sweep file
  std::filesystem::path absolu;  // resolved from the sweep file's folder
  std::string nom;               // unique within the sweep: its folder name for a file
                                 // named "configuration", else its stem
  int ligne = 0;                 // its line in the sweep file
};

// What a sweep file says.
struct BalayageLu {
  std::filesystem::path fichier;       // the sweep file itself
  std::vector<GrilleBalayee> grilles;  // at least one; several are a varied dimension
  std::vector<ChampBalaye> champs;     // in the order of the header lines
  int lots = 1;                        // batches per setting
  std::uint64_t graine = 0;            // mixed into every job's seed
};

// Reads a sweep file: "#" at the start of a line or after a blank starts a
// comment (so a path may hold "#" elsewhere); each other line is "NAME: VALUE":
//   config: PATH        a configuration file, relative to the sweep file's
//                       folder; repeated for several grids; its canonical path
//                       may not hold a control character
//   batches: N          batches per setting (1 to max_lots; default 1)
//   seed: S             64-bit, decimal or 0x-hex (default 0)
//   KEY: V1 V2 ...      a --set key and its values, each an integer or a
//                       range A..B or A..B/STEP; every value is checked as
//                       --set checks it
// Throws ErreurBalayage naming the line.
BalayageLu lire_balayage(const std::filesystem::path& fichier);
BalayageLu lire_balayage_texte(std::string_view texte, const std::filesystem::path& fichier);

}  // namespace Balayage
