// The runs of a batch on several threads. Each run owns its context (the
// batch's values with its own generator, seed and output buffers), its
// population and its scorer; what the batch prints is byte for byte what the
// runs print one after the other:
// - the seeds are taken from the source in run order, one per run, by the
//   thread that starts the run, and handed to the run when it asks for its seed
//   (after reading the configuration, as on one thread);
// - what run k writes, on either stream and to the log, is held back until
//   runs 0 to k-1 have been written; from then on, what it flushes (after
//   every statistics line) is written and flushed at once, and the rest as
//   soon as run k has ended;
// - a failure in run k writes the output of runs 0 to k and rethrows run k's
//   error; no run after k is started any more, those already started are
//   stopped at their next flush, and nothing of theirs is written. An
//   interruption (SIGINT, SIGTERM) is such a failure: every run stops at its
//   next statistics line, and the runs ended before it are written in order,
//   then what the first stopped run had written, up to that whole line;
// - the runs other than the oldest one not yet written hold together at most
//   max_octets_partages bytes (see ReserveMemoire), their programs and the
//   text they hold back counted; one that needs more waits;
// - what the runs ended freed and their threads' pools keep stays below
//   max_octets_gardes (see MemoireGardee);
// - standard error is written as by one run at a time: a failure to write it
//   is ignored.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "experiment/contexte.hpp"
#include "experiment/lot.hpp"
#include "experiment/memoire_gardee.hpp"
#include "experiment/registre.hpp"
#include "platform/processeurs.hpp"
#include "platform/sortie.hpp"

namespace Experience {

namespace {

// Thrown into a run whose output is no longer wanted. Not a std::exception, so
// nothing on its way can take it for an error of the run.
struct Abandon {};

// The buffer of one stream of one run. Once abandonne() has been called, the
// next flush (the run flushes after every statistics line) or growth of the
// buffer throws Abandon, which ends the run. While the run is the first one
// not yet written, each flush hands what it holds to the batch (pret_, under
// the batch's mutex), which writes it at once; every growth tells the run's
// share of the reserve (and may wait there).
class TamponCourse : public std::stringbuf {
 public:
  void abandonne() { abandon_.store(true, std::memory_order_relaxed); }
  // The batch's mutex and the condition it waits on for what is handed over,
  // and what to call after a growth; set before the run starts.
  void relie(std::mutex* m, std::condition_variable* cv, std::function<void()> croissance) {
    m_ = m;
    cv_ = cv;
    croissance_ = std::move(croissance);
  }
  // From now on flushes hand their text over.
  void devient_tete() { tete_.store(true, std::memory_order_release); }
  // The bytes the buffer takes.
  long long capacite() const { return static_cast<long long>(epptr() - pbase()); }
  // What has been handed over and not yet taken; requires the batch's mutex.
  std::string& pret() { return pret_; }

 protected:
  int sync() override {
    verifie();
    if (tete_.load(std::memory_order_acquire) && m_ != nullptr) {
      std::string texte = str();
      if (!texte.empty()) {
        str(std::string());  // moved in: the old block is freed
        {
          const std::lock_guard verrou(*m_);
          pret_ += texte;
        }
        cv_->notify_all();
      }
    }
    return std::stringbuf::sync();
  }
  int_type overflow(int_type c) override {
    verifie();
    const int_type r = std::stringbuf::overflow(c);
    if (croissance_) croissance_();
    return r;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const long long avant = capacite();
    const std::streamsize r = std::stringbuf::xsputn(s, n);
    if (capacite() != avant && croissance_) {
      verifie();
      croissance_();
    }
    return r;
  }

 private:
  void verifie() const {
    if (abandon_.load(std::memory_order_relaxed)) throw Abandon{};
  }
  std::atomic<bool> abandon_{false};
  std::atomic<bool> tete_{false};
  std::mutex* m_ = nullptr;
  std::condition_variable* cv_ = nullptr;
  std::function<void()> croissance_;
  std::string pret_;
};

// One run of the batch: its seed, its two streams and how it ended.
struct CourseParallele {
  CourseParallele() {
    // An exception from the buffer (Abandon) must leave the run, not only set badbit.
    sortie.exceptions(std::ios::badbit);
    erreurs.exceptions(std::ios::badbit);
    journal.exceptions(std::ios::badbit);
  }
  void abandonne() {
    tampon_sortie.abandonne();
    tampon_erreurs.abandonne();
    tampon_journal.abandonne();
  }
  void devient_tete() {
    tampon_sortie.devient_tete();
    tampon_erreurs.devient_tete();
    tampon_journal.devient_tete();
  }
  // The bytes of text the run holds; called from its own thread.
  long long texte() const {
    return tampon_sortie.capacite() + tampon_erreurs.capacite() + tampon_journal.capacite();
  }
  // Something handed over waits to be written; requires the batch's mutex.
  bool a_ecrire() {
    return !tampon_sortie.pret().empty() || !tampon_erreurs.pret().empty() ||
           !tampon_journal.pret().empty();
  }

