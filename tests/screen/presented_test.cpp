// The screens as a person sees them in a terminal: the glyphs the presenter sends for the
// main menu, the demo's card screens and a prompt box, read the way a person reads them.
// Every frame must close, every bar must lie on its own row, and text must stay whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/main_menu.h"
#include "entry/record_display.h"
#include "platform/screen_look.h"
#include "platform/sjis.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/environment_table.h"
#include "support/test_ui.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/prompts.h"
#include "types/environment.h"

namespace {

struct Picture {
  GraphicsLook g;
  std::vector<std::vector<CellLook>> cell;  // [row 0-24][col 0-79]
  std::vector<std::vector<bool>> line;      // the cell shows a line, not text
  std::string dump;
};

Picture Look(const Screen& s, FrameGlyphs frames = FrameGlyphs::Unicode) {
  Picture p;
  LookAtGraphics(s, frames, p.g);
  p.cell.resize(kRows);
  p.line.resize(kRows);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      p.cell[r - 1].push_back(ComposeCell(s, p.g, r, c));
      const Cell& t = s.text[r - 1][c - 1];
      p.line[r - 1].push_back(t.part == CellPart::Single && t.byte == ' ' && p.g.cell[r - 1][c - 1].line != 0);
    }
    p.dump += LookRow(s, p.g, r) + "\n";
  }
  return p;
}

// Which ways the lines of a box glyph leave its cell: up 8, down 4, left 2, right 1.
int ArmsOf(const std::string& glyph) {
  static const std::vector<std::pair<std::string, int>> kArms = {
      {"─", 3}, {"═", 3}, {"│", 12}, {"║", 12}, {"┌", 5}, {"┐", 6}, {"└", 9}, {"┘", 10},
      {"├", 13}, {"┤", 14}, {"┬", 7}, {"┴", 11}, {"┼", 15}, {"╒", 5}, {"╕", 6}, {"╘", 9},
      {"╛", 10}, {"╞", 13}, {"╡", 14}, {"╤", 7}, {"╧", 11}, {"╪", 15}, {"╴", 2}, {"╶", 1},
      {"╵", 8}, {"╷", 4}, {"+", 0}, {"-", 3}, {"=", 3}, {"|", 12}};
  for (const auto& [g, a] : kArms)
    if (g == glyph) return a;
  return -1;  // not a line
}

bool IsBracket(const CellLook& c) { return c.bar && (c.glyph == "[" || c.glyph == "]"); }

// Every line that leaves a cell arrives in the next one: the next cell is a line glyph with
// the arm back, a bracket of a box bar standing on the line, or text in front of the line
// (then the line goes on behind it, to the next cell that is not text).
void ExpectClosed(const Picture& p, const std::string& what) {
  const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
  const int out[4] = {8, 4, 2, 1}, back[4] = {4, 8, 1, 2};
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const int arms = p.line[r][c] ? ArmsOf(p.cell[r][c].glyph) : -1;
      if (arms < 0) continue;
      for (int d = 0; d < 4; ++d) {
        if (!(arms & out[d])) continue;
        int nr = r + dr[d], nc = c + dc[d];
        bool met = false, lineGoesOn = false;
        while (nr >= 0 && nr < kRows && nc >= 0 && nc < kCols) {
          const CellLook& n = p.cell[nr][nc];
          const int na = p.line[nr][nc] ? ArmsOf(n.glyph) : -1;
          if (na >= 0) {
            met = na == 0 || (na & back[d]) != 0;  // an ASCII "+" meets any line
            break;
          }
          if (IsBracket(n)) {
            met = true;
            break;
          }
          if (n.glyph == " " && !n.underline) break;  // a blank: the line stops short
          lineGoesOn = true;  // text (or the right half of a character) in front
          nr += dr[d];
          nc += dc[d];
        }
        EXPECT_TRUE(met) << what << ": the line leaving row " << r + 1 << " column " << c + 1 << " ("
                         << p.cell[r][c].glyph << ") " << (lineGoesOn ? "behind text " : "")
                         << "ends nowhere\n" << p.dump;
      }
    }
  }
}

// No half glyphs of the old cell-by-cell reading and no line ends in the air.
void ExpectOneFamily(const Picture& p, const std::string& what) {
  for (const char* stray : {"▁", "▔", "▏", "▕", "▀", "▄", "╴", "╶", "╵", "╷"})
    EXPECT_EQ(p.dump.find(stray), std::string::npos) << what << ": " << stray << "\n" << p.dump;
}

// The rows on which anything of a highlight bar shows.
std::vector<int> BarRows(const Picture& p, int marking) {
  std::vector<int> rows;
  for (int r = 0; r < kRows; ++r) {
    bool any = false;
    for (const CellLook& c : p.cell[r]) any = any || c.bar || c.underline || c.bg == marking;
    if (any) rows.push_back(r + 1);
  }
  return rows;
}

