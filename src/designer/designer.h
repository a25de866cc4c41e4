// The designer program: start-up, the design run and its steps.
#pragma once
#include "designer/designer_state.h"

// Runs the work mode of the hand-over, writes the environment table and starts TOMOSU.
// Does not return when TOMOSU could be started.
void StartDesigner(Designer& d);

// One design run for card n: loads the card and runs the steps until the run is done.
void DesignRun(Designer& d, int n);

void LoadDefinition(Designer& d, int n);
void ClearDefinition(Designer& d);
// Writes record n of the catalogue; false (with the message shown) when the record length
// is above 4096.
bool SaveDefinition(Designer& d);
// Design menu operations f1-f4; CopyDesign returns whether a design was copied.
bool CopyDesign(Designer& d);
void ExportDesign(Designer& d);
void ImportDesign(Designer& d);

// Names a design may use: a data file name inside the card directory that is neither one of
// the system's files nor another card's data file; an export name that is, besides, no
// card's data file at all.
bool DataFileNameAllowed(Designer& d, const std::string& name);
// The same, but the card's stored data file is allowed even when another card reads it too.
bool DataFileNameMayStay(Designer& d, const std::string& name);
bool ExportNameAllowed(Designer& d, const std::string& name);
// Beeps and says that a name cannot be the card's data file; waits for a key.
void SayNotADataFile(Designer& d, const std::string& name);

// The steps of the settings chain. Each runs until the user moves on or goes back, and
// says which step comes next; Done ends the design run (saved, or left from the menu).
enum class DesignStep { Menu, DataFileName, FieldTable, CoProcessFlag, ChildCard, KeyFields, Layout, Done };

DesignStep DesignMenu(Designer& d);        // also handles f2 (DeleteDesign), which saves: Done
DesignStep DeleteDesign(Designer& d);
DesignStep EditDataFileName(Designer& d);
DesignStep EditFieldTable(Designer& d);
DesignStep EditCoProcessFlag(Designer& d);
DesignStep EditChildCard(Designer& d);
DesignStep EditKeyFields(Designer& d);
DesignStep ConfirmLayout(Designer& d);     // Done when saved, Menu otherwise

// Screens shared by the steps.
void DrawSettingsScreen(Designer& d);
void DrawSettingsPanel(Designer& d);
void DrawFieldTable(Designer& d);
// Field table operations.
void EditFieldRow(Designer& d);
void DeleteFieldRow(Designer& d);
void InsertFieldRow(Designer& d);
void PasteFieldRow(Designer& d);
void CompactFieldTable(Designer& d);
// Lays out all fields page by page; false when the user cancelled at a page break.
// `lastPage` is the last page laid out.
bool AutoLayout(Designer& d, int& lastPage);
