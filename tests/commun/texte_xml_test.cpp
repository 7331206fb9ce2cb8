// Text for pictures and pages: any bytes become text that XML holds, in
// UTF-8, measured and cut between characters.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "commun/images.hpp"
#include "tests/support/xml.hpp"

namespace {

// The replacement character U+FFFD as its three UTF-8 bytes, written in escapes so that the
// expected values do not depend on the encoding of this source.
const std::string fffd = "\xEF\xBF\xBD";

TEST(TexteXml, KeepsUtf8AndReplacesWhatXmlCannotHold) {
  struct Cas {
    const char* quoi;
    std::string entree, sortie;
  };
  // Malformed input gives one replacement for each byte: the three bytes of an overlong form or a
  // surrogate give three. A well-formed sequence for a character that XML excludes gives one for
  // the whole character, so U+FFFE and U+FFFF, six bytes, give two.
  const std::vector<Cas> cas = {
      {"ASCII, tab, line feed, carriage return, DEL", "a\tb\nc\rd\x7F", "a\tb\nc\rd\x7F"},
      {"two, three and four bytes", "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x8C\x8D\xF4\x8F\xBF\xBF",
       "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x8C\x8D\xF4\x8F\xBF\xBF"},
      {"controls", std::string("a\x01\x1F", 3) + std::string(1, '\0') + "b",
       "a" + fffd + fffd + fffd + "b"},
      {"stray continuation bytes", "\x80x\xBF", fffd + "x" + fffd},
      {"lead bytes that start nothing", "\xC0\xC1\xF5\xFF", fffd + fffd + fffd + fffd},
      {"a sequence cut short", "\xE6\xBC", fffd + fffd},
      {"a sequence cut by ASCII", "\xE6z\xBC", fffd + "z" + fffd},
      {"overlong", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},
      {"U+FFFD itself", fffd, fffd},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    EXPECT_EQ(Commun::texte_xml(c.entree), c.sortie) << c.quoi;
    // Cleaning text that is already clean must change nothing, so passing a string through twice
    // does no harm.
    EXPECT_EQ(Commun::texte_xml(c.sortie), c.sortie) << c.quoi;
  }
  EXPECT_EQ(Commun::echappe_xml("<a href=\"x\">&'\xFF"),
            "&lt;a href=&quot;x&quot;&gt;&amp;&#39;" + fffd);
}

TEST(TexteXml, CountsAndCutsCharacters) {
  const std::string t = "a\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x8C\x8Dz";  // a é 漢 🌍 z
  EXPECT_EQ(Commun::nb_caracteres(t), 5U);
  // Entry n is the expected start of n characters. The text has 5, so entries 5 and 6 are both the
  // whole text: asking for too many is not an error.
  const std::vector<std::string> debuts = {
      "", "a", "a\xC3\xA9", "a\xC3\xA9\xE6\xBC\xA2", "a\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x8C\x8D", t, t};
  for (std::size_t n = 0; n < debuts.size(); ++n)
    EXPECT_EQ(Commun::debut_caracteres(t, n), debuts[n]) << n;
}

// Random bytes, weighted toward those that make and break UTF-8: the text
// always parses as strict XML, says the same again, and cuts between
// characters.
TEST(TexteXml, AnyBytesGiveWellFormedXmlText) {
  // The fixed seed repeats the same inputs from run to run, so a failure can be reproduced.
  std::mt19937 gen(20);
  // The length 13 is needed because the literal begins with a NUL: without it the string would end
  // there and be empty.
  const std::string octets = std::string("\x00\x01\x09\x0A\x0D\x1F <>&\"'a", 13) +
                             "\x7F\x80\xA0\xBF\xBE\xC0\xC2\xC3\xDF\xE0\xE6\xED\xEF\xF0\xF4\xF5\xFF";
  std::uniform_int_distribution<std::size_t> longueur(0, 24), choix(0, octets.size() - 1);
  std::uniform_int_distribution<int> quelconque(0, 255), pile(0, 1);
  for (int k = 0; k < 20000; ++k) {
    std::string t;
    // Each byte comes with equal chance from the weighted list or from the full range 0 to 255.
    for (std::size_t i = longueur(gen); i > 0; --i)
      t += pile(gen) ? octets[choix(gen)] : static_cast<char>(quelconque(gen));
    const std::string v = Commun::texte_xml(t);
    ASSERT_EQ(Commun::texte_xml(v), v);
    // The same text is tried as an attribute value and as element content, since a bare quote
    // would break only the first.
    const Soutien::Document d = Soutien::lit_xml("<t a=\"" + Commun::echappe_xml(t) + "\">" +
                                                 Commun::echappe_xml(t) + "</t>");
    ASSERT_TRUE(d) << d.erreurs;
    const std::size_t n = Commun::nb_caracteres(v);
    for (std::size_t m = 0; m <= n; ++m) {
      const std::string_view debut = Commun::debut_caracteres(v, m);
      ASSERT_EQ(Commun::nb_caracteres(debut), m);
      // A cut inside a character would leave a partial sequence, which texte_xml would replace,
      // and the two would differ.
      ASSERT_EQ(Commun::texte_xml(debut), debut);  // never inside a character
    }
  }
}

}  // namespace
