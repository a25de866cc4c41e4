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

// The text being edited: what stands before the cursor and what after it, at most limit
// bytes together.
struct LineState {
  Ui& ui;
  int row, col;
  size_t limit;
  std::string left, right;
  void CursorAt() { Locate(ui, row, col + static_cast<int>(left.size())); }
};

// Each key's step returns false when the key cannot act here (the caller beeps).
bool BackSpace(LineState& e) {
  if (e.left.empty()) return false;
  e.left.resize(LastCharStart(e.left));
  e.CursorAt();
  Print(e.ui, e.right + "  ");
  return true;
}

bool CursorLeft(LineState& e) {
  if (e.left.empty()) return false;
  const size_t at = LastCharStart(e.left);
  e.right = TrimRight(e.left.substr(at) + e.right);
  e.left.resize(at);
  return true;
}

bool CursorRight(LineState& e) {
  if (e.left.size() + 1 >= e.limit) return false;
  const size_t chars = CountChars(e.right);
  if (chars >= 2) {
    const size_t len = CharLength(e.right, 0);
    e.left += e.right.substr(0, len);
    e.right = TrimRight(e.right.substr(len));
  } else if (chars == 1) {
    if (e.left.size() + e.right.size() == e.limit) return false;
    e.left += e.right;
    e.right.clear();
  } else {
    e.left += ' ';
  }
  return true;
}

bool InsertBlank(LineState& e) {
  if (e.left.size() + e.right.size() >= e.limit) return false;
  e.CursorAt();
  e.left += ' ';
  e.right = TrimRight(e.right);
  Print(e.ui, " " + e.right, true);
  return true;
}

bool DeleteChar(LineState& e) {
  const size_t chars = CountChars(e.right);
  if (chars >= 2) {
    e.right = TrimRight(e.right.substr(CharLength(e.right, 0)));
    e.CursorAt();
    Print(e.ui, e.right + "  ", true);
  } else if (chars == 1) {
    e.right.clear();
    e.CursorAt();
    Print(e.ui, "  ", true);
  }
  return true;
}

bool TypeChar(LineState& e, const std::string& k) {
  // Control codes and unknown extended keys have no place in a text.
  const unsigned char first = k.empty() ? 0 : static_cast<unsigned char>(k[0]);
  if (first < 0x20 || first == 0x7F) return false;
  const size_t total = e.left.size() + e.right.size() + k.size();
  if (total > e.limit) return false;
  e.CursorAt();
  if (total == e.limit) {
    // The last place: the character goes under the cursor, which stays.
    e.right = k + e.right;
    Print(e.ui, e.right, true);
  } else {
    e.left += k;
    Print(e.ui, k + e.right, true);
  }
  return true;
}

// The keys that end the edit: accepting, moving on, leaving, help and every function key.
bool EndsEdit(const Ui& ui) {
  return KeyIs(ui, "RETURN") || KeyIs(ui, "TAB") || KeyIs(ui, "UP") || KeyIs(ui, "DOWN") ||
         KeyIs(ui, "CLR") || KeyIs(ui, "↑") || KeyIs(ui, "↓") || KeyIs(ui, "ESC") || KeyIs(ui, "HELP") ||
         (ui.lastKey.size() >= 2 && ui.lastKey[0] == 'F');
}

bool EditStep(LineState& e, const std::string& k) {
  const Ui& ui = e.ui;
  if (KeyIs(ui, "BS")) return BackSpace(e);
  if (KeyIs(ui, "←")) return CursorLeft(e);
  if (KeyIs(ui, "→")) return CursorRight(e);
  if (KeyIs(ui, "INS")) return InsertBlank(e);
  if (KeyIs(ui, "DEL")) return DeleteChar(e);
  if (ui.lastKey.empty()) return TypeChar(e, k);
  return false;
}

}  // namespace

std::string EditLine(Ui& ui, int row, int col, const std::string& initial, int max,
                     int cursorColour, int eraseColour) {
  LineState e{ui, row, col, max > 0 ? static_cast<size_t>(max) : 0, {}, TrimRight(initial)};
  Blank(ui, row, col, max);
  PrintAt(ui, row, col, initial, true);
  for (;;) {
    e.CursorAt();
    const std::string k = WaitKey(ui, cursorColour, eraseColour);
    if (max <= 0) return k;
    if (EndsEdit(ui)) return e.left + e.right;
    if (!EditStep(e, k)) BeepUi(ui);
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