class PresentedTest : public ::testing::Test {
 protected:
  Ui ui;
  void SetUp() override { ResetUi(ui); }
};

TEST_F(PresentedTest, MainMenuFramesCloseAndTheBarMarksOnlyTheSlotsRow) {
  for (int shape = 0; shape <= 2; ++shape) {
    for (int slot : {1, 2, 15, 16, 45}) {
      ResetUi(ui);
      ui.env.barShape = shape;
      ui.env.cardName[1] = SJ("蔵書");
      ui.env.cardName[2] = SJ("住所録");
      DrawTitleScreen(ui);
      DrawCardList(ui);
      SetColour(ui, Colour(ui, kKeyHelp));
      PrintAt(ui, 22, 1, SJ("RET.カード選択（登録・検索・印刷） f1.カード設計 f2.環境 f3.射影 f4.結合 F5.書式"));
      DrawSlotBar(ui, slot, Colour(ui, kMarking));
      const std::string what = "shape " + std::to_string(shape) + " slot " + std::to_string(slot);
      Picture p = Look(ui.console.screen);
      ExpectClosed(p, what);
      ExpectOneFamily(p, what);
      const int row = slot <= 15 ? slot + 4 : slot <= 30 ? slot - 11 : slot - 26;
      EXPECT_EQ(BarRows(p, Colour(ui, kMarking)), std::vector<int>{row}) << what << "\n" << p.dump;
      EXPECT_EQ(p.cell[1][0].glyph, "┌") << what;
      EXPECT_EQ(p.cell[19][79].glyph, "┘") << what;
      // The slot's text stays whole whatever the shape.
      if (slot == 1) {
        EXPECT_NE(p.dump.find(shape == 2 ? "1[蔵書" : " 1 蔵書"), std::string::npos) << what;
      }
      if (shape == 2) {
        int brackets = 0;
        for (const CellLook& c : p.cell[row - 1]) brackets += IsBracket(c);
        EXPECT_EQ(brackets, 2) << what;
      }
      if (shape == 1) {
        int underlined = 0;
        for (const CellLook& c : p.cell[row - 1]) underlined += c.underline;
        EXPECT_GE(underlined, 16) << what;
      }
    }
  }
}

TEST_F(PresentedTest, PromptBoxIsAClosedBoxAroundItsText) {
  ResetUi(ui, "{RETURN}");
  DrawTitleScreen(ui);
  TextPrompt(ui, 24, 65, "", 0, Colour(ui, kCommentTitle), SJ("処理選択(ESC)"));
  // The box as it stood while the key was awaited: rows 23-25, columns 64-80.
  ASSERT_TRUE(ui.console.awaitedScreen);
  Picture p = Look(*ui.console.awaitedScreen);
  ExpectClosed(p, "prompt");
  ExpectOneFamily(p, "prompt");
  EXPECT_EQ(p.cell[22][63].glyph, "┌");
  EXPECT_EQ(p.cell[23][63].glyph, "│");
  EXPECT_EQ(p.cell[24][63].glyph, "└");
  EXPECT_EQ(p.cell[23][64].glyph, "処");
  EXPECT_EQ(p.cell[23][79].glyph, "│");
  EXPECT_EQ(p.cell[24][79].glyph, "┘");
}

TEST_F(PresentedTest, AWindowOverAnotherLeavesItsLinesWhole) {
  // The help window over the main menu hides a part of the menu's frame: what shows of it
  // runs in whole lines up to the help window.
  ResetUi(ui, "{ESC}");
  DrawTitleScreen(ui);
  DrawCardList(ui);
  ShowHelp(ui, HelpTopic::kMainMenu);
  ASSERT_TRUE(ui.console.awaitedScreen);
  Picture p = Look(*ui.console.awaitedScreen);
  ExpectOneFamily(p, "help over the menu");
  EXPECT_NE(p.dump.find("メインメニュー"), std::string::npos) << p.dump;
}

