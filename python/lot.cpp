// longemur.run_batch, resume, read_log and read_output: the batch of longemur
// made by its own code in a thread of its own, its log read back by the one
// checked log reader. The thread never touches Python: the caller's thread
// waits with the interpreter lock released, reads the log's new records for
// the callbacks, and asks the batch to stop as a signal would.
#include "experiment/lot.hpp"

#include <pthread.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "experiment/contexte.hpp"
#include "experiment/lecture_journal.hpp"
#include "experiment/options.hpp"
#include "experiment/reprise.hpp"
#include "platform/dossier_temporaire.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "python/liaison.hpp"
#include "python/tables.hpp"

namespace Liaison {

namespace {

// The most bytes of a batch's text output read back into .text.
constexpr std::uintmax_t max_octets_texte = std::uintmax_t{1} << 30;

// Only one batch at a time in a process: the stop it listens to is the
// process's own.
std::atomic<bool> lot_en_cours{false};

// What a batch is asked for, as longemur's command line says it.
struct Demande {
  std::optional<std::string> configuration;
  std::vector<std::string> surcharges;
  std::optional<std::uint64_t> graine;
  int jobs = 1;
  std::optional<std::string> journal;
  std::optional<std::string> sortie;
  bool progression = false;
  std::optional<std::string> reprise;  // the log of a batch to continue
  bool remplace = false;               // --replace: an older log or output may go
  std::optional<std::string> max_pas;  // --max-steps N
};

std::vector<std::string> arguments(const Demande& d, const std::string& journal) {
  std::vector<std::string> a;
  if (d.reprise) {
    a = {"--resume", *d.reprise};
  } else {
    if (d.configuration) a.insert(a.end(), {"--config", *d.configuration});
    if (d.graine) a.insert(a.end(), {"--seed", std::to_string(*d.graine)});
    for (const std::string& s : d.surcharges) a.insert(a.end(), {"--set", s});
    a.insert(a.end(), {"--log", journal});
    if (d.remplace) a.push_back("--replace");
  }
  a.insert(a.end(), {"--jobs", std::to_string(d.jobs)});
  if (d.max_pas) a.insert(a.end(), {"--max-steps", *d.max_pas});
  if (d.sortie) a.insert(a.end(), {"--output", *d.sortie});
  a.push_back(d.progression ? "--progress" : "--no-progress");
  return a;
}

std::string lit_texte(const std::string& chemin) {
  std::error_code ec;
  const auto taille = std::filesystem::file_size(chemin, ec);
  if (!ec && taille > max_octets_texte)
    throw Plateforme::ErreurSortie("the output " + Plateforme::nom_affichable(chemin) +
                                   " holds more than " + std::to_string(max_octets_texte) +
                                   " bytes: read it with read_output");
  std::ifstream in(chemin, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One batch being made. With a listener, every write to its log hands the
// new whole lines to the caller's thread and waits there until the caller has
// heard them: a stop asked then is noted before the batch goes on, so that it
// ends the batch exactly where a signal arriving at that write would.
class Lot {
 public:
  Lot(const Demande& d, bool ecoute) : demande_(d) {
    if (!d.reprise && !d.journal) dossier_.emplace("longemur-python");
    const std::string journal = d.journal   ? *d.journal
                                : d.reprise ? *d.reprise
                                            : (dossier_->chemin() / "batch.jsonl").string();
    const std::vector<std::string> args = arguments(d, journal);
    const Experience::OptionsCommande o = Experience::lire_options(args);
    Experience::applique(o, ctx_);
    ctx_.out = &texte_;
    ctx_.err = d.progression ? &std::cerr : &erreurs_;
    ctx_.err_terminal = false;
    ctx_.commande = {"longemur"};
    ctx_.commande.insert(ctx_.commande.end(), args.begin(), args.end());
    if (ecoute) ctx_.ecoute_journal = [this](std::string_view octets) { entend(octets); };
    if (d.reprise) {
      complet_ = Experience::prepare_reprise(o, ctx_, erreurs_).has_value();
    } else {
      Experience::prepare_lot(o, ctx_, "longemur", erreurs_);
    }
    journal_ = *ctx_.journal;
  }
  ~Lot() {
    if (fil_.joinable()) {
      abandonne();
      fil_.join();
      libere();
    }
  }
  Lot(const Lot&) = delete;
  Lot& operator=(const Lot&) = delete;

  void demarre() {
    if (complet_) return;
    bool libre = false;
    if (!lot_en_cours.compare_exchange_strong(libre, true))
      throw Commun::Refus("a batch is already running in this process (one at a time)");
    Plateforme::note_interruption_de(0);
    try {
      fil_ = std::thread([this] { corps(); });
    } catch (...) {
      lot_en_cours.store(false);
      throw;
    }
  }

  // Waits at most secondes for the log's next lines or the batch's end; true
  // once the batch has ended and every line has been taken.
  bool attend(double secondes) {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait_for(l, std::chrono::duration<double>(secondes),
                 [this] { return fini_ || !lignes_.empty(); });
    return fini_ && lignes_.empty();
  }

  // The log's whole lines written since the last call (with a listener).
  std::vector<std::string> nouvelles_lignes() {
    const std::lock_guard<std::mutex> l(m_);
    return std::exchange(lignes_, {});
  }

  // The caller has heard the lines it took: the batch goes on, asked first
  // to stop at its next whole record when arrete, as SIGINT would.
  void poursuit(bool arrete) {
    if (arrete) Plateforme::note_interruption_de(SIGINT);
    const std::lock_guard<std::mutex> l(m_);
    entendu_ = true;
    cv_.notify_all();
  }

  // Stops the batch at its next whole record, the caller hearing no more.
  void abandonne() {
    Plateforme::note_interruption_de(SIGINT);
    const std::lock_guard<std::mutex> l(m_);
    abandon_ = true;
    cv_.notify_all();
  }

  // Joins the batch; rethrows its error. Returns "complete" or "stopped".
  std::string termine() {
    if (fil_.joinable()) {
      fil_.join();
      libere();
    }
    if (erreur_) std::rethrow_exception(erreur_);
    if (erreur_ecoute_) std::rethrow_exception(erreur_ecoute_);
    return arrete_ ? "stopped" : "complete";
  }

  std::optional<std::uint64_t> graine() const { return ctx_.graine_lot; }
  const std::string& journal() const { return journal_; }
  bool journal_temporaire() const { return dossier_.has_value(); }
  std::string texte() const { return ctx_.sortie ? lit_texte(*ctx_.sortie) : texte_.str(); }
  std::string avertissements() const { return erreurs_.str(); }

 private:
  // On the thread that wrote octets to the log: hands its whole lines over
  // and waits for the caller to have heard them.
  void entend(std::string_view octets) noexcept {
    std::unique_lock<std::mutex> l(m_);
    if (abandon_) return;
    try {
      reste_.append(octets);
      std::size_t pos = 0;
      for (std::size_t fin; (fin = reste_.find('\n', pos)) != std::string::npos; pos = fin + 1)
        lignes_.emplace_back(reste_, pos, fin - pos);
      reste_.erase(0, pos);
    } catch (...) {
      // No memory for the lines: the caller cannot hear them; the batch stops.
      abandon_ = true;
      erreur_ecoute_ = std::current_exception();
      Plateforme::note_interruption_de(SIGINT);
      cv_.notify_all();
      return;
    }
    if (lignes_.empty()) return;
    entendu_ = false;
    cv_.notify_all();
    cv_.wait(l, [this] { return entendu_ || abandon_; });
  }

  void corps() {
    // Signals are the caller's thread's to hear; this thread stops when asked.
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    try {
      Experience::test53(ctx_);
    } catch (const Plateforme::Interruption&) {
      arrete_ = true;
    } catch (...) {
      erreur_ = std::current_exception();
    }
    std::lock_guard<std::mutex> l(m_);
    fini_ = true;
    cv_.notify_all();
  }
  void libere() {
    Plateforme::note_interruption_de(0);
    lot_en_cours.store(false);
  }

  Demande demande_;
  std::optional<Plateforme::DossierTemporaire> dossier_;  // the log when none is asked for
  Experience::Contexte ctx_;
  std::ostringstream texte_, erreurs_;
  std::string journal_;
  bool complet_ = false;
  std::thread fil_;
  std::mutex m_;
  std::condition_variable cv_;
  // Under m_: the lines not yet taken, the start of the next one, whether the
  // caller has heard what it took, whether it hears no more.
  std::vector<std::string> lignes_;
  std::string reste_;
  bool entendu_ = true;
  bool abandon_ = false;
  bool fini_ = false;
  std::exception_ptr erreur_ecoute_;
  bool arrete_ = false;
  std::exception_ptr erreur_;
};

// A log read back by the checked reader, as the module's tables.
py::dict lis_journal(const std::string& chemin, bool inacheve) {
  Experience::OptionsJournal o;
  o.details = true;
  o.inacheve = inacheve;
  std::optional<Experience::JournalLu> j;
  {
    py::gil_scoped_release libre;
    j = Experience::lire_journal(chemin, o);
  }
  return tables_journal(*j);
}

py::dict lis_sortie(const std::string& chemin) {
  std::string texte;
  std::optional<Commun::LotLu> lot;
  std::vector<Commun::ProgDuLot> progs;
  {
    py::gil_scoped_release libre;
    texte = lit_texte(chemin);
    lot = Commun::lire_lot(texte, chemin);
    progs = Commun::progs_du_lot(texte);
  }
  py::dict d = tables_sortie(*lot, progs);
  d["text"] = py::bytes(texte).attr("decode")("utf-8", "replace");
  return d;
}

}  // namespace

void lie_lot(py::module_& m) {
  py::class_<Lot>(m, "_Batch")
      .def(
          py::init([](std::optional<std::string> configuration, std::vector<std::string> surcharges,
                      std::optional<std::uint64_t> graine, int jobs,
                      std::optional<std::string> journal, std::optional<std::string> sortie,
                      bool progression, std::optional<std::string> reprise, bool ecoute,
                      bool remplace, std::optional<std::string> max_pas) {
            Demande d{configuration, surcharges,  graine,  jobs,     journal,
                      sortie,        progression, reprise, remplace, max_pas};
            py::gil_scoped_release libre;
            return std::make_unique<Lot>(d, ecoute);
          }),
          py::arg("configuration"), py::arg("overrides"), py::arg("seed"), py::arg("jobs"),
          py::arg("log"), py::arg("output"), py::arg("progress"), py::arg("resume"),
          py::arg("listen"), py::arg("replace") = false,
          py::arg("max_steps") = std::optional<std::string>())
      .def("start", &Lot::demarre)
      .def("wait", &Lot::attend, py::arg("seconds"), py::call_guard<py::gil_scoped_release>())
      .def("new_lines", &Lot::nouvelles_lignes)
      .def("proceed", &Lot::poursuit, py::arg("stop"))
      .def("stop", &Lot::abandonne)
      .def("join", &Lot::termine, py::call_guard<py::gil_scoped_release>())
      .def_property_readonly("seed", &Lot::graine)
      .def_property_readonly("log", &Lot::journal)
      .def_property_readonly("temporary_log", &Lot::journal_temporaire)
      .def("text", &Lot::texte)
      .def("warnings", &Lot::avertissements);
  m.def("_read_log", &lis_journal, py::arg("path"), py::arg("unfinished"));
  m.def("_read_output", &lis_sortie, py::arg("path"));
}

}  // namespace Liaison
