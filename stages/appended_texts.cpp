#include "stages/appended_texts.h"

#include <algorithm>
#include <cstring>

#include "stages/line_buffer.h"

namespace stages {

namespace {

constexpr size_t kBlockSize = size_t{4} << 20;

}  // namespace

void AppendedTexts::Start(int64_t row, std::string stored) {
  Row& r = rows_[row];
  r = Row{};
  r.stored = !stored.empty();
  if (r.stored) {
    stored_[row] = std::move(stored);
  } else {
    stored_.erase(row);
  }
}

std::string AppendedTexts::With(int64_t row, std::string_view piece) const {
  std::string text;
  const Row* r = rows_.Find(row);
  size_t unloadedFrom = r ? TextOf(row, *r, text) : 0;
  Join(text, unloadedFrom, piece);
  return text;
}

void AppendedTexts::Append(int64_t row, std::string_view piece) {
  const std::string_view kept = Kept(piece);
  ++blockPieces_.back();
  pieces_.push_back(Piece{kept.data(), static_cast<uint32_t>(kept.size()), 0});
  const auto index = static_cast<uint32_t>(pieces_.size());
  Row& r = rows_[row];
  if (r.last == 0) {
    r.first = index;
  } else {
    pieces_[r.last - 1].next = index;
  }
  r.last = index;
  ++r.unwritten;
}

void AppendedTexts::Clear() {
  rows_.Clear();
  std::deque<Piece>().swap(pieces_);
  std::vector<platform::SystemMemoryBlock>().swap(blocks_);
  std::vector<uint32_t>().swap(blockFirstPiece_);
  std::vector<uint32_t>().swap(blockPieces_);
  blockLeft_ = 0;
  std::unordered_map<int64_t, std::string>().swap(stored_);
}

size_t AppendedTexts::TextOf(int64_t row, const Row& r, std::string& text) const {
  text.clear();
  if (r.stored) text = stored_.at(row);
  size_t unloadedFrom = 0;
  for (uint32_t at = r.first; at != 0; at = pieces_[at - 1].next) {
    const Piece& piece = pieces_[at - 1];
    Join(text, unloadedFrom, std::string_view(piece.data, piece.size));
  }
  return unloadedFrom;
}

void AppendedTexts::Join(std::string& text, size_t& unloadedFrom, std::string_view piece) const {
  if (joint_ == Joint::kCr) {
    if (!text.empty()) text += '\r';
    text += piece;
    return;
  }
  // The line buffer loads the whole text before each piece. What stands
  // before the part added last holds CR LF only (no CR alone at its end
  // waits for an LF), so loading that part alone gives the same text.
  if (unloadedFrom < text.size()) {
    const std::string unloaded = text.substr(unloadedFrom);
    text.resize(unloadedFrom);
    LoadTo(text, unloaded);
  }
  unloadedFrom = text.size();
  AppendLineTo(text, piece);
}

std::string_view AppendedTexts::Kept(std::string_view piece) {
  // A block holds the pieces of consecutive indexes; a large piece has one
  // of its own, and the pieces after it start a new one.
  const bool large = piece.size() > kBlockSize / 4;
  if (large || piece.size() > blockLeft_ || blocks_.empty()) {
    blocks_.emplace_back(large ? piece.size() : kBlockSize);
    blockFirstPiece_.push_back(static_cast<uint32_t>(pieces_.size()));
    blockPieces_.push_back(0);
    blockLeft_ = large ? 0 : kBlockSize;
  }
  char* data = blocks_.back().data() + (large ? 0 : kBlockSize - blockLeft_);
  std::memcpy(data, piece.data(), piece.size());
  if (!large) blockLeft_ -= piece.size();
  return {data, piece.size()};
}

void AppendedTexts::Release(const Row& r) {
  for (uint32_t at = r.first; at != 0; at = pieces_[at - 1].next) {
    const auto after = std::upper_bound(blockFirstPiece_.begin(), blockFirstPiece_.end(), at - 1);
    const size_t block = static_cast<size_t>(after - blockFirstPiece_.begin()) - 1;
    if (--blockPieces_[block] == 0) blocks_[block] = platform::SystemMemoryBlock();
  }
}

}  // namespace stages
