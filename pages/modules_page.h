#pragma once
// The hidden "modules" page: the memory module's settings.

#include "pages/page_context.h"

namespace pages {

class ModulesPage final : public EditorPage {
 public:
  ModulesPage(QWidget* page, PageContext& context);

  state::TMySelect* MEMMODULE;
  state::TMySelect* sourcechannel;
  state::TMySelect* GEQRecallMode;
  state::TMyCheckBox* CompareModule;  // carry an address, have no handler
  state::TMyCheckBox* CompareAll;
};

}  // namespace pages
