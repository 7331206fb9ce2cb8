/*
 * Keeps one progress line up to date on a terminal while runs go on in several threads. The
 * notifications update the counts under verrou_ and call dessine, which builds the text and
 * rewrites the line in place. Other output meant for the same terminal goes through the buffer
 * from partage, which erases the line first; the next dessine brings it back. affichee_ links the
 * two sides by telling whether the line is on screen.
 */
#include "experiment/progression.hpp"

#include <cmath>

#include "experiment/pluriel.hpp"
#include "platform/sortie.hpp"

namespace Experience {

namespace {

// Redraws caused by generations are at least this far apart.
constexpr auto intervalle = std::chrono::milliseconds(200);

std::string duree(double secondes) {
  return texte_duree(secondes);
}

}  // namespace

std::string texte_duree(double secondes) {
  // Rounded before it is split, so 59.6 gives "1:00" and not "0:60"; 3725 gives "1:02:05".
  // Negative durations count as 0.
  const long s = std::lround(std::max(secondes, 0.0));
  if (s >= 3600) return Plateforme::formate("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return Plateforme::formate("%ld:%02ld", s / 60, s % 60);
}

std::string texte_progression(std::string_view programme, int faits, int en_cours, int restants,
                              int succes, double ecoule) {
  // The precision is passed because a string_view need not end with a null character.
  std::string t = Plateforme::formate("%.*s: %s done, %d running, %d left, %d successful; %s",
                                      static_cast<int>(programme.size()), programme.data(),
                                      nombre(faits, "run", "runs").c_str(), en_cours, restants,
                                      succes, duree(ecoule).c_str());
  if (restants + en_cours == 0) return t;
  if (faits == 0) return t + ", estimating";
  // Runs under way count as whole ones: 10 done in 120 s with 4 running and 16 left gives 120 * 20
  // / 10 = 240 s, "4:00". The test above keeps faits from being 0 here.
  return t + ", about " + duree(ecoule * (restants + en_cours) / faits) + " left";
}

// Writes to dest after erasing the line, under the line's lock, so that no
// redraw from another thread slips in between.
class Progression::Tampon : public std::streambuf {
 public:
  Tampon(Progression& p, std::streambuf* dest) : p_(p), dest_(dest) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::lock_guard verrou(p_.verrou_);
    p_.efface();
    return dest_->sputn(s, n);
  }
  int_type overflow(int_type c) override {
    // An end-of-file argument carries no character to write, so the line is left on screen and
    // success is reported.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const std::lock_guard verrou(p_.verrou_);
    p_.efface();
    return dest_->sputc(traits_type::to_char_type(c));
  }
  int sync() override { return dest_->pubsync(); }

 private:
  Progression& p_;
  std::streambuf* const dest_;
};

Progression::Progression(std::ostream& terminal, std::string programme, int nb_courses)
    : terminal_(terminal),
      programme_(std::move(programme)),
      nb_courses_(nb_courses),
      debut_(std::chrono::steady_clock::now()) {
  const std::lock_guard verrou(verrou_);
  dessine(true);
}

Progression::~Progression() {
  const std::lock_guard verrou(verrou_);
  efface();
}

// Runs already finished count as started too, so none shows as running. Nothing is redrawn until
// the next notification.
void Progression::reprend(int faits, int succes) {
  const std::lock_guard verrou(verrou_);
  commences_ = faits_ = faits;
  succes_ = succes;
}

void Progression::course_commence() {
  const std::lock_guard verrou(verrou_);
  ++commences_;
  dessine(true);
}

void Progression::generation() {
  const std::lock_guard verrou(verrou_);
  dessine(false);
}

void Progression::course_finie(bool succes) {
  const std::lock_guard verrou(verrou_);
  ++faits_;
  if (succes) ++succes_;
  dessine(true);
}

std::unique_ptr<std::streambuf> Progression::partage(std::streambuf* dest) {
  return std::make_unique<Tampon>(*this, dest);
}

// Expects verrou_ to be held by the caller, as efface does.
void Progression::dessine(bool toujours) {
  const auto maintenant = std::chrono::steady_clock::now();
  // The interval applies only while the line is on screen: after an erasure, even a generation
  // redraws it at once.
  if (!toujours && affichee_ && maintenant - dernier_ < intervalle) return;
  dernier_ = maintenant;
  const double ecoule = std::chrono::duration<double>(maintenant - debut_).count();
  std::string t = texte_progression(programme_, faits_, commences_ - faits_,
                                    nb_courses_ - commences_, succes_, ecoule);
  if (affichee_ && t == texte_) return;
  // Back to the start of the line, the text, then the rest of the old line cleared.
  terminal_ << '\r' << t << "\x1b[K";
  terminal_.flush();
  // A terminal that cannot be written is no reason to stop the batch.
  terminal_.clear();
  affichee_ = true;
  texte_ = std::move(t);
}

// Clearing affichee_ makes repeated calls harmless and forces the next dessine to write even an
// unchanged text.
void Progression::efface() {
  if (!affichee_) return;
  terminal_ << "\r\x1b[K";
  terminal_.flush();
  terminal_.clear();
  affichee_ = false;
}

}  // namespace Experience
