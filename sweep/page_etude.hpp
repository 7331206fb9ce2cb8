// The study page of a sweep (longemur-sweep table --html PAGE): one
// self-contained HTML file under the batch page's Content-Security-Policy,
// with the results table, the sweep's figure, the success curves of every
// setting on one figure, the mean best score by generation of every setting
// with its interval, the comparison against the baseline, and a link to each
// finished batch's own page (longemur-report --html, written in DIR/pages).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sweep/environnement.hpp"
#include "sweep/resultats.hpp"

namespace Balayage {

// The script of the mean best score figure, sweep/longemur_sweep_scores.py,
// compiled into the program.
std::string_view script_scores();

// The mean best score by generation of each setting of p with a finished
// batch (lots, by setting, read with their scores), as the figure script
// reads it: at each generation, the mean over the setting's runs with its 95%
// Student interval, a run that has ended counting with its last best score.
std::string donnees_scores(const Plan& p, std::span<const std::vector<LotJournal>> lots,
                           const std::string& titre);

// href of the file cible from a page in the folder dossier: the relative
// path, each byte outside letters, digits and "-._~/" written %HH.
std::string lien_relatif(const std::filesystem::path& cible, const std::filesystem::path& dossier);

// What the page is made of besides the plan.
struct EntreesPage {
  std::filesystem::path page;                            // where it goes (absolute)
  std::filesystem::path dossier;                         // the sweep's folder
  std::span<const std::vector<LotJournal>> lots;         // by setting, with scores
  std::span<const std::optional<LigneResultat>> lignes;  // the table's rows
  std::optional<std::string> reference;                  // the baseline's name (default: the first)
};

// Writes each finished job's page in dossier/pages (kept when it is newer than
// the job's log), draws the figures and writes the study page to
// entrees.page by the rules of every output, never over one of
// entrees_table(p, b). Returns 0, or 1 when a figure or a batch's page could
// not be made (the page then says why in its place, and err too). Throws
// ErreurBalayage when the page cannot be written or the baseline is not a
// setting with a finished batch.
int ecrit_page_etude(const Plan& p, const BalayageLu& b, const EntreesPage& entrees,
                     const Environnement& env, std::ostream& err);

}  // namespace Balayage