  std::uint64_t graine = 0;
  std::exception_ptr echec_graine;  // the seed source threw instead
  TamponCourse tampon_sortie, tampon_erreurs, tampon_journal;
  std::ostream sortie{&tampon_sortie};
  std::ostream erreurs{&tampon_erreurs};
  std::ostream journal{&tampon_journal};  // its log records
  int resultat = 0;
  std::exception_ptr echec;  // the error that ended the run, null when it returned
  bool fini = false;         // guarded by the batch's mutex
  Plateforme::Generateur gen;
};

class LotParallele {
 public:
  LotParallele(Contexte& ctx, const AtelierLot& lot, Course course, const char* entete,
               std::size_t nb_courses, std::size_t premier)
      : ctx_(ctx),
        lot_(lot),
        journal_(lot.registre != nullptr ? lot.registre->journal() : nullptr),
        course_(course),
        entete_(entete),
        reserve_(lot.reserve != nullptr ? *lot.reserve : propre_),
        premier_(premier),
        prochain_(premier),
        ecrits_(premier) {
    courses_.reserve(nb_courses);
    for (std::size_t i = 0; i < nb_courses; ++i) {
      courses_.push_back(std::make_unique<CourseParallele>());
      CourseParallele& r = *courses_.back();
      const auto croissance = [this, &r, k = static_cast<int>(i)] {
        reserve_.tient_texte(k, r.texte());
      };
      for (TamponCourse* t : {&r.tampon_sortie, &r.tampon_erreurs, &r.tampon_journal})
        t->relie(&m_, &fin_, croissance);
    }
  }

  // Stops what is still running and waits for every thread.
  ~LotParallele() {
    {
      const std::lock_guard verrou(m_);
      arret_ = true;
      for (const auto& r : courses_) r->abandonne();
    }
    reserve_.arrete();
    for (std::thread& t : equipe_) t.join();
    // The runs not written give their shares back.
    for (std::size_t k = ecrits_; k < courses_.size(); ++k) reserve_.sort(static_cast<int>(k));
  }

  LotParallele(const LotParallele&) = delete;
  LotParallele& operator=(const LotParallele&) = delete;

  // Starts the threads, then writes every run in order as it ends.
  void execute(int nb_taches, std::span<int> resultats) {
    gardee_.emplace(static_cast<std::size_t>(std::max(nb_taches, 1)), max_octets_gardes);
    for (int t = 0; t < nb_taches; ++t) {
      try {
        equipe_.emplace_back([this, t] { travaille(static_cast<std::size_t>(t)); });
      } catch (const std::system_error&) {
        break;  // the threads already started do the work
      }
    }
    // Without any thread the runs are made here, before anything is written.
    if (equipe_.empty()) travaille(0);

    for (std::size_t k = premier_; k < courses_.size(); ++k) {
      CourseParallele& r = *courses_[k];
      // The first run not written: what it flushes is written as it comes.
      r.devient_tete();
      for (bool fini = false; !fini;) {
        std::string erreurs, sortie, journal;
        {
          std::unique_lock verrou(m_);
          fin_.wait(verrou, [&r] { return r.fini || r.a_ecrire(); });
          fini = r.fini;
          erreurs.swap(r.tampon_erreurs.pret());
          sortie.swap(r.tampon_sortie.pret());
          journal.swap(r.tampon_journal.pret());
        }
        // Once the run has ended its buffers are this thread's to read.
        if (fini) {
          for (auto [tampon, texte] :
               {std::pair{&r.tampon_erreurs, &erreurs}, std::pair{&r.tampon_sortie, &sortie},
                std::pair{&r.tampon_journal, &journal}}) {
            *texte += tampon->str();
            tampon->str(std::string());  // moved in: the old block is freed
          }
        }
        ecrit_erreurs(*ctx_.err, erreurs);
        ecrit(*ctx_.out, sortie, {});
        if (journal_ != nullptr) ecrit(*journal_, journal, lot_.registre->nom_journal());
      }
      reserve_.sort(static_cast<int>(k));
      ecrits_ = k + 1;
      if (r.echec) std::rethrow_exception(r.echec);  // the destructor stops the others
      resultats[k] = r.resultat;
    }
    // As after the runs made one after the other: the generator of the last run.
    if (courses_.size() > premier_) ctx_.gen = courses_.back()->gen;
  }

