/*
 * Formats a Progress snapshot as a single line that fits a given width. The pieces are built
 * separately, each with its own leading separator, so that dropping one still leaves a readable
 * line. Widths are counted in UTF-8 characters, not bytes.
 */
#include "app/cli/progress_line.h"

#include <algorithm>
#include <cmath>

#include "app/run/run_progress.h"

namespace app {

namespace {

constexpr int kBarWidth = 20;

// Characters as the terminal shows them: UTF-8 continuation bytes take no room.
size_t DisplayWidth(const std::string& text) {
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

std::string CutToWidth(const std::string& text, size_t width) {
  size_t shown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Cuts just before the first character that does not fit, never inside one: "été" is five
      // bytes, and width 2 keeps the first three, "ét".
      if (shown == width) return text.substr(0, i);
      ++shown;
    }
  }
  return text;
}

}  // namespace

std::string GroupThousands(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A space goes wherever the digits left are a multiple of three: 1234567 gets one before the 2
    // and one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  return value < 0 ? "-" + grouped : grouped;
}

std::string FormatProgress(const Progress& progress, int width) {
  std::string head = progress.step;
  if (progress.stage > 0) head = std::to_string(progress.stage) + "/" + std::to_string(progress.stages) + " " + head;

  std::string counts = "  " + GroupThousands(progress.done);
  if (progress.total) counts += " / " + GroupThousands(*progress.total);
  counts += " enr.";
  std::string rate;
  // No rate in the first half second, where dividing by a tiny time would give wild figures, or
  // divide by zero.
  if (progress.seconds > 0.5) {
    rate = "  " + GroupThousands(std::llround(progress.done / progress.seconds)) + " enr./s";
  }

  std::string bar;
  if (progress.total && *progress.total > 0) {
    // The clamp keeps filled within 0 to 20 even if done exceeds the total; a negative count of
    // dashes would become a huge string size. 8 000 of 20 000 gives 0.4, so 8 marks, 12 dashes and
    // 40 %.
    const double fraction = std::clamp(static_cast<double>(progress.done) / *progress.total, 0.0, 1.0);
    const int filled = static_cast<int>(fraction * kBarWidth);
    bar = " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
          std::to_string(static_cast<int>(fraction * 100)) + " %";
  }

  std::string share, elapsed, remaining;
  if (progress.overall) {
    share = " | total " + std::to_string(static_cast<int>(*progress.overall * 100)) + " %";
    elapsed = ", " + FormatDuration(progress.elapsed);
    if (progress.remaining) remaining = ", reste " + FormatDuration(*progress.remaining);
  }

  const size_t room = static_cast<size_t>(std::max(width, 0));
  const auto fits = [&](const std::string& line) { return DisplayWidth(line) <= room; };
  std::string line = head + bar + counts + rate + share + elapsed + remaining;
  // Each attempt drops one more piece, the least useful first. A width of zero or less leaves no
  // room and gives an empty line.
  if (!fits(line)) line = head + counts + rate + share + elapsed + remaining;
  if (!fits(line)) line = head + counts + share + elapsed + remaining;
  if (!fits(line)) line = head + counts + share + remaining;
  return CutToWidth(line, room);
}

}  // namespace app
