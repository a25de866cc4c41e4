// List formats: how one record is put out in the list mode (1-7) that holds for the whole
// system, the list-format menu that sets it, and the end of a printout.
#pragma once
#include <string>

#include "output/output_state.h"
#include "platform/files.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "types/card_definition.h"
#include "types/ui.h"

// "CTBL" + card number + ".TXT": the list file, only ever appended to.
std::string ListFileName(int card);

// Where the lines of record outputs go while many records are put out (bulk output): the
// list file stays open and takes its lines a megabyte at a time.
struct ListOutput {
  File file;
  std::string pending;  // list file lines not yet written
  std::string line;     // the line being built
  std::string packed;   // the packed line of modes 3 and 6
  bool refused = false;  // nothing goes out: the list file cannot be opened, or the target
                         // is a file the system lives on
  bool told = false;     // the user has been told why
  bool checked = false;  // the printer's file was found to be none of the system's
};

// Puts out the record in the record buffer of the current card in the list mode.
// The catalogue tells which files are the cards' data, never a target.
void RecordOutput(Ui& ui, Catalogue& catalogue, OutputState& output, const CardDef& current, const CardData& data);
void RecordOutput(Ui& ui, Catalogue& catalogue, OutputState& output, const CardDef& current, const CardData& data,
                  ListOutput& out);
// Writes what is pending and closes the list file.
void EndListOutput(Ui& ui, OutputState& output, ListOutput& out);

// A printer that takes nothing does not answer, whatever the reason (a file target that
// cannot be opened, a command that fails, a PDF printer module that cannot be loaded, which
// is named with the error): the printer error, not a silent loss.
void HandlePrinterError(Ui& ui, const Printer& printer, int code);

// Ends an open printout when the card browser ends: the pending label row in mode 7,
// otherwise a closing form feed.
void FinishPrintout(Ui& ui, OutputState& output);

// The list-format menu for a card; ui.lastKey is "HELP" when the user asked for help.
void ListFormatMenu(Ui& ui, Catalogue& catalogue, CardDef& current, const CardData& data,
                    OutputState& output, int card);
// F5 on a shown record: the menu until it is left with a key other than HELP, then the
// card screen of the page again (the caller shows the record).
void ListFormatOnRecord(Ui& ui, Catalogue& catalogue, CardDef& current, const CardData& data,
                        OutputState& output, int page);
