/*
 * Rebuilds the pages of a PDF from the output of pdftotext and pdfinfo, run through the shell.
 * GridText places words by their coordinates, LayoutText keeps only their order, and ExpectPrinted
 * holds both, with the page count, against one list of expected pages. A tool that fails yields
 * empty output rather than an error, so it shows up as missing pages. PDF paths go into the
 * commands between single quotes and must hold none themselves.
 */
#include "support/pdf_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/sjis.h"
#include "support/test_ui.h"

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool HavePoppler() { return std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") == 0; }

PdfGrid GridFor(int columns, const char* paperName) {
  PaperSize paper;
  EXPECT_TRUE(PaperNamed(paperName, paper));
  int fd = open("/dev/null", O_WRONLY);
  PdfPrintoutPtr pdf;
  EXPECT_EQ(PdfStart(pdf, fd, columns, paper), 0);
  PdfGrid grid = pdf ? PdfGridOf(*pdf) : PdfGrid{};
  // The grid was copied out above; the printout goes first because it was started on this
  // descriptor.
  pdf.reset();
  close(fd);
  return grid;
}

static std::string Attribute(const std::string& tag, const std::string& name) {
  size_t at = tag.find(name + "=\"");
  if (at == std::string::npos) return {};
  at += name.size() + 2;
  return tag.substr(at, tag.find('"', at) - at);
}

static std::string Unescape(std::string s) {
  // The ampersand comes last: "&amp;lt;" stands for the text "&lt;" and would end up as "<" if it
  // were decoded first.
  const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kEntities)
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  return s;
}

Pages GridText(const std::string& pdf, const PdfGrid& grid) {
  const std::string html = CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  Pages pages;
  // One byte is one column in Shift-JIS, where a double-byte character takes two of each, so grid
  // columns serve directly as string offsets.
  std::vector<std::string> lines;  // Shift-JIS while being built
  auto endPage = [&] {
    for (std::string& l : lines) l = U8(TrimRight(l));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    pages.push_back(lines);
    lines.clear();
  };
  bool inPage = false;
  for (size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
    if (html.compare(at, 6, "<page ") == 0) {
      inPage = true;
    } else if (html.compare(at, 7, "</page>") == 0) {
      endPage();
      inPage = false;
    } else if (inPage && html.compare(at, 6, "<word ") == 0) {
      const size_t close = html.find('>', at);
      const std::string tag = html.substr(at, close - at);
      const size_t end = html.find("</word>", close);
      const std::string word = Sjis(Unescape(html.substr(close + 1, end - close - 1)));
      const double x = std::stod(Attribute(tag, "xMin")), y = std::stod(Attribute(tag, "yMin"));
      // Rounding takes up small offsets: with a line height of 12, a word 24.3 below the top gives
      // 2.025 and so row 2, counted from 0.
      const auto row = static_cast<size_t>(std::lround((y - grid.top) / grid.line));
      const auto column = static_cast<size_t>(std::lround((x - grid.left) / grid.column));
      if (lines.size() <= row) lines.resize(row + 1);
      std::string& line = lines[row];
      if (line.size() < column + word.size()) line.resize(column + word.size(), ' ');
      line.replace(column, word.size(), word);
    }
  }
  return pages;
}

Pages LayoutText(const std::string& pdf) {
  const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  Pages pages(1);
  std::string line;
  auto endLine = [&] {
    std::string words;
    for (size_t i = 0; i < line.size(); ++i) {
      // Leading blanks are dropped and runs become one, so "  A   B" gives "A B"; a line left
      // empty is not kept.
      if (line[i] == ' ' && (words.empty() || words.back() == ' ')) continue;
      words += line[i];
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    if (!words.empty()) pages.back().push_back(words);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      endLine();
    } else if (c == '\f') {
      endLine();
      pages.emplace_back();
    } else {
      line += c;
    }
  }
  endLine();
  if (pages.back().empty()) pages.pop_back();  // the form feed after the last page
  return pages;
}

// Folds blanks as LayoutText does so that the two can be compared, but keeps a page left without
// words, since the pages must still line up.
Pages WordsOnly(const Pages& pages) {
  Pages out;
  for (const auto& page : pages) {
    out.emplace_back();
    for (const std::string& l : page) {
      std::string words;
      for (char c : l) {
        if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += c;
      }
      while (!words.empty() && words.back() == ' ') words.pop_back();
      if (!words.empty()) out.back().push_back(words);
    }
  }
  return out;
}

int PageCount(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

void ExpectPrinted(const std::string& pdf, Pages expected, int columns) {
  ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf << " was not written";
  // Two blanks for each full-width one keep the columns after it in place. The expected lines must
  // not end in blanks, since GridText trims its own.
  for (auto& page : expected)
    for (std::string& line : page)
      for (size_t at; (at = line.find("　")) != std::string::npos;) line.replace(at, 3, "  ");
  EXPECT_EQ(PageCount(pdf), static_cast<int>(expected.size()));
  EXPECT_EQ(GridText(pdf, GridFor(columns)), expected);
  EXPECT_EQ(LayoutText(pdf), WordsOnly(expected));
}

Pages PagesOfPrintout(const std::string& bytes) {
  Pages pages(1);
  std::string line;
  auto endPage = [&] {
    while (!pages.back().empty() && pages.back().back().empty()) pages.back().pop_back();
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    // CR, LF and form feed cannot be the second byte of a Shift-JIS character, so the bytes can be
    // scanned singly. Only CR LF ends a line.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      pages.back().push_back(U8(TrimRight(line)));
      line.clear();
      ++i;
    } else if (bytes[i] == '\f') {
      endPage();
      pages.emplace_back();
    } else {
      line += bytes[i];
    }
  }
  endPage();
  // A closing form feed opens a page with nothing on it: "A", CR LF, form feed is one page.
  if (pages.back().empty()) pages.pop_back();
  return pages;
}
