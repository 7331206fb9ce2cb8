// Plateforme::vide: a flush that fails raises ErreurSortie naming the stream
// and, when the system gave one, the reason; execute turns it into status 2.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <streambuf>
#include <string>

#include "platform/sortie.hpp"

namespace {

// Keeps what is written; its flush fails with errno set to cause (0: none).
class FluxPlein : public std::stringbuf {
 public:
  explicit FluxPlein(int cause) : cause_(cause) {}

 protected:
  int sync() override {
    errno = cause_;
    return -1;
  }

 private:
  int cause_;
};

// Refuses every byte, as a stream whose writes fail before any flush.
class FluxRefuse : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

std::string erreur_de_vide(std::ostream& out, std::string_view nom = "standard output") {
  try {
    Plateforme::vide(out, nom);
  } catch (const Plateforme::ErreurSortie& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Vide, SoundStreamIsFlushedWithoutError) {
  std::ostringstream out;
  out << "texte";
  EXPECT_EQ(erreur_de_vide(out), "(no error)");
  EXPECT_EQ(out.str(), "texte");
}

TEST(Vide, FailedFlushNamesTheStreamAndTheReason) {
  FluxPlein plein(ENOSPC);
  std::ostream out(&plein);
  out << "texte";
  EXPECT_EQ(erreur_de_vide(out), "cannot write standard output: No space left on device");
  FluxPlein muet(0);
  std::ostream autre(&muet);
  EXPECT_EQ(erreur_de_vide(autre, "the table"), "cannot write the table");
}

TEST(Vide, WriteFailedBeforeTheFlushIsReportedToo) {
  FluxRefuse refuse;
  std::ostream out(&refuse);
  out << "texte";
  ASSERT_TRUE(out.bad());
  EXPECT_EQ(erreur_de_vide(out), "cannot write standard output");
}

TEST(Execute, OutputLostAtTheEndGivesTheFatalLineAndStatusTwo) {
  FluxPlein plein(ENOSPC);
  std::ostream out(&plein);
  std::ostringstream err;
  EXPECT_EQ(Plateforme::execute([&] { out << "texte"; }, out, err), 2);
  EXPECT_EQ(err.str(),
            "Fatal error: exception cannot write standard output: No space left on device\n");
}

}  // namespace
