// What longemur-analyse writes: the text summary, the JSON Lines records and
// the CSV tables, each from the same measures, in run order.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/classes.hpp"
#include "analysis/mesures.hpp"
#include "experiment/lecture_journal.hpp"
#include "platform/fichier.hpp"

namespace Analyse {

// The batch analysed: its log as read, the name given, the runs' measures.
struct BilanLot {
  const Experience::JournalLu* journal = nullptr;
  std::string nom;
  std::vector<MesuresCourse> courses;
  std::vector<std::uint8_t> lectures;  // the grid's readings, in the behaviours' order
  std::vector<Classe> classes;
  bool lignee = false;  // the runs' lines of descent were asked for
};

// One line a run, then the optimal programs found.
void ecrit_resume(const BilanLot& a, std::ostream& out);

// The records: "analysis" first, then each run's "generation" records and its
// "run" record, then "summary"; one JSON object a line, its "record" first,
// each line flushed as it is written.
void ecrit_jsonl(const BilanLot& a, std::ostream& out);

// generations.csv (one row a generation of a run) and classes.csv (one row a
// class of optimal programs) in the folder dossier,
// which must exist; each file written whole through the safe writer.
void ecrit_csv(const BilanLot& a, const std::filesystem::path& dossier,
               const Plateforme::Entrees& entrees);

}  // namespace Analyse
