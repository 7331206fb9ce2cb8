// The tools' errors as Python exceptions: longemur.Error and one subclass per
// kind, each carrying the message the tools print.
#include <pybind11/pybind11.h>

#include <exception>
#include <stdexcept>

#include "commun/lecture_lot.hpp"
#include "commun/options.hpp"
#include "commun/refus.hpp"
#include "experiment/configuration.hpp"
#include "experiment/limites.hpp"
#include "experiment/reprise.hpp"
#include "platform/sortie.hpp"
#include "python/liaison.hpp"
#include "trees/typage.hpp"
#include "trees/util.hpp"

namespace Liaison {

namespace {

// The exception classes, made once when the module is imported.
struct Classes {
  PyObject* base = nullptr;
  PyObject* configuration = nullptr;
  PyObject* options = nullptr;
  PyObject* programme = nullptr;
  PyObject* journal = nullptr;
  PyObject* reprise = nullptr;
  PyObject* sortie = nullptr;
  PyObject* limite = nullptr;
  PyObject* moteur = nullptr;
};
// Kept at namespace scope because the translator below is a lambda without captures and can reach
// the classes only this way. The pointers stay null until lie_erreurs fills them.
Classes classes;

PyObject* classe(py::module_& m, const char* nom, PyObject* base, const char* doc) {
  // The class name must be dotted: Python takes the part before the last dot as the class's
  // module, so "Error" becomes longemur.Error. The call returns a new reference, or null with a
  // Python error pending.
  PyObject* c =
      PyErr_NewExceptionWithDoc((std::string("longemur.") + nom).c_str(), doc, base, nullptr);
  if (c == nullptr) throw py::error_already_set();
  // add_object takes a reference of its own, so the one returned here stays with classes and is
  // never released: the pointer remains valid even if a script deletes the name from the module.
  m.add_object(nom, py::handle(c));  // the module holds a reference
  return c;
}

}  // namespace

void lie_erreurs(py::module_& m) {
  // Must come first: a null base would make Python derive the other classes from Exception, and
  // "except longemur.Error" would no longer catch them.
  classes.base = classe(m, "Error", PyExc_Exception, "Any refusal or failure of longemur.");
  classes.configuration =
      classe(m, "ConfigurationError", classes.base, "A configuration that cannot be read or used.");
  classes.options = classe(m, "OptionsError", classes.base,
                           "A value refused as the tools refuse it on their command line.");
  classes.programme =
      classe(m, "ProgramError", classes.base, "A program text that cannot be read.");
  classes.journal =
      classe(m, "LogError", classes.base, "A log or batch output that cannot be read.");
  classes.reprise = classe(m, "ResumeError", classes.base, "A batch that cannot be continued.");
  classes.sortie = classe(m, "OutputError", classes.base, "A file that cannot be written.");
  classes.limite = classe(m, "LimitError", classes.base, "A run past one of its bounds.");
  classes.moteur = classe(m, "EngineError", classes.base, "An error of the engine itself.");
  py::register_exception_translator([](std::exception_ptr p) {
    if (!p) return;
    try {
      // Rethrowing recovers the exception's type, and the first matching clause wins. A type that
      // none matches, such as Plateforme::Interruption, leaves the lambda, and pybind11 then tries
      // the translators registered earlier.
      std::rethrow_exception(p);
    } catch (const Experience::ErreurConfiguration& e) {
      PyErr_SetString(classes.configuration, e.what());
    } catch (const Commun::ErreurLot& e) {
      PyErr_SetString(classes.journal, e.what());
    } catch (const Experience::ErreurReprise& e) {
      PyErr_SetString(classes.reprise, e.what());
    } catch (const Commun::Refus& e) {
      PyErr_SetString(classes.options, e.what());
    } catch (const Util::ErreurLecture& e) {
      PyErr_SetString(classes.programme, e.what());
    } catch (const Plateforme::ErreurSortie& e) {
      // Also takes Plateforme::ErreurVerrou, which derives from ErreurSortie: a file locked by
      // another process raises OutputError.
      PyErr_SetString(classes.sortie, e.what());
    } catch (const Experience::ErreurLimite& e) {
      PyErr_SetString(classes.limite, e.what());
    } catch (const Typage::Erreur& e) {
      PyErr_SetString(classes.moteur, e.what());
    }
  });
}

}  // namespace Liaison
