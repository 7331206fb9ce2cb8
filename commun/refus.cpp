// The one place a tool says its refusal.
#include "commun/refus.hpp"

#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"

namespace Commun {

namespace {

// "NOM: MESSAGE" and its line feed, after out's pending lines.
void dit(std::string_view nom, std::string_view message, std::ostream& out, std::ostream& err) {
  out.flush();
  err << nom << ": " << Plateforme::nom_affichable(message) << '\n';
}

}  // namespace

int refuse(std::string_view nom, std::string_view usage, const std::exception& e,
           std::ostream& err) {
  err << nom << ": " << e.what() << '\n' << usage;
  err.flush();
  return 2;
}

int execute_outil(const Outil& outil, const std::function<int()>& corps, std::ostream& out,
                  std::ostream& err) {
  int statut = 2;
  try {
    try {
      statut = corps();
    } catch (const ErreurOptions& e) {
      out.flush();
      statut = refuse(outil.nom, outil.usage, e, err);
    } catch (const Refus& r) {
      dit(outil.nom, r.what(), out, err);
      statut = r.statut();
    } catch (const Plateforme::ErreurSortie&) {
      throw;
    } catch (...) {
      // A fault, not a refusal: said by the caller, unless standard output
      // failed first, which is then what is said.
      Plateforme::vide(out);
      throw;
    }
    // Standard output's last bytes, written before the status is known.
    Plateforme::vide(out);
  } catch (const Plateforme::ErreurSortie& e) {
    dit(outil.nom, e.what(), out, err);
    statut = 2;
  }
  err.flush();
  return statut;
}

}  // namespace Commun
