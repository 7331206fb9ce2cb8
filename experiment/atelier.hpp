// The machinery of the batch being made, apart from what the user asked for
// (Contexte): the batch code (lot.cpp, lot_parallele.cpp) sets it up for the
// length of one batch and hands it, as an explicit parameter, to its runs.
// Nothing here outlives the batch; a run or a diagnostic made alone has none.
#pragma once

namespace Experience {

struct ContenuConfiguration;
struct EmpreinteConfiguration;
class Registre;
class ReserveMemoire;
class Suivi;

// What the batch being made holds for all its runs.
struct AtelierLot {
  Registre* registre = nullptr;  // its record keeper (the log, the progress line)
  // The first run it makes: 0, or where a batch continued from its log
  // (--resume) goes on. Only that run shows the configuration's warnings.
  int premier = 0;
  // The nodes its runs made side by side hold together; null: a reserve of
  // max_octets_partages of the batch's own (see lot.hpp).
  ReserveMemoire* reserve = nullptr;
  // The bytes of a configuration that is not a regular file (a pipe, a FIFO,
  // a device), read once as far as the reader goes, that every run reads in
  // its place without a copy; null for a regular file.
  const ContenuConfiguration* contenu = nullptr;
  // What a regular configuration file held when the batch began, so that the
  // first run to read other content says so; null when not taken.
  EmpreinteConfiguration* empreinte = nullptr;
};

// What one run of a batch is given by the batch code beside its context.
// The default is a run made alone.
struct AtelierCourse {
  int numero = 0;          // the run's number in its batch
  bool avertit = true;     // the configuration's warnings go to the run's err
  Suivi* suivi = nullptr;  // what hears of the run (its log records, the progress line)
  // Set for a run made side by side with others: the reserve its nodes are
  // taken from, under its number.
  ReserveMemoire* reserve = nullptr;
  const ContenuConfiguration* contenu = nullptr;  // as AtelierLot::contenu
};

}  // namespace Experience
