// The job list of a sweep, DIR/jobs.txt: written by run and slurm, read back
// by "longemur-sweep job DIR N", which runs job N of it and nothing else. GNU
// parallel and the Slurm script hand out job numbers only, so that no path of
// the sweep ever becomes shell text.
//
// One job per line, fields separated by one blank, each field written with
// every byte outside '!'..'~' and '%' as %HH (upper-case hex):
//   longemur-sweep-jobs 1 JOBS ID SWEEPFILE     the header
//   N SEED NAME CONFIG [KEY=VALUE]...            job N, N from 0 to JOBS - 1
// NAME names the job's files DIR/logs/NAME.jsonl and DIR/logs/NAME.out; ID is
// 16 hex digits of a 64-bit hash of the job lines, which the commands handing
// out jobs pass along so that a list written anew since is never mistaken for
// theirs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sweep/taches.hpp"

namespace Balayage {

inline constexpr const char* nom_liste = "jobs.txt";
// The longest line of a job list, in bytes: a configuration path of at most
// PATH_MAX bytes, encoded, and a value for every key.
inline constexpr std::size_t max_octets_ligne_liste = 64 << 10;

// The job list of plan p of sweep b, and its identity.
struct ListeTaches {
  std::string texte;
  std::string identite;
};
ListeTaches texte_liste(const Plan& p, const BalayageLu& b);

// Writes the job list of p to dossier/jobs.txt (beside and renamed) and
// returns its identity.
std::string ecrit_liste(const Plan& p, const BalayageLu& b, const std::filesystem::path& dossier);

// Job numero of the list in dossier, checked field by field as the sweep file
// is, its arguments led by longemur and its files in dossier/logs. When
// identite is given, the list must have it. Throws ErreurBalayage naming the
// list, the line and the fault.
Tache lit_tache(const std::filesystem::path& dossier, long long numero, const std::string& longemur,
                const std::optional<std::string>& identite);

// field as the list writes it, and back (nothing when it is not one).
std::string encode_champ(std::string_view champ);
std::optional<std::string> decode_champ(std::string_view texte);

}  // namespace Balayage
