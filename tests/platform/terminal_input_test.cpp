// The bytes a terminal sends, taken apart into keys: named sequences, escape sequences the
// description does not name, a lone escape, and UTF-8 that arrives broken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_keys.h"

namespace {

std::string Ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

// Every key the bytes make, as the terminal would deliver them after the escape wait.
std::vector<std::string> KeysOf(std::string bytes, bool timedOut = true) {
  const std::vector<NamedSequence> named = {{"\033OP", Ext(59)}, {"\033[[A", Ext(59)}, {"\033OA", Ext(72)}};
  std::vector<std::string> keys;
  for (;;) {
    std::string raw;
    Decoded d = DecodeTerminalInput(bytes, named, timedOut, raw);
    if (d == Decoded::Key) keys.push_back(raw);
    else if (d == Decoded::Beep) keys.push_back("BEEP");
    else break;
  }
  return keys;
}

TEST(TerminalInput, BytesBecomeKeys) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"\033OP\033[[A\033OA", {Ext(59), Ext(59), Ext(72)}},     // named by the description
      {"\033[A\033[6~\033[24~", {Ext(72), Ext(81)}},           // common forms; F12 is no key
      {"\0331\0330", {Ext(59), Ext(68)}},                       // Alt+1, Alt+0
      {"\033", {"\x1b"}},                                        // a lone escape after the wait
      {"\033x", {"\x1b", "x"}},
      {"\033[12;40R", {}},                                       // a cursor report is no key
      {"\xE6\x97\xA5\r", {"\x93\xFA", "\r"}},                    // 日 in code page 932
      {"\xF0\x9F\x98\x80", {"BEEP"}},                            // no code page 932 form
      {"\x7F\x08", {"\x08", "\x08"}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.bytes), c.keys) << c.bytes;
}

TEST(TerminalInput, ACharacterAfterATruncatedSequenceIsKept) {
  // The first two bytes of 日, then "A", then a lone continuation byte, then あ.
  EXPECT_EQ(KeysOf("\xE6\x97" "A" "\x97" "\xE3\x81\x82"), (std::vector<std::string>{"A", "\x82\xA0"}));
  // A lead byte straight before another character.
  EXPECT_EQ(KeysOf("\xE6" "\xE3\x81\x82"), (std::vector<std::string>{"\x82\xA0"}));
}

TEST(TerminalInput, WhatHasBegunWaitsForTheRest) {
  std::string bytes = "\xE6\x97";
  std::string raw;
  EXPECT_EQ(DecodeTerminalInput(bytes, {}, false, raw), Decoded::NeedMore);
  bytes += "\xA5";
  EXPECT_EQ(DecodeTerminalInput(bytes, {}, false, raw), Decoded::Key);
  EXPECT_EQ(raw, "\x93\xFA");
  bytes = "\033";
  EXPECT_EQ(DecodeTerminalInput(bytes, {}, false, raw), Decoded::NeedMore);
  bytes = "\033[1";
  EXPECT_EQ(DecodeTerminalInput(bytes, {}, false, raw), Decoded::NeedMore);
  bytes += "5~";
  EXPECT_EQ(DecodeTerminalInput(bytes, {}, false, raw), Decoded::Key);
  EXPECT_EQ(raw, Ext(63));  // F5
}

}  // namespace
