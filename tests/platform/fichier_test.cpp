// The writer of every output: whole files and streams, whatever stands at the
// path (a regular file, nothing, a FIFO, a device, a link, a folder, a
// socket, an input of the run, a node of another user in a shared folder).
#include "platform/fichier.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/nom_affichable.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/fifo.hpp"
#include "tests/support/processus.hpp"

namespace {

namespace fs = std::filesystem;
using Plateforme::ErreurFichier;

// Sorted because directory_iterator gives no fixed order, so that tests can compare with a literal
// list. Hidden names are included, so a temporary file left behind by a writer shows up.
// Subfolders are named but not entered.
std::vector<std::string> noms(const fs::path& dossier) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dossier)) v.push_back(e.path().filename());
  std::sort(v.begin(), v.end());
  return v;
}

// lstat describes the node at the path itself, so a symbolic link is seen as a link and not as its
// target. The word struct is needed because a function named stat hides the type.
struct stat etat(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// The message of the ErreurFichier that f throws, or "" when it throws none.
template <class F>
std::string refus(F&& f) {
  // Only ErreurFichier is caught. An exception of another type leaves the helper and fails the
  // test, so it cannot pass for a refusal.
  try {
    f();
  } catch (const ErreurFichier& e) {
    return e.what();
  }
  return "";
}

TEST(EcritFichier, RegularFileReplacedWholeAndNothingLeftBeside) {
  Soutien::RepertoireTemporaire d;
  const fs::path f = d.ecrit("t.csv", "old content\n");
  // The inode tells the two ways of writing apart: a new file renamed over the old one has another
  // number, while a write in place keeps it. The old file still exists while its replacement is
  // written, so the number cannot be reused by chance.
  const ino_t avant = etat(f).st_ino;
  Plateforme::ecrit_fichier(f, "new\n");
  EXPECT_EQ(Soutien::lit_fichier(f), "new\n");
  EXPECT_NE(etat(f).st_ino, avant) << "written in place, not renamed";
  Plateforme::ecrit_fichier(d.chemin() / "nouveau.csv", "n\n");
  EXPECT_EQ(Soutien::lit_fichier(d.chemin() / "nouveau.csv"), "n\n");
  // The exact list shows that no temporary file stays in the folder after either write.
  EXPECT_EQ(noms(d.chemin()), (std::vector<std::string>{"nouveau.csv", "t.csv"}));
}

TEST(EcritFichier, FifoKeepsBeingAFifoAndItsReaderGetsTheText) {
  Soutien::RepertoireTemporaire d;
  const fs::path fifo = d.chemin() / "tube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader is set up before the write because a FIFO needs both ends: opening it for writing
  // normally waits until someone opens it for reading.
  Soutien::LecteurFifo lecteur(fifo);
  Plateforme::ecrit_fichier(fifo, "generation,successes\n0,1\n");
  // An empty optional becomes a text that no writer produces, so a missing end of file shows as a
  // readable mismatch.
  EXPECT_EQ(lecteur.attend().value_or("(no end of file)"), "generation,successes\n0,1\n");
  EXPECT_TRUE(S_ISFIFO(etat(fifo).st_mode));
  EXPECT_EQ(noms(d.chemin()), (std::vector<std::string>{"tube"}));
}

// Run as root, a writer that renamed a new file over the path would really replace /dev/null for
// the whole machine. The state is therefore compared before and after, for the whole-file writer
// and for the stream.
TEST(EcritFichier, CharacterDevicesAreWrittenInPlaceAndStayDevices) {
  const struct stat null_avant = etat("/dev/null");
  Plateforme::ecrit_fichier("/dev/null", "anything\n");
  {
    Plateforme::Sortie s("/dev/null");
    s.flux() << "a log line\n";
    s.ferme();
  }
  const struct stat null_apres = etat("/dev/null");
  EXPECT_TRUE(S_ISCHR(null_apres.st_mode));
  EXPECT_EQ(null_apres.st_ino, null_avant.st_ino);
  // st_rdev is the number of the device the node stands for. With the inode and the mode, it shows
  // that the node was neither replaced nor altered.
  EXPECT_EQ(null_apres.st_rdev, null_avant.st_rdev);
  EXPECT_EQ(null_apres.st_mode, null_avant.st_mode);

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const struct stat full_avant = etat("/dev/full");
  // Linux answers writes to /dev/full with ENOSPC, which gives a full disk on demand. The system's
  // error must reach the caller together with the path.
  EXPECT_EQ(refus([] { Plateforme::ecrit_fichier("/dev/full", "x\n"); }),
            "cannot write /dev/full: No space left on device");
  const struct stat full_apres = etat("/dev/full");
  EXPECT_TRUE(S_ISCHR(full_apres.st_mode));
  EXPECT_EQ(full_apres.st_ino, full_avant.st_ino);
  EXPECT_EQ(full_apres.st_rdev, full_avant.st_rdev);
}

TEST(EcritFichier, AnInputOfTheRunIsRefusedAndLeftIntact) {
  Soutien::RepertoireTemporaire d;
  const fs::path entree = d.ecrit("l.jsonl", "{\"record\":\"batch\"}\n");
  // The same file gets three names: its own, a hard link with the same inode, and a symbolic link.
  // Comparing paths as text would miss the last two.
  fs::create_hard_link(entree, d.chemin() / "autre_nom");
  fs::create_symlink("l.jsonl", d.chemin() / "lien");
  Plateforme::Entrees entrees;
  // The second argument is the wording that the refusal repeats after "it is".
  entrees.ajoute(entree, "the log l.jsonl");
  for (const char* nom : {"l.jsonl", "autre_nom", "lien"}) {
    SCOPED_TRACE(nom);
    const fs::path p = d.chemin() / nom;
    // If nothing were thrown, refus would give "" and find would return npos, so a write that went
    // through fails here too.
    EXPECT_NE(refus([&] {
                Plateforme::ecrit_fichier(p, "csv\n", entrees);
              }).find(": it is the log l.jsonl, which this run reads"),
              std::string::npos);
    // The constructor itself must refuse. By default, opening a Sortie empties a regular file, so
    // a later check would come after the input was lost.
    EXPECT_NE(refus([&] {
                Plateforme::Sortie s(p, entrees);
              }).find(": it is the log l.jsonl, which this run reads"),
              std::string::npos);
    EXPECT_EQ(Soutien::lit_fichier(entree), "{\"record\":\"batch\"}\n");
  }
  EXPECT_TRUE(fs::is_symlink(d.chemin() / "lien"));
  EXPECT_EQ(noms(d.chemin()), (std::vector<std::string>{"autre_nom", "l.jsonl", "lien"}));
}

TEST(EcritFichier, WhatCannotBeWrittenIsRefusedByName) {
  Soutien::RepertoireTemporaire d;
  fs::create_directories(d.chemin() / "dossier");
  // A link to itself cannot be resolved, and the system reports ELOOP, the "Too many levels"
  // message below.
  fs::create_symlink("boucle", d.chemin() / "boucle");
  const fs::path prise = d.chemin() / "prise";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string adresse = prise.string();
  // The comparison is strict to leave room for the final null byte, which the zeroed structure
  // already holds. A long temporary path stops the test here instead of overflowing sun_path.
  ASSERT_LT(adresse.size(), sizeof a.sun_path);
  std::copy(adresse.begin(), adresse.end(), a.sun_path);
  // bind creates the socket's node in the file system, and closing the descriptor does not remove
  // it, so a socket nobody listens on stays at the path.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);
  const struct {
    std::string nom, raison;
  } cas[] = {
      {"dossier", "a directory; only a regular file, a FIFO or a character device is written"},
      {"dossier/", "a directory"},
      {"prise", "a socket; only a regular file, a FIFO or a character device is written"},
      {"boucle", "Too many levels of symbolic links"},
      {"absent/f.csv", "No such file or directory"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // Joining the paths keeps the slash at the end of "dossier/", so that case reaches the writers
    // as typed. It has its own, shorter reason.
    const std::string p = (d.chemin() / c.nom).string();
    // The whole message is compared, and both writers must give the same one for the same path.
    const std::string attendu = "cannot write " + p + ": " + c.raison;
    EXPECT_EQ(refus([&] { Plateforme::ecrit_fichier(p, "x"); }), attendu);
    EXPECT_EQ(refus([&] { Plateforme::Sortie o(p); }), attendu);
  }
  EXPECT_TRUE(S_ISSOCK(etat(prise).st_mode));
  // The list also shows that the missing folder "absent" was not created on the way.
  EXPECT_EQ(noms(d.chemin()), (std::vector<std::string>{"boucle", "dossier", "prise"}));
}

TEST(EcritFichier, TheUsersLinkIsFollowedAndStaysALink) {
  Soutien::RepertoireTemporaire d;
  fs::create_directories(d.chemin() / "ailleurs");
  const fs::path cible = d.ecrit("ailleurs/t.csv", "old\n");
  fs::create_symlink("ailleurs/t.csv", d.chemin() / "lien");
  // This link points to a file that does not exist yet. Both targets are relative, so they are
  // resolved from the folder holding the links and not from the working directory.
  fs::create_symlink("ailleurs/nouveau.csv", d.chemin() / "pendant");
  Plateforme::ecrit_fichier(d.chemin() / "lien", "new\n");
  Plateforme::ecrit_fichier(d.chemin() / "pendant", "made\n");
  EXPECT_TRUE(fs::is_symlink(d.chemin() / "lien"));
  EXPECT_EQ(Soutien::lit_fichier(cible), "new\n");
  EXPECT_EQ(Soutien::lit_fichier(d.chemin() / "ailleurs/nouveau.csv"), "made\n");
  // The folder of the targets is the one to look at for leftovers, since the files are written
  // there and not beside the links.
  EXPECT_EQ(noms(d.chemin() / "ailleurs"), (std::vector<std::string>{"nouveau.csv", "t.csv"}));
}

TEST(EcritFichier, AGuardKeepsTheFileItRefuses) {
  Soutien::RepertoireTemporaire d;
  const fs::path f = d.ecrit("batch.jsonl", "{\"record\":\"batch\"}\n");
  // A guard receives the beginning of the existing file and answers with the reason to refuse, or
  // with an empty string to let the write go on. The reason is placed in the middle of the error
  // message.
  const Plateforme::Garde garde = [](std::string_view debut) {
    return debut.starts_with("{\"record\"") ? std::string("it holds a log") : std::string();
  };
  EXPECT_EQ(refus([&] { Plateforme::ecrit_fichier(f, "csv\n", {}, garde); }),
            "cannot write " + f.string() + ": it holds a log; it is left as it was");
  EXPECT_EQ(Soutien::lit_fichier(f), "{\"record\":\"batch\"}\n");
  // With the same guard, a file that starts with "generation" is replaced, so it is the content
  // that decides and not the presence of a guard.
  const fs::path g = d.ecrit("t.csv", "generation\n");
  Plateforme::ecrit_fichier(g, "csv\n", {}, garde);
  EXPECT_EQ(Soutien::lit_fichier(g), "csv\n");
}

TEST(Sortie, ARegularFileIsWrittenInPlaceEmptiedOrKeptThenCut) {
  Soutien::RepertoireTemporaire d;
  const fs::path f = d.ecrit("l.jsonl", "old old old\n");
  // Unlike ecrit_fichier, a Sortie keeps the inode of a regular file, so this number must be the
  // same after the write.
  const ino_t avant = etat(f).st_ino;
  {
    Plateforme::Sortie s(f);
    EXPECT_TRUE(s.reguliere());
    s.flux() << "line 1\n";
    s.ferme();
  }
  EXPECT_EQ(Soutien::lit_fichier(f), "line 1\n");
  EXPECT_EQ(etat(f).st_ino, avant);
  {
    Plateforme::Sortie s(f, {}, Plateforme::Sortie::Debut::Conserve);
    s.flux() << "line 2\n";
    s.tronque(7);
    s.flux() << "line 3\n";
    s.ferme();
  }
  EXPECT_EQ(Soutien::lit_fichier(f), "line 1\nline 3\n");
  {
    // ferme is not called here: the text must reach the file when the object is destroyed.
    Plateforme::Sortie s(d.chemin() / "nouveau.jsonl");
    s.flux() << "x\n";
  }
  EXPECT_EQ(Soutien::lit_fichier(d.chemin() / "nouveau.jsonl"), "x\n");
}

TEST(Sortie, AFifoIsStreamedToItsReader) {
  Soutien::RepertoireTemporaire d;
  const fs::path fifo = d.chemin() / "tube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Soutien::LecteurFifo lecteur(fifo);
  {
    Plateforme::Sortie s(fifo);
    // Callers can ask whether the output is a regular file. A FIFO is not one, and what its reader
    // has received cannot be cut back.
    EXPECT_FALSE(s.reguliere());
    s.flux() << "a\n";
    Plateforme::vide(s.flux());
    s.flux() << "b\n";
    s.ferme();
  }
  EXPECT_EQ(lecteur.attend().value_or("(no end of file)"), "a\nb\n");
  EXPECT_TRUE(S_ISFIFO(etat(fifo).st_mode));
}

// A folder others may write, as root: links and files of user nobody there
// are neither followed nor replaced, sticky bit or not; the user's own link
// there is followed.
TEST(EcritFichier, InAFolderOthersMayWriteNothingOfAnotherUserIsUsed) {
  // Only root may give a file to another user, so an ordinary run skips the whole test.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user (lchown)";
  const uid_t nobody = 65534;
  // The modes are a folder like /tmp with the sticky bit, one open to all without it, and one open
  // to its group. The trace prints them in decimal: 01777 shows as 1023, 0777 as 511 and 0770 as
  // 504.
  for (const mode_t mode : {01777, 0777, 0770}) {
    SCOPED_TRACE(mode);
    Soutien::RepertoireTemporaire d;
    const fs::path victime = d.ecrit("victime", "precious\n");
    const fs::path partage = d.chemin() / "partage";
    fs::create_directories(partage);
    // The mode is set by a separate call because the one given at creation is reduced by the
    // umask.
    ASSERT_EQ(::chmod(partage.c_str(), mode), 0);
    fs::create_symlink(victime, partage / "lien");
    // lchown changes the owner of the link itself. chown would follow it and give the victim file
    // to nobody instead.
    ASSERT_EQ(::lchown((partage / "lien").c_str(), nobody, nobody), 0);
    const fs::path sien = partage / "sien.csv";
    std::ofstream(sien) << "theirs\n";
    ASSERT_EQ(::chown(sien.c_str(), nobody, nobody), 0);
    // This link belongs to the user running the test and leads out of the shared folder, to a file
    // that does not exist yet.
    fs::create_symlink(d.chemin() / "mien.csv", partage / "mon_lien");

    const std::string lien = refus([&] { Plateforme::ecrit_fichier(partage / "lien", "x\n"); });
    EXPECT_NE(lien.find(": a symbolic link of another user (uid 65534) in a folder others may "
                        "write (" +
                        partage.string() + "); it is not followed"),
              std::string::npos)
        << lien;
    // The stream must refuse with the same words as the whole-file writer, so the two follow one
    // rule.
    EXPECT_EQ(refus([&] { Plateforme::Sortie s(partage / "lien"); }), lien);
    const std::string fichier = refus([&] { Plateforme::ecrit_fichier(sien, "x\n"); });
    EXPECT_NE(fichier.find(": a file of another user (uid 65534)"), std::string::npos) << fichier;
    EXPECT_EQ(refus([&] { Plateforme::Sortie s(sien); }), fichier);
    Plateforme::ecrit_fichier(partage / "mon_lien", "mine\n");

    // Intact contents show that the refusals came before anything was opened for emptying or
    // replaced, both behind the link and in the other user's own file.
    EXPECT_EQ(Soutien::lit_fichier(victime), "precious\n");
    EXPECT_EQ(Soutien::lit_fichier(sien), "theirs\n");
    EXPECT_TRUE(fs::is_symlink(partage / "lien"));
    EXPECT_EQ(Soutien::lit_fichier(d.chemin() / "mien.csv"), "mine\n");
    EXPECT_EQ(noms(partage), (std::vector<std::string>{"lien", "mon_lien", "sien.csv"}));
  }
}

TEST(NomAffichable, ControlsEscapesAndInvalidBytesAreShownEscaped) {
  // Each byte that is not shown as it stands becomes \x and two hexadecimal digits, so "a\nb"
  // reads a\x0ab. In the U+009B case the literal is split in two because a \x escape takes all the
  // hexadecimal digits that follow, and would swallow the "31".
  const struct {
    std::string nom, montre;
  } cas[] = {
      {"plain/path-1.csv", "plain/path-1.csv"},
      {"caf\xc3\xa9.csv", "caf\xc3\xa9.csv"},  // UTF-8 kept
      {"a\nb", "a\\x0ab"},
      {"\x1b]0;title\x07x", "\\x1b]0;title\\x07x"},
      {"\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},
      {"del\x7f", "del\\x7f"},
      {"c1\xc2\x9b"
       "31m",
       "c1\\xc2\\x9b31m"},  // U+009B, the one-byte CSI
      {"bad\xff\xc3", "bad\\xff\\xc3"},
      {"over\xc0\xaf", "over\\xc0\\xaf"},  // an overlong "/"
  };
  for (const auto& c : cas) {
    EXPECT_EQ(Plateforme::nom_affichable(c.nom), c.montre) << c.montre;
    // A backslash is left alone, so a name that is already escaped comes out unchanged and may
    // pass through the function again on its way to a message.
    EXPECT_EQ(Plateforme::nom_affichable(c.montre), c.montre) << "escaped twice";
  }
}

}  // namespace
