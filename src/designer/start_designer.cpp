// The designer program's start and end: the work mode of the hand-over, the design run as a
// loop over its steps, and the hand-back to TOMOSU.
#include "designer/designer.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "settings/environment_settings.h"
#include "store/environment_table.h"
#include "toolkit/draw.h"
#include "toolkit/edit_line.h"

namespace {

DesignStep RunStep(Designer& d, DesignStep step) {
  switch (step) {
    case DesignStep::Menu: return DesignMenu(d);
    case DesignStep::DataFileName: return EditDataFileName(d);
    case DesignStep::FieldTable: return EditFieldTable(d);
    case DesignStep::CoProcessFlag: return EditCoProcessFlag(d);
    case DesignStep::ChildCard: return EditChildCard(d);
    case DesignStep::KeyFields: return EditKeyFields(d);
    case DesignStep::Layout: return ConfirmLayout(d);
    case DesignStep::Done: break;
  }
  return DesignStep::Done;
}

// Replaces the designer by TOMOSU. When TOMOSU cannot be started there is nothing to go
// back to: the user is told so and the program ends with a failure status.
void HandOver(Designer& d) {
  Ui& ui = d.ui;
  // The catalogue stays open, and locked, up to the exec, which closes it.
  int rc = d.startProgram(ui.console, "tomosu", HandOverArguments(ui.console));
  if (rc == kOk) return;
  ClearScreen(ui, 0);
  SetColour(ui, 7);
  PrintAt(ui, 1, 1, Sjis("TOMOSU を起動できません。ERROR-CODE:") + NumberText(rc));
  const std::string prompt = Sjis("キーを押すと終了します。");
  PrintAt(ui, 2, 1, prompt);
  EditLine(ui, 2, 1 + static_cast<int>(prompt.size()), "", 0, 7, 0);
  EndProgram(ui.console, 1);
}

}  // namespace

void DesignRun(Designer& d, int n) {
  LoadDefinition(d, n);
  DesignStep step = DesignStep::Menu;
  while (step != DesignStep::Done) step = RunStep(d, step);
}

void StartDesigner(Designer& d) {
  Ui& ui = d.ui;
  ui.designer = true;
  ClearScreen(ui, 0);
  SetColourDefaults(ui.env);
  // Without a table there is no request: the card number stays 0 and nothing is done.
  ui.env.currentCard = 0;
  ui.env.workMode = 0;
  ReadEnvironment(ui);
  ClearErrorFlag(ui);
  CatalogueOpen(ui, d.catalogue);
  const int n = ui.env.currentCard;
  if (n >= 1 && n <= kMaxCards) {
    if (ui.env.workMode == 1) {
      DesignRun(d, n);
      WriteEnvironment(ui);
    } else if (ui.env.workMode == 2) {
      EnvironmentMenu(ui);
    }
  }
  HandOver(d);
}
