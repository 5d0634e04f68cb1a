// The texts a stage appends to rows already in the base (the details of a
// consultation, the antecedents of a patient), gathered in memory as the
// stage reads its records, in whatever order of rows they come, so that
// each row is written once when the stage ends: a row of k pieces costs k
// appends instead of k rewrites of a growing text.
//
//   AppendedTexts texts(AppendedTexts::Joint::kCr);
//   if (!texts.Known(id)) texts.Start(id, stored);  // as the base holds it
//   texts.Append(id, piece);
//   texts.TakeEachChanged([&](int64_t id, const std::string& text, uint32_t pieces) { ... });
//
// The text of a row is at every step the one that writing each piece at
// once, reading the row's text back before the next, would have left.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/system_memory.h"
#include "stages/id_indexed.h"

namespace stages {

class AppendedTexts {
 public:
  enum class Joint {
    kCr,          // stored + CR + piece, or the piece alone on an empty text
    kLineBuffer,  // the line buffer's: the text loaded (its line breaks as
                  // CR LF), then the piece appended as a line
  };

  explicit AppendedTexts(Joint joint) : joint_(joint) {}

  // Whether the row's text was started.
  bool Known(int64_t row) const { return rows_.Find(row) != nullptr; }
  // Starts the row with the text the base holds; it counts as written.
  void Start(int64_t row, std::string stored);
  // The row's text with `piece` appended, the row left as it was: what a
  // write of this piece at once would write.
  std::string With(int64_t row, std::string_view piece) const;
  // Appends `piece` to the row's text, which is then to be written.
  void Append(int64_t row, std::string_view piece);
  // The row's text was written as it is now.
  void Written(int64_t row) { rows_[row].unwritten = 0; }

  // Calls write(row, text, pieces appended since its last write) for every
  // row appended to since it was written, in the order of the rows, then
  // forgets every row. write may take the text (move it away). The memory
  // of the pieces is given back as the rows are written: a block once the
  // text of its last piece's row is made, before that row's write (the
  // pieces of an export sorted by row go in order), so that a large text
  // is never held twice here. An error raised by write forgets every row
  // too.
  template <typename Write>
  void TakeEachChanged(Write&& write) {
    struct Forget {
      AppendedTexts& texts;
      ~Forget() { texts.Clear(); }
    } forget{*this};
    std::string text;
    rows_.ForEach([&](int64_t row, Row& r) {
      if (r.unwritten == 0) {
        Release(r);
        return;
      }
      TextOf(row, r, text);
      Release(r);
      write(row, text, r.unwritten);
    });
  }

  // Forgets every row and gives the memory back.
  void Clear();

 private:
  // The pieces are kept one after the other as they come in blocks taken
  // from the system (given back at the end of the stage), and each row
  // chains its pieces: the memory is about the size of the texts, with no
  // growing string per row.
  struct Piece {
    const char* data;
    uint32_t size;
    uint32_t next;  // 1 + the index of the row's next piece; 0 for none
  };
  struct Row {
    uint32_t first = 0;  // 1 + the index of its first piece; 0 for none
    uint32_t last = 0;
    uint32_t unwritten = 0;  // pieces appended since the last write
    bool stored = false;     // its stored text is not empty (in stored_)
  };

  // The row's text: its stored text, then each piece as the joint adds it.
  // Returns where the part that the line buffer has not loaded yet starts.
  size_t TextOf(int64_t row, const Row& r, std::string& text) const;
  void Join(std::string& text, size_t& unloadedFrom, std::string_view piece) const;
  std::string_view Kept(std::string_view piece);
  // The row's pieces are needed no more: frees the blocks left without one.
  void Release(const Row& r);

  Joint joint_;
  IdIndexed<Row> rows_;
  std::deque<Piece> pieces_;  // no spare room doubled, no copy as it grows
  std::vector<platform::SystemMemoryBlock> blocks_;
  // Of each block: the index of its first piece, and its pieces still
  // needed.
  std::vector<uint32_t> blockFirstPiece_;
  std::vector<uint32_t> blockPieces_;
  size_t blockLeft_ = 0;  // bytes free at the end of the last block
  std::unordered_map<int64_t, std::string> stored_;
};

}  // namespace stages
