// What the projection and the join share: the card number prompts of their dialogues, and
// the reading, writing and progress of their long copies.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "toolkit/help.h"
#include "types/card_definition.h"
#include "types/ui.h"

// Draws the main menu's title screen (the window and the program name, without the card
// list). The main menu hands it in: it lives above this subsystem.
using DrawMenuFrame = void (*)(Ui&);

// The main menu screen again: its frame and the card list.
void DrawMenuScreen(Ui& ui, DrawMenuFrame frame);
// Y or y typed at a single-key prompt.
bool AnsweredYes(const Ui& ui, const std::string& answer);
std::string CardName(const Ui& ui, int n);

// The source card prompt, the first step of both dialogues: a valid card becomes the
// current card, its definition the current definition and its data file data (created
// empty when absent). ESC makes card 1 the current card and returns false.
bool AskSourceCard(Ui& ui, Catalogue& catalogue, CardDef& current, CardData& data, const std::string& title,
                   HelpTopic helpTopic, DrawMenuFrame frame);
// Card n as the other card, for a target: a number 1-45 of a card with a name, a record in
// the catalogue, a usable definition and a data file that can be opened (created empty
// when absent; it is closed again).
bool LoadTargetCard(Ui& ui, Catalogue& catalogue, CardDef& other, int n);

// A field that can be a sort or join key: one of the card's fields, with a name and bytes.
bool KeyFieldUsable(const CardDef& card, int f);

// Reads record slots of a data file into its record buffer, in any order: slots a little
// ahead of the last come through the read-ahead window, a jump costs one read of one record
// instead of refilling the window.
struct SlotReader {
  File direct;
  int64_t last = -1;
};
bool OpenSlotReader(Ui& ui, SlotReader& reader, const CardData& data);
void ReadSlot(Ui& ui, CardData& data, SlotReader& reader, int64_t slot);
// The record buffer with the first byte of a deleted record given back (as a restore would
// give it), so that what is copied from it is the record's own text, as a live record.
void TakeBackFirstByte(CardData& data, int64_t slot);

// Collects records to be written one after the other at the end of a data file and writes
// them in large pieces.
struct RecordAppender {
  std::string pending;
  int64_t position = 1;  // where pending starts
};
void StartAppending(RecordAppender& out, const CardData& data);
// false (error flag set) when the write failed.
bool AppendRecord(Ui& ui, CardData& data, RecordAppender& out, std::string_view record);
bool FinishAppending(Ui& ui, CardData& data, RecordAppender& out);

// "k/n" at row 24, column 2, as the numbers are written on screen.
void ShowCount(Ui& ui, int64_t k, int64_t n);

// Whether a card's data file lies under both names (a card projected or joined into itself,
// or two cards on one data file).
bool SameDataFile(const CardDef& a, const CardDef& b);
// Rebuilds the set indexes of card n (by its whole definition: the other card lacks its
// index fields): a job that wrote or erased its records leaves them stale.
void RebuildTargetIndexes(Ui& ui, Catalogue& catalogue, int n);