 private:
  // Takes the next run and its seed, in run order, until none is left or a
  // run has failed; fil numbers the thread.
  void travaille(std::size_t fil) {
    for (;;) {
      std::size_t k = 0;
      {
        const std::lock_guard verrou(m_);
        if (arret_ || prochain_ == courses_.size()) return;
        k = prochain_++;
        // Taken in run order: the oldest running run is the first of the reserve.
        reserve_.entre(static_cast<int>(k));
        CourseParallele& r = *courses_[k];
        try {
          r.graine = ctx_.graines();
        } catch (...) {
          r.echec_graine = std::current_exception();
        }
      }
      CourseParallele& r = *courses_[k];
      lance(r, k);
      // Its programs are gone, freed into this thread's pool; its text stays
      // counted until it is written.
      gardee_->fin_de_course(fil, reserve_.plus_grande_part(static_cast<int>(k)));
      reserve_.tient(static_cast<int>(k), 0);
      {
        const std::lock_guard verrou(m_);
        r.fini = true;
        if (r.echec) {
          // No later run can be written any more.
          arret_ = true;
          for (std::size_t j = k + 1; j < courses_.size(); ++j) courses_[j]->abandonne();
        }
      }
      fin_.notify_all();
    }
  }

  // Run k in its own context, its seed the one taken for it, its log records
  // held in its own buffer.
  void lance(CourseParallele& r, std::size_t k) {
    try {
      Contexte c = ctx_;
      c.out = &r.sortie;
      c.err = &r.erreurs;
      c.jobs = 1;
      c.graines = [&r, prise = false]() mutable -> std::uint64_t {
        if (prise) throw std::logic_error("a run of a parallel batch takes one seed only");
        prise = true;
        if (r.echec_graine) std::rethrow_exception(r.echec_graine);
        return r.graine;
      };
      r.resultat = course_du_lot(c, course_, entete_, static_cast<int>(k), lot_,
                                 journal_ != nullptr ? &r.journal : nullptr, &reserve_);
      r.gen = c.gen;
    } catch (const Abandon&) {
      // A later run of a failed batch: its output is never written.
    } catch (const ArretReserve&) {
      // The same, stopped while it waited for memory.
    } catch (...) {
      r.echec = std::current_exception();
    }
  }

  // Writes what a run wrote to one of its streams, then flushes; a stream that
  // cannot be written ends the batch at once.
  static void ecrit(std::ostream& vers, const std::string& texte, std::string_view nom) {
    if (texte.empty()) return;
    vers.write(texte.data(), static_cast<std::streamsize>(texte.size()));
    Plateforme::vide(vers, nom);
  }

  // What a run wrote to standard error, as a run made alone writes it: a
  // failure there changes nothing (its messages are lost, the batch goes on).
  static void ecrit_erreurs(std::ostream& vers, const std::string& texte) {
    if (texte.empty()) return;
    vers.write(texte.data(), static_cast<std::streamsize>(texte.size()));
    vers.flush();
    vers.clear();
  }

  Contexte& ctx_;
  const AtelierLot& lot_;
  std::ostream* const journal_;  // the batch's log; null without one
  const Course course_;
  const char* const entete_;
  std::vector<std::unique_ptr<CourseParallele>> courses_;
  std::vector<std::thread> equipe_;
  std::mutex m_;
  std::condition_variable fin_;
  ReserveMemoire propre_;                // the batch's own reserve, unless lot gives one
  ReserveMemoire& reserve_;              // the memory the runs hold together
  std::optional<MemoireGardee> gardee_;  // what the runs ended left in the pools
  const std::size_t premier_;            // the first run to make
  std::size_t prochain_;                 // the next run to start
  std::size_t ecrits_;                   // the runs written, whose shares went back
  bool arret_ = false;                   // start no more runs
};

}  // namespace

int nb_taches(int jobs, const Plateforme::Processeurs& p) {
  if (jobs < 0 || jobs > max_jobs)
    throw std::invalid_argument("runs at a time: expected 0 to " + std::to_string(max_jobs) +
                                ", got " + std::to_string(jobs));
  return jobs > 0 ? jobs : std::clamp(p.utilisables(), 1, max_jobs);
}

int nb_taches(int jobs) {
  return nb_taches(jobs, jobs == 0 ? Plateforme::processeurs() : Plateforme::Processeurs{});
}

void courses_en_parallele(Contexte& ctx, Course course, const char* entete, int nb_taches,
                          std::span<int> resultats, const AtelierLot& lot) {
  if (nb_taches < 1) throw std::invalid_argument("runs at a time: expected at least 1");
  const auto debut =
      static_cast<std::size_t>(std::clamp(lot.premier, 0, static_cast<int>(resultats.size())));
  const auto taches = std::min(static_cast<std::size_t>(nb_taches), resultats.size() - debut);
  LotParallele parallele(ctx, lot, course, entete, resultats.size(), debut);
  parallele.execute(static_cast<int>(taches), resultats);
}

}  // namespace Experience
