/*
 * Checks the readers that turn program text into trees, both from the printer's indented layout
 * and from the compact form such as Si(E, Ouest, Est). Expected trees come from prefix strings or
 * from random programs that are printed and read back, and a shared check compares the tree, then
 * its stored heights. Refusals are checked through the exception's fields or its message, with
 * lines and columns counted from 1. The last tests push the readers with very deep nesting and
 * with randomly damaged text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "platform/generateur.hpp"
#include "tests/support/arbres_aleatoires.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/exemples_affichage.hpp"
#include "tests/support/meme_arbre.hpp"
#include "tests/support/prefixe.hpp"
#include "trees/util.hpp"
#include "world/exemples.hpp"

namespace {

using Soutien::lire_prefixe;
using Typage::prog;

// The tree read from texte equals the expected one, its stored heights are
// exact, and printing it gives back texte when texte is the printer's layout.
void verifie_lu(const Typage::Sommet& attendu, const std::string& texte) {
  SCOPED_TRACE(texte);
  const prog lu = Util::lire_prog(texte);
  EXPECT_TRUE(Soutien::meme_arbre(lu, attendu)) << Soutien::ecrire_prefixe(lu);
  // haut_prog overwrites the stored heights, so it runs on a copy and lu keeps the heights the
  // reader gave it.
  prog mesure = Typage::copie_prog(lu);
  Typage::haut_prog(mesure);
  EXPECT_EQ(Soutien::ecrire_prefixe(lu), Soutien::ecrire_prefixe(mesure));
  // Two explicit stacks walk both trees in step. Children are pushed in the same order on each, so
  // the tops stay on matching nodes, and testing a alone for emptiness is enough because mesure is
  // a copy of lu.
  std::vector<const Typage::Sommet*> a{&lu.racine()}, b{&mesure.racine()};
  while (!a.empty()) {
    const Typage::Sommet* x = a.back();
    const Typage::Sommet* y = b.back();
    a.pop_back();
    b.pop_back();
    // A failed ASSERT leaves only this helper, so one wrong height gives one message and the
    // calling test goes on to its next text.
    ASSERT_EQ(x->haut, y->haut) << "stored height of a " << Typage::nom(x->elt);
    for (int i = 0; i < x->nb_fils(); ++i) {
      a.push_back(&x->enfant(i));
      b.push_back(&y->enfant(i));
    }
  }
}

TEST(LireProg, ReadsThePrintersWorkedExamples) {
  for (const auto& c : Soutien::exemples_affichage) {
    const prog attendu = lire_prefixe(c.arbre);
    verifie_lu(attendu, c.texte);
    // This compares characters, blanks and line breaks included, which the tree comparison in
    // verifie_lu cannot see.
    EXPECT_EQ(Util::texte(Util::lire_prog(c.texte)), c.texte);
  }
}

// Printing then reading back, in both notations, gives the same tree.
void aller_retour(const Typage::Sommet& p) {
  const std::string imprime = Util::texte(p);
  verifie_lu(p, imprime);
  const std::string court = Util::compact(p);
  verifie_lu(p, court);
  // The tree is already known to match; this adds that the compact text itself is reproduced
  // character for character.
  EXPECT_EQ(Util::compact(Util::lire_prog(court)), court);
}

TEST(LireProg, ReadsBackRandomProgramsOfBothInitialVariants) {
  for (int variante : {1, 2}) {
    // Seeds 501 and 502 give each variant its own repeatable sequence of draws.
    Plateforme::Generateur gen(500 + static_cast<std::uint64_t>(variante));
    const Genetique::Population pop = Genetique::init_gen(gen, 300, 7, variante);
    for (const Typage::Sommet& p : pop) aller_retour(p);
  }
}

TEST(LireProg, ReadsBackRandomTreesWithEveryElementAndVide) {
  Plateforme::Generateur gen(77);
  // The size argument cycles from 1 to 8, so each value gets 50 of the 400 trees.
  for (int i = 0; i < 400; ++i) aller_retour(Soutien::arbre_aleatoire(gen, 1 + i % 8));
}

TEST(LireProg, FreeBlanksAndCommentsBetweenTheParts) {
  const prog attendu = lire_prefixe("Si E Ouest Non Vide");
  // In order: no blanks at all, blanks with tab and newline around every part, # comments before
  // and after the program, then the parenthesised layout on one line. In that layout Vide is an
  // empty pair inside its own parentheses, (()), which may hold blanks, and a trailing carriage
  // return counts as blank.
  for (const char* texte : {"Si(E,Ouest,Non(Vide))", "  Si ( E ,\n\tOuest , Non( Vide ) )  \n",
                            "# found by run 3\nSi(E, Ouest, Non(Vide))  # simplified\n",
                            "(SI(e)(ouest)(NON(())))", "(SI (e) (ouest) (NON (( ) )))\r\n"})
    verifie_lu(attendu, texte);
}

TEST(Compact, WritesTheExamplePrograms) {
  EXPECT_EQ(Util::compact(Exemples::prog_exemple_1()),
            "Si(Et(Ou(N, NE), Non(E)), Est, Si(Et(Ou(E, SE), Non(S)), Sud, "
            "Si(Et(Ou(S, SO), Non(O)), Ouest, Nord)))");
  EXPECT_EQ(Util::compact(Exemples::prog_exemple_2()),
            "Si(Et(Ou(N, NE), Non(E)), Est, Si(Et(Ou(E, SE), Non(E)), Nord, "
            "Si(Et(Ou(S, SO), Non(O)), Ouest, Nord)))");
  EXPECT_EQ(Util::compact(lire_prefixe("Vide")), "Vide");
  EXPECT_EQ(Util::compact(lire_prefixe("Non Un")), "Non(Un)");
}

TEST(LireProgs, ReadsSeveralProgramsInEitherNotation) {
  // Nothing but blanks separates the programs: Nord and Zero share a line, compact and
  // parenthesised programs alternate, and Vide has its closing parenthesis on the next line. In
  // the parenthesised layout 1 stands for Un.
  const std::string texte =
      "Si(E, Ouest, Est)\n"
      "(SI (()\n"
      ")\n"
      "    (nord)\n"
      "    (sud))\n"
      "Nord Zero\n"
      "(OU (o)\n"
      "    (1))";
  const std::vector<prog> lus = Util::lire_progs(texte);
  const std::vector<std::string> attendus = {"Si E Ouest Est", "Si Vide Nord Sud", "Nord", "Zero",
                                             "Ou O Un"};
  // The loop below indexes both vectors, so a difference in length must end the test here.
  ASSERT_EQ(lus.size(), attendus.size());
  for (std::size_t i = 0; i < lus.size(); ++i)
    EXPECT_EQ(Soutien::ecrire_prefixe(lus[i]), attendus[i]);
  // Text holding only blanks and comments is an empty list here, whereas lire_prog refuses a blank
  // text because it needs one program.
  EXPECT_TRUE(Util::lire_progs(" \n# nothing\n").empty());
}

TEST(LireProgA, ReadsFromAnOffsetAndCountsPositionsFromTheStart) {
  const std::string texte = "Generation  0 : ...\n(SI (e)\n    (ouest)\n    (est))\nOK\n";
  // The first line has no parenthesis, so find lands on the start of the program.
  std::size_t pos = texte.find('(');
  const prog p = Util::lire_prog_a(texte, pos);
  EXPECT_EQ(Soutien::ecrire_prefixe(p), "Si E Ouest Est");
  // The reader moves pos just past the program's closing parenthesis and leaves the following
  // newline unread, so a caller can go on from there.
  EXPECT_EQ(texte.substr(pos), "\nOK\n");

  const std::string abime = "Generation  0 : ...\n(SI (e)\n    (ouest)\n    (esst))\n";
  pos = abime.find('(');
  try {
    Util::lire_prog_a(abime, pos);
    ADD_FAILURE() << "no error";
  } catch (const Util::ErreurLecture& e) {
    EXPECT_EQ(e.ou.ligne, 4);
    EXPECT_EQ(e.ou.colonne, 6);
    EXPECT_EQ(e.trouve, "'esst'");
  }
}

TEST(LireProg, RefusesMalformedTextNamingPlaceAndExpectation) {
  // A text to refuse and the message expected from the exception, which names the place, what was
  // expected and what was found.
  struct Cas {
    const char* texte;
    const char* message;
  };
  // The column is that of the first character of the offending item: in Si(E, Ouest) the closing
  // parenthesis is the 12th character. When the text ends too early, the place is one past its
  // last character, so Et(N, with its 5 characters reports column 6.
  const Cas cas[] = {
      // An unknown element.
      {"Si(E, Ouest, Estt)",
       "line 1, column 14: expected an element name (Vide, Nord, Ouest, Est, Sud, N, NO, NE, O, E, "
       "SO, SE, S, Zero, Un, Si, Ou, Et, Non) for the else-branch of Si, found 'Estt'"},
      {"(SI (e)\n    (ouest)\n    (esst))",
       "line 3, column 6: expected a label ((), nord, ouest, est, sud, n, no, ne, o, e, so, se, s, "
       "0, 1, SI, OU, ET, NON), found 'esst'"},
      // The compact form is case-sensitive and spells sensors in capitals.
      {"Ou(e, Nord)",
       "line 1, column 4: expected an element name (Vide, Nord, Ouest, Est, Sud, N, NO, NE, O, E, "
       "SO, SE, S, Zero, Un, Si, Ou, Et, Non) for the first operand of Ou, found 'e'"},
      // A missing child.
      {"Si(E, Ouest)", "line 1, column 12: expected ',' then the else-branch of Si, found ')'"},
      {"(SI (e)\n    (ouest))",
       "line 2, column 12: expected '(' opening the else-branch of SI, found ')'"},
      {"Non()",
       "line 1, column 5: expected an element name (Vide, Nord, Ouest, Est, Sud, N, NO, NE, O, E, "
       "SO, SE, S, Zero, Un, Si, Ou, Et, Non) for the operand of Non, found ')'"},
      {"Et(N,",
       "line 1, column 6: expected an element name (Vide, Nord, Ouest, Est, Sud, N, NO, "
       "NE, O, E, SO, SE, S, Zero, Un, Si, Ou, Et, Non) for the second operand of Et, "
       "found end of text"},
      // A stray closing parenthesis.
      {"Si(E, Ouest, Est))",
       "line 1, column 18: expected end of text after the program, found "
       "')' that closes nothing"},
      {"(nord))",
       "line 1, column 7: expected end of text after the program, found ')' that closes "
       "nothing"},
      // Trailing text.
      {"Si(E, Ouest, Est) Nord",
       "line 1, column 19: expected end of text after the program, found 'Nord'"},
      {"(SI (e)\n    (ouest)\n    (est)) ,",
       "line 3, column 12: expected end of text after the program, found ','"},
      // Too many children, a missing parenthesis, children given to a leaf.
      {"Non(E, S)",
       "line 1, column 6: expected ')' closing the Non( of line 1, column 1 (Non takes 1 child), "
       "found ','"},
      {"(NON (e)\n     (s))",
       "line 2, column 6: expected ')' closing the '(' of line 1, column 1 (NON takes 1 child), "
       "found '('"},
      {"(SI (e)\n    (ouest)\n    (est)",
       "line 3, column 10: expected ')' closing the '(' of line 1, column 1 (SI takes 3 children), "
       "found end of text"},
      {"Si(E, Nord(), Sud)",
       "line 1, column 11: expected nothing in parentheses after Nord, which takes no children, "
       "found '('"},
      {"Si E", "line 1, column 4: expected '(' after Si, found 'E'"},
      {"(nord (e))",
       "line 1, column 7: expected ')' closing the '(' of line 1, column 1, found '('"},
      // Vide is "(()" and ")"; an empty pair alone is no program.
      {"()",
       "line 1, column 2: expected a label ((), nord, ouest, est, sud, n, no, ne, o, e, so, se, s, "
       "0, 1, SI, OU, ET, NON), found ')'"},
      {"((x))", "line 1, column 3: expected ')' (the empty program's label is '()'), found 'x'"},
      // Nothing, or something that starts neither notation.
      {"  \n",
       "line 2, column 1: expected a program ('(' for the printer's layout, or an element "
       "name for the compact form), found end of text"},
      {"{Nord}",
       "line 1, column 1: expected a program ('(' for the printer's layout, or an "
       "element name for the compact form), found '{'"},
      {"Ou(N,\x01)",
       "line 1, column 6: expected an element name (Vide, Nord, Ouest, Est, Sud, N, "
       "NO, NE, O, E, SO, SE, S, Zero, Un, Si, Ou, Et, Non) for the second operand "
       "of Ou, found the control byte 0x01"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    EXPECT_THROW_MSG(Util::lire_prog(c.texte), Util::ErreurLecture, c.message);
  }
}

// Another program may follow here, so the expectation reads "a program or the end of text", unlike
// lire_prog, which accepts only the end of text after its program.
TEST(LireProgs, NamesAStrayParenthesisBetweenPrograms) {
  EXPECT_THROW_MSG(Util::lire_progs("Nord\n) Sud"), Util::ErreurLecture,
                   "line 2, column 1: expected a program or the end of text, found ')' that "
                   "closes nothing");
}

// Programs nested deeper than the readers accept are refused before any
// recursion over them could exhaust the stack; the deepest accepted one reads.
TEST(LireProg, RefusesProgramsDeeperThanTheLimit) {
  // Builds niveaux - 1 nested Non around a leaf, so the tree's height is niveaux: chaine(3) is
  // Non(Non(E)). niveaux must be at least 1, since the count of closing parentheses is cast to an
  // unsigned type.
  const auto chaine = [](int niveaux) {
    std::string s;
    for (int i = 1; i < niveaux; ++i) s += "Non(";
    s += "E";
    s += std::string(static_cast<std::size_t>(niveaux - 1), ')');
    return s;
  };
  EXPECT_EQ(Util::lire_prog(chaine(Util::niveaux_max_lecture)).haut(), Util::niveaux_max_lecture);
  try {
    Util::lire_prog(chaine(200000));
    ADD_FAILURE() << "no error";
  } catch (const Util::ErreurLecture& e) {
    // Each accepted level takes the four characters of "Non(", so with a limit of 1000 they fill
    // columns 1 to 4000, and the refusal points at column 4001, where the next level starts.
    EXPECT_EQ(e.ou.colonne, 4 * Util::niveaux_max_lecture + 1);
    // The number is spelled out in this string and does not follow niveaux_max_lecture, so
    // changing the limit means looking at this line too.
    EXPECT_EQ(e.attendu, "a program of at most 1000 levels");
  }
}

// Damaged texts (a character deleted, doubled or replaced) are read or refused
// with a reading error; no other failure, and a refusal points inside the text.
TEST(LireProgs, DamagedTextIsReadOrRefusedCleanly) {
  Plateforme::Generateur gen(31);
  // Characters that matter to the readers: parentheses, comma, blanks, the comment sign, digits
  // used as labels and letters of element names in both cases. A replacement thus often yields
  // text that is almost right.
  const std::string alphabet = "() ,\nSIOUETNsioue#x0";
  for (int i = 0; i < 3000; ++i) {
    const prog p = Soutien::arbre_aleatoire(gen, 1 + i % 5);
    std::string t = i % 2 == 0 ? Util::texte(p) : Util::compact(p);
    // The place, the replacement character and the kind of damage are drawn on every round, even
    // when the character goes unused, so the number of draws for the damage does not depend on its
    // kind.
    const auto k = static_cast<std::size_t>(gen.uniform(static_cast<int>(t.size())));
    const char c =
        alphabet[static_cast<std::size_t>(gen.uniform(static_cast<int>(alphabet.size())))];
    switch (gen.uniform(3)) {
      case 0:
        t.erase(k, 1);
        break;
      case 1:
        t.insert(k, 1, t[k]);
        break;
      default:
        t[k] = c;
    }
    SCOPED_TRACE(t);
    try {
      // Several programs are allowed because damage can split one into many or leave none.
      // Measuring the heights also walks what was read. Only ErreurLecture is caught, so any other
      // exception fails the test.
      for (prog& lu : Util::lire_progs(t)) Typage::haut_prog(lu);
    } catch (const Util::ErreurLecture& e) {
      // The end position is itself allowed, since a text cut short is refused there. Lines are
      // compared first, and columns only when the refusal is on the last line.
      const Util::Position fin = Util::position(t, t.size());
      EXPECT_TRUE(e.ou.ligne < fin.ligne ||
                  (e.ou.ligne == fin.ligne && e.ou.colonne <= fin.colonne));
    }
  }
}

}  // namespace
