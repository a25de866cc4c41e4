/*
 * Edits one Shift-JIS field in place and finds where a long text is folded. The editor keeps the
 * text in two halves, before and after the cursor, and each key moves or changes whole characters
 * at the point where they meet. A key that ends the edit returns the joined halves and stays in
 * ui.lastKey, where the caller reads how the field was left. Byte counts double as screen cells,
 * so lengths, limits and cursor columns are all in bytes.
 */
#include "toolkit/edit_line.h"

#include "platform/sjis.h"
#include "toolkit/draw.h"
#include "toolkit/keys.h"

namespace {

// Start of the last character of a Shift-JIS text (scanning from the front, because a
// trail byte can look like a lead byte).
size_t LastCharStart(const std::string& s) {
  size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    i += CharLength(s, i);
  }
  return last;
}

size_t CountChars(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) ++n;
  return n;
}

}  // namespace

std::string EditLine(Ui& ui, int row, int col, const std::string& initial, int max,
                     int cursorColour, int eraseColour) {
  std::string left;
  std::string right = TrimRight(initial);
  const size_t limit = max > 0 ? static_cast<size_t>(max) : 0;
  Blank(ui, row, col, max);
  PrintAt(ui, row, col, initial, true);
  for (;;) {
    Locate(ui, row, col + static_cast<int>(left.size()));
    std::string k = WaitKey(ui, cursorColour, eraseColour);
    // With no length the call is just a wait for a key, and the key itself is returned.
    if (max <= 0) return k;
    const auto cursorAt = [&] { Locate(ui, row, col + static_cast<int>(left.size())); };
    if (KeyIs(ui, "RETURN") || KeyIs(ui, "TAB") || KeyIs(ui, "UP") || KeyIs(ui, "DOWN") ||
        KeyIs(ui, "CLR") || KeyIs(ui, "↑") || KeyIs(ui, "↓") || KeyIs(ui, "ESC") ||
        KeyIs(ui, "HELP") || (ui.lastKey.size() >= 2 && ui.lastKey[0] == 'F')) {
      // ESC returns the edited text too; a caller that wants to discard it has to check the key.
      return left + right;
    }
    if (KeyIs(ui, "BS")) {
      if (left.empty()) {
        BeepUi(ui);
        continue;
      }
      left.resize(LastCharStart(left));
      cursorAt();
      // The rest moves left by one or two cells, and two blanks wipe what it leaves behind.
      Print(ui, right + "  ");
    } else if (KeyIs(ui, "←")) {
      if (left.empty()) {
        BeepUi(ui);
        continue;
      }
      size_t at = LastCharStart(left);
      // Trimming drops blanks that the cursor moves back over at the end of the text.
      right = TrimRight(left.substr(at) + right);
      left.resize(at);
    } else if (KeyIs(ui, "→")) {
      if (left.size() + 1 >= limit) {
        BeepUi(ui);
        continue;
      }
      size_t chars = CountChars(right);
      if (chars >= 2) {
        size_t len = CharLength(right, 0);
        left += right.substr(0, len);
        right = TrimRight(right.substr(len));
      } else if (chars == 1) {
        // Passing the last character of a full field would put the cursor beyond its end.
        if (left.size() + right.size() == limit) {
          BeepUi(ui);
          continue;
        }
        left += right;
        right.clear();
      } else {
        // Past the end of the text the cursor moves by adding a blank: "ab", → and "c" give "ab
        // c".
        left += ' ';
      }
    } else if (KeyIs(ui, "INS")) {
      if (left.size() + right.size() >= limit) {
        BeepUi(ui);
        continue;
      }
      cursorAt();
      left += ' ';
      right = TrimRight(right);
      Print(ui, " " + right, true);
    } else if (KeyIs(ui, "DEL")) {
      size_t chars = CountChars(right);
      if (chars >= 2) {
        right = TrimRight(right.substr(CharLength(right, 0)));
        cursorAt();
        Print(ui, right + "  ", true);
      } else if (chars == 1) {
        right.clear();
        cursorAt();
        Print(ui, "  ", true);
      }
    } else if (ui.lastKey.empty()) {
      // Control codes and unknown extended keys have no place in a text.
      unsigned char first = k.empty() ? 0 : static_cast<unsigned char>(k[0]);
      if (first < 0x20 || first == 0x7F) {
        BeepUi(ui);
        continue;
      }
      size_t total = left.size() + right.size() + k.size();
      if (total > limit) {
        BeepUi(ui);
      } else if (total == limit) {
        // The character that fills the field goes behind the cursor position, not before it, so
        // typing does not push the cursor out of the field.
        right = k + right;
        cursorAt();
        Print(ui, right, true);
      } else {
        cursorAt();
        left += k;
        Print(ui, k + right, true);
      }
    } else {
      BeepUi(ui);
    }
  }
}

// Returns how many bytes go on the first line. For "abc def ghi" and width 5, a search from 3
// meets the blank at 4 and returns 3; a search from 5 meets the one at 8, too far, and the text is
// cut at 5. The result can be 0, as when a full-width character meets width 1.
int FindBreak(std::string_view text, int start, int width) {
  int n = static_cast<int>(Trim(text).size());
  if (n == 0 || width >= n) return n;
  // The first half-width or full-width blank at or after the search start, by characters.
  int found = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = CharLength(text, i);
    int pos = static_cast<int>(i) + 1;
    if (pos >= start) {
      if (len == 1 && text[i] == ' ') { found = pos; break; }
      if (len == 2 && static_cast<unsigned char>(text[i]) == 0x81 &&
          static_cast<unsigned char>(text[i + 1]) == 0x40) { found = pos; break; }
    }
    i += len;
  }
  if (found > 0 && found - 1 <= width) return found - 1;
  int fit = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = CharLength(text, i);
    if (static_cast<int>(i + len) > width) break;
    i += len;
    fit = static_cast<int>(i);
  }
  return fit;
}
