// The walk of the fast scoring, internal to it: a walk under a direction table
// (per reading: 0 stop, 1 north, 2 west, 3 east, 4 south), never a grid copy.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "world/eval.hpp"

namespace Eval::Rapide {

using Directions = std::array<std::uint8_t, 256>;

// Cell by cell, with a per-cell stamp: the number of the last walk that entered
// the cell, so that nothing is cleared between walks.
class MarcheurCases {
 public:
  explicit MarcheurCases(const Terrain& t);
  // eval_prog's score from the free interior cell depart (x * hauteur + y).
  int marche(const Directions& dir, std::int32_t depart);

 private:
  struct CaseMarche {
    std::uint32_t marque;  // bloquee for walls and the border
    std::uint8_t motif;
    std::uint8_t a_visiter;
  };
  std::vector<CaseMarche> cases_;
  std::vector<std::int32_t> libres_;
  std::array<std::int32_t, 5> decalage_{};
  std::uint32_t tampon_ = 0;
};

// Straight run by straight run. A segment is a maximal line of free interior
// cells with the same reading along a column or a row. All cells of a reading
// move the same way, so once the robot enters a segment lying along its move it
// runs to the segment's end, and the cells of a segment entered so far are
// always the far part of it (a suffix in the direction of travel; the unmarked
// start cell excepted). A stamp and the suffix start per segment replace the
// per-cell marks, and a run costs a few reads whatever its length.
class MarcheurSegments {
 public:
  explicit MarcheurSegments(const Terrain& t);
  int marche(const Directions& dir, std::int32_t depart);
  // The mean number of cells of a segment, over both axes.
  double longueur_moyenne() const;

 private:
  struct Segment {
    std::int32_t debut;     // cell at position 0 (north or west end)
    std::int32_t longueur;  // cells
    std::int32_t cumul;     // index in cumuls_ of the segment's prefix sums
    std::uint32_t tampon;   // the walk that last entered it
    std::int32_t suffixe;   // for that walk: the first entered index, counted along the move
  };
  // Per cell, all a walk reads of it in one place: per axis (0 columns, 1 rows)
  // its segment and position (-1 off segments), its reading, whether it is to
  // visit, and whether it refuses every move (wall or border).
  struct CaseSegments {
    std::array<std::int32_t, 2> segment;
    std::array<std::int32_t, 2> position;
    std::uint8_t motif;
    std::uint8_t a_visiter;
    std::uint8_t bloquee;
  };
  std::vector<CaseSegments> cases_;
  std::array<std::vector<Segment>, 2> segments_;
  std::array<std::int32_t, 2> pas_{};  // cell stride along the axis
  std::vector<std::int32_t> cumuls_;   // per segment, cells to visit before each position
  std::array<std::int32_t, 5> decalage_{};
  std::uint32_t tampon_ = 0;
};

}  // namespace Eval::Rapide
