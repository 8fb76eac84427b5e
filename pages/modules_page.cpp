/*
 * Builds the memory module's settings on its tab sheet, three selects and two check boxes, and
 * binds each to a "memory." map row through the context's registry. Only the selects get the
 * generic select handler.
 */
#include "pages/modules_page.h"

namespace pages {

ModulesPage::ModulesPage(QWidget* page, PageContext& context) {
  GenericHandlers& handlers = context.handlers;
  MEMMODULE = addSelect(page, "MEMMODULE", "MEMMODULE", {"GEQ", "PEQ", "DEQ", "WIDTH", "DYN", "IO"}, 1,
                        {16, 16, 200, 140}, -1);
  sourcechannel = addSelect(page, "sourcechannel", "Source Channel", {"Left", "Right", "Stereo"}, 1,
                            {230, 16, 150, 90}, -1);
  GEQRecallMode = addSelect(page, "GEQRecallMode", "GEQ Recall Mode", {"COPY", "ADD", "SUB"}, 1,
                            {390, 16, 150, 90}, -1);
  CompareModule = addCheckBox(page, "CompareModule", "Compare Module", {16, 170, 160, 20});
  CompareAll = addCheckBox(page, "CompareAll", "CompareAll", {16, 194, 160, 20});
  // context.bound registers the control with the registry and returns the same pointer, so the
  // handler is attached to the bound control.
  handlers.bindSelect(context.bound(MEMMODULE, "memory.module"));
  handlers.bindSelect(context.bound(sourcechannel, "memory.sourceChannel"));
  handlers.bindSelect(context.bound(GEQRecallMode, "memory.geqRecallMode"));
  context.bound(CompareModule, "memory.compareModule");
  context.bound(CompareAll, "memory.compareAll");
}

}  // namespace pages
