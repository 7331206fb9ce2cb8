// A sweep's plan: every batch of every setting is one job, a plain longemur
// command with its own seed and its own log; and the job's command for a shell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sweep/lecture_balayage.hpp"

namespace Balayage {

// One setting: a grid and one value per field.
struct Reglage {
  std::size_t grille = 0;                            // index in balayage::grilles
  std::vector<std::pair<std::string, int>> valeurs;  // every field, in header order
  std::string nom;  // the varied values, "pgms=100_participants=3" ("base" when none)
};

// One job: one batch of one setting.
struct Tache {
  int numero = 0;                      // its index in the sweep's job list, from 0
  std::size_t reglage = 0;             // index in the settings
  int lot = 0;                         // the batch of that setting, from 0
  std::uint64_t graine = 0;            // --seed of the batch: its runs take graine to graine + 29
  std::filesystem::path journal;       // --log
  std::filesystem::path sortie;        // what the batch prints
  std::vector<std::string> arguments;  // the longemur command, executable first
};

// The settings and jobs of a sweep whose files go to dossier.
struct Plan {
  std::vector<Reglage>
      reglages;               // grids first, then the fields in header order, varied fastest last
  std::vector<Tache> taches;  // setting by setting, batches in order
  std::vector<std::string>
      varies;  // the varied dimensions: "config" first when several grids, then keys
};

// The seed of batch lot of a setting: a 64-bit mix of the sweep's seed and of
// identite, the setting's grid content (its SHA-256) and values, plus 30 per
// batch (nb_courses per batch when the setting makes more runs a batch), so
// that a setting's seeds stay the same when other settings are added to the
// sweep or removed, and whatever path names its configuration, and its
// batches never share a run seed.
std::uint64_t graine_tache(std::uint64_t graine, std::string_view identite, int lot,
                           int nb_courses = 30);
// The runs a batch of setting r makes: its "runs" value, else 30.
int courses_par_lot(const Reglage& r);
// How many runs the batches of p make, as the table's first line says it:
// " of 30 runs each", " of 10 runs each" or " of the runs each setting sets".
std::string courses_des_lots(const Plan& p);

// Every setting and job of b. longemur is the executable the jobs run;
// dossier receives the logs. Throws ErreurBalayage past max_taches jobs, or
// when a grid's file cannot be read (its content seeds the jobs).
Plan planifie(const BalayageLu& b, const std::string& longemur,
              const std::filesystem::path& dossier);

// Reads each setting's configuration with its values as its batches will
// (the experiment's own reader), so that a sweep refuses a setting before any
// job starts. Throws ErreurBalayage naming the sweep file's line (the first
// value that makes the setting fail, else its config line), the setting and
// the configuration's message.
void verifie_reglages(const BalayageLu& b, const Plan& p);

// The job's command for a POSIX shell, every argument quoted so that no path
// or value changes what the command does, standard output sent to its file.
std::string commande_shell(const Tache& t);

// arg quoted for a POSIX shell ('...' with embedded quotes escaped).
std::string cite_shell(std::string_view arg);
// A word as cite_shell writes it, read back; nothing when it is not one.
std::optional<std::string> decite_shell(std::string_view mot);

}  // namespace Balayage
