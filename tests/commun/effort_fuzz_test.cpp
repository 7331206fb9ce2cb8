// Inputs found by fuzzing the reader of a batch's output, kept as regression
// tests: each must raise ErreurLot with a whole, printable message.
#include <gtest/gtest.h>

#include <string>

#include "commun/lecture_lot.hpp"
#include "tests/support/effort_fabrique.hpp"
#include "tests/support/fichiers.hpp"

namespace {

using SoutienEffort::erreur;

// A statistics line cut by a run of NUL bytes: quoted raw, the line cut the
// message short at its first NUL (what() is a C string), losing what was read.
TEST(LireLotFuzz, NulBytesInAQuotedLineAreWrittenAsEscapes) {
  const std::string m = erreur(Soutien::donnee("fuzz_lot_octets_nuls.txt"));
  EXPECT_TRUE(m.starts_with("t:5: expected the statistics line of generation 2")) << m;
  EXPECT_NE(m.find("found \"Generation  2 : score max=  2 moy=0\\x00\\x00"), std::string::npos)
      << m;
  EXPECT_NE(m.find("; read before stopping: "), std::string::npos) << m;
  for (const char c : m) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << m;
}

TEST(LireLotFuzz, ControlBytesOfAForeignLineAreWrittenAsEscapes) {
  EXPECT_EQ(erreur(std::string("a\tb\x7f\x01\xff", 6)),
            "t:1: not the output of a batch: expected the header of run 0 "
            "(\"----------====test 0====---------\"), found \"a\\x09b\\x7f\\x01\\xff\"; "
            "read before stopping: nothing that belongs to a batch");
}

}  // namespace
