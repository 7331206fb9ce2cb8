// The sweep table's figure (--plot) by the rules of every output, drawn by a
// stand-in for Python so that it runs without matplotlib: a FIFO's reader
// gets it, a link of the user's own to /dev/null leaves the device as it
// was, and a figure named like the sweep file is refused, the file intact.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sweep/commande.hpp"
#include "tests/support/fifo.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

namespace fs = std::filesystem;

class SortiesTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.ecrit("c", SoutienBalayage::configuration(4));
    dir_.ecrit("s.sweep", "config: c\npgms: 20 40\n");
    // Called as "python -I -c SCRIPT FIGURE", the data on its standard input.
    const fs::path faux =
        dir_.ecrit("python", "#!/bin/sh\ncat > /dev/null\nprintf '<svg>figure</svg>' > \"$4\"\n");
    fs::permissions(faux, fs::perms::owner_all);
    env_.longemur = LONGEMUR_EXE;
    env_.balayage = std::string(LONGEMUR_BIN_DIR) + "/longemur-sweep";
    env_.parallel = LONGEMUR_SWEEP_PARALLEL;
    env_.python = faux.string();
    env_.script = "unused";
  }

  int table(const fs::path& figure, std::string& err) {
    const std::vector<std::string> a = {"table", (dir_.chemin() / "s.sweep").string(), "--plot",
                                        figure.string()};
    std::ostringstream out, e;
    const int statut = Balayage::commande_balayage(a, out, e, env_);
    err = e.str();
    return statut;
  }

  Soutien::RepertoireTemporaire dir_;
  Balayage::Environnement env_;
};

TEST_F(SortiesTable, TheFigureGoesToAFifoAndADeviceInPlaceAndNeverOverTheSweepFile) {
  std::string err;
  const fs::path fifo = dir_.chemin() / "tube.svg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    Soutien::LecteurFifo lecteur(fifo);
    EXPECT_EQ(table(fifo, err), 0) << err;
    EXPECT_EQ(lecteur.attend().value_or("(no end of file)"), "<svg>figure</svg>");
  }
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  struct stat avant {
  }, apres{};
  ASSERT_EQ(::stat("/dev/null", &avant), 0);
  fs::create_symlink("/dev/null", dir_.chemin() / "null.svg");
  EXPECT_EQ(table(dir_.chemin() / "null.svg", err), 0) << err;
  ASSERT_EQ(::stat("/dev/null", &apres), 0);
  EXPECT_TRUE(S_ISCHR(apres.st_mode));
  EXPECT_EQ(apres.st_ino, avant.st_ino);
  EXPECT_EQ(apres.st_rdev, avant.st_rdev);
  EXPECT_TRUE(fs::is_symlink(dir_.chemin() / "null.svg"));

  const std::string sweep = dir_.lit("s.sweep");
  fs::create_hard_link(dir_.chemin() / "s.sweep", dir_.chemin() / "s.svg");
  EXPECT_EQ(table(dir_.chemin() / "s.svg", err), 1);
  EXPECT_NE(err.find("it is the sweep file"), std::string::npos) << err;
  EXPECT_EQ(dir_.lit("s.sweep"), sweep);

  EXPECT_EQ(table(dir_.chemin() / "f.svg", err), 0) << err;
  EXPECT_EQ(dir_.lit("f.svg"), "<svg>figure</svg>");
}

}  // namespace
