#pragma once
// The hidden "modules" page: the memory module's settings.

#include "pages/generic_handlers.h"

namespace pages {

class ModulesPage {
 public:
  ModulesPage(QWidget* page, GenericHandlers& handlers);

  state::TMySelect* MEMMODULE;
  state::TMySelect* sourcechannel;
  state::TMySelect* GEQRecallMode;
  state::TMyCheckBox* CompareModule;  // carry an address, have no handler
  state::TMyCheckBox* CompareAll;
};

}  // namespace pages
