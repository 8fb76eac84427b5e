#pragma once
// The hidden "modules" page: the memory module's settings.

#include "pages/page_context.h"

namespace pages {

class ModulesPage final : public EditorPage {
 public:
  ModulesPage(QWidget* page, PageContext& context);

  state::ChoiceGroup* MEMMODULE;
  state::ChoiceGroup* sourcechannel;
  state::ChoiceGroup* GEQRecallMode;
  state::BoundCheckBox* CompareModule;  // carry an address, have no handler
  state::BoundCheckBox* CompareAll;
};

}  // namespace pages