// The demo's cards, made by the demo maker, drawn with a record and with the match bars of
// each shape.
class DemoCardTest : public PresentedTest {
 protected:
  TempDir dir;
  Catalogue cat;
  void SetUp() override {
    ResetUi(ui);
    std::string command = std::string(TOMOSU_BIN_DIR) + "/mkdemo . >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ReadEnvironment(ui);
    ASSERT_TRUE(CatalogueOpen(ui, cat));
  }
  // Card n with its first record and, when given, the bars of a search.
  Picture Draw(int n, int shape, const std::string& search, FrameGlyphs frames = FrameGlyphs::Unicode) {
    ResetUi(ui);
    ReadEnvironment(ui);
    ui.env.barShape = shape;
    CardDef card;
    EXPECT_TRUE(CatalogueRead(ui, cat, n, card));
    CardData data;
    EXPECT_TRUE(OpenDataFile(ui, data, card));
    EXPECT_TRUE(ReadRecord(ui, data, 1));
    ClearScreen(ui, Colour(ui, kScreenBackground));
    DrawCardScreen(ui, card, ui.env.cardName[n], 1);
    ShowRecord(ui, card, data.record, 1);
    if (!search.empty()) {
      FieldMarks marks;
      MarkMatchingFields(card, data.record, SJ(search), marks);
      EXPECT_TRUE(marks.recordMatch);
      DrawMatchBars(ui, card, marks, 1);
    }
    CloseDataFile(data);
    return Look(ui.console.screen, frames);
  }
};

TEST_F(DemoCardTest, CardScreensCloseEveryFrameAndKeepTheValuesReadable) {
  for (int n = 1; n <= 4; ++n) {
    Picture p = Draw(n, 0, "");
    const std::string what = "card " + std::to_string(n);
    ExpectClosed(p, what);
    ExpectOneFamily(p, what);
  }
  Picture p = Draw(1, 0, "");
  // Stacked frames share a double line; the titles sit in their frames.
  EXPECT_NE(p.dump.find("╞════"), std::string::npos) << p.dump;
  EXPECT_NE(p.dump.find("│書名:吾輩は猫である"), std::string::npos) << p.dump;
  EXPECT_NE(p.dump.find("著者"), std::string::npos) << p.dump;
  EXPECT_NE(p.dump.find("│夏目漱石"), std::string::npos) << p.dump;
}

TEST_F(DemoCardTest, MatchBarsMarkTheMatchingFieldsRowsAndNoOther) {
  // 著者 of the first record: title row 6, value rows 7 and 8.
  for (int shape = 0; shape <= 2; ++shape) {
    Picture p = Draw(1, shape, "漱石");
    const std::string what = "shape " + std::to_string(shape);
    ExpectClosed(p, what);
    ExpectOneFamily(p, what);
    std::vector<int> rows = BarRows(p, Colour(ui, kMarking));
    for (int r : rows) EXPECT_TRUE(r == 7 || r == 8) << what << " row " << r << "\n" << p.dump;
    EXPECT_FALSE(rows.empty()) << what;
    EXPECT_NE(p.dump.find("夏目漱石"), std::string::npos) << what << "\n" << p.dump;
  }
  // A one-row field: 書名 on row 4.
  for (int shape = 0; shape <= 2; ++shape) {
    Picture p = Draw(1, shape, "吾輩");
    EXPECT_EQ(BarRows(p, Colour(ui, kMarking)), std::vector<int>{4}) << shape << "\n" << p.dump;
    EXPECT_NE(p.dump.find("書名:吾輩は猫である"), std::string::npos) << p.dump;
  }
}

TEST_F(DemoCardTest, AsciiFramesUseOnlyAsciiLines) {
  Picture p = Draw(1, 2, "漱石", FrameGlyphs::Ascii);
  ExpectClosed(p, "ascii");
  for (const auto& row : p.cell)
    for (const CellLook& c : row)
      if (!c.wideGlyph && !c.glyph.empty()) {
        EXPECT_LT(static_cast<unsigned char>(c.glyph[0]), 0x80) << c.glyph << "\n" << p.dump;
      }
  EXPECT_EQ(p.cell[0][0].glyph, "+");
  EXPECT_NE(p.dump.find("[夏目漱石"), std::string::npos) << p.dump;
}

}  // namespace

namespace {

TEST_F(DemoCardTest, AChildWindowOverItsParentCutsTheParentsLines) {
  // 読書記録 (card 4) with its child card 蔵書 in a window over it: the parent's frames
  // end where the child window's margin hides them, never joined to the child's frame.
  Draw(4, 0, "");
  CardDef child;
  ASSERT_TRUE(CatalogueRead(ui, cat, 1, child));
  ChildPlacement placement;
  DrawChildCardScreen(ui, child, ui.env.cardName[1], 1, placement);
  Picture p = Look(ui.console.screen);
  ExpectOneFamily(p, "child window");
  const int top = placement.rowOffset + 2 - 1;  // the row of the child window's top edge
  const int left = placement.colOffset + 2 - 1;
  EXPECT_EQ(p.cell[top - 1][left - 1].glyph, "┌") << p.dump;
  for (int c = left; c < 79; ++c) {
    const std::string& g = p.cell[top - 1][c].glyph;
    EXPECT_TRUE(g == "─" || g == "┐") << "column " << c + 1 << ": " << g << "\n" << p.dump;
  }
}

}  // namespace
